// The weapon's view clips and sounds (WeaponScriptAnimations) on a fixture gun in a running world:
// a clip player with short clips of its own on the gun's "Model", the gun's audio source and a
// second one for reloads, and the fire control driving them. Frames are 1/64 s.

#include "tests/game/weapons/WeaponWorld.h"

#include "engine/anim/Animation.h"
#include "engine/audio/AudioSource.h"
#include "game/weapons/WeaponScriptAnimations.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace dz::test {
namespace {

using nlohmann::json;

// A clip holding the gun's model at x = `x` for `length` seconds.
ClipPtr Hold(const std::string& name, float x, float length) {
    return ClipFromJson(
        json{{"name", name},
             {"length", length},
             {"tracks", json::array({{{"path", "Model"},
                                      {"position", json::array({{0, x, 0, 0}, {length, x, 0, 0}})}}})}},
        name);
}

struct Sound {
    int64_t frame;
    std::string clip;
    std::string source; // path of the playing object
    bool oneShot;
};

struct WeaponView : WeaponWorld {
    GameObject* model = nullptr;
    Animation* clips = nullptr;
    WeaponScriptAnimations* view = nullptr;
    AudioSource* own = nullptr;
    AudioSource* second = nullptr;
    std::vector<Sound> heard;
    int hook = 0;

    void SetUp() override {
        WeaponWorld::SetUp();
        model = &world.CreateObject("Model", gun);
        GameObject& sound = world.CreateObject("SoundGO", gun);
        second = sound.AddComponent<AudioSource>();
        own = gun->AddComponent<AudioSource>();
        clips = gun->AddComponent<Animation>();
        clips->playAutomatically = false;
        // Idles 1 s (looped by the component), a 0.25 s shot, a 0.5 s reload; the launcher's
        // loaded idle; the shotgun's three shell clips.
        for (auto [name, x, length] : {std::tuple{"idle", 1.0f, 1.0f},
                                       {"fire", 2.0f, 0.25f},
                                       {"reload", 3.0f, 0.5f},
                                       {"idleLoaded", 4.0f, 1.0f},
                                       {"StartReload", 5.0f, 0.5f},
                                       {"Insert", 6.0f, 0.5f},
                                       {"AfterReload", 7.0f, 1.0f}})
            clips->AddClip(Hold(name, x, length));
        view = gun->AddComponent<WeaponScriptAnimations>();
        view->idleAnim = "idle";
        view->fireAnim = "fire";
        view->reloadAnim = "reload";
        view->soundGO = &sound;
        view->fireSound = LoadAudioClip("gun_rifle");
        view->reloadSound = LoadAudioClip("reload_magazine");
        view->SGpump = LoadAudioClip("shotgun_pump");
        view->weaponScript = weapon;
        weapon->weaponAnimationScript = view;
        hook = AddAudioPlayHook([this](const AudioPlayEvent& e) {
            heard.push_back({Time::FrameCount(), e.clip.name, e.source.gameObject().name, e.oneShot});
        });
    }
    void TearDown() override {
        RemoveAudioPlayHook(hook);
        WeaponWorld::TearDown();
    }
    std::string Leading() const {
        const ClipState* s = clips->Leading();
        return s ? s->name : "";
    }
    int Count(const std::string& clip, const std::string& source) const {
        int n = 0;
        for (const auto& h : heard)
            n += h.clip == clip && h.source == source ? 1 : 0;
        return n;
    }
};

TEST_F(WeaponView, ALauncherIdlesOnItsLoadedClipOnlyWithAnEmptyReserve) {
    struct Case {
        int reserve;
        const char* idle;
    };
    for (const Case c : {Case{3, "idle"}, Case{0, "idleLoaded"}}) {
        clips->Stop();
        weapon->typeOfFireMode = FireModeGun::Launcher;
        view->idleLoadedAnim = "idleLoaded";
        weapon->numberOfClips = c.reserve;
        Frames(2);
        EXPECT_EQ(Leading(), c.idle) << "reserve " << c.reserve;
        Frames(100); // past the clip's length: the idle loops
        EXPECT_EQ(Leading(), c.idle) << "reserve " << c.reserve;
        EXPECT_EQ(clips->Leading()->weight, 1.0f);
        EXPECT_NEAR(model->transform.localPosition().x, c.reserve ? 1.0f : 4.0f, 1e-5f);
    }
}

// Automatic fire puts every report on its own sound object, so they overlap; semi-automatic fire
// restarts the gun's own source.
TEST_F(WeaponView, AutomaticShotsLayerOnSoundObjectsSemiAutomaticShotsRestartOneSource) {
    for (const FireModeGun mode : {FireModeGun::Auto, FireModeGun::Semi}) {
        heard.clear();
        weapon->typeOfFireMode = mode;
        weapon->fireRate = 0.1f;
        weapon->bulletsLeft = 30;
        Draw();
        for (int shot = 0; shot < 3; ++shot) {
            script.Hold("Fire1");
            Frame();
            script.Release("Fire1");
            Frames(7); // 8 frames a shot: 0.125 s, past the cadence
        }
        const bool automatic = mode == FireModeGun::Auto;
        EXPECT_EQ(Count("gun_rifle", "One shot audio"), automatic ? 3 : 0);
        EXPECT_EQ(Count("gun_rifle", "Gun"), automatic ? 0 : 3);
        for (const auto& h : heard) {
            EXPECT_FALSE(h.oneShot) << "every shot is a sound of its own, never layered on a source";
        }
        if (automatic) {
            std::vector<GameObject*> live;
            for (GameObject* o : world.Roots())
                if (o->name == "One shot audio" && !o->IsDestroyPending())
                    live.push_back(o);
            EXPECT_EQ(live.size(), 3u) << "the reports ring on together (each lasts longer than 8 frames)";
        } else {
            EXPECT_EQ(own->clip.Get(), view->fireSound.Get());
        }
        Frames(64);
    }
}

TEST_F(WeaponView, TheShotgunsCloseClipPlaysOnLayerFiveOverTheIdleAndThePumpFollowsIn0_2s) {
    weapon->typeOfFireMode = FireModeGun::Shotgun;
    view->startReload = "StartReload";
    view->endReload = "AfterReload";
    Frames(4);
    ASSERT_EQ(Leading(), "idle");
    const int64_t start = Time::FrameCount() + 1;
    view->StartRoutine(view->ReloadStop());
    EXPECT_EQ(clips->State("AfterReload")->layer, WeaponScriptAnimations::kShotgunCloseLayer);
    EXPECT_EQ(clips->State("AfterReload")->speed, 2.0f);
    Frames(4);
    EXPECT_TRUE(clips->IsPlaying("idle")) << "the idle goes on below";
    EXPECT_TRUE(clips->IsPlaying("AfterReload"));
    EXPECT_NEAR(model->transform.localPosition().x, 7.0f, 1e-5f) << "the higher layer takes the model";
    Frames(20);
    // 0.2 s is 12.8 frames: the pump sounds in the 13th frame after the close started.
    ASSERT_EQ(Count("shotgun_pump", "Gun"), 1);
    for (const auto& h : heard) {
        if (h.clip == "shotgun_pump") {
            EXPECT_EQ(h.frame, start + 12);
        }
    }
    Frames(30); // the close (1 s at speed 2) is over, the idle faded fully in (0.8 s): back to it
    EXPECT_FALSE(clips->IsPlaying("AfterReload"));
    EXPECT_NEAR(model->transform.localPosition().x, 1.0f, 1e-5f);
}

TEST_F(WeaponView, TheIdleNeverRestartsDuringAReloadOrWhileAnotherClipPlays) {
    weapon->typeOfAmmo = AmmoTypeGun::byClip;
    weapon->bulletsPerClip = 10;
    weapon->numberOfClips = 2;
    weapon->reloadTime = 1.0f; // twice the reload clip: half the reload has no clip playing
    Draw();
    weapon->bulletsLeft = 3;
    Frames(2);
    ASSERT_EQ(Leading(), "idle");
    script.Hold("R");
    Frame();
    script.Release("R");
    ASSERT_TRUE(weapon->reloading);
    EXPECT_EQ(Leading(), "reload");
    EXPECT_EQ(Count("reload_magazine", "SoundGO"), 1) << "the reload sounds on the second source";
    int idleFrames = 0, quietFrames = 0;
    while (weapon->reloading && quietFrames + idleFrames < 200) {
        Frame();
        quietFrames += clips->IsPlaying() ? 0 : 1;
        idleFrames += clips->IsPlaying("idle") ? 1 : 0;
    }
    EXPECT_GT(quietFrames, 20) << "the reload outlasts its clip";
    EXPECT_EQ(idleFrames, 0);
    Frames(2);
    EXPECT_EQ(Leading(), "idle") << "back once the reload is over";

    // A shot's clip is not cut by the idle: it comes back only when the shot has played.
    view->PlayFireAnimAuto();
    Frames(8); // 0.125 of the 0.25 s shot
    EXPECT_EQ(Leading(), "fire");
    EXPECT_FALSE(clips->IsPlaying("idle"));
    Frames(12);
    EXPECT_TRUE(clips->IsPlaying("idle"));
}

TEST_F(WeaponView, OperationsOfClipsAWeaponDoesNotHaveDoNothing) {
    view->drawAnim = "";
    view->fireEmptyAnim = "";
    view->drawSound = LoadAudioClip("weapon_draw");
    view->outOfAmmo = LoadAudioClip("empty_click");
    Frames(2);
    view->DrawWeapon();
    view->PlayOutOfAmmo();
    view->PutDownWeapon();
    Frames(2);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(Leading(), "idle");
    // With the clips named the same calls sound and play.
    view->drawAnim = "reload";
    view->DrawWeapon();
    EXPECT_EQ(Count("weapon_draw", "Gun"), 1);
    EXPECT_TRUE(heard.back().oneShot);
    EXPECT_EQ(own->volume, 1.0f) << "0.7 scales the draw sound only";
    Frames(1);
    EXPECT_EQ(Leading(), "reload");
}

} // namespace
} // namespace dz::test

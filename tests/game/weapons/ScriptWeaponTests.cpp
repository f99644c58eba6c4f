// The fire control of ScriptWeapon in a running world: cadence, bursts, pellets, the ammunition
// kinds and their reloads, the flash, the fire-mode key and the set-up values by bullet kind.
// Frames are 1/64 s unless a test says otherwise, so every time below is exact; the arithmetic
// behind each expected number sits in the comment beside it.

#include "tests/game/weapons/WeaponWorld.h"

#include "engine/audio/AudioSource.h"
#include "game/weapons/WeaponScriptAnimations.h"

#include <algorithm>
#include <climits>

namespace dz::test {

DZ_REGISTER_COMPONENT(TestRound)

namespace {

std::vector<int64_t> ShotFrames(const std::vector<RoundRecord>& rounds) {
    std::vector<int64_t> out;
    for (const RoundRecord& r : rounds)
        out.push_back(r.frame);
    return out;
}

// Auto with fireRate 0.1 held for one second: at most a round a frame, rounds strictly more
// than 0.1 s apart, and as many as the frame rate allows.
struct CadenceCase {
    double fps;
    int expected;
};
class AutoCadence : public WeaponWorld, public ::testing::WithParamInterface<CadenceCase> {};

TEST_P(AutoCadence, RoundsAMoreThanFireRateApart) {
    dt = 1.0 / GetParam().fps;
    weapon->typeOfFireMode = FireModeGun::Auto;
    weapon->bulletsPerClip = 200;
    Draw();
    script.Hold("Fire1");
    const int frames = static_cast<int>(GetParam().fps);
    Frames(frames);
    ASSERT_FALSE(rounds.empty());
    for (size_t i = 1; i < rounds.size(); ++i) {
        EXPECT_GT(rounds[i].frame, rounds[i - 1].frame) << "at most one round a frame";
        EXPECT_GT(rounds[i].time - rounds[i - 1].time, 0.1) << "round " << i;
    }
    EXPECT_EQ(static_cast<int>(rounds.size()), GetParam().expected);
    EXPECT_EQ(weapon->bulletsLeft, 200 - GetParam().expected);
}

// fireRate is the float 0.1 (0.100000001…): 6 frames of 1/60 s (0.1 s) are not more than that,
// 7 are, so rounds leave every 7th frame: frames 0, 7, …, 56 of the second = 9. At 64 fps 6
// frames are 0.09375 s, 7 are 0.109 s: frames 0, 7, …, 63 = 10.
INSTANTIATE_TEST_SUITE_P(FrameRates, AutoCadence,
                         ::testing::Values(CadenceCase{60.0, 9}, CadenceCase{64.0, 10}),
                         [](const auto& info) {
                             return "At" + std::to_string(static_cast<int>(info.param.fps));
                         });

TEST_F(WeaponWorld, BurstSemiFiresThreeRoundsThenWaitsTheLastWaitAndFireRate) {
    weapon->typeOfFireMode = FireModeGun::BurstSemi;
    weapon->shotsPerBurst = 3;
    weapon->burstTime = 0.1f;
    weapon->fireRate = 0.1f;
    Draw();
    // Pull the trigger on every other frame for a second.
    for (int i = 0; i < 64; ++i) {
        if (i % 2 == 0)
            script.Press("Fire1");
        Frame();
    }
    ASSERT_GE(rounds.size(), 4u);
    // 0.1 s waits end after 7 frames (6.4 rounded up): rounds 7 frames apart.
    EXPECT_EQ(rounds[1].frame - rounds[0].frame, 7);
    EXPECT_EQ(rounds[2].frame - rounds[1].frame, 7);
    // The next burst needs the third round's 0.1 s wait (7 frames) and then more than fireRate
    // (7 frames): 14 frames = 0.219 s after the third round, taken at the first press after it.
    const double pause = rounds[3].time - rounds[2].time;
    EXPECT_GT(pause, 0.2);
    EXPECT_LE(rounds[3].frame - rounds[2].frame, 15);
    EXPECT_EQ(rounds[4].frame - rounds[3].frame, 7) << "the second burst keeps the same rhythm";
}

TEST_F(WeaponWorld, BurstAutoHeldRunsOneBurstAtATime) {
    weapon->typeOfFireMode = FireModeGun::BurstAuto;
    weapon->bulletsPerClip = 100;
    Draw();
    script.Hold("Fire1");
    Frames(64);
    // Bursts of 3 rounds 7 frames apart, then 7 frames of the last wait and 7 of fireRate:
    // rounds at 0, 7, 14 | 28, 35, 42 | 56, 63 within the second.
    const std::vector<int64_t> frames = ShotFrames(rounds);
    ASSERT_EQ(frames.size(), 8u);
    const int64_t f0 = frames[0];
    const std::vector<int64_t> offsets = {0, 7, 14, 28, 35, 42, 56, 63};
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i] - f0, offsets[i]) << "round " << i;
}

TEST_F(WeaponWorld, ABurstThatRunsDryCountsOnWithoutFiring) {
    weapon->typeOfFireMode = FireModeGun::BurstSemi;
    Draw();
    weapon->bulletsLeft = 2;
    script.Press("Fire1");
    Frames(30);
    EXPECT_EQ(rounds.size(), 2u);
    EXPECT_EQ(weapon->bulletsLeft, 0);
}

TEST_F(WeaponWorld, AShotgunPullSendsTenSetUpsAndSpendsOneShell) {
    weapon->typeOfFireMode = FireModeGun::Shotgun;
    weapon->typeOfAmmo = AmmoTypeGun::Shotgun;
    weapon->bulletsPerClip = 8;
    weapon->SGpelletsPerShot = 10;
    Draw();
    script.Press("Fire1");
    Frame();
    ASSERT_EQ(rounds.size(), 10u);
    EXPECT_TRUE(std::all_of(rounds.begin(), rounds.end(), [&](const RoundRecord& r) {
        return r.frame == rounds[0].frame;
    })) << "all pellets in the pull's frame";
    EXPECT_EQ(weapon->bulletsLeft, 7);
}

TEST_F(WeaponWorld, PelletsOfAnotherAmmunitionKindEachSpendARound) {
    weapon->typeOfFireMode = FireModeGun::Shotgun;
    weapon->typeOfAmmo = AmmoTypeGun::byClip;
    weapon->bulletsPerClip = 30;
    Draw();
    script.Press("Fire1");
    Frame();
    EXPECT_EQ(rounds.size(), 10u);
    EXPECT_EQ(weapon->bulletsLeft, 30 - 10 - 1);
}

// The set-up values each projectile kind gets, in order.
TEST_F(WeaponWorld, SetUpLayoutsByBulletKind) {
    weapon->damage = 10;
    weapon->force = 50;
    weapon->maxPenetration = 6;
    weapon->bulletGravity = 1;
    weapon->bulletSpeed = 150;
    weapon->StartPenetrationRange = 2;
    weapon->EndPenetrationRange = 40;
    weapon->fireRate = 0.0f;
    Draw();
    // The spread before the first round is the hip floor 0.01: s = 0.01 / 1.5 × 150 / 100 = 0.01.
    const float s = 0.01f / 1.5f * (150.0f / 100.0f);
    struct Case {
        BulletTypeGun kind;
        std::vector<float> values;
    } cases[] = {
        {BulletTypeGun::simpleBullet, {10, 50, s, 150}},
        {BulletTypeGun::Arrow, {10, 50, s, 150}},
        {BulletTypeGun::advancedBullet, {10, 50, 6, 1, s, 150, 2, 40}},
        {BulletTypeGun::Rocket, {10, 150}},
    };
    for (const Case& c : cases) {
        rounds.clear();
        weapon->bullet = c.kind;
        Frames(40); // the spread decays back to its floor
        script.Press("Fire1");
        Frame();
        ASSERT_EQ(rounds.size(), 1u) << static_cast<int>(c.kind);
        ASSERT_EQ(rounds[0].values.size(), c.values.size()) << static_cast<int>(c.kind);
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_FLOAT_EQ(rounds[0].values[i], c.values[i]) << static_cast<int>(c.kind) << " value " << i;
    }
}

// Hip spread with the defaults: 0.01 → 0.31 after the first round (the ceiling is tested before
// adding), clamped to 0.2 after the frame and then decaying by 1 a second back to 0.01.
TEST_F(WeaponWorld, HipSpreadGrowsPastItsCeilingForOneRoundThenClampsAndDecays) {
    weapon->typeOfFireMode = FireModeGun::Shotgun;
    weapon->typeOfAmmo = AmmoTypeGun::Shotgun;
    weapon->SGpelletsPerShot = 3;
    Draw();
    EXPECT_FLOAT_EQ(weapon->CurrentSpread(), 0.01f);
    script.Press("Fire1");
    Frame();
    ASSERT_EQ(rounds.size(), 3u);
    // Each pellet carries the spread as it was when it left: 0.01, then 0.31 (0.01 < 0.2, +0.3),
    // then 0.31 again (0.31 is not below 0.2). s = spread / 1.5 at speed 100.
    EXPECT_FLOAT_EQ(rounds[0].values[2], 0.01f / 1.5f);
    EXPECT_FLOAT_EQ(rounds[1].values[2], 0.31f / 1.5f);
    EXPECT_FLOAT_EQ(rounds[2].values[2], 0.31f / 1.5f);
    // After the frame: clamped to 0.2, then one decay step of 1/64.
    EXPECT_NEAR(weapon->CurrentSpread(), 0.2f - 1.0f / 64.0f, 1e-6f);
    Frames(8);
    EXPECT_NEAR(weapon->CurrentSpread(), 0.2f - 9.0f / 64.0f, 1e-5f);
    Frames(60);
    EXPECT_FLOAT_EQ(weapon->CurrentSpread(), 0.01f) << "back at the floor, and it stays there";
}

TEST_F(WeaponWorld, AimedSpreadNeverRestsBelowItsFloor) {
    weapon->aimDownSights = true;
    weapon->typeOfFireMode = FireModeGun::Auto;
    weapon->baseSpread = 0.0f;
    Draw();
    script.Hold("Fire2");
    Frames(3);
    ASSERT_TRUE(weapon->aiming);
    script.Hold("Fire1");
    Frames(20);
    script.Release("Fire1");
    for (int i = 0; i < 30; ++i) {
        Frame();
        EXPECT_GE(weapon->CurrentSpread(), 0.01f - 1.0f / 64.0f) << "at most one decay step under the floor";
        EXPECT_LE(weapon->CurrentSpread(), 0.05f);
    }
    Frame();
    EXPECT_FLOAT_EQ(weapon->CurrentSpread(), 0.01f);
}

TEST_F(WeaponWorld, TheMuzzleFlashShowsOnlyOnFramesARoundLeft) {
    weapon->typeOfFireMode = FireModeGun::Auto;
    weapon->bulletsPerClip = 100;
    Draw();
    script.Hold("Fire1");
    std::vector<int64_t> shown;
    for (int i = 0; i < 40; ++i) {
        Frame();
        if (weapon->muzzleFlashRenderer->enabled())
            shown.push_back(Time::FrameCount());
        const float roll = glm::degrees(glm::angle(flash->transform.localRotation()));
        EXPECT_LE(roll, 10.5f) << "rolled by a whole number of degrees from -10 to 9";
    }
    EXPECT_EQ(shown, ShotFrames(rounds));
    EXPECT_GE(shown.size(), 5u);
}

TEST_F(WeaponWorld, TheFireModeKeyTurnsAnyModeIntoAutoAndAutoIntoBurstAuto) {
    Draw();
    ASSERT_EQ(weapon->typeOfFireMode, FireModeGun::Semi);
    // Each press goes down once: frames without the key lie between them.
    script.Press("H");
    Frames(3);
    EXPECT_EQ(weapon->typeOfFireMode, FireModeGun::Auto);
    script.Press("H");
    Frames(3);
    EXPECT_EQ(weapon->typeOfFireMode, FireModeGun::BurstAuto);
    script.Press("H");
    Frames(3);
    EXPECT_EQ(weapon->typeOfFireMode, FireModeGun::Auto);
    weapon->typeOfFireMode = FireModeGun::Shotgun;
    weapon->FireMode();
    EXPECT_EQ(weapon->typeOfFireMode, FireModeGun::Auto) << "the interface button does the same";
}

TEST_F(WeaponWorld, NothingFiresBeforeTheDrawEnds) {
    weapon->drawAnimTime = 0.5f;
    weapon->typeOfFireMode = FireModeGun::Auto;
    Frame();
    weapon->SelectWeapon();
    script.Hold("Fire1");
    Frames(31); // 0.484 s
    EXPECT_TRUE(rounds.empty());
    EXPECT_FALSE(weapon->gunActive);
    Frames(4);
    EXPECT_TRUE(weapon->gunActive);
    EXPECT_FALSE(rounds.empty());
}

// ---- ammunition and reloads ----

struct ReloadCase {
    const char* name;
    AmmoTypeGun kind;
    int sceneReserve;   // numberOfClips as the scene gives it
    int inWeapon;       // bulletsLeft when R goes down
    int reserve;        // numberOfClips when R goes down (-1: as first activation left it)
    int reserveDuring;  // written during the wait (-1: untouched)
    int expectInWeapon; // after the reload
    int expectReserve;
};

class Reloads : public WeaponWorld, public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(Reloads, MoveTheRoundsAsTheKindSays) {
    const ReloadCase& c = GetParam();
    weapon->typeOfAmmo = c.kind;
    weapon->bulletsPerClip = 30;
    weapon->numberOfClips = c.sceneReserve;
    weapon->reloadTime = 0.5f;
    Draw();
    weapon->bulletsLeft = c.inWeapon;
    if (c.reserve >= 0)
        weapon->numberOfClips = c.reserve;
    const int64_t before = static_cast<int64_t>(weapon->bulletsLeft) + weapon->numberOfClips;
    script.Press("R");
    Frame();
    ASSERT_TRUE(weapon->reloading);
    Frames(10);
    if (c.reserveDuring >= 0)
        weapon->numberOfClips = c.reserveDuring;
    Frames(40); // the 0.5 s wait is over after 32 frames
    EXPECT_FALSE(weapon->reloading);
    EXPECT_EQ(weapon->bulletsLeft, c.expectInWeapon);
    EXPECT_EQ(weapon->numberOfClips, c.expectReserve);
    if (c.kind == AmmoTypeGun::byBullet) {
        const int64_t changedBy = c.reserveDuring >= 0 ? c.reserveDuring - (before - c.inWeapon) : 0;
        EXPECT_EQ(static_cast<int64_t>(weapon->bulletsLeft) + weapon->numberOfClips, before + changedBy)
            << "a top-up only moves rounds";
        EXPECT_LE(weapon->bulletsLeft, 30);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Reloads,
    ::testing::Values(
        // byClip: the 12 left in the old magazine go with it; one spare magazine is used.
        ReloadCase{"ByClip", AmmoTypeGun::byClip, 2, 12, -1, -1, 30, 1},
        // byBullet: the scene's 3 magazines are 90 rounds; 12 + 90 → 30 + 72.
        ReloadCase{"ByBullet90", AmmoTypeGun::byBullet, 3, 12, -1, -1, 30, 72},
        ReloadCase{"ByBulletShort", AmmoTypeGun::byBullet, 3, 12, 10, -1, 22, 0},
        ReloadCase{"ByBulletNearlyFull", AmmoTypeGun::byBullet, 3, 25, 10, -1, 30, 5},
        // The reserve grows during the wait (a purchase, the console): 12 + 100 → 30 + 82, never
        // 100 in a 30-round magazine.
        ReloadCase{"ByBulletReserveGrew", AmmoTypeGun::byBullet, 3, 12, 10, 100, 30, 82},
        // It shrinks during the wait: 12 + 0 stay 12 + 0, no rounds made out of nothing.
        ReloadCase{"ByBulletReserveEmptied", AmmoTypeGun::byBullet, 3, 12, -1, 0, 12, 0},
        // A huge reserve from the console does not overflow: 12 + INT_MAX - 12 → 30 + rest.
        ReloadCase{"ByBulletHugeReserve", AmmoTypeGun::byBullet, 3, 12, INT_MAX - 12, -1, 30, INT_MAX - 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WeaponWorld, ByBulletReserveIsCountedInRoundsOnFirstActivation) {
    weapon->typeOfAmmo = AmmoTypeGun::byBullet;
    weapon->bulletsPerClip = 30;
    weapon->numberOfClips = 3;
    Frame();
    EXPECT_EQ(weapon->numberOfClips, 90);
    EXPECT_EQ(weapon->bulletsLeft, 30);
}

TEST_F(WeaponWorld, AReloadRequestThatCannotRunDoesNothing) {
    weapon->typeOfAmmo = AmmoTypeGun::Shotgun;
    weapon->bulletsPerClip = 8;
    weapon->numberOfClips = 10;
    Draw();
    script.Press("R"); // 8 of 8 shells: nothing to do
    Frame();
    EXPECT_FALSE(weapon->reloading);
    weapon->bulletsLeft = 3;
    weapon->numberOfClips = 0; // and no reserve
    script.Press("R");
    Frame();
    EXPECT_FALSE(weapon->reloading);
    weapon->numberOfClips = 5;
    weapon->Running(); // sprinting
    script.Press("R");
    Frame();
    EXPECT_FALSE(weapon->reloading);
    weapon->StopRunning();
}

// A pump shotgun with 2 of 8 shells and 20 spare starts loading in the frame this runs.
void StartShellReload(WeaponWorld& w) {
    w.weapon->typeOfAmmo = AmmoTypeGun::Shotgun;
    w.weapon->typeOfFireMode = FireModeGun::Shotgun;
    w.weapon->bulletsPerClip = 8;
    w.weapon->numberOfClips = 20;
    w.Draw();
    w.weapon->bulletsLeft = 2;
    w.script.Press("R");
    w.Frame();
    ASSERT_TRUE(w.weapon->reloading);
}

// The shell reload checks after its 0.8 s opening wait and after each 0.9 s insert; "Fire1"
// ends it only when it goes down in such a frame. Started in frame F: the opening wait ends in
// F + 52 (51.2 frames rounded up), the first shell lands and the loop checks in F + 110 (57.6 →
// 58 frames later), the second in F + 168.
TEST_F(WeaponWorld, APressDuringAShellReloadWaitDoesNothing) {
    StartShellReload(*this); // in frame F
    Frames(79);
    script.Press("Fire1"); // F + 80: inside the first insert's wait
    Frame();
    EXPECT_TRUE(weapon->reloading);
    EXPECT_TRUE(rounds.empty()) << "no shot while reloading";
    Frames(29);
    EXPECT_EQ(weapon->bulletsLeft, 2);
    Frame(); // F + 110
    EXPECT_EQ(weapon->bulletsLeft, 3);
    Frames(58); // F + 168
    EXPECT_EQ(weapon->bulletsLeft, 4);
    EXPECT_TRUE(weapon->reloading) << "the press in the wait was ignored";
}

TEST_F(WeaponWorld, AShellReloadStopsWhenFire1GoesDownInTheCheckingFrame) {
    StartShellReload(*this); // in frame F
    Frames(109);             // to F + 109

    EXPECT_EQ(weapon->bulletsLeft, 2);
    script.Press("Fire1");
    Frame(); // F + 110: the first shell lands and the loop checks
    EXPECT_EQ(weapon->bulletsLeft, 3) << "the shell of the step that ended is counted";
    Frames(120);
    EXPECT_FALSE(weapon->reloading) << "ended 0.9 s after the press";
    EXPECT_EQ(weapon->bulletsLeft, 3);
    EXPECT_EQ(weapon->numberOfClips, 19);
}

TEST_F(WeaponWorld, RunningCancelsAReloadWithoutTouchingTheCounts) {
    weapon->typeOfAmmo = AmmoTypeGun::byClip;
    weapon->numberOfClips = 2;
    weapon->reloadTime = 0.5f;
    Draw();
    weapon->bulletsLeft = 7;
    script.Press("R");
    Frame();
    ASSERT_TRUE(weapon->reloading);
    Frames(10);
    weapon->Running();
    Frames(40);
    EXPECT_FALSE(weapon->reloading);
    EXPECT_EQ(weapon->bulletsLeft, 7);
    EXPECT_EQ(weapon->numberOfClips, 2);
}

// The empty gate: with autoReload the weapon reloads and never clicks; without, it clicks once
// per 0.2 s while the trigger stays down and fires nothing.
TEST_F(WeaponWorld, AnEmptyWeaponClicksOrReloads) {
    GameObject& sound = world.CreateObject("Sound", gun);
    (void)sound;
    AudioSource* source = gun->AddComponent<AudioSource>();
    (void)source;
    WeaponScriptAnimations* anims = gun->AddComponent<WeaponScriptAnimations>();
    anims->outOfAmmo = LoadAudioClip("empty_click");
    anims->fireEmptyAnim = "empty"; // the click goes with the weapon's empty clip
    weapon->weaponAnimationScript = anims;
    weapon->typeOfFireMode = FireModeGun::Auto;
    weapon->typeOfAmmo = AmmoTypeGun::byClip;
    weapon->numberOfClips = 1;
    int clicks = 0;
    const int hook = AddAudioPlayHook([&](const AudioPlayEvent& e) {
        if (e.clip.name == "empty_click")
            ++clicks;
    });
    Draw();
    weapon->bulletsLeft = 0;
    script.Hold("Fire1");
    Frames(32); // 0.5 s: clicks at 0, 0.2, 0.4 s (13 frames each)
    EXPECT_EQ(clicks, 3);
    EXPECT_TRUE(rounds.empty());
    EXPECT_FALSE(weapon->reloading);
    weapon->autoReload = true;
    clicks = 0;
    Frame();
    EXPECT_TRUE(weapon->reloading) << "the gate starts the reload";
    Frames(10);
    EXPECT_EQ(clicks, 0) << "a weapon that reloads by itself never clicks";
    RemoveAudioPlayHook(hook);
}

} // namespace
} // namespace dz::test

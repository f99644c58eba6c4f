// The audio components in a running world: reflection, the one-shot object, the play trace,
// positions and the listener, and switching off.
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/scene/SceneLoader.h"
#include "tests/engine/audio/AllocationCounter.h"
#include "tests/engine/audio/AudioTestClips.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <vector>

namespace dz {
namespace {

constexpr int kRate = 48000;

// A world with its audio system on a loopback engine, and a 0.5 s test tone as an asset.
class AudioWorld : public ::testing::Test {
protected:
    AudioWorld()
        : engine([] {
              AudioEngineOptions o;
              o.output = AudioEngineOptions::Output::Loopback;
              o.loopbackRate = kRate;
              return o;
          }()),
          system(engine) {
        world.AddSystem(&system);
        tone = RegisterAudioClip(test::ToneClip(0.5, 440.0, kRate, 0.5f, "test_tone"));
    }
    ~AudioWorld() override { Time::SetTimeScale(1.0f); }

    AudioSource& MakeSource(const char* name, glm::vec3 position) {
        GameObject& o = world.CreateObject(name);
        o.transform.SetPosition(position);
        AudioSource* s = o.AddComponent<AudioSource>();
        s->clip = tone;
        return *s;
    }

    // Runs two 10 ms frames and returns right ÷ left energy of the audio mixed during the second
    // (OpenAL glides to a new pan over the first, so clicks are not heard).
    double FrameBalance() {
        std::vector<float> out(kRate / 100 * 2);
        world.RunFrame(0.01);
        engine.Render(out.data(), kRate / 100);
        world.RunFrame(0.01);
        engine.Render(out.data(), kRate / 100);
        double l = 0, r = 0;
        for (size_t i = 0; i < out.size(); i += 2) {
            l += double(out[i]) * out[i];
            r += double(out[i + 1]) * out[i + 1];
        }
        return l + r > 0 ? r / l : -1.0;
    }

    AudioEngine engine;
    AudioSystem system;
    World world;
    AudioClipAsset* tone = nullptr;
};

TEST_F(AudioWorld, SourceFieldsAreReflectedAndClipsResolveByName) {
    const TypeInfo* t = TypeRegistry::Get().Find("AudioSource");
    ASSERT_NE(t, nullptr);
    std::vector<std::string> names;
    for (const FieldInfo& f : t->fields)
        names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"clip", "volume", "pitch", "loop", "spatialBlend",
                                               "playOnStart", "minDistance", "maxDistance", "isPlaying"}));
    EXPECT_EQ(t->FindField("clip")->desc.assetKind, "audioclip");
    ASSERT_NE(TypeRegistry::Get().Find("AudioListener"), nullptr);

    AudioSource& s = MakeSource("Speaker", {0, 0, 0});
    std::string error;
    ASSERT_TRUE(t->FindField("clip")->set(&s, Value(std::string("step_wood_1")), error)) << error;
    ASSERT_TRUE(s.clip);
    EXPECT_EQ(s.clip->name, "step_wood_1");
    EXPECT_GT(s.clip->Length(), 0.05);
    EXPECT_FALSE(t->FindField("clip")->set(&s, Value(std::string("no_such_clip")), error));
    EXPECT_NE(error.find("no_such_clip"), std::string::npos);
    EXPECT_EQ(LoadAudioClip("test_tone"), tone);
}

TEST_F(AudioWorld, OneShotObjectPlaysAtItsPointAndGoesAfterTheClipInGameTime) {
    std::vector<std::string> trace;
    int hook = AddAudioPlayHook([&](const AudioPlayEvent& e) {
        char line[160];
        std::snprintf(line, sizeof line, "%s %s v%.2f p%.2f (%.0f,%.0f,%.0f)%s",
                      e.source.gameObject().Path().c_str(), e.clip.name.c_str(), e.volume, e.pitch,
                      e.position.x, e.position.y, e.position.z, e.oneShot ? " once" : "");
        trace.push_back(line);
    });
    Time::SetTimeScale(0.5f); // the object's life is counted in game time
    AudioSource* s = PlayClipAtPoint(world, tone, {3, 0, 4}, 0.7f, 0.5f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->gameObject().name, "One shot audio");
    EXPECT_EQ(s->transform().position(), glm::vec3(3, 0, 4));
    EXPECT_EQ(s->spatialBlend, 1.0f);
    EXPECT_TRUE(s->IsPlaying());
    Ref<GameObject> object(&s->gameObject());

    for (int frame = 0; frame < 90; ++frame) // 0.45 s of game time
        world.RunFrame(0.01);
    EXPECT_TRUE(object);
    EXPECT_TRUE(s->IsPlaying()); // pitch 0.5 over real time: still sounding
    for (int frame = 0; frame < 20; ++frame)
        world.RunFrame(0.01);
    EXPECT_FALSE(object);
    EXPECT_EQ(engine.ActiveVoices(), 0); // the object took its voice with it

    AudioSource& own = MakeSource("Player", {1, 2, 3});
    own.volume = 0.5f;
    own.Play();
    own.PlayOneShot(tone, 0.5f);
    RemoveAudioPlayHook(hook);
    own.Play();
    EXPECT_EQ(trace, (std::vector<std::string>{"One shot audio test_tone v0.70 p0.50 (3,0,4)",
                                               "Player test_tone v0.50 p1.00 (1,2,3)",
                                               "Player test_tone v0.25 p1.00 (1,2,3) once"}));

    AudioSource* none = PlayClipAtPoint(world, {}, {0, 0, 0}); // no clip: made and removed
    ASSERT_NE(none, nullptr);
    Ref<GameObject> empty(&none->gameObject());
    world.RunFrame(0.01);
    EXPECT_FALSE(empty);
}

TEST_F(AudioWorld, SoundFollowsTheSourceTransformAndTheMainCamera) {
    GameObject& camera = world.CreateObject("Camera");
    camera.tag = "MainCamera";
    camera.AddComponent<AudioListener>();
    GameObject& other = world.CreateObject("OrbitCamera"); // enabled later, but not the main camera
    other.transform.SetPosition({100, 0, 0});
    other.AddComponent<AudioListener>();

    AudioSource& s = MakeSource("Rotor", {5, 0, 0});
    s.loop = true;
    s.spatialBlend = 1.0f;
    s.Play();
    EXPECT_GT(FrameBalance(), 4.0); // to the right of the camera
    s.transform().SetPosition({-5, 0, 0});
    EXPECT_LT(FrameBalance(), 0.25); // moved: now on the left
    camera.transform.SetRotation(glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
    EXPECT_GT(FrameBalance(), 4.0); // the camera turned round: right again
    EXPECT_EQ(engine.ListenerPosition(), glm::vec3(0, 0, 0));

    // Without the main camera the last enabled listener takes over; a finder overrides both.
    camera.SetActive(false);
    world.RunFrame(0.01);
    EXPECT_EQ(engine.ListenerPosition(), glm::vec3(100, 0, 0));
    GameObject& pilot = world.CreateObject("PilotCamera");
    pilot.transform.SetPosition({0, 50, 0});
    system.listenerFinder = [&](World&) { return &pilot.transform; };
    world.RunFrame(0.01);
    EXPECT_EQ(engine.ListenerPosition(), glm::vec3(0, 50, 0));
    EXPECT_TRUE(s.IsPlaying()); // a loop never ends by itself
}

TEST_F(AudioWorld, SwitchingOffStopsAndPlayOnStartPlaysOnEnable) {
    AudioSource& s = MakeSource("Wind", {0, 0, 0});
    s.loop = true;
    s.Play();
    s.SetEnabled(false);
    EXPECT_FALSE(s.IsPlaying());
    s.Play(); // a switched-off source does not play
    EXPECT_FALSE(s.IsPlaying());

    s.playOnStart = true;
    s.SetEnabled(true);
    EXPECT_TRUE(s.IsPlaying());
    s.gameObject().SetActive(false);
    EXPECT_FALSE(s.IsPlaying());
    s.gameObject().SetActive(true);
    EXPECT_TRUE(s.IsPlaying());

    // A clone copies the settings, not the sound; it starts by itself through playOnStart.
    s.playOnStart = false;
    GameObject& copy = world.Instantiate(s.gameObject());
    Ref<AudioSource> cs = copy.GetComponent<AudioSource>();
    ASSERT_TRUE(cs);
    EXPECT_FALSE(cs->IsPlaying());
    EXPECT_TRUE(cs->loop);
    EXPECT_EQ(cs->clip, s.clip);
    world.Destroy(s.gameObject());
    world.RunFrame(0.01);
    EXPECT_EQ(engine.ActiveVoices(), 0);
}

TEST_F(AudioWorld, SceneDataNamesClipsAndPlayOnStartSoundsFromTheLoad) {
    std::string error;
    ASSERT_TRUE(SceneLoader::LoadSceneText(world, R"({"objects": [
      {"name": "Camera", "tag": "MainCamera", "components": [{"type": "AudioListener"}]},
      {"name": "Helicopter", "transform": {"position": [0, 20, 30]},
       "components": [{"type": "AudioSource", "fields": {"clip": "helicopter_rotor_loop", "loop": true,
         "spatialBlend": 1, "playOnStart": true, "volume": 0.8, "maxDistance": 1000}}]}
    ]})",
                                           "test.json", error))
        << error;
    Ref<AudioSource> rotor = world.FindByPath("Helicopter")->GetComponent<AudioSource>();
    ASSERT_TRUE(rotor && rotor->clip);
    EXPECT_EQ(rotor->clip->name, "helicopter_rotor_loop");
    EXPECT_EQ(rotor->maxDistance, 1000.0f);
    EXPECT_TRUE(rotor->IsPlaying());
    for (int i = 0; i < 300; ++i) // three seconds: the loop goes on
        world.RunFrame(0.01);
    EXPECT_TRUE(rotor->IsPlaying());

    World other;
    EXPECT_FALSE(SceneLoader::LoadSceneText(
        other,
        R"({"objects": [{"name": "Speaker", "components": [{"type": "AudioSource", "fields": {"clip": "nope"}}]}]})",
        "bad.json", error));
    EXPECT_NE(error.find("clip"), std::string::npos) << error;
    EXPECT_NE(error.find("nope"), std::string::npos) << error;
}

TEST_F(AudioWorld, TheFramePassAllocatesNothing) {
    GameObject& camera = world.CreateObject("Camera");
    camera.tag = "MainCamera";
    camera.AddComponent<AudioListener>();
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 40; ++i) { // more than the pool holds: some voices are stolen
        AudioSource& s = MakeSource("Source", {float(i), 0, 5});
        s.loop = i % 2 == 0;
        s.spatialBlend = 1.0f;
        s.Play();
        s.PlayOneShot(tone, 0.5f);
        sources.push_back(&s);
    }
    world.RunFrame(0.01);
    test::AllocationCount count;
    for (int frame = 0; frame < 60; ++frame) { // voices end, loops wrap, sources move
        for (AudioSource* s : sources)
            s->transform().SetPosition({float(frame), 0, 5});
        system.OnFrameEnd(world);
    }
    EXPECT_EQ(count.Stop(), 0);
    EXPECT_GT(engine.ActiveVoices(), 0);

    test::AllocationCount control; // the counter sees allocations: the first play of a clip makes a buffer
    sources[0]->PlayOneShot(RegisterAudioClip(test::ToneClip(0.1, 300.0, kRate, 0.5f, "fresh_tone")));
    EXPECT_GT(control.Stop(), 0);
}

TEST(AudioWorldWithoutSetup, SourcesStillKeepTimeThroughAnAddedSystem) {
    World world; // nobody added an audio system: the first source that plays adds one
    GameObject& o = world.CreateObject("Step");
    AudioSource* s = o.AddComponent<AudioSource>();
    s->clip = RegisterAudioClip(test::ToneClip(0.1, 440.0, 48000, 0.5f, "short_tone"));
    s->Play();
    EXPECT_NE(world.GetSystem<AudioSystem>(), nullptr);
    EXPECT_TRUE(s->IsPlaying());
    for (int i = 0; i < 12; ++i)
        world.RunFrame(0.01);
    EXPECT_FALSE(s->IsPlaying());
}

} // namespace
} // namespace dz

#pragma once
// A world for weapon tests: scripted input at a fixed frame time, a weapon object with a bullet
// point and a muzzle flash, and a projectile template whose SetUp only records what it was handed
// (frame, game time, values), so the fire control can be checked round by round.

#include "engine/core/Asset.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/math/Random.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "game/weapons/ScriptWeapon.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace dz::test {

struct RoundRecord {
    int64_t frame;
    double time;
    std::vector<float> values;
};

// Records every SetUp it is sent into the current fixture's list, then goes.
class TestRound : public Component {
public:
    static inline std::vector<RoundRecord>* sink = nullptr;
    void SetUp(std::span<const float> info) {
        if (sink)
            sink->push_back({Time::FrameCount(), Time::GameTime(), {info.begin(), info.end()}});
        world().Destroy(gameObject());
    }
    static void Reflect(TypeBuilder<TestRound>& t) { t.Message("SetUp", &TestRound::SetUp); }
};

// A template asset made in code around an object of the world's template space.
inline Template* MakeTemplate(GameObject& root, const std::string& name) {
    auto t = std::make_unique<Template>();
    t->name = name;
    t->root = &root;
    return static_cast<Template*>(AssetRegistry::Get().Add(std::move(t)));
}

struct WeaponWorld : ::testing::Test {
    World world;
    InputSystem input;
    ScriptedInput& script = input.Script();
    GameObject* gun = nullptr;
    GameObject* flash = nullptr;
    GameObject* bulletPoint = nullptr;
    ScriptWeapon* weapon = nullptr;
    std::vector<RoundRecord> rounds;
    double dt = 1.0 / 64.0; // exact in binary: hand-worked times come out exactly

    void SetUp() override {
        Time::SetTimeScale(1.0f);
        EngineRandom().Seed(1);
        input.UseScript();
        input.MakeCurrent();
        world.AddSystem(&input);
        TestRound::sink = &rounds;
        GameObject& roundRoot = world.CreateTemplateObject("TestRound");
        roundRoot.AddComponent<TestRound>();
        static int made = 0;
        Template* roundTemplate = MakeTemplate(roundRoot, "TestRound" + std::to_string(++made));

        gun = &world.CreateObject("Gun");
        bulletPoint = &world.CreateObject("BulletPoint", gun);
        bulletPoint->transform.SetLocalPosition({0, 0, 0.5f});
        flash = &world.CreateObject("MuzzleFlash", gun);
        flash->AddComponent<MeshRenderer>();
        weapon = gun->AddComponent<ScriptWeapon>();
        weapon->bulletTemplate = AssetRef<Template>(roundTemplate);
        weapon->bulletPosition = bulletPoint;
        weapon->muzzleFlashEnabled = true;
        weapon->muzzleFlash = flash;
        weapon->muzzleFlashRenderer = flash->GetComponent<MeshRenderer>();
        weapon->drawAnimTime = 0.0f;
        weapon->autoReload = false;
    }
    void TearDown() override {
        TestRound::sink = nullptr;
        world.RemoveSystem(&input);
        Time::SetTimeScale(1.0f);
    }
    // First activation, then the draw (no draw time: ready at once).
    void Draw() {
        Frames(1);
        weapon->SelectWeapon();
        Frames(1);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.RunFrame(dt);
    }
    void Frame() { Frames(1); }
    // Runs frames until the predicate holds (at most `limit`); returns how many ran.
    template <class F> int FramesUntil(F&& done, int limit) {
        int n = 0;
        while (!done() && n < limit) {
            Frame();
            ++n;
        }
        return n;
    }
};

} // namespace dz::test

// One frame of the player's weapon inventory on the rig, as the range holds it:
//
//   build/bin/bench_inventory [--benchmark_filter=Inventory]
//
// The range is loaded and played until both level-start draws are over (the assault rifle drawn);
// then each iteration runs the every-frame and after-frame calls of the rig's inventory and view
// components that are switched on: the inventory (its slot keys and look ray), the drawn gun's
// pose controller, the knife, the guns' view animations and the sway. The clock stands still
// between iterations, so every iteration is the same frame. Variants: 0 looking down the range
// (the look ray misses), 1 a pickup held in front of the eye (it hits and fills the HUD's line),
// 2 in a knife stab's ray window. Target: under 40 us the frame.
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneLoader.h"
#include "game/Messages.h"
#include "game/weapons/ControllerWeapon.h"
#include "game/weapons/MeleeKnifeNew.h"
#include "game/weapons/WeaponScriptAnimations.h"
#include "game/weapons/WeaponSway.h"
#include "game/weapons/WeaponsPlayer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace dz {
namespace {

constexpr double kDt = 1.0 / 60.0;
const char* const kCamera = "Player/MouseControl/kickGO/CameraHolder/MainCamera";

// The components whose frame is timed: every one of these types on the rig.
template <class T> void Collect(GameObject& rig, std::vector<Component*>& out) {
    rig.ForEachInSubtree([&](GameObject& o) {
        for (Component* c : o.components())
            if (dynamic_cast<T*>(c))
                out.push_back(c);
    });
}

struct RigFrame {
    World world;
    std::vector<Component*> parts;
    GameObject* player = nullptr;

    RigFrame(int variant, bool viewToo) {
        SceneLoader::Install(world);
        std::string error;
        if (!SceneLoader::LoadSceneFile(world, "data/scenes/range.json", error)) {
            std::fprintf(stderr, "bench_inventory: %s\n", error.c_str());
            std::exit(1);
        }
        player = world.FindByName("Player");
        if (variant == 1) {
            // The SMG off the bench, held still right in front of the eye.
            GameObject* smg = world.FindByPath("Armoury/SubmachineGunPickup");
            smg->GetComponent<Rigidbody>()->SetKinematic(true);
            smg->transform.SetPosition({0.0f, 1.82f, 0.9f});
            smg->transform.SetRotation(glm::quat(1, 0, 0, 0));
        }
        for (int i = 0; i < 120; ++i)
            world.RunFrame(kDt);
        if (variant == 2) {
            // The stab as the drawn gun starts it; the frame after it is inside the ray window.
            Send(msg::KnifeAttack, *world.FindByPath(kCamera));
            world.RunFrame(kDt);
        }
        Collect<WeaponsPlayer>(*player, parts);
        Collect<ControllerWeapon>(*player, parts);
        if (!viewToo)
            return;
        Collect<MeleeKnifeNew>(*player, parts);
        Collect<WeaponScriptAnimations>(*player, parts);
        Collect<TiltWeapon2New>(*player, parts);
        Collect<TiltWeaponSidewaysNew>(*player, parts);
        Collect<WeaponOnDelay>(*player, parts);
        Collect<WeaponOnDelay2>(*player, parts);
    }

    // What the frame calls: the switched-on ones on active objects.
    int Frame() {
        int called = 0;
        for (Component* c : parts)
            if (c->enabled() && c->gameObject().activeInHierarchy()) {
                c->OnUpdate();
                c->OnLateUpdate();
                ++called;
            }
        return called;
    }
};

// range(1): 0 the inventory alone (WeaponsPlayer and the pose controllers), 1 with the knife,
// the view animations and the sway.
void BM_InventoryFrame(benchmark::State& state) {
    RigFrame rig(static_cast<int>(state.range(0)), state.range(1) != 0);
    int called = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(called = rig.Frame());
    const WeaponsPlayer* inventory = rig.player->GetComponentInChildren<WeaponsPlayer>().Get();
    state.counters["components"] = called;
    state.counters["of_on_rig"] = static_cast<double>(rig.parts.size());
    state.counters["look_ray_hits"] = inventory && inventory->showInfo ? 1 : 0;
}
BENCHMARK(BM_InventoryFrame)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace dz

BENCHMARK_MAIN();

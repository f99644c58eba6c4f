// Timings of the weapons' per-frame paths:
//
//   build/bin/bench_weapons [--benchmark_filter=Bullets]
//
// - 500 advanced bullets in flight through rows of walls they can pass (cost 1, budget 6), each
//   entry and exit leaving a capped mark: one frame of the world, physics and marks included.
//   Target: under 1 ms a frame on 2 cores.
// - One frame of a gun held on Auto with every effect on (flash, light, smoke, physical shells,
//   recoil, spread): the frame of a world holding only that gun, its effects and a floor, with
//   bullets that remove themselves at once (its shells are most of it: their bodies in the physics
//   step). Target: under 50 us a frame.
#include "engine/core/Asset.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/math/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/EffectComponents.h"
#include "engine/render/ImpactMarks.h"
#include "engine/render/Model.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderSystem.h"
#include "game/weapons/BulletMarks.h"
#include "game/weapons/Bullets.h"
#include "game/weapons/ScriptWeapon.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace dz {
namespace {

constexpr double kDt = 1.0 / 60.0;

Template* MakeTemplate(GameObject& root, const std::string& name) {
    auto t = std::make_unique<Template>();
    t->name = name;
    t->root = &root;
    return static_cast<Template*>(AssetRegistry::Get().Add(std::move(t)));
}

AssetRef<TextureAsset> Tex(const std::string& name) {
    std::string error;
    return AssetRef<TextureAsset>(
        static_cast<TextureAsset*>(AssetRegistry::Get().Load("texture", name, error)));
}

// A firing range for the bullet benchmark: ten walls 60 wide, 10 apart, that cost 1 to pass.
struct BulletField {
    World world;
    RenderSystem render; // headless: advances what marks spawn, draws nothing
    Template* mark = nullptr;
    std::vector<Ref<GameObject>> bullets;
    int serial = 0;

    BulletField() {
        world.AddSystem(&render);
        EngineRandom().Seed(7);
        for (int i = 0; i < 10; ++i) {
            GameObject& w = world.CreateObject("Wall" + std::to_string(i));
            w.tag = "Concrete";
            w.transform.SetPosition({0, 5, 10.0f + 10.0f * static_cast<float>(i)});
            w.transform.SetLocalScale({60, 10, 0.3f});
            w.AddComponent<BoxCollider>();
            w.AddComponent<PenetrationNew>()->count = 1;
        }
        GameObject& markRoot = world.CreateTemplateObject("BenchMark");
        markRoot.transform.SetLocalScale({0.12f, 0.002f, 0.12f});
        markRoot.AddComponent<MeshRenderer>()->SetPrimitive(PrimitiveType::Box);
        markRoot.AddComponent<ImpactMark>()->limit = 200;
        auto* marks = markRoot.AddComponent<BulletMarksNew>();
        marks->concrete = {Tex("mark_concrete_1"), Tex("mark_concrete_2")};
        marks->destroyAfter = 2.0f;
        mark = MakeTemplate(markRoot, "BenchMark");
    }
    ~BulletField() { world.RemoveSystem(&render); }

    bool withMarks = true;
    // Keeps `count` bullets in flight, started at random points of the near end.
    void TopUp(size_t count) {
        std::erase_if(bullets, [](const Ref<GameObject>& b) { return !b; });
        while (bullets.size() < count) {
            GameObject& b = world.CreateObject("Round");
            const float x = EngineRandom().Range(-25.0f, 25.0f);
            const float y = EngineRandom().Range(1.0f, 9.0f);
            b.transform.SetPosition({x, y, EngineRandom().Range(0.0f, 8.0f)});
            auto* bullet = b.AddComponent<BulletNew>();
            if (withMarks)
                bullet->bulletMarksTemplate = AssetRef<Template>(mark);
            bullet->destroyBulletAfter = 1.0f;
            SendMessage(b, "SetUp", MessageArg(std::vector<float>{10, 0, 6, 1, 0.02f, 300}));
            bullets.push_back(&b);
            ++serial;
        }
    }
};

void BM_AdvancedBulletsInFlight(benchmark::State& state) {
    BulletField field;
    field.withMarks = state.range(1) != 0;
    const size_t count = static_cast<size_t>(state.range(0));
    field.TopUp(count);
    for (int i = 0; i < 30; ++i) { // warm up: marks reach their cap
        field.world.RunFrame(kDt);
        field.TopUp(count);
    }
    for (auto _ : state) {
        state.PauseTiming();
        field.TopUp(count);
        state.ResumeTiming();
        field.world.RunFrame(kDt);
    }
    state.counters["bullets"] = static_cast<double>(count);
    state.counters["marks"] = ImpactMark::LiveCount(field.world);
}
// Bullets, marks on (1) or off (0).
BENCHMARK(BM_AdvancedBulletsInFlight)
    ->Args({100, 1})
    ->Args({500, 0})
    ->Args({500, 1})
    ->Unit(benchmark::kMicrosecond);

// Removes its round at once: the gun benchmark leaves the bullets out.
class BenchRound : public Component {
public:
    void SetUp(std::span<const float>) { world().Destroy(gameObject()); }
    static void Reflect(TypeBuilder<BenchRound>& t) { t.Message("SetUp", &BenchRound::SetUp); }
};
DZ_REGISTER_COMPONENT(BenchRound)

struct GunOnAuto {
    World world;
    InputSystem input;
    RenderSystem render;
    ScriptWeapon* weapon = nullptr;

    explicit GunOnAuto(bool effects) {
        input.UseScript();
        input.MakeCurrent();
        world.AddSystem(&input);
        world.AddSystem(&render);
        GameObject& floor = world.CreateObject("Floor");
        floor.transform.SetLocalScale({50, 1, 50});
        floor.transform.SetPosition({0, -2, 0});
        floor.AddComponent<BoxCollider>();

        GameObject& roundRoot = world.CreateTemplateObject("BenchRound");
        roundRoot.AddComponent<BenchRound>();
        GameObject& smokeRoot = world.CreateTemplateObject("BenchSmoke");
        auto* smoke = smokeRoot.AddComponent<ParticleSystem>();
        smoke->preset = ParticlePreset::Custom;
        smoke->looping = 0;
        smoke->rate = 0;
        smoke->burst = 6;
        smoke->maxParticles = 8;
        smoke->destroyWhenDone = true;
        GameObject& shellRoot = world.CreateTemplateObject("BenchShell");
        shellRoot.transform.SetLocalScale({0.012f, 0.012f, 0.03f});
        shellRoot.AddComponent<MeshRenderer>()->SetPrimitive(PrimitiveType::Cylinder);
        shellRoot.AddComponent<BoxCollider>();
        shellRoot.AddComponent<Rigidbody>();
        auto* cap = shellRoot.AddComponent<ImpactMark>();
        cap->limit = 24; // as data/templates/Shell.json
        cap->lifetime = 2;
        cap->depthOffset = false;
        cap->group = "shells";

        GameObject& gun = world.CreateObject("Gun");
        GameObject& model = world.CreateObject("Model", &gun);
        model.AddComponent<MeshRenderer>()->SetPrimitive(PrimitiveType::Box);
        GameObject& flash = world.CreateObject("MuzzleFlash", &gun);
        flash.AddComponent<MeshRenderer>()->SetPrimitive(PrimitiveType::Quad);
        GameObject& light = world.CreateObject("MuzzleLight", &gun);
        light.AddComponent<Light>();
        GameObject& point = world.CreateObject("BulletPoint", &gun);
        weapon = gun.AddComponent<ScriptWeapon>();
        weapon->typeOfFireMode = FireModeGun::Auto;
        weapon->bulletsPerClip = 1 << 30;
        weapon->drawAnimTime = 0;
        weapon->bulletTemplate = AssetRef<Template>(MakeTemplate(roundRoot, "BenchRound"));
        weapon->bulletPosition = &point;
        weapon->typeOfKickBack = KickBackTypeGun::KB_Semi;
        weapon->kickGO = &gun;
        if (effects) {
            weapon->muzzleFlashEnabled = true;
            weapon->muzzleFlash = &flash;
            weapon->muzzleFlashRenderer = flash.GetComponent<MeshRenderer>();
            weapon->muzzleLightEnabled = true;
            weapon->muzzleLight = light.GetComponent<Light>();
            weapon->smokeEnabled = true;
            weapon->smokePosition = &point;
            weapon->smoke = AssetRef<Template>(MakeTemplate(smokeRoot, "BenchSmoke"));
            weapon->shellsEnabled = true;
            weapon->shellEjectPosition = &point;
            weapon->shellRigid = AssetRef<Template>(MakeTemplate(shellRoot, "BenchShell"));
        }
        world.RunFrame(kDt);
        weapon->SelectWeapon();
        input.Script().Hold("Fire1");
        for (int i = 0; i < 240; ++i) // 4 s: shells reach their cap and start to expire
            world.RunFrame(kDt);
    }
    ~GunOnAuto() {
        world.RemoveSystem(&render);
        world.RemoveSystem(&input);
    }
};

void BM_GunOnAutoFrame(benchmark::State& state) {
    GunOnAuto range(state.range(0) != 0);
    for (auto _ : state)
        range.world.RunFrame(kDt);
    state.counters["effects"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_GunOnAutoFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace dz

BENCHMARK_MAIN();

// Timings of the engine core's hot paths: spawning and removing a small template, an upward
// message through a hierarchy, and a frame full of live routines.
//
//   build/bin/bench_core [--benchmark_filter=Clone]
//
// Targets: a 5-object clone under 5 us, an upward delivery under 100 ns per receiver, 10,000
// routines resumed in one frame under 0.5 ms.
#include "engine/core/World.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace dz {
namespace {

// ---- a small enemy-like template: 5 objects, 1-2 components each, references inside ----

class BenchHealth : public Component {
public:
    float hitPoints = 100;
    float armour = 0.25f;
    int team = 2;
    bool alive = true;
    Ref<GameObject> head; // inside the template
    static void Reflect(TypeBuilder<BenchHealth>& t) {
        t.Field("hitPoints", &BenchHealth::hitPoints)
            .Field("armour", &BenchHealth::armour)
            .Field("team", &BenchHealth::team)
            .Field("alive", &BenchHealth::alive)
            .Field("head", &BenchHealth::head);
        t.Message("ApplyDamage", &BenchHealth::ApplyDamage);
    }
    void ApplyDamage(float damage) { hitPoints -= damage * (1 - armour); }
};
DZ_REGISTER_COMPONENT(BenchHealth)

class BenchPart : public Component {
public:
    float multiplier = 1;
    int index = 0;
    glm::vec3 offset{0, 0.5f, 0};
    Ref<BenchHealth> body; // inside the template
    static void Reflect(TypeBuilder<BenchPart>& t) {
        t.Field("multiplier", &BenchPart::multiplier)
            .Field("index", &BenchPart::index)
            .Field("offset", &BenchPart::offset)
            .Field("body", &BenchPart::body);
        t.Message("ApplyDamage", &BenchPart::ApplyDamage);
    }
    void ApplyDamage(float damage) { received += damage * multiplier; }
    float received = 0;
};
DZ_REGISTER_COMPONENT(BenchPart)

class BenchAim : public Component {
public:
    float turnSpeed = 90;
    Ref<GameObject> muzzle; // inside the template
    Ref<BenchPart> part;
    static void Reflect(TypeBuilder<BenchAim>& t) {
        t.Field("turnSpeed", &BenchAim::turnSpeed)
            .Field("muzzle", &BenchAim::muzzle)
            .Field("part", &BenchAim::part);
    }
};
DZ_REGISTER_COMPONENT(BenchAim)

// Root "Enemy" (Health + Aim) with Body (Part) > Head (Part + Aim), and Arm (Part) > Muzzle (Part).
GameObject& BuildEnemyTemplate(World& world) {
    GameObject& root = world.CreateTemplateObject("Enemy");
    GameObject& body = world.CreateTemplateObject("Body", &root);
    GameObject& head = world.CreateTemplateObject("Head", &body);
    GameObject& arm = world.CreateTemplateObject("Arm", &root);
    GameObject& muzzle = world.CreateTemplateObject("Muzzle", &arm);
    auto* health = root.AddComponent<BenchHealth>();
    health->head = &head;
    auto* rootAim = root.AddComponent<BenchAim>();
    rootAim->muzzle = &muzzle;
    int i = 0;
    for (GameObject* o : {&body, &head, &arm, &muzzle}) {
        auto* p = o->AddComponent<BenchPart>();
        p->body = health;
        p->index = i++;
    }
    rootAim->part = head.GetComponent<BenchPart>().Get();
    head.AddComponent<BenchAim>()->muzzle = &muzzle;
    head.GetComponent<BenchPart>()->multiplier = 2;
    return root;
}

constexpr int kCloneBatch = 100;

// Clone alone: kCloneBatch clones are timed, their removal is not.
void BM_Clone(benchmark::State& state) {
    World world;
    GameObject& tpl = BuildEnemyTemplate(world);
    std::vector<GameObject*> clones;
    clones.reserve(kCloneBatch);
    for (auto _ : state) {
        for (int i = 0; i < kCloneBatch; ++i)
            clones.push_back(&world.Instantiate(tpl, glm::vec3(float(i), 0, 0), glm::quat(1, 0, 0, 0)));
        state.PauseTiming();
        for (GameObject* c : clones)
            world.DestroyImmediate(*c);
        clones.clear();
        state.ResumeTiming();
    }
    state.counters["per_clone"] = benchmark::Counter(
        double(state.iterations()) * kCloneBatch, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Clone);

// Clone, then remove it at once. Arg: routines running on other objects (in a busy level the
// removal must not cost in proportion to every routine in the world).
void StartSpinners(World& world, int64_t count);

void BM_CloneDestroyImmediate(benchmark::State& state) {
    World world;
    GameObject& tpl = BuildEnemyTemplate(world);
    StartSpinners(world, state.range(0));
    for (auto _ : state) {
        GameObject& c = world.Instantiate(tpl, glm::vec3(1, 0, 0), glm::quat(1, 0, 0, 0));
        world.DestroyImmediate(c);
    }
}
BENCHMARK(BM_CloneDestroyImmediate)->Arg(0)->Arg(1000)->Arg(10000);

// The game's way: clone, ask for destruction, and let the frame end remove it (the frame also
// gives the clone its first activation).
void BM_CloneDestroyAtFrameEnd(benchmark::State& state) {
    World world;
    GameObject& tpl = BuildEnemyTemplate(world);
    for (auto _ : state) {
        GameObject& c = world.Instantiate(tpl, glm::vec3(1, 0, 0), glm::quat(1, 0, 0, 0));
        world.Destroy(c);
        world.RunFrame(1.0 / 60.0);
    }
}
BENCHMARK(BM_CloneDestroyAtFrameEnd);

// An empty frame, to subtract from the one above.
void BM_EmptyFrame(benchmark::State& state) {
    World world;
    for (auto _ : state)
        world.RunFrame(1.0 / 60.0);
}
BENCHMARK(BM_EmptyFrame);

// ---- upward delivery through 5 levels, one receiver on each ----

constexpr int kLevels = 5;

GameObject& BuildChain(World& world) {
    GameObject* o = &world.CreateObject("L0");
    o->AddComponent<BenchHealth>();
    for (int i = 1; i < kLevels; ++i) {
        o = &world.CreateObject("L" + std::to_string(i), o);
        o->AddComponent<BenchPart>();
    }
    return *o;
}

void BM_UpwardById(benchmark::State& state) {
    World world;
    GameObject& leaf = BuildChain(world);
    const MessageId id = InternMessage("ApplyDamage");
    int reached = 0;
    for (auto _ : state)
        reached = SendMessage(leaf, id, MessageArg(0.001f), Delivery::Upward);
    if (reached != kLevels)
        state.SkipWithError("not every level received the message");
    state.counters["per_receiver"] = benchmark::Counter(
        double(state.iterations()) * kLevels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpwardById);

// The same by name, as scene data and the runner send it.
void BM_UpwardByName(benchmark::State& state) {
    World world;
    GameObject& leaf = BuildChain(world);
    int reached = 0;
    for (auto _ : state)
        reached = SendMessage(leaf, "ApplyDamage", MessageArg(0.001f), Delivery::Upward);
    if (reached != kLevels)
        state.SkipWithError("not every level received the message");
    state.counters["per_receiver"] = benchmark::Counter(
        double(state.iterations()) * kLevels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpwardByName);

// ---- a frame with 10,000 live routines ----

class BenchSpinner : public Component {
public:
    int64_t counter = 0;
    Routine Spin() {
        while (true) {
            ++counter;
            co_await WaitFrame{};
        }
    }
};
DZ_REGISTER_COMPONENT(BenchSpinner)

void StartSpinners(World& world, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
        auto* s = world.CreateObject("S").AddComponent<BenchSpinner>();
        s->StartRoutine(s->Spin());
    }
}

constexpr int kRoutines = 10000;

// Arg: how many owners share the routines (10,000 = one object each; 1 = all on one component).
void BM_RoutinesFrame(benchmark::State& state) {
    World world;
    const int owners = static_cast<int>(state.range(0));
    std::vector<BenchSpinner*> spinners;
    for (int i = 0; i < owners; ++i)
        spinners.push_back(world.CreateObject("S").AddComponent<BenchSpinner>());
    for (int i = 0; i < kRoutines; ++i)
        spinners[i % owners]->StartRoutine(spinners[i % owners]->Spin());
    world.RunFrame(1.0 / 60.0);
    const int64_t before = spinners[0]->counter;
    for (auto _ : state)
        world.RunFrame(1.0 / 60.0);
    if (world.LiveRoutineCount() != kRoutines ||
        spinners[0]->counter - before != int64_t(state.iterations()) * (kRoutines / owners))
        state.SkipWithError("routines did not resume once per frame");
    state.counters["per_routine"] = benchmark::Counter(
        double(state.iterations()) * kRoutines, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// A scene load removing N objects that each run a routine (timed: the unload; the loader adds
// nothing).
void BM_SceneUnload(benchmark::State& state) {
    World world;
    world.SetSceneLoader([](World&, const std::string&) { return true; });
    for (auto _ : state) {
        state.PauseTiming();
        StartSpinners(world, state.range(0));
        state.ResumeTiming();
        world.LoadSceneNow("empty");
    }
    state.counters["per_object"] =
        benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SceneUnload)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RoutinesFrame)->Arg(kRoutines)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace dz

BENCHMARK_MAIN();

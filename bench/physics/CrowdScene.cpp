// The crowd scene through the engine layer: a World running frames of one physics step each,
// enemies as CharacterMover components moving in their physics-step call, bullets as ray casts
// of the Physics API, the pile as Rigidbody components. --floor runs CrowdFloor instead.

#include "bench/nav/BenchTiming.h"
#include "bench/physics/CrowdFloor.h"
#include "bench/physics/CrowdLayout.h"
#include "bench/physics/PhysicsScenes.h"

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

#include <cstdio>
#include <cstring>

namespace dz::bench {

// Walks toward the player point at 4 m/s with gravity (the simple move adds it).
class CrowdEnemy final : public Component {
public:
    // Not owned. RunEngine sets it right after adding the component, and it must be set before the
    // first step.
    CharacterMover* mover = nullptr;
    void OnFixedStep() override {
        glm::vec3 to = CrowdLayout::Player() - transform().position();
        to.y = 0.0f;
        float len = glm::length(to);
        // Stopping within 0.5 m also avoids dividing by a zero length when the enemy stands on the
        // player point.
        glm::vec3 v = len > 0.5f ? to / len * CrowdLayout::kEnemySpeed : glm::vec3(0.0f);
        mover->SimpleMove(v);
    }
};
DZ_REGISTER_COMPONENT(CrowdEnemy)

// Advances every bullet by one ray-cast step.
class CrowdGun final : public Component {
public:
    // Points at RunEngine's local layout, which is declared before the world and so outlives this
    // component.
    CrowdLayout* layout = nullptr;
    int hits = 0;
    void OnFixedStep() override {
        for (CrowdLayout::Bullet& b : layout->bullets) {
            RaycastHit hit;
            if (Physics::Raycast(b.origin, b.dir, &hit, CrowdLayout::kBulletStep, kAllLayers)) {
                ++hits;
                // The restarted bullet stays at the player point until the next step. Reaching the
                // range limit below restarts it too, but does not count as a hit.
                layout->Restart(b);
                continue;
            }
            b.origin += b.dir * CrowdLayout::kBulletStep;
            b.travelled += CrowdLayout::kBulletStep;
            if (b.travelled > 100.0f) {
                layout->Restart(b);
            }
        }
    }
};
DZ_REGISTER_COMPONENT(CrowdGun)

namespace {

bool HasFlag(int argc, char** argv, const char* name) {
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            return true;
        }
    }
    return false;
}

// size is the full edge length, unlike the half extents of the floor's AddStatic: {200, 1, 200}
// here matches {100, 0.5, 100} there. yaw is in radians.
GameObject& StaticBox(World& w, const char* name, const glm::vec3& c, const glm::vec3& size, float yaw) {
    GameObject& o = w.CreateObject(name);
    o.transform.SetPositionAndRotation(c, glm::angleAxis(yaw, glm::vec3(0, 1, 0)));
    auto* box = o.AddComponent<BoxCollider>();
    box->size = size;
    box->Rebuild();
    return o;
}

int RunEngine(int n, int frames) {
    CrowdLayout layout(n);
    World world;
    // Must equal the time given to RunFrame below, so that a frame holds one physics step.
    Time::SetFixedDeltaTime(CrowdLayout::kStep);
    Physics::SetGravity({0, -CrowdLayout::kGravity, 0});
    StaticBox(world, "Ground", {0, -0.5f, 0}, {200, 1, 200}, 0);
    for (const auto& o : layout.obstacles) {
        StaticBox(world, "Obstacle", o.center, {2, 2, 2}, o.yaw);
    }
    for (const glm::vec3& p : layout.enemies) {
        GameObject& e = world.CreateObject("Enemy");
        e.transform.SetPosition(p);
        auto* mover = e.AddComponent<CharacterMover>();
        mover->radius = 0.4f;
        mover->height = 1.8f;
        mover->Rebuild();
        e.AddComponent<CrowdEnemy>()->mover = mover;
    }
    std::vector<Rigidbody*> boxes;
    for (size_t i = 0; i < layout.pile.size(); ++i) {
        GameObject& b = world.CreateObject("Crate");
        b.transform.SetPositionAndRotation(layout.pile[i], layout.pileTurns[i]);
        b.AddComponent<BoxCollider>();
        auto* rb = b.AddComponent<Rigidbody>();
        // Matches the floor's crates, which never deactivate either, so both runs step the same
        // number of awake bodies.
        rb->neverSleep = true;
        boxes.push_back(rb);
    }
    GameObject& gunObject = world.CreateObject("Gun");
    auto* gun = gunObject.AddComponent<CrowdGun>();
    gun->layout = &layout;

    // As in the floor, these frames are run but not timed; they still add to wall_s and to the
    // gun's hits.
    const int warmup = 30;
    Timings t;
    double wall0 = NowMs();
    for (int f = 0; f < warmup + frames; ++f) {
        // Halfway through the timed frames: with 600 of them the blast comes at frame 30 + 300 =
        // 330. It stays outside the timer, so only its effect on the simulation is measured.
        if (f == warmup + frames / 2) {
            for (Rigidbody* rb : boxes) {
                rb->AddExplosionForce(30.0f, CrowdLayout::PileCenter(), 12.0f, 1.0f, ForceMode::Impulse);
            }
        }
        double t0 = NowMs();
        world.RunFrame(CrowdLayout::kStep);
        if (f >= warmup) {
            t.ms.push_back(NowMs() - t0);
        }
    }
    double wall = (NowMs() - wall0) / 1000.0;
    int near = 0;
    // Enemies are found by the name given above, so the two strings must stay equal. Height is
    // ignored, and the origin is also the player's x and z.
    world.ForEachObject([&](GameObject& o) {
        if (o.name == "Enemy" &&
            glm::length(glm::vec2(o.transform.position().x, o.transform.position().z)) < 10.0f) {
            ++near;
        }
    });
    // Keep the keys in step with RunCrowdFloor's line, which differs only in mode, so that the two
    // results can be compared directly.
    std::printf(
        "{\"scene\":\"crowd\",\"mode\":\"engine\",\"n\":%d,\"mean_ms\":%.3f,\"p99_ms\":%.3f,\"wall_s\":%.3f,"
        "\"frames\":%d,\"bullet_hits\":%d,\"enemies_within_10m\":%d}\n",
        n, t.Mean(), t.Percentile(0.99), wall, frames, gun->hits, near);
    return 0;
}

} // namespace

int RunCrowdScene(int argc, char** argv) {
    // Both counts are raised to at least 1, so `--frames 0` still times one frame and the mean and
    // percentile have a sample to work on.
    int n = std::max(1, IntArg(argc, argv, "--n", 1000));
    int frames = std::max(1, IntArg(argc, argv, "--frames", 600));
    if (HasFlag(argc, argv, "--floor")) {
        return RunCrowdFloor(n, frames);
    }
    return RunEngine(n, frames);
}

} // namespace dz::bench

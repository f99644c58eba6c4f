// Physics costs on one world of 1,000 static boxes and 200 bodies: ray and sphere casts through
// our layer against the same query (layer mask, triggers skipped, start-inside rule) written on
// Bullet directly, a mover's move of one frame's walk, and a step with 200 awake bodies.
// Not part of the test suite: run build/bin/bench_physics.

#include "engine/physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <random>
#include <vector>

using namespace dz;

namespace {

struct BenchWorld {
    PhysicsWorld w;
    std::vector<glm::vec3> origins, dirs;
    MoverId mover = 0;
    glm::vec3 moverStart{0.0f};

    BenchWorld() {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> coord(-100.0f, 100.0f), size(0.5f, 1.5f), unit(-1.0f, 1.0f);
        ColliderDesc ground;
        ground.shape.halfExtents = {150, 0.5f, 150};
        ground.position = {0, -0.5f, 0};
        w.CreateCollider(ground);
        for (int i = 0; i < 1000; ++i) {
            ColliderDesc box;
            box.shape.halfExtents = {size(rng), size(rng), size(rng)};
            box.position = {coord(rng), box.shape.halfExtents.y, coord(rng)};
            box.rotation = glm::angleAxis(unit(rng) * 3.14f, glm::vec3(0, 1, 0));
            box.layer = i % 10 == 0 ? 9 : 0; // some on a layer the queries mask out
            box.trigger = i % 25 == 0;       // and some triggers the queries skip
            w.CreateCollider(box);
        }
        for (int i = 0; i < 200; ++i) {
            BodyDesc b;
            b.position = {coord(rng) * 0.3f, 3.0f + i * 0.05f, coord(rng) * 0.3f};
            b.neverSleep = true;
            BodyId id = w.CreateBody(b);
            ColliderDesc c;
            c.shape.halfExtents = glm::vec3(0.4f);
            c.body = id;
            w.CreateCollider(c);
        }
        for (int i = 0; i < 120; ++i) {
            w.Step(1.0f / 60.0f);
        }
        for (int i = 0; i < 1024; ++i) {
            origins.push_back({coord(rng), 0.5f + (unit(rng) + 1.0f), coord(rng)});
            glm::vec3 d(unit(rng), unit(rng) * 0.1f, unit(rng));
            dirs.push_back(glm::normalize(d + glm::vec3(0.001f)));
        }
        // The mover walks back and forth in a clear spot.
        for (int i = 0; i < 1000 && !mover; ++i) {
            glm::vec3 p(coord(rng), 1.09f, coord(rng));
            if (!w.CheckCapsule(p + glm::vec3(-2.5f, 0.2f, 0), p + glm::vec3(2.5f, 0.5f, 0), 0.55f)) {
                MoverDesc d;
                d.position = p;
                mover = w.CreateMover(d);
                moverStart = p;
            }
        }
    }
};

BenchWorld& World() {
    static BenchWorld world;
    return world;
}

const QueryFilter kFilter{~(1u << 9), false};

void BM_Raycast_Layer(benchmark::State& state) {
    BenchWorld& b = World();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        QueryHit hit;
        hits += b.w.Raycast(b.origins[i & 1023], b.dirs[i & 1023], 50.0f, &hit, kFilter);
        ++i;
    }
    state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(i);
}

// The same filtering written on Bullet: the layer bit in the proxy group, triggers by the
// no-contact flag, and hits at the very start of the ray (a start inside) skipped.
struct RawRay : btCollisionWorld::ClosestRayResultCallback {
    float length;
    uint32_t mask;
    RawRay(const btVector3& a, const btVector3& b, float len, uint32_t m)
        : ClosestRayResultCallback(a, b), length(len), mask(m) {
        m_flags |= 1; // back faces filtered, as the layer does
    }
    bool needsCollision(btBroadphaseProxy* p) const override {
        auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        return (static_cast<uint32_t>(p->m_collisionFilterGroup) & mask) &&
               !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool inWorld) override {
        if (r.m_hitFraction * length <= 1e-4f) {
            return m_closestHitFraction;
        }
        return ClosestRayResultCallback::addSingleResult(r, inWorld);
    }
};

void BM_Raycast_Bullet(benchmark::State& state) {
    BenchWorld& b = World();
    btDiscreteDynamicsWorld* bw = b.w.Bullet();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const glm::vec3& o = b.origins[i & 1023];
        glm::vec3 e = o + b.dirs[i & 1023] * 50.0f;
        btVector3 from(o.x, o.y, o.z), to(e.x, e.y, e.z);
        RawRay cb(from, to, 50.0f, kFilter.layerMask);
        bw->rayTest(from, to, cb);
        hits += cb.hasHit();
        benchmark::DoNotOptimize(cb.m_hitPointWorld);
        ++i;
    }
    state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(i);
}

void BM_SphereCast_Layer(benchmark::State& state) {
    BenchWorld& b = World();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        QueryHit hit;
        hits += b.w.SphereCast(b.origins[i & 1023], 0.3f, b.dirs[i & 1023], 10.0f, &hit, kFilter);
        ++i;
    }
    state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(i);
}

struct RawSweep : btCollisionWorld::ClosestConvexResultCallback {
    float length;
    uint32_t mask;
    RawSweep(const btVector3& a, const btVector3& b, float len, uint32_t m)
        : ClosestConvexResultCallback(a, b), length(len), mask(m) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        return (static_cast<uint32_t>(p->m_collisionFilterGroup) & mask) &&
               !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool inWorld) override {
        if (r.m_hitFraction * length <= 1e-4f) {
            return m_closestHitFraction;
        }
        return ClosestConvexResultCallback::addSingleResult(r, inWorld);
    }
};

void BM_SphereCast_Bullet(benchmark::State& state) {
    BenchWorld& b = World();
    btDiscreteDynamicsWorld* bw = b.w.Bullet();
    btSphereShape sphere(0.3f);
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const glm::vec3& o = b.origins[i & 1023];
        glm::vec3 e = o + b.dirs[i & 1023] * 10.0f;
        btTransform from(btQuaternion::getIdentity(), btVector3(o.x, o.y, o.z));
        btTransform to(btQuaternion::getIdentity(), btVector3(e.x, e.y, e.z));
        RawSweep cb(from.getOrigin(), to.getOrigin(), 10.0f, kFilter.layerMask);
        bw->convexSweepTest(&sphere, from, to, cb);
        hits += cb.hasHit();
        benchmark::DoNotOptimize(cb.m_hitPointWorld);
        ++i;
    }
    state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(i);
}

// One frame of walking at 4 m/s with the small downward push players use, turning back every
// second so it stays in its clear spot.
void BM_MoverMove(benchmark::State& state) {
    BenchWorld& b = World();
    b.w.SetMoverPosition(b.mover, b.moverStart);
    const float dt = 1.0f / 60.0f;
    int frame = 0;
    for (auto _ : state) {
        float dir = (frame / 60) % 2 == 0 ? 1.0f : -1.0f;
        benchmark::DoNotOptimize(b.w.Move(b.mover, glm::vec3(4.0f * dir, -3.0f, 0.0f) * dt, dt));
        ++frame;
    }
    state.counters["grounded"] = b.w.IsGrounded(b.mover) ? 1 : 0;
}

void BM_Step200Awake(benchmark::State& state) {
    BenchWorld& b = World();
    for (auto _ : state) {
        b.w.Step(1.0f / 60.0f);
    }
    state.counters["contact_events"] = static_cast<double>(b.w.Events().size());
}

} // namespace

BENCHMARK(BM_Raycast_Layer);
BENCHMARK(BM_Raycast_Bullet);
BENCHMARK(BM_SphereCast_Layer);
BENCHMARK(BM_SphereCast_Bullet);
BENCHMARK(BM_MoverMove);
BENCHMARK(BM_Step200Awake);
BENCHMARK_MAIN();

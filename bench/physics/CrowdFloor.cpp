/*
 * Runs the crowd benchmark directly on Bullet and prints one JSON line of timings and counts.
 * RunCrowdFloor fills a FloorWorld from a CrowdLayout, then for each frame moves the enemies,
 * casts the bullet rays and steps the crates. A move gathers nearby objects once into a shared
 * candidate list that its up, sideways and down sweeps all read, so the gathering must come first
 * and reach far enough for the three of them. Enemies share one capsule shape, and its address is
 * how sweeps and rays recognise them.
 */
#include "bench/physics/CrowdFloor.h"

#include "bench/nav/BenchTiming.h"
#include "bench/physics/CrowdLayout.h"
#include "engine/physics/PhysicsInternal.h"

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace dz::bench {

namespace {

btVector3 Bt(const glm::vec3& v) {
    return btVector3(v.x, v.y, v.z);
}

// Collects the overlaps of one aabbTest. The three vectors share indices, so they must be cleared
// together. No collision filter is applied, so crates and other enemies are gathered along with
// the static boxes.
struct Candidates : btBroadphaseAabbCallback {
    const btCollisionObject* self = nullptr;
    std::vector<btCollisionObject*> list;
    std::vector<btVector3> lo, hi; // the shapes' own bounds, as the engine's mover keeps them
    bool process(const btBroadphaseProxy* p) override {
        auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
        if (o != self) {
            list.push_back(o);
            btVector3 mn, mx;
            // Taken from the shape because an enemy's broadphase box is padded by 0.25 m; the
            // tighter bounds let SweepTo skip more candidates.
            o->getCollisionShape()->getAabb(o->getWorldTransform(), mn, mx);
            lo.push_back(mn - btVector3(1e-4f, 1e-4f, 1e-4f));
            hi.push_back(mx + btVector3(1e-4f, 1e-4f, 1e-4f));
        }
        return true;
    }
};

// Keeps the nearest contact that opposes the motion. dir must hold the unit sweep direction before
// the first result arrives. SweepTo writes its exactly solved hits into the same fields, so both
// kinds compete through m_closestHitFraction.
struct Closest : btCollisionWorld::ConvexResultCallback {
    btVector3 dir;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
    bool hit = false;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool inWorld) override {
        btVector3 n = inWorld ? r.m_hitNormalLocal
                              : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Surfaces the capsule moves along or away from are ignored; otherwise a wall it already
        // touches could stop it from sliding parallel to it.
        if (n.dot(dir) > -1e-3f || r.m_hitFraction >= m_closestHitFraction) {
            return m_closestHitFraction;
        }
        hit = true;
        normal = n;
        // Despite its name, this point is in world space for a convex sweep, so it needs no
        // transform.
        point = r.m_hitPointLocal;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

// Closest hit along the ray, not counting hits at its very start; enemies' capsules answered
// exactly as the engine's queries do.
struct RayClosest : btCollisionWorld::ClosestRayResultCallback {
    float length;
    const btCollisionShape* enemy = nullptr;
    RayClosest(const btVector3& a, const btVector3& b, float len, const btCollisionShape* e)
        : ClosestRayResultCallback(a, b), length(len), enemy(e) {}
    // Enemies are solved inside this filter call, and returning false keeps Bullet from testing
    // the capsule again. The call is const, hence the const_cast to store the hit. Setting
    // m_collisionObject is what makes hasHit() true.
    bool needsCollision(btBroadphaseProxy* p) const override {
        auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        if (o->getCollisionShape() != enemy) {
            return true;
        }
        float dist;
        btVector3 n;
        // length must be the distance between the ray's ends: only then is dir a unit vector and
        // dist / length a fraction like Bullet's own. A hit at 2 m on a 6.67 m ray gives 0.3.
        btVector3 dir = (m_rayToWorld - m_rayFromWorld) / length;
        if (RayUprightCapsule(m_rayFromWorld, dir, length, o->getWorldTransform().getOrigin(), 0.5f, 0.4f,
                              dist, n) &&
            dist / length < m_closestHitFraction) {
            auto* self = const_cast<RayClosest*>(this);
            self->m_closestHitFraction = dist / length;
            self->m_collisionObject = o;
            self->m_hitNormalWorld = n;
            self->m_hitPointWorld = m_rayFromWorld + dir * dist;
        }
        return false;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool inWorld) override {
        // Compared in metres, so the limit is 0.1 mm whatever the ray's length. Returning the
        // unchanged fraction leaves the search open for farther hits.
        if (r.m_hitFraction * length <= 1e-4f) {
            return m_closestHitFraction;
        }
        return ClosestRayResultCallback::addSingleResult(r, inWorld);
    }
};

struct Mover {
    std::unique_ptr<btCollisionObject> object;
    // Vertical speed in m/s, negative while falling.
    float fall = 0.0f;
    // Result of the last downward pass; the next Move reads it to reset the fall and to allow the
    // step up.
    bool grounded = false;
};

// Declaration order matters: the world points at the four members before it, so they must be built
// first and destroyed last. Shapes and objects come after the world and die before it, which is
// why the destructor detaches the objects first.
struct FloorWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<Mover> movers;
    btCapsuleShape capsule{0.4f, 1.0f}; // the real capsule, in the world
    // Half the full height is 0.5 + 0.4 = 0.9 m for the real capsule and 0.5 + 0.48 = 0.98 m for
    // this one; 0.98 is the centre-to-feet distance used below.
    btCapsuleShape sweep{0.48f, 1.0f};  // grown by the skin for the sweeps
    Candidates cand;

    ~FloorWorld() {
        for (auto& b : bodies) {
            world.removeRigidBody(b.get());
        }
        for (auto& s : statics) {
            world.removeCollisionObject(s.get());
        }
        for (auto& m : movers) {
            world.removeCollisionObject(m.object.get());
        }
    }

    // Takes half extents and a yaw in radians. Bullet does not own shapes or objects, so both are
    // kept in the vectors here.
    void AddStatic(const glm::vec3& c, const glm::vec3& half, float yaw) {
        shapes.push_back(std::make_unique<btBoxShape>(Bt(half)));
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shapes.back().get());
        o->setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), yaw), Bt(c)));
        world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        statics.push_back(std::move(o));
    }

    // Sweeps the grown capsule and returns where it stops: 1 mm short of the nearest hit, or `to`
    // when nothing is in the way. It sees only what Move put in cand. The normal and point are
    // written only on a hit.
    btVector3 SweepTo(const btVector3& from, const btVector3& to, bool* hitOut, btVector3* normalOut,
                      btVector3* pointOut = nullptr) {
        btVector3 motion = to - from;
        float len = motion.length();
        *hitOut = false;
        // So short a motion has no reliable direction to divide out; it counts as no hit.
        if (len < 1e-7f) {
            return from;
        }
        btVector3 ext(0.48f, 0.98f, 0.48f), mn = from - ext, mx = from + ext;
        mn.setMin(to - ext);
        mx.setMax(to + ext);
        Closest best;
        best.dir = motion / len;
        btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), to);
        for (size_t i = 0; i < cand.list.size(); ++i) {
            btCollisionObject* o = cand.list[i];
            const btVector3 &lo = cand.lo[i], &hi = cand.hi[i];
            if (lo.x() > mx.x() || hi.x() < mn.x() || lo.y() > mx.y() || hi.y() < mn.y() || lo.z() > mx.z() ||
                hi.z() < mn.z()) {
                continue;
            }
            bool landed;
            float f;
            // For a straight drop, a true return settles this object even when there is no
            // landing, and the general sweep is skipped. On false the object goes on to the Bullet
            // sweep.
            if (best.dir.y() < -0.9999f && o->getCollisionShape() != &capsule &&
                DropOntoUprightBox(from, len, 0.5f, 0.48f, *o, landed, f)) {
                if (landed && f < best.m_closestHitFraction) {
                    best.hit = true;
                    best.normal = btVector3(0, 1, 0);
                    // The lowest point of the grown capsule at the moment of contact.
                    best.point = btVector3(from.x(), from.y() - 0.98f - len * f, from.z());
                    best.m_closestHitFraction = f;
                }
                continue;
            }
            if (o->getCollisionShape() == &capsule) {
                // Another enemy: the same exact capsule sweep the engine's mover uses.
                float f;
                btVector3 nrm, pt;
                // The moving capsule carries the skin and the other has its real radius, so two
                // enemies side by side stop with their axes 0.48 + 0.4 = 0.88 m apart, plus the 1
                // mm gap.
                if (SweepUprightCapsules(from, to, 0.5f, 0.48f, o->getWorldTransform().getOrigin(), 0.5f,
                                         0.4f, f, nrm, pt) &&
                    nrm.dot(best.dir) <= -1e-3f && f < best.m_closestHitFraction) {
                    best.hit = true;
                    best.normal = nrm;
                    best.point = pt;
                    best.m_closestHitFraction = f;
                }
                continue;
            }
            btCollisionWorld::objectQuerySingle(&sweep, a, b, o, o->getCollisionShape(),
                                                o->getWorldTransform(), best, 0.0f);
        }
        if (!best.hit) {
            return to;
        }
        *hitOut = true;
        *normalOut = best.normal;
        if (pointOut) {
            *pointOut = best.point;
        }
        // The gap keeps the next sweep from starting in contact. A 0.0667 m motion hit at fraction
        // 0.5 ends 0.0323 m along; a hit closer than 1 mm gives 0 instead of a step backwards.
        return from + best.dir * std::max(0.0f, best.m_closestHitFraction * len - 0.001f);
    }

    // The same collide-and-slide rules as the engine's mover: sideways, steep surfaces and
    // contacts above step height are walls; downward, walkable ground ends the pass.
    btVector3 Slide(btVector3 p, btVector3 motion, bool down, bool* landed, float feetY) {
        btVector3 planes[4];
        int planeCount = 0;
        const btVector3 original = motion;
        // The 0.3 m step height plus 1 mm of tolerance.
        const float climbable = 0.301f;
        for (int i = 0; i < 4 && motion.length2() > 1e-12f; ++i) {
            bool hit;
            btVector3 n, pt;
            float len = motion.length();
            btVector3 dir = motion / len;
            btVector3 q = SweepTo(p, p + motion, &hit, &n, &pt);
            float travel = (q - p).length();
            p = q;
            if (!hit) {
                break;
            }
            // landed is written only in the downward pass, so the sideways pass may give nullptr.
            // The limit 0.7071 is the cosine of 45 degrees.
            if (down) {
                if (n.y() > 0.7071f) {
                    *landed = true;
                    break;
                }
            } else if (n.y() < 0.7071f || pt.y() - feetY > climbable) {
                // A flattened normal turns the surface into an upright wall, so sliding along it
                // cannot raise the mover. A purely vertical normal leaves no wall to slide along
                // and ends the pass.
                n.setY(0);
                if (n.length2() < 1e-8f) {
                    break;
                }
                n.normalize();
            }
            // What is left of the motion, without its part along the normal.
            btVector3 rest = dir * (len - travel);
            rest -= n * rest.dot(n);
            // If sliding on the second surface would push back into the first, only the line
            // common to both remains. Between two upright walls that line is vertical, so
            // horizontal motion drops to zero and the mover stops in the corner. A third surface
            // ends the pass.
            if (planeCount == 1 && rest.dot(planes[0]) < 0.0f) {
                btVector3 crease = planes[0].cross(n);
                if (crease.length2() < 1e-8f) {
                    break;
                }
                crease.normalize();
                rest = crease * crease.dot(rest);
            } else if (planeCount >= 2) {
                break;
            }
            if (rest.dot(original) <= 0.0f && !down) {
                break;
            }
            planes[planeCount++] = n;
            motion = rest;
        }
        return p;
    }

    // Moves one enemy for one step: up, sideways, then down. Only x and z of v are used; the
    // vertical speed lives in m.fall.
    void Move(Mover& m, const glm::vec3& v, float dt) {
        if (m.grounded) {
            m.fall = 0.0f;
        }
        // From the ground the fall restarts at zero, giving 9.8 / 60 = 0.163 m/s and a drop of
        // 0.0027 m. That is more than the 1 mm gap, so the downward pass finds the floor again and
        // the enemy stays grounded.
        m.fall -= CrowdLayout::kGravity * dt;
        btVector3 start = m.object->getWorldTransform().getOrigin();
        btVector3 horiz(v.x * dt, 0, v.z * dt);
        float drop = -m.fall * dt;
        // The same reach as the engine's mover: the horizontal length sideways, the step up and
        // the fall and the step down.
        float side = horiz.length() + 0.05f;
        btVector3 lowExt(0.48f + side, 0.98f + drop + 0.3f + 0.02f + 0.05f, 0.48f + side);
        btVector3 highExt(0.48f + side, 0.98f + 0.3f + 0.05f, 0.48f + side);
        cand.self = m.object.get();
        cand.list.clear();
        cand.lo.clear();
        cand.hi.clear();
        broadphase.aabbTest(start - lowExt, start + highExt, cand);
        btVector3 p = start;
        float lift = m.grounded && horiz.length2() > 0 ? 0.3f : 0.0f;
        bool hit;
        btVector3 n;
        if (lift > 0) {
            // A low ceiling shortens the lift. The height really gained is added to the drop
            // below, so the downward pass takes it back.
            btVector3 q = SweepTo(p, p + btVector3(0, lift, 0), &hit, &n);
            lift = q.y() - p.y();
            p = q;
        }
        // Measured before the lift, so the climbable height counts from where the enemy stood.
        const float feetY = start.y() - 0.98f;
        p = Slide(p, horiz, false, nullptr, feetY);
        bool landed = false;
        p = Slide(p, btVector3(0, -(drop + lift), 0), true, &landed, feetY);
        m.grounded = landed;
        // Takes effect at once: enemies moved later in the same frame sweep against this new
        // position.
        m.object->getWorldTransform().setOrigin(p);
        // As the engine does: the broadphase box is 0.25 m larger and moved only when left.
        btBroadphaseProxy* proxy = m.object->getBroadphaseHandle();
        btVector3 mn, mx;
        capsule.getAabb(m.object->getWorldTransform(), mn, mx);
        mn -= btVector3(0.02f, 0.02f, 0.02f);
        mx += btVector3(0.02f, 0.02f, 0.02f);
        // At 4 m/s an enemy covers 0.067 m a frame, so the 0.25 m margin spares the tree about
        // three updates in a row.
        if (mn.x() < proxy->m_aabbMin.x() || mn.y() < proxy->m_aabbMin.y() || mn.z() < proxy->m_aabbMin.z() ||
            mx.x() > proxy->m_aabbMax.x() || mx.y() > proxy->m_aabbMax.y() || mx.z() > proxy->m_aabbMax.z()) {
            broadphase.setAabb(proxy, mn - btVector3(0.25f, 0.25f, 0.25f),
                               mx + btVector3(0.25f, 0.25f, 0.25f), &dispatcher);
        }
    }
};

} // namespace

int RunCrowdFloor(int n, int frames) {
    CrowdLayout layout(n);
    FloorWorld w;
    w.world.setGravity(btVector3(0, -CrowdLayout::kGravity, 0));
    // The step then refreshes the broadphase boxes of active objects only, which is why statics
    // and enemies are marked as sleeping.
    w.world.setForceUpdateAllAabbs(false);
    w.AddStatic({0, -0.5f, 0}, {100, 0.5f, 100}, 0);
    for (const auto& o : layout.obstacles) {
        w.AddStatic(o.center, {1, 1, 1}, o.yaw);
    }
    for (auto& s : w.statics) {
        s->setActivationState(ISLAND_SLEEPING);
    }
    for (const glm::vec3& p : layout.enemies) {
        Mover m;
        m.object = std::make_unique<btCollisionObject>();
        m.object->setCollisionShape(&w.capsule);
        m.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
        m.object->setActivationState(ISLAND_SLEEPING); // the step leaves its broadphase box alone
        m.object->setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(p)));
        // Like the engine's movers: touched by bodies, no pairs with static geometry or each other.
        w.world.addCollisionObject(m.object.get(), btBroadphaseProxy::KinematicFilter,
                                   btBroadphaseProxy::DefaultFilter);
        w.movers.push_back(std::move(m));
    }
    w.shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
    btCollisionShape* crate = w.shapes.back().get();
    btVector3 inertia;
    crate->calculateLocalInertia(1.0f, inertia);
    for (size_t i = 0; i < layout.pile.size(); ++i) {
        glm::quat q = layout.pileTurns[i];
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, crate, inertia);
        info.m_startWorldTransform = btTransform(btQuaternion(q.x, q.y, q.z, q.w), Bt(layout.pile[i]));
        auto rb = std::make_unique<btRigidBody>(info);
        // Keeps the crates awake, so the step's load does not fall away as the pile settles.
        rb->setActivationState(DISABLE_DEACTIVATION);
        w.world.addRigidBody(rb.get());
        w.bodies.push_back(std::move(rb));
    }

    // Warm-up frames are left out of the mean and p99 but still count in wall_s and bullet_hits.
    const int warmup = 30;
    const float dt = CrowdLayout::kStep;
    Timings t;
    int hits = 0;
    double wall0 = NowMs();
    for (int f = 0; f < warmup + frames; ++f) {
        if (f == warmup + frames / 2) {
            // The blast starts 1 m below the pile's centre so that it also throws crates upwards.
            // The impulse fades linearly: 3 m away it is 30 * (1 - 3 / 12) = 22.5, or 22.5 m/s for
            // a 1 kg crate. It is applied before the frame's timer starts.
            btVector3 c = Bt(CrowdLayout::PileCenter()) - btVector3(0, 1, 0);
            for (auto& rb : w.bodies) {
                btVector3 d = rb->getWorldTransform().getOrigin() - c;
                float dist = d.length();
                if (dist < 12.0f) {
                    rb->applyCentralImpulse(d.normalized() * 30.0f * (1.0f - dist / 12.0f));
                }
            }
        }
        double t0 = NowMs();
        for (Mover& m : w.movers) {
            btVector3 p = m.object->getWorldTransform().getOrigin();
            glm::vec3 to = CrowdLayout::Player() - glm::vec3(p.x(), p.y(), p.z());
            to.y = 0;
            float len = glm::length(to);
            w.Move(m, len > 0.5f ? to / len * CrowdLayout::kEnemySpeed : glm::vec3(0.0f), dt);
        }
        for (CrowdLayout::Bullet& b : layout.bullets) {
            // The ray covers the whole distance of this step, so a fast bullet cannot skip over
            // anything between two positions.
            btVector3 from = Bt(b.origin), to = from + Bt(b.dir) * CrowdLayout::kBulletStep;
            RayClosest cb(from, to, CrowdLayout::kBulletStep, &w.capsule);
            w.world.rayTest(from, to, cb);
            if (cb.hasHit()) {
                ++hits;
                layout.Restart(b);
                continue;
            }
            b.origin += b.dir * CrowdLayout::kBulletStep;
            b.travelled += CrowdLayout::kBulletStep;
            if (b.travelled > 100.0f) {
                layout.Restart(b);
            }
        }
        // Zero substeps makes Bullet take exactly one step of length dt, with no time carried over
        // between frames.
        w.world.stepSimulation(dt, 0, dt);
        if (f >= warmup) {
            t.ms.push_back(NowMs() - t0);
        }
    }
    double wall = (NowMs() - wall0) / 1000.0;
    int near = 0;
    for (Mover& m : w.movers) {
        btVector3 p = m.object->getWorldTransform().getOrigin();
        near += std::hypot(p.x(), p.z()) < 10.0f;
    }
    std::printf(
        "{\"scene\":\"crowd\",\"mode\":\"floor\",\"n\":%d,\"mean_ms\":%.3f,\"p99_ms\":%.3f,\"wall_s\":%.3f,"
        "\"frames\":%d,\"bullet_hits\":%d,\"enemies_within_10m\":%d}\n",
        n, t.Mean(), t.Percentile(0.99), wall, frames, hits, near);
    return 0;
}

} // namespace dz::bench

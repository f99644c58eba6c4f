// The simulation step and the trigger and collision notifications collected after it.

#include "engine/physics/PhysicsInternal.h"

#include <algorithm>

namespace dz {

namespace {

// Contact points further apart than this are near, not touching.
constexpr float kTouchDistance = 0.01f;

// An endpoint must have a collider or a mover: without a collider the user value is read through
// `x.mover`. A mover brings no body, so its body fields become 0.
void FillSide(ContactEvent& e, const Endpoint& x, bool first) {
    ColliderId cid = x.collider ? x.collider->id : 0;
    MoverId mid = x.mover ? x.mover->id : 0;
    uint64_t user = x.collider ? x.collider->desc.user : x.mover->desc.user;
    BodyRec* body = x.collider ? x.collider->body : nullptr;
    if (first) {
        e.colliderA = cid;
        e.moverA = mid;
        e.userA = user;
        e.bodyA = body ? body->id : 0;
        e.bodyUserA = body ? body->desc.user : 0;
    } else {
        e.colliderB = cid;
        e.moverB = mid;
        e.userB = user;
        e.bodyB = body ? body->id : 0;
        e.bodyUserB = body ? body->desc.user : 0;
    }
}

// Velocity of the body at `point` before the solver ran: linear + angular x r. With linear (0, -2,
// 0), angular (0, 0, 3) and r = (1, 0, 0) the cross product is (0, 3, 0), so the result is (0, 1,
// 0).
glm::vec3 PreStepVelocity(const Endpoint& x, const btVector3& point) {
    if (x.mover) {
        return x.mover->velocity;
    }
    BodyRec* b = x.collider->body;
    if (!b || b->desc.kinematic) {
        return b ? ToGlm(b->rb->getLinearVelocity()) : glm::vec3(0.0f);
    }
    btVector3 r = point - b->rb->getWorldTransform().getOrigin();
    return b->preLinear + glm::cross(b->preAngular, ToGlm(r));
}

// The order kept by both `current` and `next`: DropPairsOf's binary search by keyA and the walk
// that compares two steps in CollectEvents depend on it.
bool KeyLess(const PairRec& a, const PairRec& b) {
    return a.keyA != b.keyA ? a.keyA < b.keyA : a.keyB < b.keyB;
}
bool KeyEqual(const PairRec& a, const PairRec& b) {
    return a.keyA == b.keyA && a.keyB == b.keyB;
}

// Callers pass the endpoint with the lower serial first, so a pair has the same keys whichever way
// round Bullet reports it.
PairRec MakePair(const Endpoint& first, const Endpoint& second) {
    PairRec p;
    p.keyA = first.Serial();
    p.keyB = second.Serial();
    ContactEvent& e = p.event;
    FillSide(e, first, true);
    FillSide(e, second, false);
    e.trigger = (first.collider && first.collider->desc.trigger) ||
                (second.collider && second.collider->desc.trigger);
    return p;
}

} // namespace

void PhysicsWorld::Step(float dt) {
    if (!Finite(dt) || dt <= 0.0f) {
        Refuse("step: the time step must be a finite number above 0");
        return;
    }
    Impl& m = *impl;
    m.lastStep = dt;
    m.bodies.ForEach([&](BodyRec& b) {
        btRigidBody& rb = *b.rb;
        if (b.desc.kinematic) {
            // Its bounds follow in the step: Bullet refreshes those of every awake object (and
            // kinematic ones never sleep) before it looks for pairs.
            if (b.hasMoveTarget) {
                rb.setWorldTransform(b.moveTarget);
                b.hasMoveTarget = false;
            }
            return;
        }
        if (!rb.isActive()) {
            b.preLinear = glm::vec3(0.0f);
            b.preAngular = glm::vec3(0.0f);
            return;
        }
        // Drag as a per-step factor: a drag of 1 / dt stops the body dead.
        if (b.desc.drag > 0.0f) {
            // With dt = 0.02, a drag of 2 gives a factor of 0.96. A drag of 80 would give -0.6 and
            // reverse the motion, hence the clamp to 0.
            rb.setLinearVelocity(rb.getLinearVelocity() * std::max(0.0f, 1.0f - b.desc.drag * dt));
        }
        if (b.desc.angularDrag > 0.0f) {
            rb.setAngularVelocity(rb.getAngularVelocity() * std::max(0.0f, 1.0f - b.desc.angularDrag * dt));
        }
        // Recorded after drag but before the solver, which changes velocities on impact:
        // PreStepVelocity needs the speed of approach, not of rebound.
        b.preLinear = ToGlm(rb.getLinearVelocity());
        b.preAngular = ToGlm(rb.getAngularVelocity());
    });
    m.CloseTriggerListHoles();
    for (BodyRec* b : m.bodiesWithTriggers) {
        m.SyncMovedBodyTriggers(*b);
    }
    // With 0 as the maximum number of substeps, Bullet advances once by dt and keeps no
    // accumulator of its own.
    m.world.stepSimulation(dt, 0, dt);
    for (BodyRec* b : m.bodiesWithTriggers) {
        m.SyncMovedBodyTriggers(*b);
    }
    m.CollectEvents();
}

const std::vector<ContactEvent>& PhysicsWorld::Events() const {
    return impl->events;
}

// Appends to `out` without clearing it. Exits taken here leave the queue, so the next
// CollectEvents does not report them again.
void PhysicsWorld::TakePendingExits(std::vector<ContactEvent>& out) {
    out.insert(out.end(), impl->pendingExits.begin(), impl->pendingExits.end());
    impl->pendingExits.clear();
}

// Queues an Exit for the pairs holding this record on either side. `isMover` picks the type `rec`
// is cast to, so the two must match. For pairs (3,7), (5,7), (7,9) and serial 7, the keyA search
// finds index 2, the keyB search 0 and 1, and sorting gives 0, 1, 2.
void PhysicsWorld::Impl::DropPairsOf(const void* rec, bool isMover) {
    uint64_t serial =
        isMover ? static_cast<const MoverRec*>(rec)->serial : static_cast<const ColliderRec*>(rec)->serial;
    // A switch or removal in a crowd drops a few pairs out of thousands: find them by key, then
    // send their exits in the order of `current`, as a walk over it would.
    dropScratch.clear();
    auto first = std::lower_bound(current.begin(), current.end(), serial,
                                  [](const PairRec& p, uint64_t key) { return p.keyA < key; });
    for (auto it = first; it != current.end() && it->keyA == serial; ++it) {
        dropScratch.push_back(static_cast<uint32_t>(it - current.begin()));
    }
    // `current` is sorted by keyA, so finding a serial as keyB needs this index of (keyB,
    // position). It is built on the first drop after a step and reused until CollectEvents resets
    // the flag.
    if (!currentBySecondReady) {
        currentBySecond.clear();
        for (size_t i = 0; i < current.size(); ++i) {
            if (!current[i].dropped) {
                currentBySecond.emplace_back(current[i].keyB, static_cast<uint32_t>(i));
            }
        }
        std::sort(currentBySecond.begin(), currentBySecond.end());
        currentBySecondReady = true;
    }
    auto second =
        std::lower_bound(currentBySecond.begin(), currentBySecond.end(), std::make_pair(serial, 0u));
    for (auto it = second; it != currentBySecond.end() && it->first == serial; ++it) {
        dropScratch.push_back(it->second);
    }
    std::sort(dropScratch.begin(), dropScratch.end());
    for (uint32_t i : dropScratch) {
        PairRec& p = current[i];
        if (p.dropped) {
            continue;
        }
        ContactEvent e = p.event;
        e.phase = ContactPhase::Exit;
        e.contactCount = 0;
        e.impulse = 0.0f;
        pendingExits.push_back(e);
        // Marked, not erased: erasing would shift the positions held in currentBySecond and
        // dropScratch. CollectEvents removes the marked pairs later.
        p.dropped = true;
        currentHasDropped = true;
    }
    // CollectEvents dereferences the mover in these entries, so they must not outlive it.
    if (isMover) {
        passedTriggers.erase(std::remove_if(passedTriggers.begin(), passedTriggers.end(),
                                            [&](auto& p) { return p.first == rec; }),
                             passedTriggers.end());
    }
}

// Gathers the pairs touching now into `next`, sorts and merges them, then compares them with the
// last step's `current` to tell Enter, Stay and Exit apart. `next` then takes the place of
// `current`.
void PhysicsWorld::Impl::CollectEvents() {
    // These pairs already have their exits queued. Left in, they would get a second Exit, or a
    // Stay instead of an Enter on touching again.
    if (currentHasDropped) {
        current.erase(
            std::remove_if(current.begin(), current.end(), [](const PairRec& p) { return p.dropped; }),
            current.end());
        currentHasDropped = false;
    }
    currentBySecondReady = false; // `current` is made anew below
    next.clear();
    int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(i);
        int n = man->getNumContacts();
        if (n == 0) {
            continue;
        }
        const btCollisionObject* o0 = man->getBody0();
        const btCollisionObject* o1 = man->getBody1();
        // A body with several colliders can put several pairs into one manifold, so the search
        // below covers what this manifold added. Repeats across manifolds are merged after the
        // sort.
        size_t start = next.size();
        for (int k = 0; k < n; ++k) {
            const btManifoldPoint& pt = man->getContactPoint(k);
            // Bullet also keeps points that are slightly apart: 0.02 is skipped, while 0.005 or a
            // penetration of -0.03 counts.
            if (pt.getDistance() > kTouchDistance) {
                continue;
            }
            Endpoint a = Resolve(o0, pt.m_index0);
            Endpoint b = Resolve(o1, pt.m_index1);
            if ((!a.collider && !a.mover) || (!b.collider && !b.mover)) {
                continue;
            }
            bool swap = b.Serial() < a.Serial();
            const Endpoint& first = swap ? b : a;
            const Endpoint& second = swap ? a : b;
            PairRec* pair = nullptr;
            for (size_t j = start; j < next.size(); ++j) {
                if (next[j].keyA == first.Serial() && next[j].keyB == second.Serial()) {
                    pair = &next[j];
                }
            }
            if (!pair) {
                next.push_back(MakePair(first, second));
                pair = &next.back();
                ContactEvent& e = pair->event;
                e.relativeVelocity = PreStepVelocity(first, pt.getPositionWorldOnB()) -
                                     PreStepVelocity(second, pt.getPositionWorldOnB());
            }
            ContactEvent& e = pair->event;
            e.impulse += pt.getAppliedImpulse();
            if (e.contactCount < 4) {
                ContactPoint& cp = e.contacts[e.contactCount++];
                cp.point = ToGlm(pt.getPositionWorldOnB());
                // Bullet's normal points from body 1 toward body 0.
                cp.normal = ToGlm(pt.m_normalWorldOnB) * (swap ? -1.0f : 1.0f);
                cp.separation = pt.getDistance();
                cp.impulse = pt.getAppliedImpulse();
            }
        }
    }
    for (auto& [mover, trigger] : passedTriggers) {
        Endpoint a{nullptr, mover}, b{trigger, nullptr};
        if (!trigger->desc.enabled || !mover->desc.enabled) {
            continue;
        }
        bool swap = b.Serial() < a.Serial();
        PairRec p = swap ? MakePair(b, a) : MakePair(a, b);
        // No lasting overlap backs a pass-through, so on its own it gets Enter and Exit in the
        // same step.
        p.transient = true;
        next.push_back(p);
    }
    passedTriggers.clear();

    // Merge what several manifolds (or a pass-through and an overlap) said about one pair.
    std::stable_sort(next.begin(), next.end(), KeyLess);
    // The sort is stable, so among equal keys the record found first supplies the relative
    // velocity and the leading contacts.
    auto out = next.begin();
    for (auto it = next.begin(); it != next.end(); ++it) {
        if (out != next.begin() && KeyEqual(*(out - 1), *it)) {
            PairRec& into = *(out - 1);
            // One lasting overlap among the merged records is enough to carry the pair into the
            // next step.
            into.transient = into.transient && it->transient;
            ContactEvent& e = into.event;
            e.impulse += it->event.impulse;
            for (int k = 0; k < it->event.contactCount && e.contactCount < 4; ++k) {
                e.contacts[e.contactCount++] = it->event.contacts[k];
            }
        } else {
            *out++ = std::move(*it);
        }
    }
    next.erase(out, next.end());

    events.clear();
    // Owed exits go first, so a pair that was dropped and touches again reads as Exit, then Enter.
    events.insert(events.end(), pendingExits.begin(), pendingExits.end());
    pendingExits.clear();
    size_t i = 0, j = 0;
    auto exitOf = [](const PairRec& p) {
        ContactEvent e = p.event;
        e.phase = ContactPhase::Exit;
        e.contactCount = 0;
        e.impulse = 0.0f;
        return e;
    };
    // Both lists share one order, so a single walk compares them. With (1,4), (2,3) in `current`
    // and (2,3), (2,5) in `next`, it sends Exit for (1,4), Stay for (2,3) and Enter for (2,5).
    while (i < current.size() || j < next.size()) {
        if (j >= next.size() || (i < current.size() && KeyLess(current[i], next[j]))) {
            events.push_back(exitOf(current[i++]));
        } else if (i >= current.size() || KeyLess(next[j], current[i])) {
            ContactEvent e = next[j].event;
            e.phase = ContactPhase::Enter;
            events.push_back(e);
            if (next[j].transient) {
                events.push_back(exitOf(next[j]));
            }
            ++j;
        } else {
            ContactEvent e = next[j].event;
            e.phase = ContactPhase::Stay;
            // The pair was held last step and is now a mere pass-through, so it ends here with an
            // Exit and no Stay.
            if (next[j].transient) {
                events.push_back(exitOf(next[j]));
            } else {
                events.push_back(e);
            }
            ++i;
            ++j;
        }
    }
    // Transient pairs had their Exit above; kept in the list, they would get another at the next
    // step.
    next.erase(std::remove_if(next.begin(), next.end(), [](const PairRec& p) { return p.transient; }),
               next.end());
    std::swap(current, next);
}

} // namespace dz

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

namespace dz {

// The point of a body's colliders nearest to c (c itself when inside one).
static btVector3 NearestPoint(const BodyRec& b, const btVector3& c) {
    btVector3 best = b.rb->getWorldTransform().getOrigin();
    float bestDist = BT_LARGE_FLOAT;
    for (ColliderRec* col : b.children) {
        btTransform t = b.rb->getWorldTransform();
        if (!b.direct) {
            t = t * b.compound->getChildTransform(col->child);
        }
        btVector3 p;
        float d;
        if (col->shape->isConvex()) {
            btGjkEpaSolver2::sResults res;
            d = btGjkEpaSolver2::SignedDistance(c, 0.0f, static_cast<btConvexShape*>(col->shape.get()), t,
                                                res);
            p = d <= 0.0f ? c : res.witnesses[0];
            d = std::max(0.0f, d);
        } else {
            // A non-convex shape is approximated by its world bounding box. The two calls clamp c
            // on each axis: with bounds 0 to 2, 5 becomes 2 and -1 becomes 0.
            btVector3 mn, mx;
            col->shape->getAabb(t, mn, mx);
            p = c;
            p.setMax(mn);
            p.setMin(mx);
            d = (p - c).length();
        }
        if (d < bestDist) {
            bestDist = d;
            best = p;
        }
    }
    return best;
}

void PhysicsWorld::AddExplosionForce(BodyId id, float force, const glm::vec3& center, float radius,
                                     float upwardsModifier, ForceMode mode) {
    BodyRec* b = impl->bodies.Get(id);
    if (!b || b->desc.kinematic) {
        return;
    }
    if (!Finite(force) || !CheckVec(center, "explosion centre") || !Finite(radius) || radius < 0.0f ||
        !Finite(upwardsModifier)) {
        Refuse("explosion force: bad force, centre, radius or upward modifier");
        return;
    }
    btVector3 c = ToBt(center);
    btVector3 p = NearestPoint(*b, c);
    float d = (p - c).length();
    float magnitude = force;
    // Linear falloff: force 100 with radius 10 gives 60 at distance 4 and 0 at the rim. A radius
    // of 0 means full force at any distance.
    if (radius > 0.0f) {
        if (d > radius) {
            return;
        }
        magnitude = force * (1.0f - d / radius);
    }
    // The modifier lowers the point the push comes from, not the centre used for the falloff. With
    // centre (0, 0, 0), p = (3, 0, 0) and modifier 2, the direction is (3, 2, 0).
    btVector3 from = c - btVector3(0, upwardsModifier, 0);
    btVector3 dir = p - from;
    // With the centre inside a convex collider p equals c, and without a modifier no direction is
    // left. The body's origin is tried next, then straight up, as a zero vector cannot be
    // normalized.
    if (dir.length2() < 1e-12f) {
        dir = b->rb->getWorldTransform().getOrigin() - from;
    }
    if (dir.length2() < 1e-12f) {
        dir = btVector3(0, 1, 0);
    }
    AddForceAtPosition(id, ToGlm(dir.normalized() * magnitude), ToGlm(p), mode);
}

} // namespace dz

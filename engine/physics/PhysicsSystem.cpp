/*
 * Drives one world's physics through the frame and turns the backend's contact events into
 * component calls. OnPhysicsSimulate syncs bodies, colliders and joints, steps the backend and
 * syncs the bodies again; OnPhysicsNotify then passes the step's events to Deliver. Exits caused
 * between steps take a shorter path to Deliver through DeliverPendingExits. Gravity and layer
 * rules sit in one shared settings object: a new system copies them when constructed, and later
 * changes are pushed to the systems on its live list.
 */
#include "engine/physics/PhysicsSystem.h"

#include "engine/core/Time.h"

#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <memory>

namespace dz {

namespace {

struct Settings {
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    // Stored as "off" flags, so the zeroed default lets all layers meet. Entries are used with the
    // lower layer first.
    bool noCollide[kPhysicsLayerCount][kPhysicsLayerCount] = {};
    std::vector<PhysicsSystem*> live;
};

Settings& Global() {
    static Settings s;
    return s;
}

std::vector<std::unique_ptr<PhysicsSystem>>& AutoSystems() {
    // The settings are made first so they are destroyed after these systems at exit (each
    // system takes itself off the settings' list as it goes).
    Global();
    static std::vector<std::unique_ptr<PhysicsSystem>> list;
    return list;
}

template <class T> void Erase(std::vector<T*>& v, T* x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it != v.end()) {
        v.erase(it);
    }
}

} // namespace

PhysicsSystem::PhysicsSystem() {
    Settings& g = Global();
    backend.SetGravity(g.gravity);
    for (int a = 0; a < kPhysicsLayerCount; ++a) {
        for (int b = a; b < kPhysicsLayerCount; ++b) {
            if (g.noCollide[a][b]) {
                backend.SetLayerCollision(a, b, false);
            }
        }
    }
    g.live.push_back(this);
}

// The static setters call through the live list, so a destroyed system left on it would be a
// dangling pointer.
PhysicsSystem::~PhysicsSystem() {
    Erase(Global().live, this);
}

PhysicsSystem& PhysicsSystem::For(World& world) {
    if (PhysicsSystem* s = world.GetSystem<PhysicsSystem>()) {
        return *s;
    }
    // The world is given a raw pointer. Holding each system by unique_ptr keeps its address fixed
    // when the list grows.
    AutoSystems().push_back(std::make_unique<PhysicsSystem>());
    world.AddSystem(AutoSystems().back().get());
    return *AutoSystems().back();
}

glm::vec3 PhysicsSystem::Gravity() {
    return Global().gravity;
}

void PhysicsSystem::SetGravity(const glm::vec3& g) {
    if (!Finite(g.x) || !Finite(g.y) || !Finite(g.z)) {
        Refuse("gravity: not a finite vector");
        return;
    }
    Global().gravity = g;
    for (PhysicsSystem* s : Global().live) {
        s->backend.SetGravity(g);
    }
}

void PhysicsSystem::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a >= kPhysicsLayerCount || b < 0 || b >= kPhysicsLayerCount) {
        Refuse("layer collision: layers run from 0 to 31");
        return;
    }
    // The pair is ordered before indexing, so (5, 2) and (2, 5) both use entry [2][5], and
    // LayersCollide gives the same answer either way round.
    Global().noCollide[std::min(a, b)][std::max(a, b)] = !collide;
    for (PhysicsSystem* s : Global().live) {
        s->backend.SetLayerCollision(a, b, collide);
    }
}

bool PhysicsSystem::LayersCollide(int a, int b) {
    if (a < 0 || a >= kPhysicsLayerCount || b < 0 || b >= kPhysicsLayerCount) {
        return false;
    }
    return !Global().noCollide[std::min(a, b)][std::max(a, b)];
}

void PhysicsSystem::Remove(Rigidbody* b) {
    Erase(bodies, b);
}
void PhysicsSystem::Remove(Collider* c) {
    Erase(colliders, c);
}
void PhysicsSystem::Remove(Joint* j) {
    Erase(joints, j);
}

// The syncs come before Step so that the backend simulates the components' present state;
// SyncAfter must follow it, since the results exist only then.
void PhysicsSystem::OnPhysicsSimulate(World&, float fixedDt) {
    // Indexed loops: a sync may rebuild, which never adds or removes registry entries.
    for (size_t i = 0; i < bodies.size(); ++i) {
        bodies[i]->SyncBefore();
    }
    for (size_t i = 0; i < colliders.size(); ++i) {
        colliders[i]->SyncFields();
    }
    for (size_t i = 0; i < joints.size(); ++i) {
        joints[i]->Sync();
    }
    backend.Step(fixedDt);
    for (size_t i = 0; i < bodies.size(); ++i) {
        bodies[i]->SyncAfter();
    }
}

void PhysicsSystem::OnFrameBegin(World&) {
    for (size_t i = 0; i < bodies.size(); ++i) {
        if (bodies[i]->interpolate) {
            bodies[i]->ShowStepPose();
        }
    }
}

void PhysicsSystem::OnPhysicsDone(World&) {
    const float step = Time::FixedDeltaTime();
    // The share of a step left over in the accumulator: 0.005 s with a step of 0.02 s gives 0.25.
    // A step of 0 gives 1 and avoids the division.
    const float fraction = step > 0.0f ? static_cast<float>(EngineClock().fixedAccumulator / step) : 1.0f;
    for (size_t i = 0; i < bodies.size(); ++i) {
        if (bodies[i]->interpolate) {
            bodies[i]->ShowInterpolated(fraction);
        }
    }
}

void PhysicsSystem::OnPhysicsNotify(World&) {
    // By index: calls may switch colliders off (their exits are handed out on the spot) but
    // the step's list only changes at the next step.
    const std::vector<ContactEvent>& events = backend.Events();
    for (size_t i = 0; i < events.size(); ++i) {
        Deliver(events[i]);
    }
}

void PhysicsSystem::DeliverPendingExits() {
    exits.clear();
    backend.TakePendingExits(exits);
    if (exits.empty()) {
        return;
    }
    std::vector<ContactEvent> batch;
    // The calls made by Deliver may switch off more colliders and enter this method again, which
    // clears `exits`. The loop therefore runs over a local list that a nested call cannot touch.
    batch.swap(exits);
    for (const ContactEvent& e : batch) {
        Deliver(e);
    }
}

namespace {

// The components of a collider's object and of its body's object, once each.
void Receivers(Collider* c, uint64_t bodyUser, std::vector<Ref<Component>>& out) {
    out.clear();
    auto add = [&](GameObject& o) {
        // Inactive objects and those waiting to be destroyed receive no calls, not even exits.
        if (!o.activeInHierarchy() || o.IsDestroyPending()) {
            return;
        }
        for (Component* k : o.components()) {
            out.emplace_back(k);
        }
    };
    add(c->gameObject());
    if (Rigidbody* b = bodyUser ? Rigidbody::FromUser(bodyUser) : nullptr) {
        if (&b->gameObject() != &c->gameObject()) {
            add(b->gameObject());
        }
    }
}

// Describes the contact as `self` sees it. The event is written for the first side, so the second
// side gets both vectors negated: normals then point from the other collider toward `self`, and
// the velocity is that of `self` minus the other's.
Collision Describe(Collider& other, uint64_t otherBody, Collider& self, const ContactEvent& e,
                   bool firstSide) {
    Collision c;
    c.collider = Ref<Collider>(&other);
    c.gameObject = Ref<GameObject>(&other.gameObject());
    c.rigidbody = Ref<Rigidbody>(otherBody ? Rigidbody::FromUser(otherBody) : nullptr);
    c.thisCollider = Ref<Collider>(&self);
    c.relativeVelocity = firstSide ? e.relativeVelocity : -e.relativeVelocity;
    c.impulse = e.impulse;
    c.contactCount = e.contactCount;
    for (int i = 0; i < e.contactCount; ++i) {
        c.contacts[i].point = e.contacts[i].point;
        c.contacts[i].normal = firstSide ? e.contacts[i].normal : -e.contacts[i].normal;
        c.contacts[i].separation = e.contacts[i].separation;
    }
    return c;
}

} // namespace

void PhysicsSystem::Deliver(const ContactEvent& e) {
    Collider* a = Collider::FromUser(e.userA);
    Collider* b = Collider::FromUser(e.userB);
    if (!a || !b) {
        return;
    }
    // A call made for the first side may destroy either collider, so both are held by Ref and
    // looked up again for the second side.
    Ref<Collider> ra(a), rb(b);
    for (int side = 0; side < 2; ++side) {
        Collider* self = side == 0 ? ra.Get() : rb.Get();
        Collider* other = side == 0 ? rb.Get() : ra.Get();
        if (!self || !other) {
            return;
        }
        // One scratch list per nesting level: a call may cause another delivery.
        if (scratch.size() <= depth) {
            scratch.emplace_back();
        }
        std::vector<Ref<Component>>& list = scratch[depth];
        Receivers(self, side == 0 ? e.bodyUserA : e.bodyUserB, list);
        // Raised once this level's list is filled, so a delivery nested in the calls below uses
        // the next list. Leave lowers it again however the pass ends, by exception too.
        ++depth;
        struct Leave {
            size_t& d;
            ~Leave() { --d; }
        } leave{depth};
        if (e.trigger) {
            for (const Ref<Component>& c : list) {
                // Looked up before each call, as an earlier receiver may have destroyed the other
                // collider.
                Collider* o = side == 0 ? rb.Get() : ra.Get();
                if (!c || !o) {
                    continue;
                }
                switch (e.phase) {
                case ContactPhase::Enter:
                    c->OnTriggerEnter(*o);
                    break;
                case ContactPhase::Stay:
                    c->OnTriggerStay(*o);
                    break;
                case ContactPhase::Exit:
                    c->OnTriggerExit(*o);
                    break;
                }
            }
        } else {
            Collision col = Describe(*other, side == 0 ? e.bodyUserB : e.bodyUserA, *self, e, side == 0);
            for (const Ref<Component>& c : list) {
                if (!c) {
                    continue;
                }
                switch (e.phase) {
                case ContactPhase::Enter:
                    c->OnCollisionEnter(col);
                    break;
                case ContactPhase::Stay:
                    c->OnCollisionStay(col);
                    break;
                case ContactPhase::Exit:
                    c->OnCollisionExit(col);
                    break;
                }
            }
        }
    }
}

} // namespace dz

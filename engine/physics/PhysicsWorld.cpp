// PhysicsWorld: Bullet set-up, layers, ignored pairs and the pair filter. Bodies, colliders,
// joints, queries, the step with its notifications and the character mover live in their own
// source files.

#include "engine/physics/PhysicsInternal.h"

#include "engine/core/Log.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <string>

namespace dz {

// Returns false after logging, so a check can read as test || Refuse(...): the message is built
// only when the test fails.
bool Refuse(std::string_view what) {
    Log::Warning(std::string("physics: refused ") + std::string(what));
    return false;
}
bool CheckVec(const glm::vec3& v, const char* what) {
    return Finite(v) || Refuse(std::string(what) + ": not a finite vector");
}
// Unit length is not required, only a squared length above 1e-12: the all-zero quaternion gives 0
// and is refused, one of length 0.001 gives 1e-6 and passes.
bool CheckQuat(const glm::quat& q, const char* what) {
    return (Finite(q) && glm::dot(q, q) > 1e-12f) || Refuse(std::string(what) + ": not a usable rotation");
}
bool CheckPositive(float f, const char* what) {
    return (Finite(f) && f > 0.0f) || Refuse(std::string(what) + ": must be a finite number above 0");
}

PhysicsWorld::Impl::Impl() {
    // Bit y of row x says whether layers x and y meet.
    for (uint32_t& row : layerMatrix) {
        row = kAllLayers;
    }
    filter.impl = this;
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(btVector3(0, -9.81f, 0));
    // Static objects are never marked active, so only what moves gets its bounds refreshed.
    world.setForceUpdateAllAabbs(false);
}

// Bullet's world holds plain pointers to objects the records own, so they are taken out before the
// records go. Joints leave first, while both bodies they link are still there.
PhysicsWorld::Impl::~Impl() {
    joints.ForEach([&](JointRec& j) { world.removeConstraint(j.constraint.get()); });
    movers.ForEach([&](MoverRec& m) {
        if (m.inWorld) {
            world.removeCollisionObject(m.object.get());
        }
    });
    colliders.ForEach([&](ColliderRec& c) {
        if (c.inWorld) {
            world.removeCollisionObject(c.object.get());
        }
    });
    bodies.ForEach([&](BodyRec& b) {
        if (b.inWorld) {
            world.removeRigidBody(b.rb.get());
        }
    });
}

// The user index tells the kind and the user pointer is the record. Child index 2 of a body picks
// children[2]; an index out of range, such as -1, falls back to the first child, and a body
// without children yields no collider.
Endpoint PhysicsWorld::Impl::Resolve(const btCollisionObject* object, int childIndex) {
    Endpoint e;
    switch (object->getUserIndex()) {
    case kKindCollider:
        e.collider = static_cast<ColliderRec*>(object->getUserPointer());
        break;
    case kKindBody: {
        auto* b = static_cast<BodyRec*>(object->getUserPointer());
        if (childIndex >= 0 && childIndex < static_cast<int>(b->children.size())) {
            e.collider = b->children[childIndex];
        } else if (!b->children.empty()) {
            e.collider = b->children[0];
        }
        break;
    }
    case kKindMover:
        e.mover = static_cast<MoverRec*>(object->getUserPointer());
        break;
    default:
        break;
    }
    return e;
}

// Needs an endpoint with a collider or a mover. A body part answers with its collider's own layer,
// which can differ from the body's.
int PhysicsWorld::Impl::LayerOf(const Endpoint& e) {
    return e.collider ? e.collider->desc.layer : e.mover->desc.layer;
}

// Pairs are stored lower address first, so (a, b) and (b, a) share one entry; SetIgnoredPair must
// keep the same order.
bool PhysicsWorld::Impl::Ignored(const void* a, const void* b) const {
    if (a > b) {
        std::swap(a, b);
    }
    return ignored.count({a, b}) != 0;
}

bool PhysicsWorld::Impl::EndpointsIgnored(const Endpoint& a, const Endpoint& b) const {
    if (ignored.empty()) {
        return false;
    }
    const void* pa = a.collider ? static_cast<const void*>(a.collider) : a.mover;
    const void* pb = b.collider ? static_cast<const void*>(b.collider) : b.mover;
    return Ignored(pa, pb);
}

// Which pairs get contact work at all: layers, ignored pairs, and the rule that something must
// move (a dynamic body for solid contacts; any body or mover for trigger volumes).
bool PhysicsWorld::Impl::Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    // Either side's mask is enough to refuse the pair.
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) {
        return false;
    }
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    struct Info {
        BodyRec* body = nullptr;
        uint64_t group = 0;
        bool trigger = false, dynamic = false, mover = false;
    };
    // A collider with an object of its own may still belong to a body: it takes the body's group
    // but does not count as dynamic.
    auto info = [](btCollisionObject* o) {
        Info i;
        switch (o->getUserIndex()) {
        case kKindCollider: {
            auto* c = static_cast<ColliderRec*>(o->getUserPointer());
            i.trigger = c->desc.trigger;
            i.body = c->body;
            break;
        }
        case kKindBody: {
            i.body = static_cast<BodyRec*>(o->getUserPointer());
            i.dynamic = !i.body->desc.kinematic;
            break;
        }
        case kKindMover:
            i.mover = true;
            i.group = static_cast<MoverRec*>(o->getUserPointer())->desc.group;
            break;
        default:
            break;
        }
        if (i.body) {
            i.group = i.body->desc.group;
        }
        return i;
    };
    Info a = info(o0), b = info(o1);
    // The null and zero tests keep two objects without a body or a group from passing as related:
    // groups 7 and 7 are refused, 0 and 0 go on to the next rule.
    if ((a.body && a.body == b.body) || (a.group != 0 && a.group == b.group)) {
        return false;
    }
    bool ok;
    // For a trigger a kinematic body or a mover on either side is enough; two static objects get
    // no work. Solid pairs need a dynamic side, so kinematic against static, mover against static
    // and mover against mover are refused here.
    if (a.trigger || b.trigger) {
        ok = a.body || b.body || a.mover || b.mover;
    } else {
        ok = a.dynamic || b.dynamic;
    }
    if (!ok) {
        return false;
    }
    if (!impl->ignored.empty()) {
        // Ignored pairs are keyed by collider or mover record, so a body is spelled out as its
        // children; other objects are their own key.
        auto sides = [](btCollisionObject* o, std::vector<const void*>& out) {
            if (o->getUserIndex() == kKindBody) {
                for (ColliderRec* c : static_cast<BodyRec*>(o->getUserPointer())->children) {
                    out.push_back(c);
                }
            } else {
                out.push_back(o->getUserPointer());
            }
        };
        std::vector<const void*> sa, sb;
        sides(o0, sa);
        sides(o1, sb);
        for (const void* x : sa) {
            for (const void* y : sb) {
                if (impl->Ignored(x, y)) {
                    return false;
                }
            }
        }
    }
    return true;
}

// ---- Settings ----

PhysicsWorld::PhysicsWorld() : impl(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is complete: unique_ptr cannot delete the incomplete type the header
// declares.
PhysicsWorld::~PhysicsWorld() = default;

btDiscreteDynamicsWorld* PhysicsWorld::Bullet() {
    return &impl->world;
}

void PhysicsWorld::SetGravity(const glm::vec3& g) {
    if (!CheckVec(g, "gravity")) {
        return;
    }
    impl->world.setGravity(ToBt(g));
    // Bullet's world passes new gravity on to active bodies only, so sleeping ones are set here
    // and woken; otherwise they would stay at rest although the pull has changed.
    impl->bodies.ForEach([&](BodyRec& b) {
        if (b.desc.useGravity && !b.desc.kinematic) {
            b.rb->setGravity(ToBt(g));
            b.rb->activate();
        }
    });
}

glm::vec3 PhysicsWorld::Gravity() const {
    return ToGlm(impl->world.getGravity());
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a >= kPhysicsLayerCount || b < 0 || b >= kPhysicsLayerCount) {
        Refuse("layer collision: layers run from 0 to 31");
        return;
    }
    // Called for both directions to keep the matrix symmetric: with a = 2, b = 5 and collide
    // false, bit 5 of row 2 and bit 2 of row 5 are cleared.
    auto set = [&](int x, int y) {
        if (collide) {
            impl->layerMatrix[x] |= 1u << y;
        } else {
            impl->layerMatrix[x] &= ~(1u << y);
        }
    };
    set(a, b);
    set(b, a);
    // Objects keep the masks they were added with; re-add those on the two layers.
    std::vector<btCollisionObject*> touched;
    impl->colliders.ForEach([&](ColliderRec& c) {
        if (c.inWorld && (c.desc.layer == a || c.desc.layer == b)) {
            touched.push_back(c.object.get());
        }
    });
    impl->bodies.ForEach([&](BodyRec& r) {
        if (r.inWorld && (r.desc.layer == a || r.desc.layer == b)) {
            touched.push_back(r.rb.get());
        }
    });
    impl->movers.ForEach([&](MoverRec& m) {
        if (m.inWorld && (m.desc.layer == a || m.desc.layer == b)) {
            touched.push_back(m.object.get());
        }
    });
    for (btCollisionObject* o : touched) {
        impl->RefreshPairs(o);
    }
}

// Filters the pairs anew without taking the object out of the world. The proxy keeps its group and
// mask, so this suits changes the filter reads from the records, such as a body's group; a layer
// change needs RefreshPairs. An object without a proxy is left alone.
void PhysicsWorld::Impl::RefilterPairs(btCollisionObject* o) {
    auto* proxy = static_cast<btDbvtProxy*>(o->getBroadphaseHandle());
    if (!proxy) {
        return;
    }
    // Its pairs the filter refuses now go; the overlaps it takes now come in (the broadphase only
    // asks when bounds begin to overlap, and these overlapped before).
    refilterScratch.clear();
    // The partners are copied out first, because removing a pair changes the cache they come from.
    pairCache.Partners(proxy, refilterScratch);
    for (btBroadphaseProxy* other : refilterScratch) {
        if (!filter.needBroadphaseCollision(proxy, other)) {
            pairCache.removeOverlappingPair(proxy, other, &dispatcher);
        }
    }
    struct Overlaps : btBroadphaseAabbCallback {
        std::vector<btBroadphaseProxy*>* out = nullptr;
        bool process(const btBroadphaseProxy* p) override {
            out->push_back(const_cast<btBroadphaseProxy*>(p));
            return true;
        }
    } overlaps;
    refilterScratch.clear();
    overlaps.out = &refilterScratch;
    broadphase.aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, overlaps);
    for (btBroadphaseProxy* other : refilterScratch) {
        if (other != proxy) {
            pairCache.addOverlappingPair(proxy, other);
        }
    }
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
    if (a < 0 || a >= kPhysicsLayerCount || b < 0 || b >= kPhysicsLayerCount) {
        return false;
    }
    // Brings bit b down to bit 0: in a row with bits 2 and 5 set, b = 5 gives 1 and b = 4 gives 0.
    return (impl->layerMatrix[a] >> b) & 1u;
}

// Needs an object that is in the world; the callers test inWorld first. Group and mask are worked
// out afresh from the record, which is how a changed matrix takes effect.
void PhysicsWorld::Impl::RefreshPairs(btCollisionObject* o) {
    // Re-adding is the one way that makes the broadphase ask the filter again.
    auto* rb = btRigidBody::upcast(o);
    int layer = 0;
    uint32_t mask = layerMatrix[0];
    switch (o->getUserIndex()) {
    case kKindCollider:
        layer = static_cast<ColliderRec*>(o->getUserPointer())->desc.layer;
        mask = layerMatrix[layer];
        break;
    case kKindBody: {
        const auto* b = static_cast<BodyRec*>(o->getUserPointer());
        layer = b->desc.layer;
        mask = MaskOf(*b);
        break;
    }
    case kKindMover:
        layer = static_cast<MoverRec*>(o->getUserPointer())->desc.layer;
        mask = layerMatrix[layer];
        break;
    default:
        break;
    }
    // Rigid bodies need their own calls, since the dynamics world also keeps a list of them to
    // simulate.
    if (rb) {
        world.removeRigidBody(rb);
        world.addRigidBody(rb, static_cast<int>(GroupOf(layer)), static_cast<int>(mask));
    } else {
        world.removeCollisionObject(o);
        world.addCollisionObject(o, static_cast<int>(GroupOf(layer)), static_cast<int>(mask));
    }
}

// A nonzero mover id decides, so callers pass 0 for the id they do not mean. The key is the
// record's address, which must not change while a pair is kept.
static const void* KeyOf(PhysicsWorld::Impl& impl, ColliderId c, MoverId m) {
    if (m) {
        return impl.movers.Get(m);
    }
    return impl.colliders.Get(c);
}

// Records or forgets an ignored pair under its ordered keys; false when either side is gone.
static bool SetIgnoredPair(PhysicsWorld::Impl& impl, const void* pa, const void* pb, bool ignore) {
    if (!pa || !pb) {
        return false;
    }
    if (pa > pb) {
        std::swap(pa, pb);
    }
    if (ignore) {
        impl.ignored.insert({pa, pb});
    } else {
        impl.ignored.erase({pa, pb});
    }
    return true;
}

void PhysicsWorld::IgnoreCollision(ColliderId a, ColliderId b, bool ignore) {
    if (!SetIgnoredPair(*impl, KeyOf(*impl, a, 0), KeyOf(*impl, b, 0), ignore)) {
        return;
    }
    // Both ids were found above, so Get needs no null test. A collider built into a body is
    // refreshed through that body; one that is in the world neither way has no pairs to renew.
    for (ColliderId id : {a, b}) {
        ColliderRec* c = impl->colliders.Get(id);
        if (c->inWorld) {
            impl->RefreshPairs(c->object.get());
        } else if (c->body && c->body->inWorld) {
            impl->RefreshPairs(c->body->rb.get());
        }
    }
}

void PhysicsWorld::IgnoreMoverCollision(ColliderId a, MoverId b, bool ignore) {
    if (!SetIgnoredPair(*impl, KeyOf(*impl, a, 0), KeyOf(*impl, 0, b), ignore)) {
        return;
    }
    // Re-adding the mover alone is enough: the filter is asked again about whatever it overlaps,
    // this collider included.
    MoverRec* m = impl->movers.Get(b);
    if (m->inWorld) {
        impl->RefreshPairs(m->object.get());
    }
}

} // namespace dz

// Colliders of PhysicsWorld: shapes, triggers, enabling, and where each lives in Bullet.

#include "engine/physics/PhysicsInternal.h"

#include "engine/core/Log.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>

namespace dz {

// ---- Shapes ----

bool PhysicsWorld::Impl::BuildShape(ColliderRec& c, const ShapeDesc& s) {
    // Only the heightfield case sets an offset. SetShape builds again on a used record, so an
    // offset left by an earlier heightfield would shift the new shape if it stayed.
    c.shapeOffset.setIdentity();
    switch (s.type) {
    case ShapeType::Box:
        if (!CheckVec(s.halfExtents, "box size") || !CheckPositive(s.halfExtents.x, "box size x") ||
            !CheckPositive(s.halfExtents.y, "box size y") || !CheckPositive(s.halfExtents.z, "box size z")) {
            return false;
        }
        c.shape = std::make_unique<btBoxShape>(ToBt(s.halfExtents));
        // Bullet takes a box's margin out of its half extents, and its usual margin is 0.04, so a
        // thinner box would have no core left. Half the smallest half extent is used instead: 0.02
        // gives a margin of 0.01, and the outer size stays the same.
        if (std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z}) < 0.04f) {
            c.shape->setMargin(std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z}) * 0.5f);
        }
        return true;
    case ShapeType::Sphere:
        if (!CheckPositive(s.radius, "sphere radius")) {
            return false;
        }
        c.shape = std::make_unique<btSphereShape>(s.radius);
        return true;
    case ShapeType::Capsule:
        if (!CheckPositive(s.radius, "capsule radius") || !CheckPositive(s.height, "capsule height")) {
            return false;
        }
        // Our height includes both caps, while Bullet wants the distance between the cap centres.
        // Height 2 with radius 0.5 gives 1; height 0.8 with radius 0.5 would give -0.2 and is
        // clamped to 0, which is a sphere.
        c.shape = std::make_unique<btCapsuleShape>(s.radius, std::max(0.0f, s.height - 2.0f * s.radius));
        return true;
    case ShapeType::Convex: {
        // Four points are the fewest that can enclose a volume.
        if (s.points.size() < 4) {
            return Refuse("convex collider: needs at least 4 points");
        }
        auto hull = std::make_unique<btConvexHullShape>();
        for (const glm::vec3& p : s.points) {
            if (!CheckVec(p, "convex point")) {
                return false;
            }
            // The false puts off recomputing the bounds for each point; the single recalcLocalAabb
            // after the loop does it once, and the bounds would be stale without it.
            hull->addPoint(ToBt(p), false);
        }
        hull->recalcLocalAabb();
        // A hull's margin is added outside its points, so a small one keeps the solid close to the
        // given shape.
        hull->setMargin(0.01f);
        c.shape = std::move(hull);
        return true;
    }
    case ShapeType::Mesh: {
        if (s.indices.empty() || s.indices.size() % 3 != 0) {
            return Refuse("mesh collider: indices must come in threes");
        }
        // Bullet follows the indices without checking them, so one past the last vertex would read
        // outside the array. With no points at all, the first index already fails here.
        for (uint32_t i : s.indices) {
            if (i >= s.points.size()) {
                return Refuse("mesh collider: index out of range");
            }
        }
        for (const glm::vec3& p : s.points) {
            if (!CheckVec(p, "mesh vertex")) {
                return false;
            }
        }
        // Bullet reads the arrays in place: they live in the record's own copy of the desc.
        btIndexedMesh part;
        // The pointers are taken from c.desc, not from s, so the desc must already hold this shape
        // when BuildShape is called. Its arrays must then stay unchanged for as long as the shape
        // is in use.
        part.m_numTriangles = static_cast<int>(c.desc.shape.indices.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(c.desc.shape.indices.data());
        part.m_triangleIndexStride = 3 * sizeof(uint32_t);
        part.m_numVertices = static_cast<int>(c.desc.shape.points.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(c.desc.shape.points.data());
        part.m_vertexStride = sizeof(glm::vec3);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        c.mesh = std::make_unique<btTriangleIndexVertexArray>();
        c.mesh->addIndexedMesh(part, PHY_INTEGER);
        c.shape = std::make_unique<btBvhTriangleMeshShape>(c.mesh.get(), true);
        return true;
    }
    case ShapeType::Heightfield: {
        // The product is taken in size_t, so a large grid is compared by its true count. Two
        // samples each way are needed for one cell, and the spacing below divides by columns - 1
        // and rows - 1.
        if (s.columns < 2 || s.rows < 2 || s.heights.size() != static_cast<size_t>(s.columns) * s.rows) {
            return Refuse("heightfield: needs at least 2 x 2 heights, columns * rows of them");
        }
        if (!CheckPositive(s.size.x, "heightfield width") || !CheckPositive(s.size.z, "heightfield depth")) {
            return false;
        }
        float lo = s.heights[0], hi = s.heights[0];
        for (float h : s.heights) {
            if (!Finite(h)) {
                return Refuse("heightfield: height not finite");
            }
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
        if (hi - lo < 1e-4f) {
            hi = lo + 1e-4f;
        }
        // The heights are copied before the shape is made because the constructor below is given a
        // pointer into this copy.
        c.heightData = s.heights;
        auto hf = std::make_unique<btHeightfieldTerrainShape>(s.columns, s.rows, c.heightData.data(), lo, hi,
                                                              1, false);
        // Bullet's samples are one unit apart, and n samples span n - 1 cells: 129 columns over a
        // width of 256 give a spacing of 2. Heights are already in world units, so y keeps a scale
        // of 1.
        hf->setLocalScaling(btVector3(s.size.x / (s.columns - 1), 1.0f, s.size.z / (s.rows - 1)));
        hf->buildAccelerator();
        // Bullet centres the grid on its bounds; our grid starts at the collider's origin.
        c.shapeOffset.setOrigin(btVector3(s.size.x * 0.5f, (lo + hi) * 0.5f, s.size.z * 0.5f));
        c.shape = std::move(hf);
        return true;
    }
    }
    return false;
}

// ---- Colliders ----

void PhysicsWorld::Impl::AddColliderObject(ColliderRec& c) {
    // The object is made once and reused each time the collider returns to the world. The user
    // index tells which kind of record the user pointer leads to.
    if (!c.object) {
        c.object = std::make_unique<btCollisionObject>();
        c.object->setUserPointer(&c);
        c.object->setUserIndex(kKindCollider);
    }
    // Set on each call, since SetShape may have replaced the shape the object pointed to.
    c.object->setCollisionShape(c.shape.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c.desc.trigger) {
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    }
    // This replaces the static flags instead of adding to them. Reattach sends only triggers here
    // when there is a body, so having no contact response is right for all of them.
    if (c.body) {
        flags = btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
    }
    c.object->setCollisionFlags(flags);
    c.object->setFriction(c.desc.friction);
    c.object->setRestitution(c.desc.bounce);
    // Static solids stay asleep so their bounds are left alone; ones that follow a body are kept
    // awake so their pairs are looked at every step.
    // Trigger volumes stay awake too: a pair needs one awake side, and movers' capsules sleep.
    c.object->forceActivationState(c.body || c.desc.trigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    // The pose must be set before the object is added, because Bullet computes the first
    // broadphase bounds from it.
    PlaceOwnObject(c);
    world.addCollisionObject(c.object.get(), static_cast<int>(GroupOf(c.desc.layer)),
                             static_cast<int>(layerMatrix[c.desc.layer]));
    c.inWorld = true;
    world.updateSingleAabb(c.object.get());
}

// Does nothing when the collider is not in the world, so Reattach can call it first in every case.
// The object itself is kept for the next AddColliderObject.
void PhysicsWorld::Impl::RemoveColliderObject(ColliderRec& c) {
    if (c.inWorld) {
        world.removeCollisionObject(c.object.get());
        c.inWorld = false;
    }
}

// Keeps the other bodies' slots valid by leaving a null instead of shifting the list: dropping B
// from A, B, C gives A, null, C with one hole. Code that walks the list must skip nulls. Asking
// for the state a body already has changes nothing.
void PhysicsWorld::Impl::ListWithTriggers(BodyRec& b, bool has) {
    if (!has && b.triggerSlot >= 0) {
        bodiesWithTriggers[b.triggerSlot] = nullptr;
        b.triggerSlot = -1;
        ++triggerListHoles;
    } else if (has && b.triggerSlot < 0) {
        b.triggerSlot = static_cast<int>(bodiesWithTriggers.size());
        bodiesWithTriggers.push_back(&b);
    }
}

void PhysicsWorld::Impl::CloseTriggerListHoles() {
    if (triggerListHoles == 0) {
        return;
    }
    auto& list = bodiesWithTriggers;
    // std::remove keeps the order of the rest, so A, null, C becomes A, C. C's slot then has to go
    // from 2 to 1, which is why every slot is rewritten below.
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    for (size_t i = 0; i < list.size(); ++i) {
        list[i]->triggerSlot = static_cast<int>(i);
    }
    triggerListHoles = 0;
}

// Places a collider where it belongs: its own object (alone, or a trigger on a body) or a child
// of its body's compound. Called after any change of trigger, enabled or shape.
static void Reattach(PhysicsWorld::Impl& impl, ColliderRec& c) {
    // Taken out first whatever changed, so that adding it again applies the new shape, flags and
    // layer.
    impl.RemoveColliderObject(c);
    if (c.body) {
        BodyRec& b = *c.body;
        bool hasTrigger = false;
        // All the body's colliders are looked at, because another one may still be an enabled
        // trigger when this one no longer is. A new collider must therefore be on the body's list
        // before this runs.
        for (ColliderRec* x : b.colliders) {
            hasTrigger |= x->desc.trigger && x->desc.enabled;
        }
        // Off the list, and back on at its end when it still has triggers.
        impl.ListWithTriggers(b, false);
        impl.ListWithTriggers(b, hasTrigger);
        // Needed for a trigger as well: it may have been a solid child of the compound until this
        // change.
        impl.RebuildBody(b);
        if (c.desc.enabled && c.desc.trigger) {
            impl.AddColliderObject(c);
        }
    } else if (c.desc.enabled) {
        impl.AddColliderObject(c);
    }
}

static bool CheckColliderDesc(const ColliderDesc& d) {
    if (!CheckVec(d.position, "collider position") || !CheckQuat(d.rotation, "collider rotation")) {
        return false;
    }
    // The layer is used both as an index into layerMatrix and as a shift of a 32-bit value, so
    // anything outside 0..31 would be undefined behaviour in both.
    if (d.layer < 0 || d.layer >= kPhysicsLayerCount) {
        return Refuse("collider: layer must be 0..31");
    }
    if (!Finite(d.friction) || !Finite(d.bounce)) {
        return Refuse("collider: friction and bounce must be finite");
    }
    return true;
}

// Checks everything and builds the shape before the record is registered, so a refusal leaves the
// world as it was. It returns 0 then, which is no valid id because SlotMap ids hold index + 1.
ColliderId PhysicsWorld::CreateCollider(const ColliderDesc& desc) {
    if (!CheckColliderDesc(desc)) {
        return 0;
    }
    BodyRec* body = nullptr;
    if (desc.body) {
        body = impl->bodies.Get(desc.body);
        if (!body) {
            Refuse("collider: its body does not exist");
            return 0;
        }
        if (desc.shape.type == ShapeType::Heightfield) {
            Refuse("collider: a heightfield cannot belong to a body");
            return 0;
        }
    }
    auto rec = std::make_unique<ColliderRec>();
    // The desc is copied into the record before BuildShape runs, since a mesh shape points into
    // that copy. The record lives on the heap, so its address holds when the unique_ptr moves into
    // the slot map.
    rec->desc = desc;
    rec->desc.rotation = Normalised(desc.rotation);
    if (!impl->BuildShape(*rec, rec->desc.shape)) {
        return 0;
    }
    if (rec->desc.trigger) {
        impl->triggerCount++;
    }
    // Serials only count up, whereas slot ids are reused once their 12-bit generation comes round.
    // Contact pairs are keyed by serial for that reason.
    rec->serial = impl->nextSerial++;
    rec->body = body;
    ColliderRec* c = rec.get();
    ColliderId id = impl->colliders.Add(std::move(rec));
    // Must come before Reattach, which finds the body's triggers through this list.
    if (body) {
        body->colliders.push_back(c);
    }
    Reattach(*impl, *c);
    return id;
}

void PhysicsWorld::DestroyCollider(ColliderId id) {
    ColliderRec* c = impl->colliders.Get(id);
    if (!c) {
        return;
    }
    // Done while the record is still alive and attached, as the pairs are looked up through it.
    impl->DropPairsOf(c, false);
    // With enabled off, Reattach only takes the collider out: its own object leaves the world, or
    // its body is rebuilt without it.
    c->desc.enabled = false;
    Reattach(*impl, *c);
    if (c->body) {
        auto& list = c->body->colliders;
        list.erase(std::remove(list.begin(), list.end(), c), list.end());
    }
    if (c->desc.trigger) {
        impl->triggerCount--;
    }
    // The ignore set holds raw pointers. An entry left behind would apply to an unrelated collider
    // that was later allocated at the same address.
    for (auto it = impl->ignored.begin(); it != impl->ignored.end();) {
        it = (it->first == c || it->second == c) ? impl->ignored.erase(it) : std::next(it);
    }
    auto& passed = impl->passedTriggers;
    passed.erase(std::remove_if(passed.begin(), passed.end(), [&](auto& p) { return p.second == c; }),
                 passed.end());
    // Must be last: the returned unique_ptr is discarded, which frees the record and leaves c
    // dangling.
    impl->colliders.Remove(id);
}

bool PhysicsWorld::IsCollider(ColliderId id) const {
    return impl->colliders.Get(id) != nullptr;
}

// Declares c for the id parameter of the calling method and returns ret when the id is unknown or
// stale. Void methods pass nothing, which leaves a plain return.
#define DZ_COLLIDER(ret)                                                                                     \
    ColliderRec* c = impl->colliders.Get(id);                                                                \
    if (!c) {                                                                                                \
        return ret;                                                                                          \
    }

void PhysicsWorld::SetColliderPose(ColliderId id, const glm::vec3& position, const glm::quat& rotation) {
    DZ_COLLIDER();
    if (!CheckVec(position, "collider position") || !CheckQuat(rotation, "collider rotation")) {
        return;
    }
    c->desc.position = position;
    c->desc.rotation = Normalised(rotation);
    // A child index means the shape sits inside the body's compound, which stores its own
    // transform for it, so the body has to be rebuilt. Otherwise only the collider's own object is
    // moved.
    if (c->body && c->child >= 0) {
        impl->RebuildBody(*c->body);
    } else {
        impl->PlaceOwnObject(*c);
    }
}

void PhysicsWorld::SetShape(ColliderId id, const ShapeDesc& shape) {
    DZ_COLLIDER();
    if (shape.type == ShapeType::Heightfield && c->body) {
        Refuse("collider: a heightfield cannot belong to a body");
        return;
    }
    // A sphere whose radius changes every step is a case worth keeping cheap.
    if (shape.type == ShapeType::Sphere && c->desc.shape.type == ShapeType::Sphere && c->shape) {
        if (!CheckPositive(shape.radius, "sphere radius")) {
            return;
        }
        c->desc.shape.radius = shape.radius;
        // The radius changes inside the existing shape, so the object or compound pointing to it
        // stays valid and nothing leaves the world.
        static_cast<btSphereShape*>(c->shape.get())->setUnscaledRadius(shape.radius);
        if (c->body && c->child >= 0) {
            // A compound caches its bounds and has to recompute them. A direct body uses the
            // sphere itself, so it has no such cache.
            if (!c->body->direct) {
                c->body->compound->recalculateLocalAabb();
            }
            if (c->body->inWorld) {
                impl->world.updateSingleAabb(c->body->rb.get());
            }
        } else if (c->inWorld) {
            impl->world.updateSingleAabb(c->object.get());
        }
        return;
    }
    // The new shape is first built on a throwaway record, so a refused one leaves the collider
    // untouched. That result cannot be kept, because a mesh would point into the trial's arrays,
    // which end with this call.
    ColliderRec trial;
    trial.desc = c->desc;
    trial.desc.shape = shape;
    if (!impl->BuildShape(trial, trial.desc.shape)) {
        return;
    }
    // Take it out of the world (and its body's compound) before the old shape goes.
    bool enabled = c->desc.enabled;
    c->desc.enabled = false;
    Reattach(*impl, *c);
    // This may free arrays that the old mesh shape reads in place, so it has to follow the removal
    // above. The build after it repeats the checks the trial passed on the same data.
    c->desc.shape = shape;
    impl->BuildShape(*c, c->desc.shape);
    c->desc.enabled = enabled;
    Reattach(*impl, *c);
}

void PhysicsWorld::SetHeights(ColliderId id, const std::vector<float>& heights) {
    DZ_COLLIDER();
    if (c->desc.shape.type != ShapeType::Heightfield) {
        return;
    }
    // Columns, rows and size are kept, so the new heights must match the existing grid in number;
    // otherwise SetShape refuses them and the old terrain stays.
    ShapeDesc s = c->desc.shape;
    s.heights = heights;
    SetShape(id, s);
}

void PhysicsWorld::SetTrigger(ColliderId id, bool trigger) {
    DZ_COLLIDER();
    if (c->desc.trigger == trigger) {
        return;
    }
    // The current pairs were formed under the old setting, so they are dropped before the flag
    // flips.
    impl->DropPairsOf(c, false);
    c->desc.trigger = trigger;
    // The count covers disabled triggers too: SetEnabled leaves it alone, and only creating,
    // destroying and this switch change it.
    impl->triggerCount += trigger ? 1 : -1;
    Reattach(*impl, *c);
}

bool PhysicsWorld::IsTrigger(ColliderId id) const {
    DZ_COLLIDER(false);
    return c->desc.trigger;
}

void PhysicsWorld::SetEnabled(ColliderId id, bool enabled) {
    DZ_COLLIDER();
    if (c->desc.enabled == enabled) {
        return;
    }
    // Only switching off needs this; a disabled collider is out of the world and has no pairs to
    // drop when it comes back.
    if (!enabled) {
        impl->DropPairsOf(c, false);
    }
    c->desc.enabled = enabled;
    Reattach(*impl, *c);
}

bool PhysicsWorld::IsEnabled(ColliderId id) const {
    DZ_COLLIDER(false);
    return c->desc.enabled;
}

void PhysicsWorld::SetLayer(ColliderId id, int layer) {
    DZ_COLLIDER();
    if (layer < 0 || layer >= kPhysicsLayerCount) {
        Refuse("collider: layer must be 0..31");
        return;
    }
    c->desc.layer = layer;
    // A solid collider on a body has no object of its own in the world, so only its stored layer
    // changes here. The body's proxy takes its mask from the body's own layer.
    if (c->inWorld) {
        impl->RefreshPairs(c->object.get());
    }
}

// An unknown id gives 0, which is also a real layer.
int PhysicsWorld::Layer(ColliderId id) const {
    DZ_COLLIDER(0);
    return c->desc.layer;
}

void PhysicsWorld::SetMaterial(ColliderId id, float friction, float bounce) {
    DZ_COLLIDER();
    if (!Finite(friction) || !Finite(bounce)) {
        Refuse("collider: friction and bounce must be finite");
        return;
    }
    c->desc.friction = friction;
    c->desc.bounce = bounce;
    // A solid collider on a body may have no object. The values kept in the desc are applied if
    // AddColliderObject runs later.
    if (c->object) {
        c->object->setFriction(friction);
        c->object->setRestitution(bounce);
    }
    // A Bullet body has one friction and one restitution for its whole compound, and the first
    // child supplies them. With children A and B, changing B alters only B's desc.
    if (c->body && !c->body->children.empty() && c->body->children[0] == c) {
        c->body->rb->setFriction(friction);
        c->body->rb->setRestitution(bounce);
    }
}

Aabb PhysicsWorld::Bounds(ColliderId id) const {
    DZ_COLLIDER(Aabb{});
    btVector3 mn, mx;
    // Computed from the shape and pose, not read from the broadphase, so it also works for a
    // disabled collider. The offset undoes Bullet's centring: a field 10 wide is shifted by 5 and
    // spans 0 to 10 from its origin.
    c->shape->getAabb(impl->ColliderWorld(*c) * c->shapeOffset, mn, mx);
    return Aabb{ToGlm(mn), ToGlm(mx)};
}

BodyId PhysicsWorld::ColliderBody(ColliderId id) const {
    DZ_COLLIDER(0);
    // Gives 0 both for an unknown id and for a collider without a body.
    return c->body ? c->body->id : 0;
}

uint64_t PhysicsWorld::ColliderUser(ColliderId id) const {
    DZ_COLLIDER(0);
    return c->desc.user;
}

} // namespace dz

// Navigation meets physics here: the level's static colliders and terrain are the geometry the
// mesh is baked from, and path followers walk through their object's character mover.
#include "engine/core/World.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/nav/PathFollower.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Terrain.h"

#include <algorithm>

namespace dz {
namespace {

// Adds one collider's geometry, given in its object's frame, at the object's world pose.
void AddShape(const ShapeDesc& shape, const glm::vec3& objPos, const glm::quat& objRot,
              const glm::vec3& offset, const glm::quat& rot, NavBuildInput& in) {
    // The shape's own rotation applies first, then the object's; the offset is turned by the
    // object alone. For an object at (10, 0, 0) turned 90 degrees about +y, an offset of (1, 0, 0)
    // puts the origin at (10, 0, -1).
    const glm::quat q = objRot * rot;
    const glm::vec3 origin = objPos + objRot * offset;
    auto toWorld = [&](const glm::vec3& p) { return origin + q * p; };
    switch (shape.type) {
    case ShapeType::Box:
        in.AddBox(origin, shape.halfExtents, q);
        break;
    // Round shapes go in as their enclosing boxes, so they block slightly more than the collider
    // does at the corners.
    case ShapeType::Sphere:
        in.AddBox(origin, glm::vec3(shape.radius), q);
        break;
    case ShapeType::Capsule:
        // The height includes the round ends, so half of it may not fall below the radius. Radius
        // 0.5 and height 2 give a half height of 1; height 0.6 gives 0.5 instead of 0.3.
        in.AddBox(origin, glm::vec3(shape.radius, std::max(shape.height * 0.5f, shape.radius), shape.radius),
                  q);
        break;
    case ShapeType::Convex: {
        if (shape.points.empty()) {
            break;
        }
        // The hull is replaced by its bounding box, measured in the shape's own frame and turned
        // with it afterwards. The box need not be centred on the origin: points from x = 1 to x =
        // 3 give a centre of 2 and a half extent of 1.
        glm::vec3 lo = shape.points[0], hi = shape.points[0];
        for (const auto& p : shape.points) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        in.AddBox(toWorld((lo + hi) * 0.5f), (hi - lo) * 0.5f, q);
        break;
    }
    case ShapeType::Mesh: {
        std::vector<glm::vec3> verts;
        verts.reserve(shape.points.size());
        for (const auto& p : shape.points) {
            verts.push_back(toWorld(p));
        }
        in.AddTriangles(verts, shape.indices);
        break;
    }
    case ShapeType::Heightfield: {
        // Two samples each way are the least that make a cell, and the divisions by columns - 1
        // and rows - 1 below rely on it.
        if (shape.columns < 2 || shape.rows < 2 ||
            shape.heights.size() < static_cast<size_t>(shape.columns) * static_cast<size_t>(shape.rows)) {
            break;
        }
        std::vector<glm::vec3> verts;
        std::vector<uint32_t> tris;
        verts.reserve(shape.heights.size());
        // Vertices are stored row by row, the order that `at` indexes. The grid starts at the
        // shape's origin and is not centred on it: three columns over a size.x of 100 lie at 0, 50
        // and 100.
        for (int r = 0; r < shape.rows; ++r) {
            for (int c = 0; c < shape.columns; ++c) {
                const float x = shape.size.x * static_cast<float>(c) / static_cast<float>(shape.columns - 1);
                const float z = shape.size.z * static_cast<float>(r) / static_cast<float>(shape.rows - 1);
                verts.push_back(toWorld({x, shape.heights[static_cast<size_t>(r * shape.columns + c)], z}));
            }
        }
        const auto at = [&](int r, int c) { return static_cast<uint32_t>(r * shape.columns + c); };
        // Two triangles per cell, sharing the diagonal from (r, c) to (r + 1, c + 1). With three
        // columns the first cell gives 0, 3, 4 and 0, 4, 1.
        for (int r = 0; r + 1 < shape.rows; ++r) {
            for (int c = 0; c + 1 < shape.columns; ++c) {
                tris.insert(tris.end(), {at(r, c), at(r + 1, c), at(r + 1, c + 1), at(r, c), at(r + 1, c + 1),
                                         at(r, c + 1)});
            }
        }
        in.AddTriangles(verts, tris);
        break;
    }
    }
}

// A terrain's trees block like the capsules its collider makes for them.
void AddTrees(const TerrainCollider& collider, NavBuildInput& in) {
    const Ref<Terrain> terrain = collider.GetComponent<Terrain>();
    if (!terrain) {
        return;
    }
    const TerrainData& data = terrain->Data();
    for (const TreeInstance& t : data.trees) {
        // A tree whose prototype index is out of range is skipped, as is one whose prototype has
        // no radius or height.
        if (t.prototype < 0 || t.prototype >= static_cast<int>(data.prototypes.size())) {
            continue;
        }
        const TreePrototype& p = data.prototypes[static_cast<size_t>(t.prototype)];
        if (p.radius <= 0.0f || p.height <= 0.0f) {
            continue;
        }
        const float radius = p.radius * t.widthScale;
        // At least as tall as it is wide: a scaled radius of 0.6 raises a height of 1 to 1.2.
        const float height = std::max(p.height * t.heightScale, 2.0f * radius);
        glm::vec3 foot = collider.transform().position() + data.TreeLocalPosition(t);
        // The height comes from the terrain's surface, not from the tree's stored position. The
        // box is then centred half its height above this foot.
        foot.y = terrain->SampleHeight(foot);
        in.AddBox(foot + glm::vec3(0, height * 0.5f, 0), glm::vec3(radius, height * 0.5f, radius), 0.0f);
    }
}

// Static, solid colliders: no body (moving bodies and kinematic platforms are not level), not a
// trigger, not a character mover.
void CollectStaticColliders(World& world, NavBuildInput& in) {
    std::vector<Collider*> colliders;
    world.FindComponents(colliders);
    for (Collider* c : colliders) {
        if (!c->isActiveAndEnabled() || c->isTrigger || dynamic_cast<CharacterMover*>(c) ||
            c->attachedRigidbody()) {
            continue;
        }
        ShapeDesc shape;
        glm::vec3 offset(0);
        glm::quat rot(1, 0, 0, 0);
        if (c->Describe(shape, offset, rot)) {
            const Transform& t = c->transform();
            AddShape(shape, t.position(), t.rotation(), offset, rot, in);
        }
        // Trees are not part of the described shape, so they are added separately, whether or not
        // Describe succeeded.
        if (const auto* tc = dynamic_cast<const TerrainCollider*>(c)) {
            AddTrees(*tc, in);
        }
    }
}

// Returning false tells PathFollower to move the transform itself. An object that has a mover
// returns true even if it did not move, so it is never moved twice.
bool MoveWithMover(GameObject& object, const glm::vec3& velocity) {
    const Ref<CharacterMover> mover = object.GetComponent<CharacterMover>();
    if (!mover) {
        return false;
    }
    mover->SimpleMove(velocity); // a switched-off mover stays put, as it should
    return true;
}

// Registers the two hooks during static initialization, so the navigation code needs no physics
// headers. The source's id is not kept, so the source is not removed from here.
struct Install {
    Install() {
        NavigationSystem::AddGeometrySource(&CollectStaticColliders);
        PathFollower::SetMoverDriver(&MoveWithMover);
    }
};
// May run before other files' statics are set up. That works because the source list is created on
// first use and the driver pointer starts as a constant null.
Install install;

} // namespace
} // namespace dz

/*
 * Keeps a terrain in two forms in step: the flat public fields that scenes hold, and the
 * TerrainData that answers queries and shapes the collider. Apply carries the fields into the
 * data, with Generate first filling empty ones from the seed. SetHeights and SetTrees go the other
 * way as well, writing the data and the matching fields together. These paths end by raising the
 * version and asking the TerrainCollider on the same object to rebuild. That collider makes one
 * heightfield for the ground and separate capsules for the trees, and rebuilds again when its
 * transform or trigger flag changes.
 */
#include "engine/physics/Terrain.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/TerrainGen.h"

#include <algorithm>
#include <cmath>

namespace dz {

void Terrain::Apply() {
    const std::string where = "physics: " + gameObject().Path() + ": Terrain ";
    // The size goes in first because sampling, weight generation and tree placement below divide
    // or multiply by it. A refused size leaves the previous one in the data.
    if (!data.SetSize(size)) {
        Log::Warning(where + "size must be positive; kept " + std::to_string(data.Size().x));
    }
    // Generated values land in the public fields, so the steps below read them just as they read
    // authored ones.
    if (generateSeed != 0) {
        Generate();
    }
    if (heightmapResolution >= 2 && !data.SetHeights(heightmapResolution, heights)) {
        Log::Warning(where + "heights do not fill the grid; flat ground used");
    }
    // Only reached while the data has never accepted a grid. Four zeros are the smallest grid
    // SetHeights takes.
    if (data.Resolution() < 2) {
        data.SetHeights(2, {0, 0, 0, 0});
    }
    if (layerCount > 0) {
        data.SetWeights(weightMapWidth, weightMapHeight, layerCount, weights);
    }
    data.prototypes.clear();
    // Trees refer to prototypes by their place in this list, so the order matters. The i + 1 test
    // drops an unpaired last value: 5 numbers give 2 prototypes.
    for (size_t i = 0; i + 1 < treePrototypes.size(); i += 2) {
        data.prototypes.push_back({treePrototypes[i], treePrototypes[i + 1]});
    }
    data.trees.clear();
    // Six numbers make a tree, and an incomplete last group is ignored: 14 numbers give 2 trees.
    for (size_t i = 0; i + 5 < treeData.size(); i += 6) {
        TreeInstance t;
        t.prototype = static_cast<int>(treeData[i]);
        t.position = {treeData[i + 1], treeData[i + 2], treeData[i + 3]};
        t.widthScale = treeData[i + 4];
        t.heightScale = treeData[i + 5];
        data.trees.push_back(t);
    }
    ++version;
    RebuildCollider();
}

// Fills only what is empty, so authored heights, weights and trees win, and applying again reuses
// what the first run wrote. The order is fixed: weights and trees sample slope and height, so the
// data must hold the grid before either is made.
void Terrain::Generate() {
    const auto seed = static_cast<uint32_t>(generateSeed);
    if (heights.empty()) {
        HillSettings s;
        s.seed = seed;
        s.resolution = heightmapResolution >= 2 ? heightmapResolution : 129;
        s.size = size;
        // Capping hills at size.y keeps a generated tree's normalised height at or below 1.
        s.hillHeight = std::clamp(hillHeight, 0.0f, size.y);
        s.hillSize = hillSize;
        s.flatCentre = flatCentre;
        s.flatRadius = flatRadius;
        heightmapResolution = s.resolution;
        heights = GenerateHills(s);
    }
    if (!data.SetHeights(heightmapResolution, heights)) {
        return; // the caller warns about heights that do not fill the grid
    }
    if (layerCount == 0) {
        // One weight cell per square between height points: a resolution of 129 gives 128 x 128
        // cells.
        const int cells = std::max(data.Resolution() - 1, 1);
        weights = GenerateLayerWeights(data, cells, seed, flatRadius, flatCentre);
        weightMapWidth = weightMapHeight = cells;
        // Must equal the number of weights GenerateLayerWeights writes per cell, or SetWeights
        // refuses the map.
        layerCount = 4;
    }
    if (treePrototypes.empty()) {
        treePrototypes = {0.3f, 8.0f, 0.35f, 7.0f, 0.25f, 6.0f}; // conifer, broadleaf, birch
    }
    if (generateTrees > 0 && treeData.empty()) {
        // Two numbers per prototype, so the six defaults above give 3 kinds.
        const int kinds = static_cast<int>(treePrototypes.size() / 2);
        for (const TreeInstance& t : ScatterTrees(data, generateTrees, kinds, seed, flatRadius, flatCentre)) {
            treeData.insert(treeData.end(), {static_cast<float>(t.prototype), t.position.x, t.position.y,
                                             t.position.z, t.widthScale, t.heightScale});
        }
    }
}

void Terrain::OnEnable() {
    Apply();
}

void Terrain::RebuildCollider() {
    if (Ref<TerrainCollider> c = GetComponent<TerrainCollider>()) {
        c->Rebuild();
    }
}

Ref<Terrain> Terrain::Active(World& world) {
    return world.FindComponent<Terrain>();
}

// The point's own y is ignored. Subtracting the position is enough to go local because terrains
// are not rotated or scaled. With the object at y 5 and a grid height of 3, the result is 8.
float Terrain::SampleHeight(const glm::vec3& p) const {
    glm::vec3 o = position();
    return data.HeightAt(p.x - o.x, p.z - o.z) + o.y;
}

std::vector<float> Terrain::GetTextureMix(const glm::vec3& p) const {
    glm::vec3 o = position();
    return data.WeightsAt(p.x - o.x, p.z - o.z);
}

int Terrain::DominantTexture(const glm::vec3& p) const {
    glm::vec3 o = position();
    return data.DominantLayerAt(p.x - o.x, p.z - o.z);
}

void Terrain::SetTrees(std::vector<TreeInstance> list) {
    data.trees = std::move(list);
    treeData.clear();
    for (const TreeInstance& t : data.trees) {
        // The order of these six values must match the one Apply reads.
        treeData.insert(treeData.end(), {static_cast<float>(t.prototype), t.position.x, t.position.y,
                                         t.position.z, t.widthScale, t.heightScale});
    }
    ++version;
    RebuildCollider();
}

bool Terrain::RemoveTree(int index) {
    // Works on a copy and hands it to SetTrees, so treeData, the version and the capsules change
    // along with the list. Later trees move down one index, so indices held elsewhere no longer
    // match.
    std::vector<TreeInstance> list = data.trees;
    if (index < 0 || index >= static_cast<int>(list.size())) {
        return false;
    }
    list.erase(list.begin() + index);
    SetTrees(std::move(list));
    return true;
}

void Terrain::SetHeights(int resolution, std::vector<float> grid) {
    // The data checks the grid before anything else changes; on refusal the fields, version and
    // collider stay as they were.
    if (!data.SetHeights(resolution, grid)) {
        return;
    }
    heightmapResolution = resolution;
    heights = std::move(grid);
    ++version;
    RebuildCollider();
}

void Terrain::Reflect(TypeBuilder<Terrain>& t) {
    DZ_FIELDS(t, size, heightmapResolution, heights, weightMapWidth, weightMapHeight, layerCount, weights,
              treePrototypes, treeData, generateSeed, hillHeight, hillSize, flatCentre, flatRadius,
              generateTrees);
}

// ---- TerrainCollider ----

bool TerrainCollider::Describe(ShapeDesc& s, glm::vec3& offset, glm::quat& rot) const {
    Ref<Terrain> terrain = GetComponent<Terrain>();
    if (!terrain || terrain->Data().Resolution() < 2) {
        return false;
    }
    s = terrain->Data().HeightfieldShape();
    offset = glm::vec3(0.0f);
    rot = glm::quat(1, 0, 0, 0);
    return true;
}

void TerrainCollider::DestroyBackend() {
    // The tree capsules are backend colliders of their own, known only through this list, so they
    // are removed here before the base class handles the ground.
    if (system) {
        for (uint32_t t : trees.ids) {
            system->Backend().DestroyCollider(t);
        }
    }
    trees.ids.clear();
    Collider::DestroyBackend();
}

void TerrainCollider::Rebuild() {
    if (!system) {
        return;
    }
    // Removal comes before the checks, so a disabled or dying collider ends up with nothing in the
    // backend.
    DestroyBackend();
    if (!isActiveAndEnabled() || gameObject().IsDestroyPending()) {
        return;
    }
    Ref<Terrain> terrain = GetComponent<Terrain>();
    ShapeDesc s;
    glm::vec3 offset;
    glm::quat rot;
    // Success also means that the Terrain exists, which the dereference below relies on.
    if (!Describe(s, offset, rot)) {
        return; // the Terrain builds us once it has data
    }
    // Terrains are not rotated or scaled: the grid lies along the world axes from the position.
    ColliderDesc d;
    d.shape = std::move(s);
    d.position = transform().position();
    d.trigger = isTrigger;
    d.layer = gameObject().layer();
    d.user = UserValue();
    id.value = system->Backend().CreateCollider(d);
    const TerrainData& data = terrain->Data();
    for (const TreeInstance& t : data.trees) {
        // Prototype numbers come from scene data and may point outside the list; such trees get no
        // capsule.
        if (t.prototype < 0 || t.prototype >= static_cast<int>(data.prototypes.size())) {
            continue;
        }
        const TreePrototype& p = data.prototypes[t.prototype];
        if (p.radius <= 0.0f || p.height <= 0.0f) {
            continue;
        }
        ColliderDesc c;
        c.shape.type = ShapeType::Capsule;
        c.shape.radius = p.radius * t.widthScale;
        // The height includes both round ends, so it can't be less than twice the radius: radius 2
        // with height 3 becomes height 4.
        c.shape.height = std::max(p.height * t.heightScale, 2.0f * c.shape.radius);
        glm::vec3 foot = transform().position() + data.TreeLocalPosition(t);
        // Replaces the tree's stored height with the ground's, so after SetHeights the capsules
        // stand on the new ground.
        foot.y = terrain->SampleHeight(foot);
        // The position is the capsule's middle: on ground at 5, a height of 8 puts it at 9.
        c.position = foot + glm::vec3(0, c.shape.height * 0.5f, 0);
        c.layer = d.layer;
        c.user = d.user;
        if (uint32_t tid = system->Backend().CreateCollider(c)) {
            trees.ids.push_back(tid);
        }
    }
    Remember();
    // SyncFields compares against this, so it must be the version the colliders were just placed
    // with.
    applied.version = transform().Version();
}

// A moved transform or changed trigger flag rebuilds the ground and the trees alike, which makes
// moving a large terrain costly.
void TerrainCollider::SyncFields() {
    if (transform().Version() != applied.version || isTrigger != applied.trigger) {
        Rebuild();
    }
}

void TerrainCollider::Reflect(TypeBuilder<TerrainCollider>& t) {
    ReflectCommon(t);
}

DZ_REGISTER_COMPONENT(Terrain)
DZ_REGISTER_COMPONENT(TerrainCollider)

} // namespace dz

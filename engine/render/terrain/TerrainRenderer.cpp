#include "engine/render/terrain/TerrainRenderer.h"

#include "engine/core/Log.h"
#include "engine/physics/Terrain.h"
#include "engine/physics/TerrainGen.h"
#include "engine/render/Model.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/TextureGen.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace dz {

namespace {

// A tree kind: its parts near the camera and the cheap stand-in further out.
struct TreePart {
    std::shared_ptr<Mesh> mesh;
    glm::mat4 local;
    const Material* material;
};
struct TreeKind {
    std::vector<TreePart> nearForm, farForm;
};

glm::mat4 PartAt(const glm::vec3& centre, const glm::vec3& scale) {
    return glm::scale(glm::translate(glm::mat4(1.0f), centre), scale);
}

Material Leafy(const char* texture, const glm::vec4& colour, bool textured) {
    Material m;
    m.colour = colour;
    if (textured) {
        m.texture = GenerateTexture(texture);
        m.tiling = {2.0f, 2.0f};
    }
    return m;
}

// Three kinds from primitives: a conifer of stacked cones, a broadleaf of two round crowns and a
// pale birch. Near forms have trunks and more sides; far forms are a crown of a few faces and a
// box for a trunk.
const std::array<TreeKind, 3>& TreeKinds() {
    static const auto kinds = [] {
        static Material bark = Leafy("bark", {1, 1, 1, 1}, true);
        static Material birchBark = Leafy("plaster", {0.92f, 0.9f, 0.84f, 1}, true);
        static Material needles = Leafy("leaves", {0.62f, 0.8f, 0.66f, 1}, true);
        static Material leaves = Leafy("leaves", {1, 1, 1, 1}, true);
        static Material birchLeaves = Leafy("leaves", {1.25f, 1.3f, 0.95f, 1}, true);
        // the far forms in the textures' average colours
        static Material farNeedles = Leafy("", {0.13f, 0.25f, 0.12f, 1}, false);
        static Material farLeaves = Leafy("", {0.21f, 0.33f, 0.14f, 1}, false);
        static Material farBirch = Leafy("", {0.27f, 0.42f, 0.15f, 1}, false);
        static Material farBark = Leafy("", {0.3f, 0.23f, 0.16f, 1}, false);
        const auto trunk = Mesh::Cylinder(0.5f, 2.0f, 6);
        const auto cone = Mesh::Cone(0.5f, 1.0f, 8);
        const auto ball = Mesh::Sphere(0.5f, 8, 6);
        const auto farCone = Mesh::Cone(0.5f, 1.0f, 5);
        const auto farBall = Mesh::Sphere(0.5f, 6, 4);
        const auto stick = Mesh::Primitive(PrimitiveType::Box);
        std::array<TreeKind, 3> k;
        k[0].nearForm = {{trunk, PartAt({0, 1.0f, 0}, {0.34f, 1.0f, 0.34f}), &bark},
                         {cone, PartAt({0, 3.7f, 0}, {3.4f, 5.0f, 3.4f}), &needles},
                         {cone, PartAt({0, 6.2f, 0}, {2.3f, 3.6f, 2.3f}), &needles}};
        k[0].farForm = {{farCone, PartAt({0, 4.6f, 0}, {3.4f, 7.6f, 3.4f}), &farNeedles},
                        {stick, PartAt({0, 0.5f, 0}, {0.3f, 1.0f, 0.3f}), &farBark}};
        k[1].nearForm = {{trunk, PartAt({0, 1.6f, 0}, {0.42f, 1.6f, 0.42f}), &bark},
                         {ball, PartAt({0, 4.6f, 0}, {4.8f, 3.9f, 4.8f}), &leaves},
                         {ball, PartAt({0.6f, 6.0f, 0.3f}, {3.2f, 2.7f, 3.2f}), &leaves}};
        k[1].farForm = {{farBall, PartAt({0, 4.9f, 0}, {5.0f, 4.6f, 5.0f}), &farLeaves},
                        {stick, PartAt({0, 1.5f, 0}, {0.4f, 3.0f, 0.4f}), &farBark}};
        k[2].nearForm = {{trunk, PartAt({0, 2.5f, 0}, {0.24f, 2.5f, 0.24f}), &birchBark},
                         {ball, PartAt({0, 4.8f, 0}, {2.8f, 3.8f, 2.8f}), &birchLeaves}};
        k[2].farForm = {{farBall, PartAt({0, 4.8f, 0}, {2.8f, 3.8f, 2.8f}), &farBirch},
                        {stick, PartAt({0, 1.5f, 0}, {0.22f, 3.0f, 0.22f}), &birchBark}};
        return k;
    }();
    return kinds;
}

} // namespace

TerrainRenderer::TerrainRenderer(const TerrainRenderer& other)
    : RenderFeed(other), layerTextures(other.layerTextures), layerScales(other.layerScales),
      farRing(other.farRing), ringRadius(other.ringRadius), ringHills(other.ringHills),
      treeFarDistance(other.treeFarDistance) {}

void TerrainRenderer::Reflect(TypeBuilder<TerrainRenderer>& t) {
    DZ_FIELDS(t, layerTextures, layerScales, farRing, ringRadius, ringHills, treeFarDistance);
    t.Message("Rebuild", &TerrainRenderer::Rebuild);
}

TerrainRenderer::~TerrainRenderer() = default;

// Built at the load when there is a renderer (MakeReady), otherwise here; again here when the
// heights changed in between.
void TerrainRenderer::OnStart() {
    Ref<Terrain> terrain = GetComponent<Terrain>();
    if (!terrain || terrain->Version() != builtFor) {
        Rebuild();
    }
}

void TerrainRenderer::MakeReady() {
    if (!asset && GetComponent<Terrain>()) {
        Rebuild();
    }
}

void TerrainRenderer::OnDestroy() {
    if (Ref<MeshRenderer> r = GetComponent<MeshRenderer>(); r && r->mesh.Get() == asset.get())
        r->mesh = AssetRef<MeshAsset>();
}

const Mesh* TerrainRenderer::BuiltMesh() const {
    return asset && !asset->parts.empty() ? asset->parts.front().mesh.get() : nullptr;
}

void TerrainRenderer::Rebuild() {
    Ref<Terrain> terrain = GetComponent<Terrain>();
    if (!terrain) {
        Log::Warning("TerrainRenderer on " + gameObject().Path() +
                     ": no Terrain on the object; nothing drawn");
        return;
    }
    builtFor = terrain->Version();
    const int res = terrain->heightmapResolution;
    const glm::vec3 size = terrain->size;
    if (res < 2 || size.x <= 0 || size.z <= 0) {
        Log::Warning("TerrainRenderer on " + gameObject().Path() +
                     ": the terrain has no heights; nothing drawn");
        return;
    }
    const glm::vec3 origin = terrain->position();
    const float stepX = size.x / static_cast<float>(res - 1), stepZ = size.z / static_cast<float>(res - 1);
    // Heights through the terrain's own sampling, so the picture and the collider agree.
    std::vector<float> grid(static_cast<size_t>(res) * static_cast<size_t>(res));
    for (int z = 0; z < res; ++z) {
        for (int x = 0; x < res; ++x) {
            grid[static_cast<size_t>(z) * static_cast<size_t>(res) + static_cast<size_t>(x)] =
                terrain->SampleHeight(origin + glm::vec3(x * stepX, 0, z * stepZ)) - origin.y;
        }
    }
    auto heightAt = [&](int cx, int cz) {
        return grid[static_cast<size_t>(cz) * static_cast<size_t>(res) + static_cast<size_t>(cx)];
    };
    // The layer weights as a texture over the terrain, one texel per weight cell (layer k in
    // channel k), filtered so layers blend across cells; without a weight map, all layer 0.
    const TerrainData& data = terrain->Data();
    const int ww = std::max(data.WeightMapWidth(), 1), wh = std::max(data.WeightMapHeight(), 1);
    const int layers = std::min(data.LayerCount(), 4);
    std::vector<uint8_t> texels(static_cast<size_t>(ww) * static_cast<size_t>(wh) * 4, 0);
    for (int z = 0; z < wh; ++z) {
        for (int x = 0; x < ww; ++x) {
            uint8_t* t =
                &texels[(static_cast<size_t>(z) * static_cast<size_t>(ww) + static_cast<size_t>(x)) * 4];
            if (layers <= 0) {
                t[0] = 255;
                continue;
            }
            const std::vector<float> w = data.WeightsAt((static_cast<float>(x) + 0.5f) * size.x / ww,
                                                        (static_cast<float>(z) + 0.5f) * size.z / wh);
            for (int k = 0; k < layers && k < static_cast<int>(w.size()); ++k) {
                t[k] = static_cast<uint8_t>(
                    std::lround(std::clamp(w[static_cast<size_t>(k)], 0.0f, 1.0f) * 255.0f));
            }
        }
    }
    weights = Texture::FromPixels(ww, wh, TextureFormat::Rgba8, texels, true, false);
    weights->SetClampToEdge(true);

    auto fresh = std::make_unique<MeshAsset>();
    fresh->name = "terrain#" + std::to_string(InstanceId()) + "." + std::to_string(++builds);
    ModelPart part;
    part.name = "terrain";
    part.material.texture = weights;
    part.material.layerCount = std::clamp(static_cast<int>(layerTextures.size()), 1, 4);
    for (int k = 0; k < part.material.layerCount; ++k) {
        std::string error;
        const auto* tex = static_cast<const TextureAsset*>(
            AssetRegistry::Get().Load(TextureAsset::kKind, layerTextures[static_cast<size_t>(k)], error));
        if (!tex) {
            Log::Warning("TerrainRenderer on " + gameObject().Path() + ": layerTextures[" +
                         std::to_string(k) + "]: " + error);
        }
        part.material.layers[static_cast<size_t>(k)] = tex ? tex->texture : nullptr;
        part.material.layerScales[k] =
            k < static_cast<int>(layerScales.size()) && layerScales[static_cast<size_t>(k)] > 0
                ? layerScales[static_cast<size_t>(k)]
                : 8.0f;
    }
    // Each piece of ground samples only the layers whose weight reaches it (the filter reads one
    // texel past its cell): most of a level's ground is one or two layers, and every layer left
    // out is a texture lookup less per pixel. The cells of a chunk are grouped by the layers they
    // use, so the grass around a patch of dirt does not pay for the dirt.
    const auto texelRange = [](float from, float to, float extent, int count) {
        const float perMetre = static_cast<float>(count) / extent;
        const int lo = static_cast<int>(std::floor(from * perMetre - 0.5f));
        const int hi = static_cast<int>(std::floor(to * perMetre - 0.5f)) + 1;
        return glm::ivec2(std::clamp(lo, 0, count - 1), std::clamp(hi, 0, count - 1));
    };
    // A layer whose weight stays this low over a whole cell (2%) changes no colour one can see.
    constexpr uint8_t kUnseenWeight = 5;
    const auto layersOf = [&](float x0, float z0, float x1, float z1) {
        const glm::ivec2 xs = texelRange(x0, x1, size.x, ww), zs = texelRange(z0, z1, size.z, wh);
        unsigned used = 0;
        for (int z = zs.x; z <= zs.y; ++z) {
            for (int x = xs.x; x <= xs.y; ++x) {
                const uint8_t* t =
                    &texels[(static_cast<size_t>(z) * static_cast<size_t>(ww) + static_cast<size_t>(x)) * 4];
                for (unsigned k = 0; k < 4; ++k) {
                    used |= t[k] > kUnseenWeight ? 1u << k : 0u;
                }
            }
        }
        return used;
    };
    const Material all = part.material;
    const auto materialFor = [&](unsigned used) {
        Material m = all;
        m.layerCount = 0;
        for (int k = 0; k < 4; ++k) {
            if ((used & (1u << k)) == 0) {
                continue;
            }
            const auto slot = static_cast<size_t>(m.layerCount++);
            m.layers[slot] = k < all.layerCount ? all.layers[static_cast<size_t>(k)] : nullptr;
            m.layerScales[static_cast<int>(slot)] = all.layerScales[k];
            m.layerChannels[slot] = static_cast<uint8_t>(k);
        }
        if (m.layerCount == 0) { // no weight anywhere: the first layer
            m.layerCount = 1;
            m.layers[0] = all.layers[0];
            m.layerScales[0] = all.layerScales[0];
            m.layerChannels[0] = 0;
        }
        return m;
    };

    // In chunks of up to 16 x 16 cells, so the renderer culls what is out of view.
    constexpr int kChunk = 16;
    std::vector<Vertex> vertices;
    std::vector<unsigned> cellLayers;
    std::vector<uint32_t> remap;
    for (int z0 = 0; z0 < res - 1; z0 += kChunk) {
        for (int x0 = 0; x0 < res - 1; x0 += kChunk) {
            const int x1 = std::min(x0 + kChunk, res - 1), z1 = std::min(z0 + kChunk, res - 1);
            vertices.clear();
            for (int z = z0; z <= z1; ++z) {
                for (int x = x0; x <= x1; ++x) {
                    const float hl = heightAt(std::max(x - 1, 0), z),
                                hr = heightAt(std::min(x + 1, res - 1), z);
                    const float hd = heightAt(x, std::max(z - 1, 0)),
                                hu = heightAt(x, std::min(z + 1, res - 1));
                    const float dx =
                        (hr - hl) /
                        (stepX * static_cast<float>(std::min(x + 1, res - 1) - std::max(x - 1, 0)));
                    const float dz =
                        (hu - hd) /
                        (stepZ * static_cast<float>(std::min(z + 1, res - 1) - std::max(z - 1, 0)));
                    const glm::vec3 normal = glm::normalize(glm::vec3(-dx, 1.0f, -dz));
                    const glm::vec2 uv(static_cast<float>(x) / (res - 1), static_cast<float>(z) / (res - 1));
                    vertices.push_back({glm::vec3(x * stepX, heightAt(x, z), z * stepZ), normal, uv});
                }
            }
            const auto n = static_cast<uint32_t>(x1 - x0 + 1);
            const auto rows = static_cast<uint32_t>(z1 - z0);
            cellLayers.clear();
            for (uint32_t z = 0; z < rows; ++z) {
                for (uint32_t x = 0; x + 1 < n; ++x) {
                    const int cx = x0 + static_cast<int>(x), cz = z0 + static_cast<int>(z);
                    cellLayers.push_back(
                        layersOf(cx * stepX, cz * stepZ, (cx + 1) * stepX, (cz + 1) * stepZ));
                }
            }
            // One mesh for each set of layers the chunk's cells use, holding only its vertices.
            for (unsigned used = 0; used < 16; ++used) {
                if (std::find(cellLayers.begin(), cellLayers.end(), used) == cellLayers.end()) {
                    continue;
                }
                auto mesh = std::make_shared<Mesh>();
                mesh->name = "terrain";
                // Its vertices in the chunk's order (a chunk of one set keeps its whole grid).
                const auto eachCorner = [&](const auto& visit) {
                    for (uint32_t z = 0; z < rows; ++z) {
                        for (uint32_t x = 0; x + 1 < n; ++x) {
                            if (cellLayers[z * (n - 1) + x] != used) {
                                continue;
                            }
                            const uint32_t c00 = z * n + x, c10 = c00 + 1, c01 = c00 + n, c11 = c01 + 1;
                            // Split from (1,0) to (0,1), as the collider does.
                            for (uint32_t v : {c00, c01, c10, c10, c01, c11}) {
                                visit(v);
                            }
                        }
                    }
                };
                remap.assign(vertices.size(), 0u);
                eachCorner([&](uint32_t v) { remap[v] = 1u; });
                for (size_t v = 0; v < vertices.size(); ++v) {
                    if (remap[v] != 0u) {
                        remap[v] = static_cast<uint32_t>(mesh->vertices.size());
                        mesh->vertices.push_back(vertices[v]);
                    }
                }
                eachCorner([&](uint32_t v) { mesh->indices.push_back(remap[v]); });
                mesh->Changed();
                part.mesh = std::move(mesh);
                part.material = materialFor(used);
                fresh->parts.push_back(part);
            }
        }
    }

    Ref<MeshRenderer> renderer = GetComponent<MeshRenderer>();
    MeshRenderer* r = renderer ? renderer.Get() : gameObject().AddComponent<MeshRenderer>();
    r->mesh = AssetRef<MeshAsset>(fresh.get());
    asset = std::move(fresh); // the mesh built before goes now that nothing points at it
    // Re-enabling makes the renderer rebuild its part materials for the new mesh.
    if (r->enabled()) {
        r->SetEnabled(false);
        r->SetEnabled(true);
    }
    if (farRing) {
        BuildRing(*terrain);
    }
    treesFor = ~0u;
}

void TerrainRenderer::BuildRing(const Terrain& terrain) {
    const glm::vec3 origin = terrain.position();
    const glm::vec3 size = terrain.size;
    const glm::vec2 centre(origin.x + size.x * 0.5f, origin.z + size.z * 0.5f);
    const float hills = std::max(ringHills, 0.0f);
    const float reach = std::max(ringRadius, glm::length(glm::vec2(size.x, size.z)));
    // The terrain as it is, turning into low far hills past its edges, and at the end a skirt
    // rising to the horizon's height so even from high up no sky shows below it.
    const auto heightAt = [&](float wx, float wz) {
        const float lx = wx - origin.x, lz = wz - origin.z;
        const float ox = std::max({-lx, lx - size.x, 0.0f}), oz = std::max({-lz, lz - size.z, 0.0f});
        const float outside = std::sqrt(ox * ox + oz * oz);
        const float inside = terrain.SampleHeight({wx, 0, wz});
        const float far = origin.y + hills * std::pow(HillNoise(wx / 600.0f, wz / 600.0f, 97u), 1.4f) * 1.6f;
        const float t = std::clamp(outside / 400.0f, 0.0f, 1.0f);
        return glm::mix(inside, far, t * t * (3 - 2 * t)) - 0.4f;
    };
    std::vector<float> radii{0.0f};
    const int steps = 28;
    for (int i = 0; i <= steps; ++i) {
        radii.push_back(12.0f * std::pow(reach / 12.0f, static_cast<float>(i) / steps));
    }
    const int segments = 64;
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "far ring";
    for (size_t i = 0; i < radii.size(); ++i) {
        for (int j = 0; j < segments; ++j) {
            const float a = 6.2831853f * static_cast<float>(j) / segments;
            const float x = centre.x + radii[i] * std::cos(a), z = centre.y + radii[i] * std::sin(a);
            const float e = std::max(radii[i] * 0.05f, 2.0f);
            const float h = heightAt(x, z);
            const glm::vec3 normal = glm::normalize(glm::vec3(
                heightAt(x - e, z) - heightAt(x + e, z), 2.0f * e, heightAt(x, z - e) - heightAt(x, z + e)));
            mesh->vertices.push_back({{x, h, z}, normal, {0, 0}});
        }
    }
    // The skirt: 30 km out, 1.8 km up.
    for (int j = 0; j < segments; ++j) {
        const float a = 6.2831853f * static_cast<float>(j) / segments;
        mesh->vertices.push_back(
            {{centre.x + 30000.0f * std::cos(a), origin.y + 1800.0f, centre.y + 30000.0f * std::sin(a)},
             {0, 1, 0},
             {0, 0}});
    }
    const auto rings = static_cast<uint32_t>(radii.size() + 1), seg = static_cast<uint32_t>(segments);
    const auto face = [&](uint32_t a, uint32_t b, uint32_t c) {
        const glm::vec3 &pa = mesh->vertices[a].position, &pb = mesh->vertices[b].position,
                        &pc = mesh->vertices[c].position;
        // up-facing, clockwise seen from above as the terrain's own triangles
        if (glm::cross(pb - pa, pc - pa).y < 0) {
            std::swap(b, c);
        }
        mesh->indices.insert(mesh->indices.end(), {a, b, c});
    };
    for (uint32_t i = 0; i + 1 < rings; ++i) {
        for (uint32_t j = 0; j < seg; ++j) {
            const uint32_t a = i * seg + j, b = i * seg + (j + 1) % seg;
            const uint32_t c = (i + 1) * seg + j, d = (i + 1) * seg + (j + 1) % seg;
            if (i > 0) {
                face(a, c, b);
            } else if (j == 0) {
                // the centre ring collapses to a point: a fan
                for (uint32_t k = 1; k + 1 < seg; ++k) {
                    face(0, k, k + 1);
                }
            }
            face(b, c, d);
        }
    }
    mesh->Changed();
    ring = std::move(mesh);
    ringMaterial = Material{};
    ringMaterial.name = "far ring";
    // The first layer's texture (grass) laid large, so the distance has some variation.
    ringMaterial.colour = {0.85f, 0.9f, 0.85f, 1.0f};
    if (!layerTextures.empty()) {
        std::string error;
        if (const auto* tex = static_cast<const TextureAsset*>(
                AssetRegistry::Get().Load(TextureAsset::kKind, layerTextures.front(), error))) {
            ringMaterial.texture = tex->texture;
            ringMaterial.textureScale = 150.0f;
        }
    }
    ringMaterial.castShadows = false;
    ringMaterial.receiveShadows = false;
    // Where the terrain is, its own ground lies over the ring (0.4 m higher).
    ringMaterial.coveredArea = glm::vec4(origin.x, origin.z, origin.x + size.x, origin.z + size.z);
}

void TerrainRenderer::BuildTrees(const Terrain& terrain) {
    trees.clear();
    const TerrainData& data = terrain.Data();
    const glm::vec3 origin = terrain.position();
    trees.reserve(data.trees.size());
    for (const TreeInstance& t : data.trees) {
        const glm::vec3 foot = origin + data.TreeLocalPosition(t);
        const int kind = ((t.prototype % 3) + 3) % 3;
        const float w = std::max(t.widthScale, 0.05f), h = std::max(t.heightScale, 0.05f);
        // A turn from its position, so a wood of one kind does not look stamped.
        const float turn = std::fmod(foot.x * 12.9898f + foot.z * 78.233f, 6.2831853f);
        const glm::mat4 place = glm::scale(
            glm::rotate(glm::translate(glm::mat4(1.0f), foot), turn, glm::vec3(0, 1, 0)), {w, h, w});
        trees.push_back({foot, kind, place});
    }
    treesFor = terrain.Version();
}

void TerrainRenderer::Feed(RenderList& list, const glm::vec3& eye, float farClip) {
    nearDrawn = farDrawn = 0;
    Ref<Terrain> terrain = GetComponent<Terrain>();
    if (!terrain || !asset) {
        return;
    }
    const auto layer = static_cast<uint32_t>(gameObject().layer());
    if (ring && farRing) {
        list.background.push_back(MeshInstance{ring.get(), &ringMaterial, glm::mat4(1.0f), layer});
    }
    if (treesFor != terrain->Version()) {
        BuildTrees(*terrain);
    }
    const auto& kinds = TreeKinds();
    const float nearSq = treeFarDistance * treeFarDistance;
    const float reach = farClip + 10.0f; // past the far clip nothing is drawn anyway
    const float reachSq = reach * reach;
    for (const TreeDraw& t : trees) {
        const glm::vec3 d = t.position - eye;
        const float distSq = d.x * d.x + d.z * d.z;
        if (distSq > reachSq) {
            continue;
        }
        const bool nearForm = distSq < nearSq;
        const TreeKind& kind = kinds[static_cast<size_t>(t.kind)];
        for (const TreePart& p : nearForm ? kind.nearForm : kind.farForm) {
            list.meshes.push_back(MeshInstance{p.mesh.get(), p.material, t.place * p.local, layer, true});
        }
        ++(nearForm ? nearDrawn : farDrawn);
    }
}

DZ_REGISTER_COMPONENT(TerrainRenderer)

} // namespace dz

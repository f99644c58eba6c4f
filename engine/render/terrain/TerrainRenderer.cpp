#include "engine/render/terrain/TerrainRenderer.h"

#include "engine/core/Log.h"
#include "engine/physics/Terrain.h"
#include "engine/render/Model.h"
#include "engine/render/RenderComponents.h"

namespace dz {

void TerrainRenderer::Reflect(TypeBuilder<TerrainRenderer>& t) {
    t.Message("Rebuild", &TerrainRenderer::Rebuild);
}

void TerrainRenderer::OnStart() {
    Rebuild();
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
    const int res = terrain->heightmapResolution;
    const glm::vec3 size = terrain->size;
    if (res < 2 || size.x <= 0 || size.z <= 0) {
        Log::Warning("TerrainRenderer on " + gameObject().Path() +
                     ": the terrain has no heights; nothing drawn");
        return;
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "terrain";
    const glm::vec3 origin = terrain->position();
    const float stepX = size.x / static_cast<float>(res - 1), stepZ = size.z / static_cast<float>(res - 1);
    // Heights through the terrain's own sampling, so the picture and the collider agree.
    auto heightAt = [&](int cx, int cz) {
        return terrain->SampleHeight(origin + glm::vec3(cx * stepX, 0, cz * stepZ)) - origin.y;
    };
    mesh->vertices.reserve(static_cast<size_t>(res) * res);
    for (int z = 0; z < res; ++z) {
        for (int x = 0; x < res; ++x) {
            const float hl = heightAt(std::max(x - 1, 0), z), hr = heightAt(std::min(x + 1, res - 1), z);
            const float hd = heightAt(x, std::max(z - 1, 0)), hu = heightAt(x, std::min(z + 1, res - 1));
            const float dx =
                (hr - hl) / (stepX * static_cast<float>(std::min(x + 1, res - 1) - std::max(x - 1, 0)));
            const float dz =
                (hu - hd) / (stepZ * static_cast<float>(std::min(z + 1, res - 1) - std::max(z - 1, 0)));
            const glm::vec3 normal = glm::normalize(glm::vec3(-dx, 1.0f, -dz));
            const glm::vec2 uv(static_cast<float>(x) / (res - 1), static_cast<float>(z) / (res - 1));
            mesh->vertices.push_back({glm::vec3(x * stepX, heightAt(x, z), z * stepZ), normal, uv});
        }
    }
    const auto n = static_cast<uint32_t>(res);
    for (uint32_t z = 0; z + 1 < n; ++z) {
        for (uint32_t x = 0; x + 1 < n; ++x) {
            const uint32_t c00 = z * n + x, c10 = c00 + 1, c01 = c00 + n, c11 = c01 + 1;
            // Split from (1,0) to (0,1), as the collider does.
            mesh->indices.insert(mesh->indices.end(), {c00, c01, c10, c10, c01, c11});
        }
    }
    mesh->Changed();

    auto fresh = std::make_unique<MeshAsset>();
    fresh->name = "terrain#" + std::to_string(InstanceId()) + "." + std::to_string(++builds);
    ModelPart part;
    part.name = "terrain";
    part.mesh = std::move(mesh);
    fresh->parts.push_back(std::move(part));

    asset = static_cast<const MeshAsset*>(AssetRegistry::Get().Add(std::move(fresh)));
    Ref<MeshRenderer> renderer = GetComponent<MeshRenderer>();
    MeshRenderer* r = renderer ? renderer.Get() : gameObject().AddComponent<MeshRenderer>();
    r->mesh = AssetRef<MeshAsset>(const_cast<MeshAsset*>(asset));
    // Re-enabling makes the renderer rebuild its part materials for the new mesh.
    if (r->enabled()) {
        r->SetEnabled(false);
        r->SetEnabled(true);
    }
}

DZ_REGISTER_COMPONENT(TerrainRenderer)

} // namespace dz

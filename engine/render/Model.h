#pragma once
// Render assets that scene fields name: meshes (the built-in primitives or composed models from
// data/models/NAME.json) and textures (data/textures/NAME).
//
// A composed model is our own JSON list of parts, each a primitive with a local pose and its own
// material; see docs/render.md for the format and why it is not glTF.

#include "engine/core/Asset.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

#include <glm/mat4x4.hpp>
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <vector>

namespace dz {

struct ModelPart {
    std::string name;
    std::shared_ptr<Mesh> mesh;
    glm::mat4 local{1.0f};
    bool identity = true; // local is the identity (skips a matrix product per frame)
    Material material;    // tinted by the renderer's colour
};

class MeshAsset final : public Asset {
public:
    static constexpr const char* kKind = "mesh";
    const char* Kind() const override { return kKind; }
    std::vector<ModelPart> parts;
};

class TextureAsset final : public Asset {
public:
    static constexpr const char* kKind = "texture";
    const char* Kind() const override { return kKind; }
    std::shared_ptr<Texture> texture;
};

// The data folder: $DROPZONE_ROOT/data, else ./data.
std::string RenderDataPath(const std::string& relative);

// Builds a model from its JSON; bad parts are logged with the source name and skipped.
// Returns false (with error) only when there is nothing usable.
bool ParseModel(const nlohmann::json& json, const std::string& source, MeshAsset& out, std::string& error);
bool LoadModelFile(const std::string& path, MeshAsset& out, std::string& error);

// Loaders for the "mesh" and "texture" asset kinds, registered when dz_render is linked.
void RegisterRenderAssetLoaders();

} // namespace dz

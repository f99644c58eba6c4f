/*
 * Turns asset names into drawable meshes and textures. RegisterRenderAssetLoaders hands the
 * AssetRegistry its callbacks: a mesh name is tried as a primitive, then as a JSON file under the
 * data folder, which LoadModelFile reads and ParseModel turns into parts. A part that names a
 * texture goes back to the registry for it, so the texture loader must be registered before such a
 * model is loaded. Faults inside one part are logged and cost at most that part, while a failure
 * of the whole asset travels back in the error string.
 */
#include "engine/render/Model.h"

#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/math/Rotation.h"
#include "engine/render/TextureGen.h"

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace dz {

namespace {
// An absent key succeeds and leaves out untouched, so whatever the caller put there is the
// default. After a failure out may be partly overwritten, and the caller must not use it.
bool ReadVector(const nlohmann::json& j, const char* key, int n, float* out, const std::string& where,
                std::string& problem) {
    if (!j.contains(key)) {
        return true;
    }
    const nlohmann::json& v = j[key];
    // For n = 4 the lower limit is 4 - 1 = 3, so a colour may omit its alpha: [1, 0, 0] passes and
    // out[3] keeps the caller's value. For n = 3 exactly three entries pass.
    if (!v.is_array() || static_cast<int>(v.size()) < n - (n == 4 ? 1 : 0) ||
        static_cast<int>(v.size()) > n) {
        problem = where + ": '" + key + "' must be an array of " + std::to_string(n) + " numbers";
        return false;
    }
    for (size_t k = 0; k < v.size(); ++k) {
        if (!v[k].is_number() || !std::isfinite(v[k].get<double>())) {
            problem = where + ": '" + key + "' has a value that is not a finite number";
            return false;
        }
        // A finite double can still be too large for a float, 1e300 for instance, so narrowing has
        // its own failure.
        if (!JsonFloat(v[k], out[k])) {
            problem = where + ": '" + key + "' has a value out of range";
            return false;
        }
    }
    return true;
}

// An unknown name leaves out untouched, so the caller's material keeps the blend it was
// constructed with.
bool ParseBlend(const std::string& s, BlendMode& out) {
    if (s == "opaque") {
        out = BlendMode::Opaque;
    } else if (s == "transparent") {
        out = BlendMode::Transparent;
    } else if (s == "additive") {
        out = BlendMode::Additive;
    } else {
        return false;
    }
    return true;
}
} // namespace

// The variable is read on every call, and an empty value counts as unset. With
// DROPZONE_ROOT=/opt/game, "models/a.json" becomes "/opt/game/data/models/a.json"; without it the
// path depends on the working directory.
std::string RenderDataPath(const std::string& relative) {
    const char* root = std::getenv("DROPZONE_ROOT");
    return (root && *root ? std::string(root) + "/data/" : std::string("data/")) + relative;
}

// Parts are appended to out, and the closing test looks at the whole list, so pass an asset whose
// parts are empty.
bool ParseModel(const nlohmann::json& json, const std::string& source, MeshAsset& out, std::string& error) {
    if (!json.is_object() || !json.contains("parts") || !json["parts"].is_array()) {
        error = source + ": a model needs a 'parts' array";
        return false;
    }
    int index = 0;
    for (const nlohmann::json& p : json["parts"]) {
        // The index advances before any skip, so the number in a warning is the part's zero-based
        // place in the JSON array.
        const std::string where = source + " part " + std::to_string(index++);
        if (!p.is_object()) {
            Log::Warning(where + ": not an object, skipped");
            continue;
        }
        ModelPart part;
        part.name = JsonValueOr(p, "name", std::string());
        const std::string shape = JsonValueOr(p, "shape", std::string("box"));
        PrimitiveType type;
        if (!ParsePrimitiveType(shape, type)) {
            Log::Warning(where + ": unknown shape '" + shape + "', skipped");
            continue;
        }
        // Parts of one shape share a single mesh. Pose and size therefore belong in part.local;
        // editing the vertices would alter the other models too.
        part.mesh = Mesh::LowPrimitive(type);
        // These are the values a part gets for keys it leaves out: no offset or turn, unit scale,
        // opaque white, no glow.
        float position[3] = {0, 0, 0}, rotation[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
        float colour[4] = {1, 1, 1, 1}, emission[3] = {0, 0, 0};
        std::string problem;
        // The chain stops at the first bad vector, so problem describes that one, and a single bad
        // vector drops the whole part.
        if (!ReadVector(p, "position", 3, position, where, problem) ||
            !ReadVector(p, "rotation", 3, rotation, where, problem) ||
            !ReadVector(p, "scale", 3, scale, where, problem) ||
            !ReadVector(p, "color", 4, colour, where, problem) ||
            !ReadVector(p, "emission", 3, emission, where, problem)) {
            Log::Warning(problem + ", part skipped");
            continue;
        }
        const glm::mat4 t = glm::translate(glm::mat4(1.0f), glm::vec3(position[0], position[1], position[2]));
        const glm::mat4 r = glm::mat4_cast(EulerToQuat(glm::vec3(rotation[0], rotation[1], rotation[2])));
        const glm::mat4 s = glm::scale(glm::mat4(1.0f), glm::vec3(scale[0], scale[1], scale[2]));
        // Read from right to left: a vertex is scaled, then rotated, then moved. With scale 2, no
        // rotation and position x = 5, a vertex at x = 0.5 goes to 1 and then to 6. Another order
        // would scale or turn the offset as well.
        part.local = t * r * s;
        // The comparison is exact on purpose of correctness: a nearly identical pose still gets
        // its matrix product, whereas a wrong true would lose the pose. Keep the flag in step with
        // local.
        part.identity = part.local == glm::mat4(1.0f);
        part.material.name = part.name;
        part.material.colour = glm::vec4(colour[0], colour[1], colour[2], colour[3]);
        part.material.emission = glm::vec3(emission[0], emission[1], emission[2]);
        part.material.unlit = JsonValueOr(p, "unlit", false);
        part.material.castShadows = JsonValueOr(p, "castShadows", true);
        const std::string blend = JsonValueOr(p, "blend", std::string("opaque"));
        if (!ParseBlend(blend, part.material.blend)) {
            Log::Warning(where + ": unknown blend '" + blend + "', using opaque");
        }
        if (p.contains("texture") && p["texture"].is_string()) {
            std::string texError;
            // The cast is unchecked and relies on the loader for TextureAsset::kKind producing
            // TextureAsset objects. A failed load costs the part only its texture.
            const auto* tex = static_cast<const TextureAsset*>(
                AssetRegistry::Get().Load(TextureAsset::kKind, p["texture"].get<std::string>(), texError));
            if (tex) {
                part.material.texture = tex->texture;
            } else {
                Log::Warning(where + ": " + texError + ", drawn without a texture");
            }
        }
        if (p.contains("textureScale")) {
            const nlohmann::json& ts = p["textureScale"];
            // The type test comes first because get would throw on a string. Writing !(x >= 0)
            // rather than x < 0 also rejects NaN.
            if (!ts.is_number() || !(ts.get<double>() >= 0) || !std::isfinite(ts.get<double>())) {
                Log::Warning(where +
                             ": 'textureScale' must be a number of metres, 0 or more; using the mesh UVs");
            } else {
                part.material.textureScale = ts.get<float>();
            }
        }
        out.parts.push_back(std::move(part));
    }
    // Reached with an empty 'parts' array as well as when every part was skipped.
    if (out.parts.empty()) {
        error = source + ": no usable parts";
        return false;
    }
    return true;
}

bool LoadModelFile(const std::string& path, MeshAsset& out, std::string& error) {
    nlohmann::json json;
    if (!ReadJsonFile(path, "model file " + path, json, error))
        return false;
    // Exceptions become an ordinary error result here. Parts appended before the throw are
    // cleared, so the caller never sees a half-built model.
    try {
        return ParseModel(json, path, out, error);
    } catch (const std::exception& e) {
        error = "model file " + path + ": " + e.what();
        out.parts.clear();
        return false;
    }
}

void RegisterRenderAssetLoaders() {
    AssetRegistry::Get().SetLoader(MeshAsset::kKind, [](const std::string& name, std::string& error) {
        auto asset = std::make_unique<MeshAsset>();
        asset->name = name;
        PrimitiveType type;
        // Primitive names win over files: a models/box.json cannot be reached as "box". A mesh
        // named directly gets the full-detail primitive, unlike the parts of a composed model.
        if (ParsePrimitiveType(name, type)) {
            ModelPart part;
            part.name = name;
            part.mesh = Mesh::Primitive(type);
            asset->parts.push_back(std::move(part));
            // The return type of the lambda is deduced, so each return must spell out the same
            // unique_ptr<Asset>.
            return std::unique_ptr<Asset>(std::move(asset));
        }
        if (!LoadModelFile(RenderDataPath("models/" + name + ".json"), *asset, error)) {
            return std::unique_ptr<Asset>();
        }
        return std::unique_ptr<Asset>(std::move(asset));
    });
    // A model that does not load draws nothing, and the level goes on.
    AssetRegistry::Get().SetStandIn(MeshAsset::kKind, [](const std::string& name, const std::string& error) {
        std::error_code ec;
        if (!std::filesystem::exists(RenderDataPath("models/" + name + ".json"), ec))
            return std::unique_ptr<MeshAsset>();
        Log::Error(error + "; mesh '" + name + "' draws nothing");
        return std::make_unique<MeshAsset>();
    });
    AssetRegistry::Get().SetLoader(TextureAsset::kKind, [](const std::string& name, std::string& error) {
        // Generated textures are tried first and hide a file of the same name.
        if (std::shared_ptr<Texture> generated = GenerateTexture(name)) {
            auto asset = std::make_unique<TextureAsset>();
            asset->name = name;
            asset->texture = std::move(generated);
            return std::unique_ptr<Asset>(std::move(asset));
        }
        std::string file = name;
        // "crate" becomes "crate.png", while "crate.jpg" stays as it is. A dot anywhere in the
        // name counts as an extension.
        if (file.find('.') == std::string::npos) {
            file += ".png";
        }
        const std::string path = RenderDataPath("textures/" + file);
        // Opening the file first lets a missing one be reported with its full path, before
        // Texture::Load is asked for it.
        if (!std::ifstream(path)) {
            error = "texture file '" + path + "' not found";
            return std::unique_ptr<Asset>();
        }
        auto asset = std::make_unique<TextureAsset>();
        asset->name = name;
        asset->texture = Texture::Load(path);
        return std::unique_ptr<Asset>(std::move(asset));
    });
}

} // namespace dz

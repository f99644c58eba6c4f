#pragma once
// Scenes and templates from JSON (docs/scene-format.md). A load builds everything out of the
// scene first, sets every field (references resolve once all objects exist), and only then
// brings the objects to life; any error names the file, the object path, the component and the
// field, and leaves nothing half-built behind.

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace dz {

class Template;
class World;

class SceneLoader {
public:
    // Hooks the loader into the world: the scene list from data/scenes.json, the world's scene
    // loader, and the template asset loader. Returns false (logged) if the scene list is bad.
    static bool Install(World& world);
    // The scene files of data/scenes.json, in order; false with `error` naming the fault.
    static bool ReadSceneList(std::vector<std::string>& files, std::string& error);

    static bool LoadSceneFile(World& world, const std::string& file, std::string& error);
    // `label` names the source in errors (a file name or "inline scene").
    static bool LoadSceneJson(World& world, const nlohmann::json& scene, const std::string& label,
                              std::string& error);
    static bool LoadSceneText(World& world, const std::string& text, const std::string& label,
                              std::string& error);

    // A template by name from data/templates/NAME.json (cached as an asset). Extra folders
    // (relative to the data root) are searched after it, in the order added.
    static void AddTemplateFolder(const std::string& folder);
    static Template* LoadTemplate(const std::string& name, std::string& error);
};

} // namespace dz

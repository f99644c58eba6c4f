/*
 * Turns a scene request into a loadable name and puts text messages on screen. ChooseScene loads
 * nothing; a failure comes back as text in the error field, with scene left empty.
 * ShowNoCameraNotice must run once the scene's objects exist, because it searches the world for a
 * Camera and, finding none, hands its message to ShowScreenNotice.
 */
#include "app/SceneChoice.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/DataPaths.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace dz {

std::string SceneNames(const std::vector<std::string>& files) {
    std::string names;
    // Only the stem is kept, so "scenes/training.json" adds "training"; an empty list gives an
    // empty string.
    for (const std::string& f : files)
        names += (names.empty() ? "" : ", ") + std::filesystem::path(f).stem().string();
    return names;
}

SceneChoice ChooseScene(const std::string& requested) {
    SceneChoice choice;
    std::vector<std::string> files;
    if (!SceneLoader::ReadSceneList(files, choice.error))
        return choice;
    if (requested.empty()) {
        std::ifstream in(DataPath("data/scenes.json"));
        // With exceptions off, a missing or malformed file yields a discarded value, which is not
        // an object, so the first list entry is used instead.
        nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
        if (doc.is_object() && doc.contains("start") && doc["start"].is_string())
            choice.scene = doc["start"].get<std::string>();
        else if (!files.empty())
            choice.scene = files.front();
        else
            choice.error = "data/scenes.json lists no scenes";
        return choice;
    }
    for (const std::string& f : files)
        if (f == requested || std::filesystem::path(f).stem().string() == requested) {
            // The request is returned as typed, so "training" stays "training" and is not replaced
            // by the matching path.
            choice.scene = requested;
            return choice;
        }
    std::error_code ec;
    // The error_code overload makes a failed file query count as no match instead of throwing.
    if (requested.ends_with(".json") && std::filesystem::is_regular_file(DataPath(requested), ec)) {
        choice.scene = requested;
        return choice;
    }
    choice.error = "no scene named '" + requested + "'; the scenes are: " + SceneNames(files);
    return choice;
}

void ShowScreenNotice(World& world, const std::string& name, const std::string& message) {
    GameObject& canvasObject = world.CreateObject(name);
    canvasObject.AddComponent<Canvas>()->sortOrder = 1000;
    GameObject& textObject = world.CreateObject("Message", &canvasObject);
    UIRect* rect = textObject.AddComponent<UIRect>();
    rect->anchorMin = {0.1f, 0.3f};
    rect->anchorMax = {0.9f, 0.7f};
    rect->sizeDelta = {0.0f, 0.0f};
    UIText* text = textObject.AddComponent<UIText>();
    text->text = message;
    text->fontSize = 28;
    // The message can contain a scene name, so its characters must show literally, not act as
    // markup.
    text->richText = false;
    text->alignment = TextAnchor::MiddleCenter;
    text->color = {1.0f, 0.85f, 0.4f, 1.0f};
}

bool ShowNoCameraNotice(World& world, const std::string& sceneName) {
    if (world.FindComponent<Camera>())
        return false;
    const std::string message = "The scene '" + sceneName + "' has no camera, so nothing of it can be drawn.";
    Log::Warning(message + " Add a camera tagged MainCamera to the scene file.");
    ShowScreenNotice(world, "NoCameraNotice", message + "\nStart another scene with --scene NAME.");
    return true;
}

} // namespace dz

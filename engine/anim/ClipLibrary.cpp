/*
 * Hands out animation clips by name, reading each from a JSON file on first request and keeping
 * the result, null included, so a failed name is not tried again until the cache is emptied or Add
 * replaces it.
 */
#include "engine/anim/ClipLibrary.h"

#include "engine/scene/DataPaths.h"

namespace dz {

ClipLibrary& ClipLibrary::Instance() {
    static ClipLibrary library;
    return library;
}

ClipLibrary::ClipLibrary() : folder(DataPath("data/animations")) {}

void ClipLibrary::SetFolder(std::string f) {
    folder = std::move(f);
    // Entries are keyed by name alone, so clips from the old folder would otherwise answer for the
    // new one.
    clips.clear();
}

ClipPtr ClipLibrary::Get(const std::string& name) {
    if (const auto it = clips.find(name); it != clips.end()) {
        return it->second;
    }
    ClipPtr clip = LoadClipFile(folder + "/" + name + ".json");
    if (clip && clip->name != name) {
        auto mut = std::const_pointer_cast<AnimationClip>(clip);
        mut->name = name; // the file name is the clip's name in the library
    }
    clips[name] = clip;
    return clip;
}

void ClipLibrary::Add(ClipPtr clip) {
    if (clip) {
        clips[clip->name] = std::move(clip);
    }
}

void ClipLibrary::Clear() {
    clips.clear();
}

} // namespace dz

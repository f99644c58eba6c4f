#pragma once
// Clips by name, loaded once from data/animations/<name>.json and shared by every player.

#include "engine/anim/AnimationClip.h"

#include <string>
#include <unordered_map>

namespace dz {

class ClipLibrary {
public:
    // The process-wide library; its folder is data/animations under the data root.
    static ClipLibrary& Instance();

    void SetFolder(std::string folder);
    const std::string& Folder() const { return folder; }

    // The named clip (loaded on first use), or null with one logged error per missing name.
    ClipPtr Get(const std::string& name);
    // Adds or replaces a clip made in code (tests, generated clips).
    void Add(ClipPtr clip);
    void Clear();

private:
    ClipLibrary();
    std::string folder;
    std::unordered_map<std::string, ClipPtr> clips; // null entries remember failed loads
};

} // namespace dz

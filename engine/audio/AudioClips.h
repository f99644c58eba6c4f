#pragma once
// The clip registry: clips by name, built once and cached. A name "gun_pistol" is looked up as
// `<folder>/gun_pistol.json` (a synthesiser description) and then `<folder>/gun_pistol.wav`.
// The folder is data/sounds under DROPZONE_ROOT (or the working directory) unless set.

#include "engine/audio/AudioClip.h"

#include <string>
#include <vector>

namespace dz {

class AudioClips {
public:
    // The clip called `name`, or empty (logged once per name) when there is none or its data is
    // bad. Looks the name up in a map: call it when loading, not every frame.
    static AudioClipPtr Get(const std::string& name);
    // Whether a file for the name is in the folder (it may still fail to load).
    static bool HasFile(const std::string& name);
    // Adds or replaces a clip made in code.
    static void Register(const AudioClipPtr& clip);
    // Builds every clip in the folder now (at a loading screen), so no Get() builds later.
    static void LoadAll();
    // Names of the clips the folder offers, sorted.
    static std::vector<std::string> Available();
    // Changes the folder and forgets every cached clip.
    static void SetFolder(const std::string& folder);
    static const std::string& Folder();
    // Forgets every cached clip (those held elsewhere stay alive).
    static void Clear();
};

} // namespace dz

#pragma once
// Where the game's data lives: $DROPZONE_ROOT if set, else the first folder at or above the
// working folder, then at or above the executable, that holds data/scenes.json.

#include <string>

namespace dz {

const std::string& DataRoot();
// A path relative to the data root ("data/scenes/training.json"); absolute paths stay as they are.
std::string DataPath(const std::string& relative);
// The same path relative to the data root when it lies under it (for messages and outputs
// that must not carry absolute paths).
std::string RelativeToRoot(const std::string& path);

// Files the build makes from the data (the intro flight video): $DROPZONE_GENERATED if set, else
// the folder "generated" beside the executable's folder (build/bin/dropzone: build/generated).
const std::string& GeneratedRoot();
// A data-relative path as the data root holds it, or else as the generated folder does when only
// that one has the file; absolute paths stay as they are.
std::string DataOrGeneratedPath(const std::string& relative);

} // namespace dz

#pragma once
// The game's own surface textures, made from tiling noise and simple patterns (the same pixels on
// every machine), so no image files ship. The build makes them once (dropzone-textures writes
// generated/textures/NAME.rgba) and a load only reads them; without the build's files (a test
// binary run on its own) they are made on first use, a few milliseconds each.
//
// Names: grass, dirt, rock, sand, asphalt, concrete, brick, plaster, planks, corrugated,
// painted_metal, camo, sandbag, leaves, bark, clouds. Terrain and foliage textures carry their
// colour; building textures are light and nearly grey, so a part's colour tints them.

#include "engine/render/Texture.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace dz {

// Null for a name that is not one of ours. Read from the build's files in GeneratedRoot(), else
// made here.
std::shared_ptr<Texture> GenerateTexture(const std::string& name);
// The same, reading from `folder`: a file of the wrong size is named in a warning and the texture
// made here instead.
std::shared_ptr<Texture> GenerateTexture(const std::string& name, const std::string& folder);
// The pixels of one of ours, made now (RGBA8, GeneratedTextureSize() a side); empty for other names.
std::vector<uint8_t> MakeTexturePixels(const std::string& name);
int GeneratedTextureSize();
// The names GenerateTexture knows, in the order above.
std::span<const char* const> GeneratedTextureNames();

} // namespace dz

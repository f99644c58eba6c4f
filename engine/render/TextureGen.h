#pragma once
// The game's own surface textures, made from tiling noise and simple patterns when first named
// (a few milliseconds each, the same pixels on every machine), so no image files ship.
//
// Names: grass, dirt, rock, sand, asphalt, concrete, brick, plaster, planks, corrugated,
// painted_metal, camo, sandbag, leaves, bark, clouds. Terrain and foliage textures carry their
// colour; building textures are light and nearly grey, so a part's colour tints them.

#include "engine/render/Texture.h"

#include <memory>
#include <span>
#include <string>

namespace dz {

// Null for a name that is not one of ours.
std::shared_ptr<Texture> GenerateTexture(const std::string& name);
// The names GenerateTexture knows, in the order above.
std::span<const char* const> GeneratedTextureNames();

} // namespace dz

#pragma once
// Surface description. Colour and opacity may change every frame at no cost: they travel with
// each drawn instance, so objects that share a mesh and texture still draw in one call.

#include "engine/render/Texture.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <memory>
#include <string>

namespace dz {

enum class BlendMode : uint8_t {
    Opaque,      // depth-written, shadows; alpha of the colour is ignored
    Transparent, // alpha-blended, drawn back to front after the opaque pass
    Additive,    // light added on top (flashes, glows), no depth write
};

struct Material {
    std::string name;
    glm::vec4 colour{1.0f};           // multiplies the texture; alpha is opacity
    std::shared_ptr<Texture> texture; // null: plain colour
    glm::vec2 tiling{1.0f};           // texture repeats over the surface (mesh UVs)
    // Metres one repeat of the texture covers, laid on each face from the drawn size: a brick
    // reads the same on a long wall and a short one. 0 uses the mesh UVs with `tiling`.
    float textureScale = 0.0f;
    // Terrain: up to four layer textures blended by the weights in `texture`, each laid over
    // the ground at its own scale in metres; layer k takes its weight from channel
    // `layerChannels[k]`, so a piece of ground that uses only some layers samples only those.
    // With one layer the weights are not read at all.
    int layerCount = 0;
    std::array<std::shared_ptr<Texture>, 4> layers{};
    glm::vec4 layerScales{8.0f};
    std::array<uint8_t, 4> layerChannels{0, 1, 2, 3};
    // Background meshes: the world area (x0, z0, x1, z1) where the scene's own ground lies over
    // this one. Near the camera, where that ground hides it, it is not drawn at all (hidden
    // pixels still cost on a software rasteriser). Empty (x1 < x0): drawn everywhere.
    glm::vec4 coveredArea{0.0f, 0.0f, -1.0f, -1.0f};
    glm::vec3 emission{0.0f}; // added light, unaffected by lighting and fog-faded
    BlendMode blend = BlendMode::Opaque;
    bool unlit = false; // colour × texture + emission, no lighting
    bool castShadows = true;
    bool receiveShadows = true;
    bool shadowsOnly = false; // casts its shadow but no camera draws it (a body seen only in shadow)
    // Drawn pulled a few depth steps toward the camera, so a mark lying on a surface (a bullet
    // hole, a scorch) never z-fights with it at any distance.
    bool depthOffset = false;

    // The blend actually used: an opaque material whose alpha is below 1 draws transparent, so
    // fading an object out by its colour alone works.
    BlendMode EffectiveBlend() const {
        return blend == BlendMode::Opaque && colour.a < 0.999f ? BlendMode::Transparent : blend;
    }
};

} // namespace dz

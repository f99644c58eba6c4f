#pragma once
// What one frame draws, as plain data: mesh instances with world matrices, lights, particle
// emitters, lines and the environment. Fill it each frame; Clear() keeps the capacity, so a
// steady scene allocates nothing.

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Particles.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace dz {

struct DirectionalLight {
    bool enabled = true;
    glm::vec3 direction{0.4f, -1.0f, 0.6f}; // the way the light travels (normalised when used)
    glm::vec3 colour{1.0f, 0.96f, 0.9f};
    float intensity = 1.0f;
    bool shadows = true;
    float shadowStrength = 0.8f; // 0 no darkening .. 1 full
};

struct PointLight {
    glm::vec3 position{0.0f};
    glm::vec3 colour{1.0f, 0.85f, 0.6f};
    float intensity = 1.0f;
    float range = 10.0f; // metres; light falls to zero there
};

enum class FogMode : uint8_t { Off, Linear, Exponential, ExponentialSquared };

struct Environment {
    glm::vec3 ambient{0.32f, 0.35f, 0.40f};
    glm::vec3 skyTop{0.22f, 0.42f, 0.78f};
    glm::vec3 skyHorizon{0.68f, 0.78f, 0.90f};
    glm::vec3 skyBottom{0.32f, 0.30f, 0.28f};
    FogMode fog = FogMode::Off;
    glm::vec3 fogColour{0.68f, 0.74f, 0.80f};
    float fogStart = 40.0f, fogEnd = 300.0f; // linear, metres from the camera
    float fogDensity = 0.01f;                // exponential kinds, per metre
    // The background (far ring) fades into the fog colour from fogStart out to here; 0 is four
    // times fogEnd, at least 2 km. The near scene fades into the background by its far clip.
    float backgroundFogEnd = 0.0f;
    // Clouds: the cover texture (alpha), drawn on a layer this high above the camera, moving with
    // the wind (metres per second, x and z); null draws none.
    std::shared_ptr<Texture> clouds;
    float cloudHeight = 600.0f;
    float cloudScale = 1500.0f; // metres one repeat of the cover spans
    glm::vec2 cloudWind{6.0f, 2.0f};
    float time = 0.0f; // seconds, moves the clouds
    DirectionalLight sun;
};

struct MeshInstance {
    Mesh* mesh = nullptr;
    const Material* material = nullptr;
    glm::mat4 world{1.0f};
    uint32_t layer = 0; // 0..31; drawn by cameras whose culling mask has that bit
    // Has kept its pose for a while (buildings, terrain, trees): its shadow stays in a map the
    // renderer keeps apart from the one that moving casters are drawn into each frame.
    bool still = false;
};

struct ParticleInstance {
    const ParticleEmitter* emitter = nullptr;
    uint32_t layer = 0;
};

struct LineInstance {
    const LineStrip* line = nullptr;
    uint32_t layer = 0;
};

struct RenderList {
    std::vector<MeshInstance> meshes;
    // Drawn behind everything by cameras that clear to the sky, with a far plane of their own
    // (the far ring of the terrain): the camera's far clip does not cut them.
    std::vector<MeshInstance> background;
    std::vector<PointLight> pointLights;
    std::vector<ParticleInstance> particles;
    std::vector<LineInstance> lines;
    Environment environment;

    void Clear() {
        meshes.clear();
        background.clear();
        pointLights.clear();
        particles.clear();
        lines.clear();
    }
};

} // namespace dz

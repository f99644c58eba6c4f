#pragma once
// Cameras as plain values: where they are, what they see, how they clear, and in which order
// they draw. Screen points here are in pixels with the origin at the bottom left of the target.

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>

namespace dz {

enum class ClearFlags : uint8_t {
    Sky,         // the sky gradient, and depth
    SolidColour, // the background colour, and depth
    DepthOnly,   // keep the colour below, clear depth: draws on top of earlier cameras
    Nothing,     // keep both
};

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f}; // unit length
};

struct CameraView {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f}; // looks along its +z, up +y
    float fieldOfView = 60.0f;                  // vertical, degrees, clamped to 1..179
    float nearClip = 0.3f;                      // metres
    float farClip = 1000.0f;                    // metres
    float aspect = 0.0f;                        // width / height; 0 takes the viewport's
    float depth = 0.0f; // cameras draw in rising depth; later ones draw over earlier ones
    ClearFlags clear = ClearFlags::Sky;
    glm::vec4 background{0.19f, 0.30f, 0.47f, 1.0f}; // for SolidColour
    uint32_t cullingMask = 0xFFFFFFFFu;              // bit n set: draws objects on layer n
    glm::vec4 viewport{0.0f, 0.0f, 1.0f, 1.0f};      // x, y, w, h as fractions; origin bottom left
    bool drawsShadows = true;                        // may place the shadow map (the first such camera does)

    // Pixel rectangle (x, y, w, h; origin bottom left) in a target of the given size.
    glm::ivec4 PixelRect(glm::ivec2 target) const;
    float AspectFor(glm::ivec2 target) const;
    glm::mat4 View() const;
    glm::mat4 Projection(float aspectRatio) const; // left-handed, depth −1..1
    glm::vec3 Forward() const { return rotation * glm::vec3(0, 0, 1); }

    // Screen point in pixels (origin bottom left) of a world point; z is the distance in front
    // of the camera along its forward axis (negative behind it).
    glm::vec3 WorldToScreen(const glm::vec3& world, glm::ivec2 target) const;
    // The ray from the camera through a screen point in pixels (origin bottom left), starting on
    // the near plane.
    Ray ScreenPointToRay(glm::vec2 screen, glm::ivec2 target) const;
};

} // namespace dz

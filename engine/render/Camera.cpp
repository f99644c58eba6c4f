/*
 * Turns a camera's plain values into pixel rectangles, matrices and conversions between world and
 * screen points. Nothing is cached, so each call works from the current fields and the target size
 * it is given. Both screen conversions map through PixelRect, which also supplies the aspect when
 * none is set. ScreenPointToRay repeats the clamps of Projection instead of inverting the matrix,
 * so the limits in both must stay equal for rays to agree with WorldToScreen.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace dz {

glm::ivec4 CameraView::PixelRect(glm::ivec2 target) const {
    const glm::vec4 v = glm::clamp(viewport, glm::vec4(0.0f), glm::vec4(1.0f));
    const float tw = static_cast<float>(target.x), th = static_cast<float>(target.y);
    const int x = static_cast<int>(std::lround(v.x * tw));
    const int y = static_cast<int>(std::lround(v.y * th));
    // Position and size can both round up, so the size is cut to what remains: 101 pixels with x
    // and w at 0.5 give x = 51 and w = 50, not 51.
    const int w = std::min(static_cast<int>(std::lround(v.z * tw)), target.x - x);
    const int h = std::min(static_cast<int>(std::lround(v.w * th)), target.y - y);
    return {x, y, std::max(w, 0), std::max(h, 0)};
}

float CameraView::AspectFor(glm::ivec2 target) const {
    if (aspect > 0.0f && std::isfinite(aspect)) {
        return aspect;
    }
    const glm::ivec4 r = PixelRect(target);
    return r.w > 0 ? static_cast<float>(r.z) / static_cast<float>(r.w) : 1.0f;
}

glm::mat4 CameraView::View() const {
    const glm::vec3 f = rotation * glm::vec3(0, 0, 1);
    const glm::vec3 u = rotation * glm::vec3(0, 1, 0);
    return glm::lookAtLH(position, position + f, u);
}

glm::mat4 CameraView::Projection(float aspectRatio) const {
    const float fov = std::clamp(std::isfinite(fieldOfView) ? fieldOfView : 60.0f, 1.0f, 179.0f);
    const float n = std::max(std::isfinite(nearClip) ? nearClip : 0.3f, 1e-4f);
    // Far stays beyond near, or the projection would divide by a zero depth range.
    const float f = std::max(std::isfinite(farClip) ? farClip : 1000.0f, n * 1.001f);
    return glm::perspectiveLH_NO(glm::radians(fov), std::max(aspectRatio, 1e-4f), n, f);
}

glm::vec3 CameraView::WorldToScreen(const glm::vec3& world, glm::ivec2 target) const {
    const glm::ivec4 r = PixelRect(target);
    const glm::vec4 clip = Projection(AspectFor(target)) * View() * glm::vec4(world, 1.0f);
    const float distance = glm::dot(world - position, Forward());
    // A point in the camera's own plane has no projection, so the centre of the rectangle stands
    // in.
    if (std::abs(clip.w) < 1e-12f) {
        return {static_cast<float>(r.x) + r.z * 0.5f, static_cast<float>(r.y) + r.w * 0.5f, distance};
    }
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {static_cast<float>(r.x) + (ndc.x * 0.5f + 0.5f) * static_cast<float>(r.z),
            static_cast<float>(r.y) + (ndc.y * 0.5f + 0.5f) * static_cast<float>(r.w), distance};
}

Ray CameraView::ScreenPointToRay(glm::vec2 screen, glm::ivec2 target) const {
    const glm::ivec4 r = PixelRect(target);
    const float w = std::max(static_cast<float>(r.z), 1.0f), h = std::max(static_cast<float>(r.w), 1.0f);
    const float nx = (screen.x - static_cast<float>(r.x)) / w * 2.0f - 1.0f;
    const float ny = (screen.y - static_cast<float>(r.y)) / h * 2.0f - 1.0f;
    const float fov = std::clamp(std::isfinite(fieldOfView) ? fieldOfView : 60.0f, 1.0f, 179.0f);
    const float t = std::tan(glm::radians(fov) * 0.5f);
    const glm::vec3 local(nx * t * AspectFor(target), ny * t, 1.0f);
    const glm::vec3 dir = glm::normalize(rotation * local);
    const float n = std::max(std::isfinite(nearClip) ? nearClip : 0.3f, 1e-4f);
    // Dividing by the cosine puts the origin on the near plane: a ray 60 degrees off axis starts
    // 2n away.
    return {position + dir * (n / glm::dot(dir, Forward())), dir};
}

} // namespace dz

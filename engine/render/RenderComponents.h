#pragma once
// The render module's components: cameras, mesh renderers, lights and the scene's sky and fog.
// Field names (as scene data and the scenario runner see them) are listed in docs/render.md.

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/render/Camera.h"
#include "engine/render/LiveList.h"
#include "engine/render/Model.h"
#include "engine/render/RenderList.h"

#include <vector>

namespace dz {

inline glm::vec4 ToVec4(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}

class Camera : public Component {
public:
    float fieldOfView = 60.0f;    // vertical, degrees
    float nearClipPlane = 0.3f;   // metres
    float farClipPlane = 1000.0f; // metres
    float aspect = 0.0f;          // width / height; 0 follows the screen (reads back the screen's)
    float depth = 0.0f;           // draw order; higher draws later, over lower
    ClearFlags clearFlags = ClearFlags::Sky;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    int cullingMask = -1;                   // bit n: draws layer n
    glm::vec4 rect{0.0f, 0.0f, 1.0f, 1.0f}; // viewport x, y, w, h as fractions, origin bottom left

    static void Reflect(TypeBuilder<Camera>& t);

    // The first enabled camera tagged "MainCamera" in scene order (null when none).
    static Camera* Main(const World& world);
    static Camera* Main();

    // Width / height actually used.
    float Aspect() const;
    CameraView View() const;
    // Pixels, origin bottom left; z is the distance in front of the camera.
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    Ray ScreenPointToRay(const glm::vec2& screen) const;
    // Viewport point (0..1 each, origin bottom left) to a ray.
    Ray ViewportPointToRay(const glm::vec2& viewport) const;

    void OnEnable() override;
    void OnDisable() override;
    ~Camera() override;

    LiveSlot liveSlot;
};

enum class LightType : uint8_t { Directional, Point };

class Light : public Component {
public:
    LightType type = LightType::Point;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    float range = 10.0f;         // point lights, metres
    bool shadows = true;         // the directional light only
    float shadowStrength = 0.8f; // 0..1

    static void Reflect(TypeBuilder<Light>& t);
    void OnEnable() override;
    void OnDisable() override;
    ~Light() override;

    LiveSlot liveSlot;
};

class MeshRenderer : public Component {
public:
    AssetRef<MeshAsset> mesh; // "box", "sphere", "capsule", "cylinder", "cone", "plane", "quad" or a model
    Color color{1.0f, 1.0f, 1.0f, 1.0f}; // tints every part; alpha below 1 draws transparent
    AssetRef<TextureAsset> texture;      // replaces the parts' textures when set
    glm::vec2 tiling{1.0f, 1.0f};
    float textureScale = 0.0f; // metres per repeat laid on the faces; 0 keeps the parts' own
    glm::vec3 emission{0.0f};  // added to every part's own
    BlendMode blend = BlendMode::Opaque;
    bool unlit = false;
    bool castShadows = true;
    bool receiveShadows = true;
    bool shadowsOnly = false; // casts shadows, never drawn by a camera
    bool depthOffset = false; // pulled toward the camera: marks on surfaces never z-fight

    static void Reflect(TypeBuilder<MeshRenderer>& t);
    // Sets the mesh to a built-in primitive (no data files needed).
    void SetPrimitive(PrimitiveType type);
    // Part materials as drawn this frame (after the renderer's own fields are applied).
    const std::vector<Material>& PartMaterials() const { return partMaterials; }

    void OnEnable() override;
    void OnDisable() override;
    ~MeshRenderer() override;

    // Refreshes the part materials from the fields; called by the render system each frame.
    void SyncMaterials();
    // Called by the render system once a frame with its transform's version: true once the
    // object has kept its pose for kStillFrames frames (its shadow can then stay drawn).
    bool Still(uint64_t transformVersion);
    static constexpr int kStillFrames = 30;

    LiveSlot liveSlot;

private:
    std::vector<Material> partMaterials;
    const MeshAsset* builtFor = nullptr;
    uint64_t poseVersion = 0;
    int stillFrames = 0;
};

// A component that adds its instances to each frame itself, where one MeshRenderer per object
// would cost too much (a terrain's trees, its far ring). The render system calls Feed once per
// frame with the main camera's position and far clip.
class RenderFeed : public Component {
public:
    virtual void Feed(RenderList& list, const glm::vec3& eye, float farClip) = 0;
    // While the scene loads with a renderer: build now what the first Feed would need, so the
    // load makes it ready instead of the first frame.
    virtual void MakeReady() {}
    void OnEnable() override;
    void OnDisable() override;
    ~RenderFeed() override;
    LiveSlot liveSlot;
};

// The scene's ambient light, sky and fog (the first enabled one counts).
class RenderEnvironment : public Component {
public:
    Color ambientColor{0.32f, 0.35f, 0.40f, 1.0f};
    Color skyTopColor{0.22f, 0.42f, 0.78f, 1.0f};
    Color skyHorizonColor{0.68f, 0.78f, 0.90f, 1.0f};
    Color skyBottomColor{0.32f, 0.30f, 0.28f, 1.0f};
    FogMode fogMode = FogMode::Off;
    Color fogColor{0.68f, 0.74f, 0.80f, 1.0f};
    float fogStart = 40.0f;
    float fogEnd = 300.0f;
    float fogDensity = 0.01f;
    float backgroundFogEnd = 0.0f; // the far ring's haze ends here; 0: 4 × fogEnd, at least 2 km
    bool clouds = false;           // a layer of cloud in the sky
    float cloudHeight = 600.0f;
    float cloudScale = 1500.0f;
    glm::vec2 cloudWind{6.0f, 2.0f};

    static void Reflect(TypeBuilder<RenderEnvironment>& t);
    void OnEnable() override;
    void OnDisable() override;
    ~RenderEnvironment() override;

    LiveSlot liveSlot;
};

} // namespace dz

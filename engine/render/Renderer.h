#pragma once
// Draws a RenderList through a list of cameras, then a 2D canvas on top, into a window or an
// offscreen framebuffer. Instances that share mesh, texture and blend are drawn in one
// instanced call; all per-frame buffers keep their capacity, so a steady scene allocates nothing.

#include "engine/render/Camera.h"
#include "engine/render/Canvas2D.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/RenderList.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dz {

enum class AntiAliasing : uint8_t {
    Off,
    Fxaa, // a cheap edge blend over the finished 3D picture (one pass of five lookups a pixel)
};

struct RenderSettings {
    int shadowMapSize = 1024;     // pixels a side; 0 switches shadows off
    float shadowDistance = 40.0f; // metres in front of the shadow camera that get shadows
    bool shadows = true;
    // The 3D scene is drawn at this fraction of the target's size (0.25..1) and scaled up with a
    // light sharpening; the interface is always drawn at full size. For slow machines.
    float renderScale = 1.0f;
    AntiAliasing antiAliasing = AntiAliasing::Off;
};

struct FrameStats {
    int drawCalls = 0;
    int instances = 0;  // mesh instances drawn, all cameras
    int culled = 0;     // mesh instances skipped by layer or view, all cameras
    long triangles = 0; // submitted, all passes including shadows
    int particles = 0;
    int shadowCasters = 0;
    int shadowCastersMoving = 0;       // of those, casters not still: drawn over the kept still map
    bool shadowMapRendered = false;    // false when the last frame's map still held
    bool stillShadowsRendered = false; // the still casters' map was redrawn (else it was kept)
    glm::ivec2 sceneSize{0, 0};        // pixels the 3D scene was drawn at (render scale applied)
    double prepareMs = 0;              // CPU time culling, sorting and filling buffers before any GL call
    int programsBuilt = 0;             // lit programs linked while drawing (none after MakeReady)
};

class Renderer {
public:
    // Needs the context current. Check IsReady(): false when a shader failed to build.
    explicit Renderer(GraphicsContext& context, const RenderSettings& settings = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool IsReady() const { return ready; }
    RenderSettings& Settings() { return settings; }

    // Offscreen: the framebuffer size (default 1280 × 720). In a window the target follows the
    // window's drawable size and this is ignored.
    void SetTargetSize(glm::ivec2 size);
    glm::ivec2 TargetSize() const;

    // Draws the cameras in rising depth (stable for equal depth), then the canvas.
    void Render(const RenderList& list, std::span<const CameraView> cameras,
                const Canvas2D* canvas = nullptr);

    // Everything the first frame of this list would make, made now: its meshes and textures
    // uploaded, its lit programs linked and drawn once (llvmpipe generates its code for a program
    // and state at the first draw), waiting until that is done. The target holds that picture
    // until the next frame.
    void MakeReady(const RenderList& list, std::span<const CameraView> cameras);

    // Shows one picture over the whole target and nothing else: the part `uv` of it (texture
    // coordinates, v down) scaled to fill the target. A framebuffer blit, which costs a
    // software rasteriser far less than a canvas quad's shading and blending (the full-screen
    // video).
    void RenderPicture(Texture& picture, const Rect& uv);

    // The last frame's pixels, RGBA8, top row first (waits for the GPU).
    bool ReadPixels(std::vector<uint8_t>& rgba);
    bool SaveScreenshot(const std::string& path);
    void Finish();

    const FrameStats& Stats() const { return stats; }

private:
    struct InstanceData {
        glm::mat4 model;
        glm::vec4 colour;
        glm::vec4 emission;
    };
    struct DrawItem {
        const Mesh* mesh;
        const Texture* texture;
        float tilingX, tilingY;
        uint32_t flags; // blend, unlit, receive shadows
        float distance;
        uint32_t index;
    };
    struct Batch {
        Mesh* mesh;
        Texture* texture;
        const Material* material; // the first instance's (terrain layers)
        glm::vec2 tiling;
        uint32_t flags;
        uint32_t first; // into instanceData
        uint32_t count;
    };
    struct ParticleData {
        glm::vec4 positionSize;
        glm::vec4 colour;
        glm::vec4 stretch;
    };
    struct LineVertex {
        glm::vec3 position;
        uint32_t colour;
    };
    struct Range {
        uint32_t first = 0, count = 0;
    };
    struct CameraPass {
        const CameraView* camera;
        glm::ivec4 rect;
        glm::mat4 view, projection, viewProj;
        Range opaque, transparent; // into batches
        Range background;          // the far ring, with its own far plane
        glm::mat4 backgroundViewProj;
        glm::vec4 fog, backgroundFog;       // start, end, density, 1 / (end − start) as used
        bool fogToBackground;               // fog fades into the background instead of a colour
        float fogFrom;                      // view depth nearer than which the fog changes nothing
        float backgroundDepth;              // window depth the background is tested at
        bool under;                         // the background is drawn after the scene, under it
        Range particlesAlpha, particlesAdd; // into particleData
        Range linesAlpha, linesAdd;         // into lineVertices
        int pointCount;
        std::array<glm::vec4, 8> pointPosition;
        std::array<glm::vec4, 8> pointColour;
    };

    void CreateTarget();
    void Prepare(const RenderList& list, std::span<const CameraView> cameras);
    void PrepareShadows(const RenderList& list);
    void PrepareCamera(const RenderList& list, CameraPass& pass);
    void AppendBatches(const std::vector<MeshInstance>& source, std::vector<DrawItem>& items, size_t from,
                       Range& out);
    void PrepareBackground(const RenderList& list, CameraPass& pass);
    void PrepareParticles(const RenderList& list, CameraPass& pass);
    void PrepareLines(const RenderList& list, CameraPass& pass);
    void Submit(const RenderList& list, const Canvas2D* canvas);
    void DrawBatches(Range range, bool depthOnly);
    void DrawSky(const RenderList& list, const CameraPass& pass, bool under, bool clipBelowHorizon);
    // The far ring and the sky after the opaque scene, only where it left the far plane or faded.
    void DrawBackgroundUnder(const RenderList& list, const CameraPass& pass);
    void DrawCanvas(const Canvas2D& canvas);
    void CreateSceneTarget();
    void ResolveScene();
    // The lit uniforms that follow: the pass's camera, and its main or background view and fog.
    void BeginLitPass(const RenderList& list, const CameraPass& pass, bool background);

    GraphicsContext& context;
    RenderSettings settings;
    bool ready = false;
    FrameStats stats;

    glm::ivec2 offscreenSize{1280, 720};
    glm::ivec2 targetSize{0, 0};
    unsigned fbo = 0, colourBuffer = 0, depthBuffer = 0;
    unsigned pictureFbo = 0; // reads RenderPicture's texture
    glm::ivec2 fboSize{0, 0};
    // The background is composited under the scene through the target's alpha; a window without
    // alpha bits draws the scene into its own target first.
    bool windowHasAlpha = false;
    bool underPass = false; // DrawBatches keeps the blend state the background pass set
    // The 3D scene's own target when it is drawn scaled or anti-aliased, then resolved into the
    // real target.
    glm::ivec2 sceneSize{0, 0};
    bool sceneScaled = false;
    unsigned sceneFbo = 0, sceneColour = 0, sceneDepth = 0;
    glm::ivec2 sceneFboSize{0, 0};

    unsigned shadowFbo = 0, shadowTexture = 0;
    int shadowSize = 0;
    bool shadowActive = false;
    // The map is kept while what it was drawn from is the same: the light's box (sun, size, fit)
    // and every caster in it (mesh, its version, world matrix), summed up in one hash.
    bool shadowValid = false;
    bool shadowReuse = false;
    uint64_t shadowKey = 0;
    glm::mat4 shadowViewProj{1.0f};
    glm::mat4 shadowMatrix{1.0f};
    // The still casters' depth is kept in a map of its own and only redrawn when the box or one
    // of them changes; when something moves, the frame's map starts as a copy of it and only the
    // moving casters are drawn on top.
    unsigned stillFbo = 0, stillTexture = 0;
    bool stillValid = false;
    bool stillReuse = false;
    bool shadowMoving = false; // this frame's map has moving casters (else the still map is it)
    bool copyImage = false;
    uint64_t stillKey = 0;
    Range stillBatches, movingBatches;
    void EnsureShadowMap(unsigned& fboName, unsigned& texture);
    float casterMinY = 0, casterMaxY = 0; // world heights spanned by shadow casters this frame
    float sceneMinY = 0;                  // the lowest point of anything drawn this frame
    float shadowFar = 0;                  // the map covers the shadow camera's view out to here

    // Programs and their uniform locations.
    // The lit program in variants by feature bits (texture, shadow, fog, point lights, unlit,
    // additive), built on first use.
    struct LitProgram {
        unsigned id = 0;
        bool failed = false;
        uint32_t passSerial = 0; // the pass whose uniforms it holds
        int viewProj, shadowMatrix, tiling, texture, shadowMap, shadowStrength, sunToLight, sunColour,
            ambient, pointCount, pointPosition, pointColour, cameraPosition, cameraForward, fogParams,
            fogColour, layerScale, layerSelect, opaque, coveredArea, coveredNear;
    };
    static constexpr uint32_t kVariantCount = 2048;
    std::array<LitProgram, kVariantCount> litVariants{};
    LitProgram* Lit(uint32_t variant);
    void SetPassUniforms(LitProgram& p);
    uint32_t passSerial = 0;
    const RenderList* currentList = nullptr;
    const CameraPass* currentPass = nullptr;
    const glm::mat4* currentViewProj = nullptr;
    glm::vec4 currentFog{0.0f};
    FogMode currentFogMode = FogMode::Off;
    bool currentFogAlpha = false;
    struct {
        unsigned id = 0;
        int viewProj;
    } depth{};
    struct {
        unsigned id = 0;
        int rotation, tanHalf, top, horizon, bottom, sunToLight, sunColour, clouds, cloudParams, horizonClip;
    } sky{};
    struct {
        unsigned id = 0;
        int viewProj, right, up, forward, additive;
    } particle{};
    struct {
        unsigned id = 0;
        int viewProj, additive;
    } line{};
    struct {
        unsigned id = 0;
        int screen, texture;
    } canvasProgram{};
    struct ResolveProgram {
        unsigned id = 0;
        int texel, sharpen;
    };
    ResolveProgram resolvePlain{}, resolveFxaa{};

    unsigned emptyVao = 0;
    unsigned instanceBuffer = 0;
    size_t instanceCapacity = 0;
    unsigned particleVao = 0, particleBuffer = 0;
    size_t particleCapacity = 0;
    unsigned lineVao = 0, lineBuffer = 0;
    size_t lineCapacity = 0;
    unsigned canvasVao = 0, canvasBuffer = 0;
    size_t canvasCapacity = 0;

    // Per-frame scratch, kept between frames.
    std::vector<glm::vec4> spheres; // world bounding sphere of each mesh instance
    std::vector<DrawItem> items;
    std::vector<Batch> batches;
    std::vector<InstanceData> instanceData;
    std::vector<ParticleData> particleData;
    std::vector<LineVertex> lineVertices;
    std::vector<CameraPass> passes;
    std::vector<uint32_t> pointOrder;
};

} // namespace dz

/*
 * Turns a RenderList and camera views into OpenGL draws in two stages. Prepare works on the CPU:
 * it culls, sorts and merges instances into batches, and each camera pass keeps ranges into arrays
 * shared by the whole frame. Submit then uploads those arrays once and draws the shadow maps, the
 * passes in depth order, the resolve of a separate scene target if there is one, and the canvas.
 * Shadows are prepared before the cameras, which read their reach. Passes and batches point into
 * the caller's list and views, so both must outlive the Render call.
 */
#include "engine/render/Renderer.h"

#include "engine/core/Log.h"
#include "engine/render/Image.h"
#include "engine/render/Shaders.h"
#include "engine/render/SmallSort.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace dz {

namespace {
// Flags of a batch: the low two bits hold the BlendMode value, where 0 is opaque, and the others
// are single bits from 4 up. They are a different set from the program variant bits below;
// DrawBatches translates one into the other.
constexpr uint32_t kBlendMask = 3u;
constexpr uint32_t kUnlit = 4u;
constexpr uint32_t kReceiveShadows = 8u;
constexpr uint32_t kDepthOffset = 16u;
// Depth steps a mark is pulled toward the camera: slope-scaled for surfaces seen at a glancing
// angle, plus a constant for those seen head on.
constexpr float kDepthOffsetFactor = -1.0f;
constexpr float kDepthOffsetUnits = -4.0f;
constexpr uint32_t kTerrain = 32u; // layer textures blended by the weights in the texture
constexpr uint32_t kFogged = 64u;  // reaches past where the fog starts

// Lit program variant bits.
constexpr uint32_t kVarTexture = 1u;
constexpr uint32_t kVarShadow = 2u;
constexpr uint32_t kVarPoints = 4u;
constexpr uint32_t kVarUnlit = 8u;
constexpr uint32_t kVarAdditive = 16u;
// The FogMode value is stored as it is, so Linear gives 1 << 5 = 32 and ExponentialSquared 3 << 5
// = 96.
constexpr uint32_t kVarFogShift = 5u; // two bits: the fog mode (0 off)
constexpr uint32_t kVarTerrain = 128u;
constexpr uint32_t kVarFogAlpha = 256u;
// Four layers are stored as 3 << 9 = 1536. With these two, a variant uses bits 0 to 10.
constexpr uint32_t kVarLayerShift = 9u; // two bits with kVarTerrain: the layers sampled, less one
constexpr float kBackgroundNear = 1.0f, kBackgroundFar = 40000.0f; // metres, the background pass

// Six planes taken from a view-projection matrix, with their normals pointing inward. A point is
// inside when -w <= x <= w in clip space and likewise for y and z, so each plane is the last row
// plus or minus another row. Depth is taken as -1 to 1, so the matrices given must be of the _NO
// kind.
struct Frustum {
    std::array<glm::vec4, 6> planes;
    explicit Frustum(const glm::mat4& m) {
        // glm stores columns, so a row is collected across all four of them.
        const auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
        const glm::vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
        planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
        for (glm::vec4& p : planes) {
            const float len = glm::length(glm::vec3(p));
            // Dividing by the normal's length turns the plane equation into a distance in world
            // units, which can be compared with a sphere's radius. A zero normal is divided by 1
            // instead.
            p /= len > 0 ? len : 1.0f;
        }
    }
    // Errs toward keeping: a sphere near a corner can lie outside the volume without being wholly
    // behind a single plane, and then it counts as seen.
    bool Sees(const glm::vec4& sphere) const {
        for (const glm::vec4& p : planes) {
            // At a distance of -3 from a plane, a sphere of radius 2 is wholly outside and one of
            // radius 4 still reaches in.
            if (glm::dot(glm::vec3(p), glm::vec3(sphere)) + p.w < -sphere.w) {
                return false;
            }
        }
        return true;
    }
    // Whether any part of the sphere swept `length` along `dir` is inside.
    bool SeesSwept(const glm::vec4& sphere, const glm::vec3& dir, float length) const {
        for (const glm::vec4& p : planes) {
            const float d0 = glm::dot(glm::vec3(p), glm::vec3(sphere)) + p.w;
            const float d1 = d0 + glm::dot(glm::vec3(p), dir) * length;
            // The distance changes evenly along the sweep, so the larger end value is the closest
            // the sphere comes to the inner side. Starting at -10 and ending at -2, a sphere of
            // radius 3 is kept although its start is far outside.
            if (std::max(d0, d1) < -sphere.w) {
                return false;
            }
        }
        return true;
    }
};

void Uniform(int location, const glm::mat4& m) {
    glUniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(m));
}
void Uniform(int location, const glm::vec3& v) {
    glUniform3fv(location, 1, glm::value_ptr(v));
}

// A zero, tiny or non-finite direction becomes straight down, so a badly set light cannot put NaN
// into the matrices or uniforms.
glm::vec3 SafeDirection(glm::vec3 d) {
    const float len = glm::length(d);
    return len > 1e-6f && std::isfinite(len) ? d / len : glm::vec3(0, -1, 0);
}

// Blending never touches the target's alpha, so screenshots stay opaque.
void BlendAdd(bool additive) {
    if (additive) {
        glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
    } else {
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    }
}

// FNV-1a over the bytes that decide what the shadow map holds.
struct ShadowKey {
    uint64_t value = 14695981039346656037ull;
    void Add(const void* data, size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; ++i) {
            // The result depends on the order of the bytes, so the same casters listed in another
            // order count as a change. That costs a redraw and nothing more.
            value = (value ^ p[i]) * 1099511628211ull;
        }
    }
};

// Grows to at least double, so a slowly growing scene does not reallocate at every step: from 1000
// bytes, a request for 1200 gives 2000 and one for 5000 gives 5000. The buffer stays bound, and
// the callers' glBufferSubData right after it relies on that.
void EnsureBuffer(unsigned buffer, size_t& capacity, size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (bytes > capacity) {
        capacity = std::max(bytes, capacity * 2);
    }
    // Orphaning lets the driver hand us fresh storage instead of waiting for the last frame.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
}
} // namespace

// Needs its context current before any GL call. If a program fails to build, ready stays false and
// the constructor stops before it makes buffers; Render, RenderPicture and ReadPixels then return
// early.
Renderer::Renderer(GraphicsContext& ctx, const RenderSettings& s) : context(ctx), settings(s) {
    context.MakeCurrent();
    gpu::BeginGeneration();
    depth.id = shaders::Build("depth", shaders::kDepthVertex, shaders::kDepthFragment);
    sky.id = shaders::Build("sky", shaders::kSkyVertex, shaders::kSkyFragment);
    particle.id = shaders::Build("particle", shaders::kParticleVertex, shaders::kParticleFragment);
    line.id = shaders::Build("line", shaders::kLineVertex, shaders::kLineFragment);
    canvasProgram.id = shaders::Build("canvas", shaders::kCanvasVertex, shaders::kCanvasFragment);
    resolvePlain.id = shaders::Build("resolve", shaders::kResolveVertex, shaders::kResolveFragment);
    resolveFxaa.id =
        shaders::Build("resolve", shaders::kResolveVertex, shaders::kResolveFragment, "#define FXAA\n");
    // Copying the kept shadow map is a plain copy where the driver has it, a blit elsewhere.
    copyImage = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image");
    // Two lit variants are built up front, the plainest and a common one (1 + 2 + 4 + 32 = 39), so
    // a broken lit shader shows at start-up. The others are built when a batch first needs them.
    ready = Lit(0) && Lit(kVarTexture | kVarShadow | kVarPoints | (1u << kVarFogShift)) && depth.id &&
            sky.id && particle.id && line.id && canvasProgram.id && resolvePlain.id && resolveFxaa.id;
    if (!ready) {
        return;
    }
    const auto loc = [](unsigned program, const char* name) { return glGetUniformLocation(program, name); };
    depth.viewProj = loc(depth.id, "uViewProj");
    sky.rotation = loc(sky.id, "uRotation");
    sky.tanHalf = loc(sky.id, "uTanHalf");
    sky.top = loc(sky.id, "uTop");
    sky.horizon = loc(sky.id, "uHorizon");
    sky.bottom = loc(sky.id, "uBottom");
    sky.sunToLight = loc(sky.id, "uSunToLight");
    sky.sunColour = loc(sky.id, "uSunColour");
    sky.clouds = loc(sky.id, "uClouds");
    sky.cloudParams = loc(sky.id, "uCloudParams");
    sky.horizonClip = loc(sky.id, "uHorizonClip");
    glUseProgram(sky.id);
    // A sampler's unit is stored in the program, so setting it once is enough. DrawSky binds the
    // cloud cover to this same unit 2.
    glUniform1i(sky.clouds, 2);
    particle.viewProj = loc(particle.id, "uViewProj");
    particle.right = loc(particle.id, "uCameraRight");
    particle.up = loc(particle.id, "uCameraUp");
    particle.forward = loc(particle.id, "uCameraForward");
    particle.additive = loc(particle.id, "uAdditive");
    line.viewProj = loc(line.id, "uViewProj");
    line.additive = loc(line.id, "uAdditive");
    canvasProgram.screen = loc(canvasProgram.id, "uScreen");
    canvasProgram.texture = loc(canvasProgram.id, "uTexture");
    glUseProgram(canvasProgram.id);
    glUniform1i(canvasProgram.texture, 0);
    for (ResolveProgram* r : {&resolvePlain, &resolveFxaa}) {
        r->texel = loc(r->id, "uTexel");
        r->sharpen = loc(r->id, "uSharpen");
        glUseProgram(r->id);
        glUniform1i(loc(r->id, "uScene"), 0);
    }

    if (!context.IsOffscreen()) {
        // The background pass blends by the alpha already in the target. A window may have been
        // given none, in which case Render sends the scene through its own target.
        GLint alphaBits = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT,
                                              GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
        windowHasAlpha = alphaBits >= 8;
    }

    // Holds no attributes. The sky and the resolve draw three vertices without any vertex data,
    // but a core profile still wants a vertex array bound.
    glGenVertexArrays(1, &emptyVao);
    glGenBuffers(1, &instanceBuffer);

    glGenVertexArrays(1, &particleVao);
    glGenBuffers(1, &particleBuffer);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
    // Three vec4 per particle at offsets 0, 16 and 32, laid out as PrepareParticles fills them.
    // The divisor of 1 advances them once per particle, so the four corners of its quad share the
    // same data.
    for (GLuint k = 0; k < 3; ++k) {
        glEnableVertexAttribArray(k);
        glVertexAttribPointer(k, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleData),
                              reinterpret_cast<void*>(k * 16));
        glVertexAttribDivisor(k, 1);
    }

    glGenVertexArrays(1, &lineVao);
    glGenBuffers(1, &lineBuffer);
    glBindVertexArray(lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    // The packed colour follows the three position floats, hence offset 12. Its four bytes arrive
    // in the shader as values from 0 to 1.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(LineVertex), reinterpret_cast<void*>(12));

    glGenVertexArrays(1, &canvasVao);
    glGenBuffers(1, &canvasBuffer);
    glBindVertexArray(canvasVao);
    glBindBuffer(GL_ARRAY_BUFFER, canvasBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(CanvasVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(CanvasVertex), reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    // Two floats of position and two of texture coordinate come first, which puts the colour at
    // byte 16.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(CanvasVertex), reinterpret_cast<void*>(16));
    glBindVertexArray(0);

    // Room for a sizeable scene from the start. Prepare clears these arrays without freeing them,
    // so they settle at the largest frame seen.
    items.reserve(4096);
    batches.reserve(512);
    instanceData.reserve(4096);
    spheres.reserve(4096);
    particleData.reserve(4096);
    lineVertices.reserve(1024);
    passes.reserve(8);
}

// GL ignores the name 0 in these delete calls, so targets, maps and programs that were never made
// need no tests. The context must be current, or the names would be looked up in another one.
Renderer::~Renderer() {
    context.MakeCurrent();
    for (LitProgram& p : litVariants) {
        glDeleteProgram(p.id);
    }
    glDeleteProgram(depth.id);
    glDeleteProgram(sky.id);
    glDeleteProgram(particle.id);
    glDeleteProgram(line.id);
    glDeleteProgram(canvasProgram.id);
    glDeleteProgram(resolvePlain.id);
    glDeleteProgram(resolveFxaa.id);
    glDeleteFramebuffers(1, &sceneFbo);
    glDeleteTextures(1, &sceneColour);
    glDeleteRenderbuffers(1, &sceneDepth);
    const unsigned vaos[] = {emptyVao, particleVao, lineVao, canvasVao};
    glDeleteVertexArrays(4, vaos);
    const unsigned buffers[] = {instanceBuffer, particleBuffer, lineBuffer, canvasBuffer};
    glDeleteBuffers(4, buffers);
    glDeleteFramebuffers(1, &fbo);
    glDeleteFramebuffers(1, &pictureFbo);
    glDeleteRenderbuffers(1, &colourBuffer);
    glDeleteRenderbuffers(1, &depthBuffer);
    glDeleteFramebuffers(1, &shadowFbo);
    glDeleteTextures(1, &shadowTexture);
    glDeleteFramebuffers(1, &stillFbo);
    glDeleteTextures(1, &stillTexture);
    gpu::EndGeneration();
}

// Gives the lit program for a set of variant bits, building it on first use, or null when it does
// not compile. A failure is remembered, so a broken variant is not compiled again in every frame.
// A fresh build also leaves that program in use.
Renderer::LitProgram* Renderer::Lit(uint32_t variant) {
    LitProgram& p = litVariants[variant % kVariantCount];
    if (p.id || p.failed) {
        return p.id ? &p : nullptr;
    }
    std::string defines;
    const std::pair<uint32_t, const char*> names[] = {
        {kVarTexture, "TEXTURE"},   {kVarShadow, "SHADOW"},   {kVarPoints, "POINTS"},    {kVarUnlit, "UNLIT"},
        {kVarAdditive, "ADDITIVE"}, {kVarTerrain, "TERRAIN"}, {kVarFogAlpha, "FOGALPHA"}};
    for (const auto& [bit, name] : names) {
        if (variant & bit) {
            defines += std::string("#define ") + name + "\n";
        }
    }
    // The shader gets the fog mode as a number from 1 to 3, and no FOG define at all when fog is
    // off.
    if (const uint32_t fog = (variant >> kVarFogShift) & 3u) {
        defines += "#define FOG " + std::to_string(fog) + "\n";
    }
    if (variant & kVarTerrain) {
        // The stored count is one less than the layers, so 0 in the bits becomes LAYERS 1 and 3
        // becomes LAYERS 4.
        defines += "#define LAYERS " + std::to_string(((variant >> kVarLayerShift) & 3u) + 1u) + "\n";
    }
    p.id = shaders::Build("lit", shaders::kLitVertex, shaders::kLitFragment, defines);
    ++stats.programsBuilt;
    if (!p.id) {
        p.failed = true;
        return nullptr;
    }
    const auto loc = [&](const char* name) { return glGetUniformLocation(p.id, name); };
    // A uniform that a variant does not use has location -1, and GL ignores writes to it.
    // SetPassUniforms can therefore set the whole list for every variant.
    p.viewProj = loc("uViewProj");
    p.shadowMatrix = loc("uShadowMatrix");
    p.tiling = loc("uTiling");
    p.texture = loc("uTexture");
    p.shadowMap = loc("uShadowMap");
    p.shadowStrength = loc("uShadowStrength");
    p.sunToLight = loc("uSunToLight");
    p.sunColour = loc("uSunColour");
    p.ambient = loc("uAmbient");
    p.pointCount = loc("uPointCount");
    p.pointPosition = loc("uPointPosition");
    p.pointColour = loc("uPointColour");
    p.cameraPosition = loc("uCameraPosition");
    p.cameraForward = loc("uCameraForward");
    p.fogParams = loc("uFogParams");
    p.fogColour = loc("uFogColour");
    p.layerScale = loc("uLayerScale");
    p.layerSelect = loc("uLayerSelect");
    p.coveredArea = loc("uCoveredArea");
    p.coveredNear = loc("uCoveredNear");
    p.opaque = loc("uOpaque");
    glUseProgram(p.id);
    // Fixed units for all lit programs: 0 the texture or terrain weights, 1 the shadow map, 2 to 5
    // the terrain layers. Submit and DrawBatches bind by the same numbers.
    glUniform1i(p.texture, 0);
    glUniform1i(p.shadowMap, 1);
    for (int k = 0; k < 4; ++k) {
        glUniform1i(loc(("uLayer" + std::to_string(k)).c_str()), 2 + k);
    }
    return &p;
}

// Affects offscreen contexts only, since a window's size comes from the context. The buffers
// themselves are remade at the next CreateTarget.
void Renderer::SetTargetSize(glm::ivec2 size) {
    if (size.x < 1 || size.y < 1 || size.x > 16384 || size.y > 16384) {
        Log::Warning("render: target size " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                     " is out of range, kept " + std::to_string(offscreenSize.x) + "x" +
                     std::to_string(offscreenSize.y));
        return;
    }
    offscreenSize = size;
}

glm::ivec2 Renderer::TargetSize() const {
    return context.IsOffscreen() ? offscreenSize : context.DrawableSize();
}

void Renderer::CreateTarget() {
    targetSize = TargetSize();
    // A window brings its own framebuffer. Offscreen buffers are kept until the size differs from
    // the one they were made for.
    if (!context.IsOffscreen() || fboSize == targetSize) {
        return;
    }
    if (!fbo) {
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &colourBuffer);
        glGenRenderbuffers(1, &depthBuffer);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, colourBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, targetSize.x, targetSize.y);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, targetSize.x, targetSize.y);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("render: offscreen framebuffer is incomplete");
    }
    fboSize = targetSize;
}

// The colour is a texture because ResolveScene samples it. The depth is only ever tested against,
// so a renderbuffer will do.
void Renderer::CreateSceneTarget() {
    if (sceneFboSize == sceneSize) {
        return;
    }
    if (!sceneFbo) {
        glGenFramebuffers(1, &sceneFbo);
        glGenTextures(1, &sceneColour);
        glGenRenderbuffers(1, &sceneDepth);
    }
    glBindTexture(GL_TEXTURE_2D, sceneColour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sceneSize.x, sceneSize.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The texture has a single level, and GL's default minifying filter expects mipmaps, without
    // which it would count as incomplete. Clamping keeps taps at the edge from wrapping to the
    // opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, sceneSize.x, sceneSize.y);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("render: the scaled scene's framebuffer is incomplete");
    }
    sceneFboSize = sceneSize;
}

// Makes or resizes one of the two shadow maps. It reads shadowSize, so the caller sets that first.
void Renderer::EnsureShadowMap(unsigned& fboName, unsigned& texture) {
    if (!fboName) {
        glGenFramebuffers(1, &fboName);
        glGenTextures(1, &texture);
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    // Float depth: llvmpipe compares it as it is, with no unpacking per tap.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
    // Linear filtering of a compare texture gives 2 × 2 percentage-closer edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Outside the map everything is lit: casters are drawn inside a one-texel ring that stays at
    // the farthest depth, and lookups clamp onto it (cheaper in llvmpipe's sampler than a border
    // colour, which it tests for on every tap).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    // A lookup passes where the compared depth is no farther from the light than the stored one. A
    // map left at the farthest depth therefore shades nothing.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, fboName);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    // The framebuffer has depth only, so it is told that no colour is written or read.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    // A map of a new size holds nothing yet.
    stillValid = false;
    shadowValid = false;
}

// Copies the separate scene target to the real one with a full-screen triangle, scaling it up and
// smoothing edges when FXAA is chosen. Tests and blending are off so that every target pixel is
// replaced; the depth and scissor tests are turned back on at the end.
void Renderer::ResolveScene() {
    glBindFramebuffer(GL_FRAMEBUFFER, context.IsOffscreen() ? fbo : 0);
    glViewport(0, 0, targetSize.x, targetSize.y);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    const ResolveProgram& p = settings.antiAliasing == AntiAliasing::Fxaa ? resolveFxaa : resolvePlain;
    glUseProgram(p.id);
    glUniform2f(p.texel, 1.0f / static_cast<float>(sceneSize.x), 1.0f / static_cast<float>(sceneSize.y));
    // Sharpen in proportion to how much the picture is enlarged.
    const float enlarge = static_cast<float>(targetSize.x) / static_cast<float>(std::max(sceneSize.x, 1));
    // A scene 1200 wide on a target 1600 wide is enlarged 1.33 times, which gives about 0.27. The
    // limit of 0.6 is reached at 1.75 times, and at full size the value is 0.
    glUniform1f(p.sharpen, std::clamp((enlarge - 1.0f) * 0.8f, 0.0f, 0.6f));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColour);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
}

// One whole frame. The sizes are settled before Prepare, because it works out the camera
// rectangles and aspects from sceneSize; prepareMs covers the CPU stage alone.
void Renderer::Render(const RenderList& list, std::span<const CameraView> cameras, const Canvas2D* canvas) {
    if (!ready) {
        return;
    }
    context.MakeCurrent();
    stats = FrameStats{};
    targetSize = TargetSize();
    // A NaN or infinite setting counts as 1, because clamp would let NaN through.
    const float scale =
        std::isfinite(settings.renderScale) ? std::clamp(settings.renderScale, 0.25f, 1.0f) : 1.0f;
    // Anti-aliasing needs the separate target even at full scale, since its shader reads the
    // finished picture.
    sceneScaled = scale < 0.999f || settings.antiAliasing != AntiAliasing::Off;
    // Rounded to the nearest pixel and at least 1 x 1: a 1921 x 1081 target at 0.5 gives 961 x
    // 541.
    sceneSize =
        sceneScaled ? glm::max(glm::ivec2(glm::vec2(targetSize) * scale + 0.5f), glm::ivec2(1)) : targetSize;
    stats.sceneSize = sceneSize;
    const auto start = std::chrono::steady_clock::now();
    Prepare(list, cameras);
    if (!context.IsOffscreen() && !windowHasAlpha) {
        for (const CameraPass& pass : passes) {
            // Known only now, because Prepare decides which passes have a background. A switch
            // made here leaves sceneSize at the target's size, so the rectangles already worked
            // out still fit.
            sceneScaled = sceneScaled || pass.under; // the background needs the target's alpha
        }
    }
    stats.prepareMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    Submit(list, canvas);
}

// Shows part of a picture over the whole target without going through Prepare and Submit, so it
// has to flush pending deletes and create the target itself.
void Renderer::RenderPicture(Texture& picture, const Rect& uv) {
    if (!ready) {
        return;
    }
    context.MakeCurrent();
    stats = FrameStats{};
    gpu::FlushDeletes();
    CreateTarget();
    const unsigned texture = picture.GpuHandle();
    if (!pictureFbo) {
        glGenFramebuffers(1, &pictureFbo);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, pictureFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context.IsOffscreen() ? fbo : 0);
    // A blit is cut by the scissor box, and one may still be on from the last frame.
    glDisable(GL_SCISSOR_TEST);
    const float w = static_cast<float>(picture.Width()), h = static_cast<float>(picture.Height());
    // Fractions become whole source pixels: with a picture 200 wide, x 0.25 and width 0.5 select
    // columns 50 to 150.
    const GLint x0 = static_cast<GLint>(std::lround(uv.x * w));
    const GLint x1 = static_cast<GLint>(std::lround((uv.x + uv.width) * w));
    const GLint y0 = static_cast<GLint>(std::lround(uv.y * h));
    const GLint y1 = static_cast<GLint>(std::lround((uv.y + uv.height) * h));
    // The picture's rows run from the top, the target's from the bottom: the blit turns it over.
    glBlitFramebuffer(x0, y0, x1, y1, 0, targetSize.y, targetSize.x, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, context.IsOffscreen() ? fbo : 0);
    stats.sceneSize = targetSize;
}

// ---- CPU side ----------------------------------------------------------------------------------

void Renderer::Prepare(const RenderList& list, std::span<const CameraView> cameras) {
    // Everything is emptied but keeps its capacity. The ranges written below index into these
    // arrays, so nothing may be cleared again before Submit has drawn.
    items.clear();
    batches.clear();
    instanceData.clear();
    particleData.clear();
    lineVertices.clear();
    passes.clear();

    // One bounding sphere per entry of list.meshes, at the same index. A radius of -1 marks an
    // entry without mesh or material, and later loops test for it before they touch the material.
    spheres.resize(list.meshes.size());
    // The limits start inverted. If nothing casts a shadow, the lowest stays above the highest,
    // which PrepareShadows takes as "no casters" before it clamps to them.
    casterMinY = std::numeric_limits<float>::max();
    sceneMinY = std::numeric_limits<float>::max();
    casterMaxY = -std::numeric_limits<float>::max();
    for (size_t i = 0; i < list.meshes.size(); ++i) {
        const MeshInstance& m = list.meshes[i];
        if (!m.mesh || !m.material) {
            spheres[i] = glm::vec4(0, 0, 0, -1);
            continue;
        }
        const glm::mat4& w = m.world;
        // The longest of the matrix's three axes scales the radius, so uneven scaling cannot make
        // the sphere too small: scales of 1, 2 and 0.5 turn a radius of 3 into 6. Taking one root
        // after the maximum saves two.
        const float scale = std::sqrt(
            std::max({glm::dot(glm::vec3(w[0]), glm::vec3(w[0])), glm::dot(glm::vec3(w[1]), glm::vec3(w[1])),
                      glm::dot(glm::vec3(w[2]), glm::vec3(w[2]))}));
        spheres[i] =
            glm::vec4(glm::vec3(w * glm::vec4(m.mesh->BoundsCentre(), 1.0f)), m.mesh->BoundsRadius() * scale);
        sceneMinY = std::min(sceneMinY, spheres[i].y - spheres[i].w);
        if (m.material->castShadows) {
            casterMinY = std::min(casterMinY, spheres[i].y - spheres[i].w);
            casterMaxY = std::max(casterMaxY, spheres[i].y + spheres[i].w);
        }
    }

    for (const CameraView& c : cameras) {
        CameraPass pass{};
        pass.camera = &c;
        pass.rect = c.PixelRect(sceneSize);
        // A camera whose rectangle has no area is dropped here, so it neither draws nor places the
        // shadows.
        if (pass.rect.z <= 0 || pass.rect.w <= 0) {
            continue;
        }
        passes.push_back(pass);
    }
    // Lower depth draws first. Being stable, the sort leaves cameras of equal depth in the
    // caller's order, which also decides which of them places the shadows.
    StableInsertionSort(passes.begin(), passes.end(), [](const CameraPass& a, const CameraPass& b) {
        return a.camera->depth < b.camera->depth;
    });

    // PrepareCamera reads shadowActive and shadowFar to decide which batches look up shadows, so
    // this has to be finished first.
    PrepareShadows(list);
    for (CameraPass& pass : passes) {
        PrepareCamera(list, pass);
        PrepareParticles(list, pass);
        PrepareLines(list, pass);
    }
}

// Fits the light's box to the view, collects the casters and decides which maps can be kept. The
// casters are split in two: still ones fill a map that can last many frames, and moving ones are
// drawn over a copy of it. An early return leaves both maps and their keys untouched, so they may
// serve again once shadows are back.
void Renderer::PrepareShadows(const RenderList& list) {
    shadowActive = false;
    shadowReuse = false;
    stillReuse = false;
    shadowMoving = false;
    stillBatches = {};
    movingBatches = {};
    const DirectionalLight& sun = list.environment.sun;
    if (!settings.shadows || settings.shadowMapSize <= 0 || !sun.enabled || !sun.shadows) {
        return;
    }
    const CameraPass* shadowPass = nullptr;
    // The passes are already in depth order, so the first that may draw shadows places the map for
    // all of them.
    for (const CameraPass& p : passes) {
        if (p.camera->drawsShadows) {
            shadowPass = &p;
            break;
        }
    }
    if (!shadowPass) {
        return;
    }
    // The corners of the camera's view from its near plane out to the shadow distance.
    const CameraView& cam = *shadowPass->camera;
    const float nearD = std::max(cam.nearClip, 0.01f);
    // The shadow distance is held inside the camera's own range: 80 with a far clip of 50 becomes
    // 50. The 0.1 keeps the upper limit above the lower, as clamp requires.
    const float farD = std::clamp(settings.shadowDistance, nearD + 0.1f, std::max(cam.farClip, nearD + 0.1f));
    // Half the view's height at a distance of 1. At 90 degrees it is 1, so 10 metres out the view
    // reaches 10 up and 10 down. The angle is kept off 0 and 180, where the tangent is useless.
    const float t = std::tan(glm::radians(std::clamp(cam.fieldOfView, 1.0f, 179.0f)) * 0.5f);
    const float aspect = cam.AspectFor(sceneSize);
    const glm::vec3 f = cam.Forward(), r = cam.rotation * glm::vec3(1, 0, 0),
                    u = cam.rotation * glm::vec3(0, 1, 0);
    glm::vec3 corners[8];
    int k = 0;
    for (float d : {nearD, farD}) {
        for (float sx : {-1.0f, 1.0f}) {
            for (float sy : {-1.0f, 1.0f}) {
                corners[k] = cam.position + f * d + r * (sx * t * aspect * d) + u * (sy * t * d);
                // Nothing above the highest caster or below the lowest needs shadows: view that
                // reaches into the sky does not widen the map.
                if (casterMinY <= casterMaxY) {
                    corners[k].y = std::clamp(corners[k].y, casterMinY, casterMaxY);
                }
                ++k;
            }
        }
    }
    // Fit the light's box around the view out to the shadow distance, seen from the light. Its
    // sides are rounded up to whole steps plus one step of margin, and its corner and depth range
    // snapped to a grid of about a step (in whole texels, so shadows do not crawl when it moves):
    // the box then stays put while the camera moves or turns a little, and so can the map.
    const glm::vec3 dir = SafeDirection(sun.direction);
    // The view matrix cannot be built when the up vector is parallel to the direction, so a nearly
    // vertical light uses z instead.
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // Placed at the world's origin and not at the camera, so light-space coordinates depend on the
    // sun's direction alone. The snapping below relies on it: a camera that moves does not shift
    // the grid.
    const glm::mat4 lightView = glm::lookAtLH(glm::vec3(0.0f), dir, up);
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const glm::vec3& c : corners) {
        const glm::vec3 l = glm::vec3(lightView * glm::vec4(c, 1.0f));
        lo = glm::min(lo, l);
        hi = glm::max(hi, l);
    }
    // A shadow distance of 80 gives steps of 10 metres. Short distances use at least 2.
    const float step = std::max(2.0f, std::ceil(farD / 8.0f));
    const float mapTexels = static_cast<float>(settings.shadowMapSize);
    const auto fitAxis = [&](float low, float high, float& origin, float& extent) {
        // A span of 43 with steps of 10 becomes (5 + 1) * 10 = 60. The size changes only when the
        // span crosses a step, not with every turn of the camera.
        extent = (std::ceil((high - low) / step) + 1.0f) * step;
        const float texel = extent / mapTexels;
        // With an extent of 60 over 2048 texels a step of 10 holds 341.3 texels, so the grid cell
        // is 341 whole texels, about 9.99 metres.
        const float cell = std::max(std::floor(step / texel), 1.0f) * texel; // at most a step
        // Rounding down moves the start back by less than one cell. The spare step in the extent
        // makes up for that, so the far side is still covered.
        origin = std::floor(low / cell) * cell;
    };
    float x0, width, y0, height;
    fitAxis(lo.x, hi.x, x0, width);
    fitAxis(lo.y, hi.y, y0, height);
    // Casters up to this far toward the light still shadow the view.
    const float behind = std::max(farD, 50.0f);
    // Rounded outward to whole steps, near down and far up, so small moves leave the depth range
    // and with it the matrix unchanged.
    const float zNear = std::floor((lo.z - behind) / step) * step;
    const float zFar = std::ceil(hi.z / step) * step;
    // The _NO projection gives -1 to 1 on each axis, which is what GL clips to and what Frustum
    // expects.
    const glm::mat4 proj = glm::orthoLH_NO(x0, x0 + width, y0, y0 + height, zNear, zFar);
    shadowViewProj = proj * lightView;
    shadowFar = farD;
    // Moves clip coordinates into the 0 to 1 range that texture lookups use: -1 becomes 0 and 1
    // becomes 1, for x, y and depth alike.
    const glm::mat4 bias =
        glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    shadowMatrix = bias * shadowViewProj;
    shadowActive = true;

    const Frustum frustum(shadowViewProj);
    // A caster matters only if its shadow can fall in the view out to the shadow distance: its
    // bounding sphere swept along the light down to the lowest thing in the scene (or through the
    // whole map when the light does not fall).
    const Frustum shadowedView(
        glm::perspectiveLH_NO(glm::radians(std::clamp(cam.fieldOfView, 1.0f, 179.0f)), aspect, nearD, farD) *
        cam.View());
    const size_t from = items.size();
    // Still casters and moving ones are summed up apart: the still map is kept while its part
    // holds, even when something moves every frame (soldiers in a town).
    ShadowKey still, moving;
    // The box and the map's size go in first, so a box that has jumped to the next grid cell
    // changes the key even when the casters are the same.
    still.Add(&shadowViewProj, sizeof(shadowViewProj));
    still.Add(&settings.shadowMapSize, sizeof(settings.shadowMapSize));
    for (size_t i = 0; i < list.meshes.size(); ++i) {
        const MeshInstance& m = list.meshes[i];
        // The radius test comes first, because entries it rejects may have no material. Only
        // opaque materials cast shadows.
        if (spheres[i].w < 0 || !m.material->castShadows ||
            m.material->EffectiveBlend() != BlendMode::Opaque || !frustum.Sees(spheres[i])) {
            continue;
        }
        // A moving caster is drawn only when its shadow can reach the view; the still ones fill
        // the whole box, so their map does not change as the camera turns inside it.
        const float reach = dir.y < -0.01f ? std::max(spheres[i].y - sceneMinY, 0.0f) / -dir.y : zFar - zNear;
        // With the sphere's centre at height 12, the lowest thing at 2 and a direction falling 0.5
        // per metre, the shadow is followed for 10 / 0.5 = 20 metres.
        if (!m.still && !shadowedView.SeesSwept(spheres[i], dir, reach)) {
            continue;
        }
        const Mesh* mesh = m.mesh;
        const uint32_t version = mesh->Version();
        // Each caster adds what shapes its depth: which mesh, that mesh's version and where it
        // stands. Colours and textures are left out, so changing them does not redraw the map.
        ShadowKey& key = m.still ? still : moving;
        key.Add(&mesh, sizeof(mesh));
        key.Add(&version, sizeof(version));
        key.Add(&m.world, sizeof(m.world));
        // The flags only tell the two kinds apart until they are split below.
        items.push_back(DrawItem{m.mesh, nullptr, 0, 0, m.still ? 1u : 0u, 0, static_cast<uint32_t>(i)});
        ++stats.shadowCasters;
        stats.shadowCastersMoving += m.still ? 0 : 1;
    }
    const bool sameSize = shadowSize == settings.shadowMapSize;
    // The key is stored at once although the map is drawn later, in Submit. That holds because a
    // still map that is not reused is always redrawn in the same frame.
    stillReuse = stillValid && still.value == stillKey && sameSize;
    stillKey = still.value;
    shadowMoving = stats.shadowCastersMoving > 0;
    // The still key is mixed into the moving one, since the frame's map begins as a copy of the
    // still map: when either group changes, it is drawn again.
    if (shadowMoving) {
        // Nothing that shapes the frame's map changed since it was drawn: keep it.
        moving.Add(&still.value, sizeof(still.value));
        shadowReuse = shadowValid && moving.value == shadowKey && sameSize;
        shadowKey = moving.value;
    } else {
        shadowReuse = stillReuse; // the still map is the frame's map
        // The moving map is not kept up during frames in which nothing moves, so it may not be
        // reused when movement starts again.
        shadowValid = false;
    }
    if (shadowReuse) {
        // The items array is only scratch space here. It is trimmed back so the cameras start from
        // a clean tail.
        items.resize(from);
        return;
    }
    // Still casters go to the front and moving ones to the back, because AppendBatches takes a
    // tail. The moving tail is taken first, then the still part that remains.
    const auto split = std::stable_partition(items.begin() + static_cast<std::ptrdiff_t>(from), items.end(),
                                             [](const DrawItem& d) { return d.flags != 0; });
    const auto byMesh = [](const DrawItem& a, const DrawItem& b) { return a.mesh < b.mesh; };
    // Each half is sorted by mesh so that equal meshes lie side by side and share one instanced
    // draw.
    std::sort(items.begin() + static_cast<std::ptrdiff_t>(from), split, byMesh);
    std::sort(split, items.end(), byMesh);
    const size_t stillCount =
        static_cast<size_t>(split - (items.begin() + static_cast<std::ptrdiff_t>(from)));
    AppendBatches(list.meshes, items, from + stillCount, movingBatches);
    // The kept map already holds the still casters, so only the moving batches are needed.
    if (stillReuse) {
        items.resize(from);
    } else {
        AppendBatches(list.meshes, items, from, stillBatches);
    }
}

// Turns the items from a start index to the end into batches, writes one InstanceData for each and
// cuts them off the array. Only neighbours merge, so the order of the items decides the number of
// draws: meshes A A B A make three batches of 2, 1 and 1. The order is kept, which the transparent
// items depend on.
void Renderer::AppendBatches(const std::vector<MeshInstance>& source, std::vector<DrawItem>& drawItems,
                             size_t from, Range& out) {
    out.first = static_cast<uint32_t>(batches.size());
    for (size_t k = from; k < drawItems.size(); ++k) {
        const DrawItem& it = drawItems[k];
        const MeshInstance& m = source[it.index];
        // Only a batch made by this same call may be extended. Growing an earlier one would add
        // instances to another range.
        Batch* last = batches.size() > out.first ? &batches.back() : nullptr;
        // Whatever is set once per batch has to match. Colour and emission travel with each
        // instance, so differently tinted copies of a mesh still merge. The first item's material
        // stands for the whole batch.
        if (!last || last->mesh != it.mesh || last->texture != it.texture || last->flags != it.flags ||
            last->tiling.x != it.tilingX || last->tiling.y != it.tilingY) {
            batches.push_back(Batch{m.mesh,
                                    const_cast<Texture*>(it.texture),
                                    m.material,
                                    {it.tilingX, it.tilingY},
                                    it.flags,
                                    static_cast<uint32_t>(instanceData.size()),
                                    0});
            last = &batches.back();
        }
        instanceData.push_back(
            InstanceData{m.world, m.material->colour, glm::vec4(m.material->emission, 0.0f)});
        ++last->count;
    }
    out.count = static_cast<uint32_t>(batches.size()) - out.first;
    drawItems.resize(from);
}

// Builds what one camera draws: its matrices and fog, the opaque and transparent batches, the
// background and the nearest point lights. Shares the frame's arrays with the other passes and
// only notes its own ranges.
void Renderer::PrepareCamera(const RenderList& list, CameraPass& pass) {
    const CameraView& cam = *pass.camera;
    pass.view = cam.View();
    pass.projection = cam.Projection(cam.AspectFor(sceneSize));
    pass.viewProj = pass.projection * pass.view;
    const Frustum frustum(pass.viewProj);
    const glm::vec3 forward = cam.Forward();
    const float shadowReach = shadowActive ? shadowFar : 0.0f;

    // The fog of a camera that draws the world ends by its far clip, so nothing is cut off
    // there: missions change the far clip at run time (150 on the ground, 700 in the air).
    // Overlay cameras (the weapon's) keep the scene's fog as it is.
    const Environment& env = list.environment;
    float fogStart = env.fogStart, fogEnd = env.fogEnd, density = env.fogDensity;
    const bool worldCamera = cam.clear == ClearFlags::Sky || cam.clear == ClearFlags::SolidColour;
    if (worldCamera && env.fog != FogMode::Off) {
        const float far = std::max(cam.farClip, 1.0f);
        // With a far clip of 150, fog from 200 to 300 becomes 90 to 150. The start is held to 60%
        // of the end, so the fade keeps some length.
        fogEnd = std::min(fogEnd, far);
        fogStart = std::min(fogStart, fogEnd * 0.6f);
        // At least 4 / far for exponential fog and 2 / far for the squared kind. Both leave
        // exp(-4), about 2%, visible at the far clip; a clip of 200 asks for 0.02 or 0.01.
        density = std::max(density, (env.fog == FogMode::Exponential ? 4.0f : 2.0f) / far);
    }
    // The last part is one over the fade's length, ready to multiply with. The lower limit avoids
    // dividing by zero when start and end meet.
    pass.fog = glm::vec4(fogStart, fogEnd, density, 1.0f / std::max(fogEnd - fogStart, 1e-4f));
    // Instances wholly nearer than this see no fog (a visibility over 99%) and skip it.
    const float fogFrom = pass.fogFrom = env.fog == FogMode::Off           ? std::numeric_limits<float>::max()
                                         : env.fog == FogMode::Linear      ? fogStart
                                         : env.fog == FogMode::Exponential ? 0.01f / std::max(density, 1e-6f)
                                                                           : 0.1f / std::max(density, 1e-6f);

    const size_t from = items.size();
    for (size_t i = 0; i < list.meshes.size(); ++i) {
        const MeshInstance& m = list.meshes[i];
        // The layer is cut to five bits, because shifting a 32-bit value by 32 or more is
        // undefined. The sphere test comes last, being the dearest.
        if (spheres[i].w < 0 || m.material->shadowsOnly || (cam.cullingMask & (1u << (m.layer & 31u))) == 0 ||
            !frustum.Sees(spheres[i])) {
            ++stats.culled;
            continue;
        }
        const Material& mat = *m.material;
        uint32_t flags = static_cast<uint32_t>(mat.EffectiveBlend());
        flags |= mat.unlit ? kUnlit : 0u;
        flags |= mat.depthOffset ? kDepthOffset : 0u;
        // Measured along the view direction, not as a straight line to the camera, and taken at
        // the sphere's centre.
        const float distance = glm::dot(glm::vec3(spheres[i]) - cam.position, forward);
        // Past the shadow map's reach nothing is shadowed: those batches skip the lookup.
        const bool inShadowRange = distance - spheres[i].w < shadowReach;
        flags |= mat.receiveShadows && inShadowRange ? kReceiveShadows : 0u;
        // The texture of a terrain material holds the layer weights, so layers without that map
        // are drawn as an ordinary surface.
        flags |= mat.layerCount > 0 && mat.texture ? kTerrain : 0u;
        // For exponential fog of density 0.01, fogFrom is 0.01 / 0.01 = 1 metre, and for the
        // squared kind 0.1 / 0.01 = 10. The test uses the far side of the sphere, so an instance
        // that is partly in the fog gets it.
        flags |= distance + spheres[i].w > fogFrom ? kFogged : 0u;
        // A scale in metres travels as negative tiling (repeats per metre), which the vertex
        // stage reads as "lay it on the faces".
        const glm::vec2 tiling =
            mat.textureScale > 0 ? glm::vec2(-1.0f / mat.textureScale) : glm::vec2(mat.tiling);
        items.push_back(DrawItem{m.mesh, mat.texture.get(), tiling.x, tiling.y, flags, distance,
                                 static_cast<uint32_t>(i)});
        ++stats.instances;
    }
    // Opaque first, grouped by state; then transparent back to front.
    const auto keyLess = [](const DrawItem& a, const DrawItem& b) {
        // Mesh, texture, flags and tiling are the values AppendBatches compares, so equal ones end
        // up next to each other. Distance comes last, since ranking by it earlier would break the
        // batches apart.
        if (a.mesh != b.mesh)
            return a.mesh < b.mesh;
        if (a.texture != b.texture)
            return a.texture < b.texture;
        if (a.flags != b.flags)
            return a.flags < b.flags;
        if (a.tilingX != b.tilingX)
            return a.tilingX < b.tilingX;
        if (a.tilingY != b.tilingY)
            return a.tilingY < b.tilingY;
        return a.distance < b.distance; // front to back: the depth test then skips hidden pixels
    };
    // The order inside each half does not matter here, as both are sorted right after.
    const auto split = std::partition(items.begin() + static_cast<std::ptrdiff_t>(from), items.end(),
                                      [](const DrawItem& d) { return (d.flags & kBlendMask) == 0; });
    std::sort(items.begin() + static_cast<std::ptrdiff_t>(from), split, keyLess);
    // Blending depends on order, so only distance counts here. Batches form just where neighbours
    // happen to share their state.
    std::sort(split, items.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
    // AppendBatches takes everything from a start index to the end, so put the transparent run
    // first and the opaque run after it, then take the opaque tail and the transparent rest.
    const size_t transparentCount = static_cast<size_t>(items.end() - split);
    // With three opaque and two transparent items, O O O T T becomes T T O O O. The opaque tail
    // then starts at from + 2, and the second call takes the rest.
    std::rotate(items.begin() + static_cast<std::ptrdiff_t>(from), split, items.end());
    AppendBatches(list.meshes, items, from + transparentCount, pass.opaque);
    AppendBatches(list.meshes, items, from, pass.transparent);
    // Runs after the batches are made, when the items array is trimmed again, and reads the
    // projection and fog values set above.
    PrepareBackground(list, pass);

    // The nearest point lights (up to eight) light this camera's view.
    pointOrder.clear();
    for (uint32_t i = 0; i < list.pointLights.size(); ++i) {
        const PointLight& p = list.pointLights[i];
        // Lights that cannot add anything are dropped before the choice, so they do not take one
        // of the eight places.
        if (p.intensity > 0 && p.range > 0 && std::isfinite(p.range)) {
            pointOrder.push_back(i);
        }
    }
    const size_t n = std::min<size_t>(pointOrder.size(), 8);
    // Only the nearest n are put in order and the rest stay unsorted. Squared distances rank the
    // same as real ones and save the root.
    std::partial_sort(pointOrder.begin(), pointOrder.begin() + static_cast<std::ptrdiff_t>(n),
                      pointOrder.end(), [&](uint32_t a, uint32_t b) {
                          const glm::vec3 da = list.pointLights[a].position - cam.position;
                          const glm::vec3 db = list.pointLights[b].position - cam.position;
                          return glm::dot(da, da) < glm::dot(db, db);
                      });
    pass.pointCount = static_cast<int>(n);
    for (size_t k = 0; k < n; ++k) {
        const PointLight& p = list.pointLights[pointOrder[k]];
        // The range travels as the fourth part of the position, and the intensity is already
        // multiplied into the colour.
        pass.pointPosition[k] = glm::vec4(p.position, p.range);
        pass.pointColour[k] = glm::vec4(p.colour * p.intensity, 0.0f);
    }
}

// Works out the pass's far scenery, which has a projection and fog of its own. The results are
// reset first, so a pass without a background keeps an empty range and is drawn the plain way.
void Renderer::PrepareBackground(const RenderList& list, CameraPass& pass) {
    pass.background = {};
    pass.fogToBackground = false;
    pass.under = false;
    const CameraView& cam = *pass.camera;
    if (cam.clear != ClearFlags::Sky || list.background.empty()) {
        return;
    }
    // The background goes in after the opaque scene, tested at the depth where the fog begins:
    // it is shaded only where the scene left the far plane or fades, never under the near
    // ground and walls that hide it.
    pass.under = true;
    const glm::vec4 at = pass.projection * glm::vec4(0.0f, 0.0f, std::min(pass.fogFrom, cam.farClip), 1.0f);
    // The point straight ahead where the fog begins, as a window depth from 0 to 1. With fog off
    // the far clip is the nearer of the two, and that gives a depth of 1.
    pass.backgroundDepth = at.w > 0 ? std::clamp(at.z / at.w * 0.5f + 0.5f, 0.0f, 1.0f) : 1.0f;
    const Environment& env = list.environment;
    const float fov = glm::radians(std::clamp(cam.fieldOfView, 1.0f, 179.0f));
    // The same view and angle with other clip distances, so the background lines up with the scene
    // on screen while reaching far past the camera's far clip.
    pass.backgroundViewProj =
        glm::perspectiveLH_NO(fov, cam.AspectFor(sceneSize), kBackgroundNear, kBackgroundFar) * pass.view;
    // A fogEnd of 300 gives 2000, as 1200 would be too near, and a fogEnd of 800 gives 3200.
    const float end = env.backgroundFogEnd > 0 ? env.backgroundFogEnd : std::max(env.fogEnd * 4.0f, 2000.0f);
    // The start never passes half the end, so the haze has at least that much room to build up.
    const float start = std::min(pass.fog.x, end * 0.5f);
    pass.backgroundFog = glm::vec4(start, end, 0.0f, 1.0f / std::max(end - start, 1e-4f));
    pass.fogToBackground = env.fog != FogMode::Off;
    const Frustum frustum(pass.backgroundViewProj);
    const glm::vec3 forward = cam.Forward();
    const size_t from = items.size();
    for (uint32_t i = 0; i < list.background.size(); ++i) {
        const MeshInstance& m = list.background[i];
        if (!m.mesh || !m.material || (cam.cullingMask & (1u << (m.layer & 31u))) == 0) {
            continue;
        }
        // The spheres array covers list.meshes only, so the bounds are worked out here, in the
        // same way as in Prepare.
        const glm::mat4& w = m.world;
        const float scale = std::sqrt(
            std::max({glm::dot(glm::vec3(w[0]), glm::vec3(w[0])), glm::dot(glm::vec3(w[1]), glm::vec3(w[1])),
                      glm::dot(glm::vec3(w[2]), glm::vec3(w[2]))}));
        const glm::vec4 sphere(glm::vec3(w * glm::vec4(m.mesh->BoundsCentre(), 1.0f)),
                               m.mesh->BoundsRadius() * scale);
        if (!frustum.Sees(sphere)) {
            continue;
        }
        const Material& mat = *m.material;
        // Always fogged and never shadowed: the shadow map covers only the view out to the shadow
        // distance.
        const uint32_t flags = (mat.unlit ? kUnlit : 0u) | kFogged;
        const glm::vec2 tiling =
            mat.textureScale > 0 ? glm::vec2(-1.0f / mat.textureScale) : glm::vec2(mat.tiling);
        items.push_back(DrawItem{m.mesh, mat.texture.get(), tiling.x, tiling.y, flags,
                                 glm::dot(glm::vec3(sphere) - cam.position, forward), i});
    }
    // Nearest first, because this pass is drawn "under" what is already there: the first surface
    // to fill a pixel stays and later ones add nothing.
    std::sort(items.begin() + static_cast<std::ptrdiff_t>(from), items.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.distance < b.distance; });
    AppendBatches(list.background, items, from, pass.background);
}

// Copies the live particles of each emitter this camera sees, alpha blended ones first and then
// additive ones. Each kind is one unbroken range and can be drawn in a single call. Within a range
// they keep the emitters' order; there is no sorting by distance.
void Renderer::PrepareParticles(const RenderList& list, CameraPass& pass) {
    const uint32_t mask = pass.camera->cullingMask;
    for (int additive = 0; additive < 2; ++additive) {
        Range& range = additive ? pass.particlesAdd : pass.particlesAlpha;
        range.first = static_cast<uint32_t>(particleData.size());
        for (const ParticleInstance& pi : list.particles) {
            if (!pi.emitter || (mask & (1u << (pi.layer & 31u))) == 0 ||
                pi.emitter->Settings().additive != static_cast<bool>(additive)) {
                continue;
            }
            const ParticleEmitter& e = *pi.emitter;
            const float stretch = e.Settings().stretch;
            for (const Particle& p : e.Live()) {
                // Position with size, then colour, then velocity times stretch: three vec4, in the
                // order of the attributes set up in the constructor.
                particleData.push_back(ParticleData{glm::vec4(p.position, e.SizeAt(p)), e.ColourAt(p),
                                                    glm::vec4(p.velocity * stretch, 0.0f)});
            }
        }
        range.count = static_cast<uint32_t>(particleData.size()) - range.first;
        stats.particles += static_cast<int>(range.count);
    }
}

// Builds each strip as a flat ribbon turned toward this camera, so every camera needs vertices of
// its own. A strip of n points gives 6 * (n - 1) vertices.
void Renderer::PrepareLines(const RenderList& list, CameraPass& pass) {
    const uint32_t mask = pass.camera->cullingMask;
    const glm::vec3 eye = pass.camera->position;
    for (int additive = 0; additive < 2; ++additive) {
        Range& range = additive ? pass.linesAdd : pass.linesAlpha;
        range.first = static_cast<uint32_t>(lineVertices.size());
        for (const LineInstance& li : list.lines) {
            if (!li.line || (mask & (1u << (li.layer & 31u))) == 0 ||
                li.line->additive != static_cast<bool>(additive) || li.line->points.size() < 2) {
                continue;
            }
            const LineStrip& s = *li.line;
            const size_t n = s.points.size();
            const auto world = [&](size_t i) {
                return s.worldSpace ? s.points[i] : glm::vec3(s.transform * glm::vec4(s.points[i], 1.0f));
            };
            glm::vec3 prevA{}, prevB{};
            uint32_t prevColour = 0;
            for (size_t i = 0; i < n; ++i) {
                const glm::vec3 p = world(i);
                // The direction at a point runs from the one before to the one after, which
                // softens corners. At either end the index is held, so the end point itself stands
                // in for the missing neighbour.
                const glm::vec3 tangent = world(std::min(i + 1, n - 1)) - world(i > 0 ? i - 1 : 0);
                // Runs from 0 to 1 by index, not by length: the third of five points is at 0.5
                // however they are spaced. Strips under two points were skipped, so n - 1 is at
                // least 1.
                const float frac = static_cast<float>(i) / static_cast<float>(n - 1);
                const float width = s.startWidth + (s.endWidth - s.startWidth) * frac;
                // At right angles both to the line and to the sight line, so the ribbon shows its
                // full width. Where the line points straight at the eye there is no such
                // direction, and the width becomes 0.
                glm::vec3 side = glm::cross(tangent, p - eye);
                const float len = glm::length(side);
                side = len > 1e-8f ? side / len * (width * 0.5f) : glm::vec3(0.0f);
                const uint32_t colour = PackColour(s.startColour + (s.endColour - s.startColour) * frac);
                const glm::vec3 a = p - side, b = p + side;
                if (i > 0) {
                    // Two triangles join the previous pair of edge points to this one.
                    // Neighbouring segments share their edge, so the ribbon has no gaps at the
                    // joints.
                    lineVertices.push_back({prevA, prevColour});
                    lineVertices.push_back({prevB, prevColour});
                    lineVertices.push_back({b, colour});
                    lineVertices.push_back({prevA, prevColour});
                    lineVertices.push_back({b, colour});
                    lineVertices.push_back({a, colour});
                }
                prevA = a;
                prevB = b;
                prevColour = colour;
            }
        }
        range.count = static_cast<uint32_t>(lineVertices.size()) - range.first;
    }
}

// ---- GL side -----------------------------------------------------------------------------------

void Renderer::Submit(const RenderList& list, const Canvas2D* canvas) {
    gpu::FlushDeletes();
    CreateTarget();

    // Instances, particles and lines of all passes are uploaded once, before any draw; the passes
    // then read them by offset. Refilling a buffer between draws would swap the storage under the
    // ranges still to come.
    if (!instanceData.empty()) {
        EnsureBuffer(instanceBuffer, instanceCapacity, instanceData.size() * sizeof(InstanceData));
        glBufferSubData(GL_ARRAY_BUFFER, 0,
                        static_cast<GLsizeiptr>(instanceData.size() * sizeof(InstanceData)),
                        instanceData.data());
    }
    if (!particleData.empty()) {
        EnsureBuffer(particleBuffer, particleCapacity, particleData.size() * sizeof(ParticleData));
        glBufferSubData(GL_ARRAY_BUFFER, 0,
                        static_cast<GLsizeiptr>(particleData.size() * sizeof(ParticleData)),
                        particleData.data());
    }
    if (!lineVertices.empty()) {
        EnsureBuffer(lineBuffer, lineCapacity, lineVertices.size() * sizeof(LineVertex));
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(lineVertices.size() * sizeof(LineVertex)),
                        lineVertices.data());
    }

    // Sets the state from scratch, since the last frame's canvas pass leaves blending on and
    // culling off.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW); // left-handed: front faces wind clockwise on screen
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);

    if (shadowActive && !shadowReuse) {
        // A new size remakes both maps. PrepareShadows saw the same difference and reuses neither,
        // so both are filled again before they are read.
        if (shadowSize != settings.shadowMapSize) {
            shadowSize = settings.shadowMapSize;
            EnsureShadowMap(stillFbo, stillTexture);
            EnsureShadowMap(shadowFbo, shadowTexture);
        }
        glUseProgram(depth.id);
        Uniform(depth.viewProj, shadowViewProj);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depths a little away from the light, so lit surfaces do not shade
        // themselves through rounding.
        glPolygonOffset(1.5f, 2.0f);
        // A map of 2048 draws into 2046 texels starting at 1, which leaves the ring around it
        // untouched.
        const GLsizei inner = std::max(shadowSize - 2, 0);
        if (!stillReuse) {
            glBindFramebuffer(GL_FRAMEBUFFER, stillFbo);
            glViewport(0, 0, shadowSize, shadowSize);
            // A clear obeys the scissor, so it is off here: the outer ring has to be reset to the
            // farthest depth as well.
            glDisable(GL_SCISSOR_TEST);
            glClear(GL_DEPTH_BUFFER_BIT);
            glEnable(GL_SCISSOR_TEST); // keep the outer ring clear (see EnsureShadowMap)
            glScissor(1, 1, inner, inner);
            DrawBatches(stillBatches, true);
            stillValid = true;
            stats.stillShadowsRendered = true;
        }
        if (shadowMoving) {
            // The still casters' depth as it is, then the moving ones drawn over it.
            glDisable(GL_SCISSOR_TEST);
            if (copyImage) {
                glCopyImageSubData(stillTexture, GL_TEXTURE_2D, 0, 0, 0, 0, shadowTexture, GL_TEXTURE_2D, 0,
                                   0, 0, 0, shadowSize, shadowSize, 1);
            } else {
                glBindFramebuffer(GL_READ_FRAMEBUFFER, stillFbo);
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo);
                glBlitFramebuffer(0, 0, shadowSize, shadowSize, 0, 0, shadowSize, shadowSize,
                                  GL_DEPTH_BUFFER_BIT, GL_NEAREST);
            }
            glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
            glViewport(0, 0, shadowSize, shadowSize);
            // The copy brought the still map's clear ring along, so no second clear is needed. The
            // scissor keeps the moving casters out of it too.
            glEnable(GL_SCISSOR_TEST);
            glScissor(1, 1, inner, inner);
            DrawBatches(movingBatches, true);
            shadowValid = true;
        }
        // Left on, it would shift the scene's own depths.
        glDisable(GL_POLYGON_OFFSET_FILL);
        stats.shadowMapRendered = true;
    }

    if (sceneScaled) {
        CreateSceneTarget();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, sceneScaled ? sceneFbo : context.IsOffscreen() ? fbo : 0);
    glEnable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE1);
    // With nothing moving the still map is the frame's shadow map. It stays on unit 1 for all
    // passes, and unit 0 is made active again because the texture binds that follow expect it.
    glBindTexture(GL_TEXTURE_2D, !shadowActive ? 0 : shadowMoving ? shadowTexture : stillTexture);
    glActiveTexture(GL_TEXTURE0);

    for (const CameraPass& pass : passes) {
        const CameraView& cam = *pass.camera;
        glViewport(pass.rect.x, pass.rect.y, pass.rect.z, pass.rect.w);
        // Clears ignore the viewport but obey the scissor, so this keeps a camera with a small
        // rectangle from wiping the rest of the picture.
        glScissor(pass.rect.x, pass.rect.y, pass.rect.z, pass.rect.w);
        // Clearing depth has no effect while depth writes are off.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        switch (cam.clear) {
        case ClearFlags::Sky:
            if (pass.under) {
                // Alpha 0 where the scene draws nothing: the background fills it afterwards.
                glClearColor(0, 0, 0, 0);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            } else {
                glClear(GL_DEPTH_BUFFER_BIT); // the sky fills what the opaque pass leaves
            }
            break;
        case ClearFlags::SolidColour:
            glClearColor(cam.background.r, cam.background.g, cam.background.b, cam.background.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case ClearFlags::DepthOnly:
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        // Colour and depth both stay, so this camera's objects are tested against what earlier
        // ones drew.
        case ClearFlags::Nothing:
            break;
        }
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        BeginLitPass(list, pass, false);
        DrawBatches(pass.opaque, false);
        glDisable(GL_BLEND);
        if (pass.under) {
            DrawBackgroundUnder(list, pass);
        } else if (cam.clear == ClearFlags::Sky) {
            DrawSky(list, pass, false, false);
        }

        glEnable(GL_BLEND);
        // Transparent things are still hidden by opaque ones but do not write depth, so they
        // cannot hide each other or the particles and lines after them.
        glDepthMask(GL_FALSE);
        DrawBatches(pass.transparent, false);
        // Which way a ribbon's triangles wind depends on where it is seen from, so nothing may be
        // culled from here on.
        glDisable(GL_CULL_FACE);
        if (pass.particlesAlpha.count + pass.particlesAdd.count > 0) {
            glUseProgram(particle.id);
            Uniform(particle.viewProj, pass.viewProj);
            Uniform(particle.right, cam.rotation * glm::vec3(1, 0, 0));
            Uniform(particle.up, cam.rotation * glm::vec3(0, 1, 0));
            Uniform(particle.forward, cam.Forward());
            glBindVertexArray(particleVao);
            glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
            for (int additive = 0; additive < 2; ++additive) {
                const Range r = additive ? pass.particlesAdd : pass.particlesAlpha;
                if (r.count == 0) {
                    continue;
                }
                BlendAdd(additive != 0);
                glUniform1i(particle.additive, additive);
                // This draw call has no parameter for a first instance, so the attributes are
                // pointed at the range's start instead. Range entry 100 starts at byte 100 *
                // sizeof(ParticleData).
                for (GLuint k = 0; k < 3; ++k) {
                    glVertexAttribPointer(k, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleData),
                                          reinterpret_cast<void*>(r.first * sizeof(ParticleData) + k * 16));
                }
                glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(r.count));
                ++stats.drawCalls;
            }
        }
        if (pass.linesAlpha.count + pass.linesAdd.count > 0) {
            glUseProgram(line.id);
            Uniform(line.viewProj, pass.viewProj);
            glBindVertexArray(lineVao);
            for (int additive = 0; additive < 2; ++additive) {
                const Range r = additive ? pass.linesAdd : pass.linesAlpha;
                if (r.count == 0) {
                    continue;
                }
                BlendAdd(additive != 0);
                glUniform1i(line.additive, additive);
                // Lines are plain vertices, so the range's start goes straight into the call and
                // the attributes stay as they were set.
                glDrawArrays(GL_TRIANGLES, static_cast<GLint>(r.first), static_cast<GLsizei>(r.count));
                ++stats.drawCalls;
            }
        }
        glDepthMask(GL_TRUE);
    }
    // Before the canvas, so the interface is drawn at the target's full resolution and is neither
    // scaled nor smoothed.
    if (sceneScaled) {
        ResolveScene();
    }
    if (canvas && !canvas->Batches().empty()) {
        DrawCanvas(*canvas);
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

// Fills in what the opaque scene left open, first with the far ring and then with the sky. It
// needs the target cleared to alpha 0 and the opaque batches drawn, and it must come before
// anything transparent. Depth range, blending and clipping are put back at the end.
void Renderer::DrawBackgroundUnder(const RenderList& list, const CameraPass& pass) {
    // Every background fragment sits at the depth where the fog begins, so the depth test keeps
    // it out from behind the near scene; the far ring's own depth does not matter, as its rings
    // go from the centre outwards and the first one to cover a pixel stays in front.
    glDepthRange(pass.backgroundDepth, pass.backgroundDepth);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    // "Under": what the scene drew stays in front and the background fills what its alpha
    // leaves (the scene's colour is premultiplied by it).
    glEnable(GL_BLEND);
    // The new colour is weighed by one minus the alpha already there: a pixel at 0.75 takes a
    // quarter of the background. The alpha is filled up in the same way, so after an opaque
    // background surface it is 1 and later ones add nothing.
    glBlendFuncSeparate(GL_ONE_MINUS_DST_ALPHA, GL_ONE, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
    if (pass.background.count > 0) {
        BeginLitPass(list, pass, true);
        // Tells DrawBatches to leave this blending alone and to set the covered area for each
        // batch. It must be off again before the transparent batches are drawn.
        underPass = true;
        DrawBatches(pass.background, false);
        underPass = false;
    }
    // With the far ring filling everything below the horizon, the sky starts just under it.
    const bool clipSky = pass.background.count > 0;
    if (clipSky) {
        glEnable(GL_CLIP_DISTANCE0);
    }
    DrawSky(list, pass, true, clipSky);
    // Done without a test, because DrawBatches may have switched it on for a covered area as well.
    glDisable(GL_CLIP_DISTANCE0);
    glDepthRange(0.0, 1.0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Must come before lit batches are drawn: it notes which camera, matrix and fog they use. Raising
// passSerial marks the uniforms of every lit program as out of date, so each one is refreshed when
// it is next used.
void Renderer::BeginLitPass(const RenderList& list, const CameraPass& pass, bool background) {
    currentList = &list;
    currentPass = &pass;
    currentViewProj = background ? &pass.backgroundViewProj : &pass.viewProj;
    currentFog = background ? pass.backgroundFog : pass.fog;
    // The background's fog values hold a start and an end but a density of 0, so it uses linear
    // fog whichever kind the scene has.
    currentFogMode = background ? (list.environment.fog == FogMode::Off ? FogMode::Off : FogMode::Linear)
                                : list.environment.fog;
    currentFogAlpha = !background && pass.fogToBackground;
    ++passSerial;
}

// Writes what stays the same for a whole pass. It acts on the program in use, so DrawBatches
// selects the program first; the serial stored at the end spares further batches of the pass the
// same work.
void Renderer::SetPassUniforms(LitProgram& p) {
    const Environment& env = currentList->environment;
    const CameraPass& pass = *currentPass;
    Uniform(p.viewProj, *currentViewProj);
    Uniform(p.shadowMatrix, shadowMatrix);
    glUniform1f(p.shadowStrength, std::clamp(env.sun.shadowStrength, 0.0f, 1.0f));
    // Turned round: the light stores the way it travels, and the shader gets the way toward it.
    Uniform(p.sunToLight, -SafeDirection(env.sun.direction));
    // A missing sun is sent as black, so the shader needs no variant of its own for it.
    Uniform(p.sunColour, env.sun.enabled ? env.sun.colour * env.sun.intensity : glm::vec3(0.0f));
    Uniform(p.ambient, env.ambient);
    glUniform1i(p.pointCount, pass.pointCount);
    // All eight slots are sent whatever the count. pointCount says how many of them hold lights of
    // this pass.
    glUniform4fv(p.pointPosition, 8, glm::value_ptr(pass.pointPosition[0]));
    glUniform4fv(p.pointColour, 8, glm::value_ptr(pass.pointColour[0]));
    Uniform(p.cameraPosition, pass.camera->position);
    Uniform(p.cameraForward, pass.camera->Forward());
    glUniform4fv(p.fogParams, 1, glm::value_ptr(currentFog));
    glUniform4f(p.coveredNear, 0, 0, 0, -1); // nothing cut away unless the background pass says so
    Uniform(p.fogColour, env.fogColour);
    p.passSerial = passSerial;
}

// Draws one range of batches and changes state only where it differs from the batch before. With
// depthOnly the caller has already selected the depth program, and materials are ignored.
// Otherwise BeginLitPass must have run for the pass.
void Renderer::DrawBatches(Range range, bool depthOnly) {
    uint32_t lastFlags = ~0u;
    uint32_t lastVariant = ~0u;
    Texture* lastTexture = nullptr;
    LitProgram* program = nullptr;
    bool first = true;
    bool offsetOn = false;
    for (uint32_t b = range.first; b < range.first + range.count; ++b) {
        const Batch& batch = batches[b];
        glBindVertexArray(batch.mesh->GpuVertexArray());
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        // The offset of the batch's first instance, as these calls take no starting instance.
        // InstanceData is six vec4 (four matrix columns, colour, emission), 96 bytes, so instance
        // 10 starts at 960.
        const size_t base = static_cast<size_t>(batch.first) * sizeof(InstanceData);
        for (GLuint k = 0; k < 6; ++k) {
            // Attributes 3 to 8 belong to the instance. They are set on the mesh's own vertex
            // array each time, because the same mesh can be drawn from another offset in the next
            // batch or pass.
            glEnableVertexAttribArray(3 + k);
            glVertexAttribPointer(3 + k, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<void*>(base + k * 16));
            glVertexAttribDivisor(3 + k, 1);
        }
        if (!depthOnly) {
            const auto blend = static_cast<BlendMode>(batch.flags & kBlendMask);
            uint32_t variant = batch.texture ? kVarTexture : 0u;
            // Unlit surfaces skip the shadow and point light bits, so they do not split into
            // variants that would look the same.
            if (batch.flags & kUnlit) {
                variant |= kVarUnlit;
            } else {
                variant |= shadowActive && (batch.flags & kReceiveShadows) ? kVarShadow : 0u;
                variant |= currentPass->pointCount > 0 ? kVarPoints : 0u;
            }
            const bool fogged = (batch.flags & kFogged) && currentFogMode != FogMode::Off;
            // A textured, shadowed batch with point lights and linear fog comes to 1 + 2 + 4 + 32
            // = 39, one of the two variants built at start-up.
            variant |= fogged ? static_cast<uint32_t>(currentFogMode) << kVarFogShift : 0u;
            variant |= fogged && currentFogAlpha && blend != BlendMode::Additive ? kVarFogAlpha : 0u;
            variant |= blend == BlendMode::Additive ? kVarAdditive : 0u;
            if (batch.flags & kTerrain) {
                // Held to 1 to 4, because the count less one has only two bits.
                const auto layers = static_cast<uint32_t>(std::clamp(batch.material->layerCount, 1, 4));
                variant |= kVarTerrain | (layers - 1u) << kVarLayerShift;
            }
            if (first || variant != lastVariant) {
                LitProgram* p = Lit(variant);
                // A variant that does not compile drops its batches and the rest go on. Nothing
                // has been recorded yet, so the next batch still sets its state in full.
                if (!p) {
                    continue;
                }
                glUseProgram(p->id);
                // A program that several batches use gets its pass values once, on its first use
                // after BeginLitPass.
                if (p->passSerial != passSerial) {
                    SetPassUniforms(*p);
                }
                program = p;
                lastVariant = variant;
            }
            if (first || batch.flags != lastFlags) {
                if (batch.flags & kDepthOffset) {
                    glEnable(GL_POLYGON_OFFSET_FILL);
                    glPolygonOffset(kDepthOffsetFactor, kDepthOffsetUnits);
                    offsetOn = true;
                } else if (offsetOn) {
                    // Only undone when it was set here, because a neighbouring batch without the
                    // offset must not inherit it.
                    glDisable(GL_POLYGON_OFFSET_FILL);
                    offsetOn = false;
                }
                if (underPass) {
                    // the background pass keeps its own blending
                } else if (blend == BlendMode::Opaque) {
                    glDisable(GL_BLEND); // fading ones too: their colour and alpha go in as they are
                } else {
                    glEnable(GL_BLEND);
                    if (variant & kVarFogAlpha) {
                        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE); // premultiplied
                    } else {
                        BlendAdd(blend == BlendMode::Additive);
                    }
                }
                lastFlags = batch.flags;
            }
            if (batch.texture && (first || batch.texture != lastTexture)) {
                glBindTexture(GL_TEXTURE_2D, batch.texture->GpuHandle());
                lastTexture = batch.texture;
            }
            // Set for every terrain batch, without comparing to the last one. The layers go to
            // units 2 to 5, and unit 0 is made active again for the next batch's texture.
            if (batch.flags & kTerrain) {
                const Material& mat = *batch.material;
                const int layers = std::clamp(mat.layerCount, 1, 4);
                glm::mat4 select(0.0f); // layer k's weight = channel layerChannels[k] of the map
                for (int k = 0; k < layers; ++k) {
                    const auto slot = static_cast<size_t>(k);
                    Texture* layer = mat.layers[slot] ? mat.layers[slot].get() : Texture::White().get();
                    glActiveTexture(GL_TEXTURE2 + static_cast<GLenum>(k));
                    glBindTexture(GL_TEXTURE_2D, layer->GpuHandle());
                    // Columns stand for the map's channels and rows for the layers, so the matrix
                    // times a weight sample puts the weights in layer order. If layer 1 uses
                    // channel 3, select[3][1] is 1.
                    select[std::min<int>(mat.layerChannels[slot], 3)][k] = 1.0f;
                }
                glActiveTexture(GL_TEXTURE0);
                // From metres per repeat to repeats per metre: 4 becomes 0.25. The lower limit
                // avoids dividing by 0 for unused layers.
                const glm::vec4 perMetre = 1.0f / glm::max(mat.layerScales, glm::vec4(1e-3f));
                glUniform4fv(program->layerScale, 1, glm::value_ptr(perMetre));
                Uniform(program->layerSelect, select);
            }
            // One value for the whole draw, which is why batches are split by tiling.
            glUniform2f(program->tiling, batch.tiling.x, batch.tiling.y);
            glUniform1f(program->opaque, blend == BlendMode::Opaque ? 1.0f : 0.0f);
            if (underPass) {
                // Within the fog's start the scene is opaque, and its ground covers this there.
                const glm::vec4& area = batch.material->coveredArea;
                const float radius = currentPass->fogFrom - 1.0f;
                // The area is a rectangle from x, y to z, w, and an empty one means nothing is
                // covered. The radius stops one metre short of where the fog starts, so 40 gives
                // 39. Otherwise the radius is set to -1 again, so the last batch's cut does not
                // carry over.
                if (area.z > area.x && area.w > area.y && radius > 0 && std::isfinite(radius)) {
                    glEnable(GL_CLIP_DISTANCE0);
                    glUniform4fv(program->coveredArea, 1, glm::value_ptr(area));
                    glUniform4fv(program->coveredNear, 1,
                                 glm::value_ptr(glm::vec4(currentPass->camera->position, radius)));
                } else {
                    glUniform4f(program->coveredNear, 0, 0, 0, -1);
                }
            }
            first = false;
        }
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(batch.mesh->indices.size()),
                                GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(batch.count));
        ++stats.drawCalls;
        stats.triangles += static_cast<long>(batch.mesh->TriangleCount()) * batch.count;
    }
    // The last batch may have been a mark, and what is drawn next must not be shifted.
    if (offsetOn)
        glDisable(GL_POLYGON_OFFSET_FILL);
}

// Draws the sky over the camera's rectangle with one large triangle. When under is set it keeps
// the blending and depth range that DrawBackgroundUnder has chosen; otherwise it replaces whatever
// colour the opaque pass left untouched.
void Renderer::DrawSky(const RenderList& list, const CameraPass& pass, bool under, bool clipBelowHorizon) {
    const Environment& env = list.environment;
    const CameraView& cam = *pass.camera;
    const float t = std::tan(glm::radians(std::clamp(cam.fieldOfView, 1.0f, 179.0f)) * 0.5f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL); // only where nothing opaque was drawn (depth still at the far plane)
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    if (!under) {
        glDisable(GL_BLEND);
    }
    glUseProgram(sky.id);
    const glm::mat3 rotation = glm::mat3_cast(cam.rotation);
    glUniformMatrix3fv(sky.rotation, 1, GL_FALSE, glm::value_ptr(rotation));
    // Half the view's width and height at a distance of 1, from which a view direction can be
    // found for every pixel.
    glUniform2f(sky.tanHalf, t * cam.AspectFor(sceneSize), t);
    glUniform1f(sky.horizonClip, clipBelowHorizon ? 0.03f : 1e9f);
    Uniform(sky.top, env.skyTop);
    Uniform(sky.horizon, env.skyHorizon);
    Uniform(sky.bottom, env.skyBottom);
    Uniform(sky.sunToLight, -SafeDirection(env.sun.direction));
    Uniform(sky.sunColour, env.sun.enabled ? env.sun.colour * env.sun.intensity : glm::vec3(0.0f));
    const float cloudScale = std::max(env.cloudScale, 1.0f);
    // Adding the camera's position keeps the clouds in place over the world while the camera
    // travels. With no camera offset, a wind of 6 for 600 seconds gives 3600 metres, or 2.4
    // repeats of 1500. Only the 0.4 is passed on, which keeps the number small and precise.
    const glm::vec2 drift = env.cloudWind * env.time + glm::vec2(cam.position.x, cam.position.z);
    glUniform4f(sky.cloudParams, env.cloudHeight / cloudScale, std::fmod(drift.x / cloudScale, 1.0f),
                std::fmod(drift.y / cloudScale, 1.0f), env.clouds ? 1.0f : 0.0f);
    glActiveTexture(GL_TEXTURE2);
    // Without clouds a plain white texture fills the unit, and the 0 in the last cloud parameter
    // says that there are none.
    glBindTexture(GL_TEXTURE_2D, (env.clouds ? env.clouds : Texture::White())->GpuHandle());
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
}

// Draws the interface over the finished picture, on the real target. The whole canvas is uploaded
// at once and each batch draws a slice of it, in order, so later batches lie on top.
void Renderer::DrawCanvas(const Canvas2D& canvas) {
    const auto vertices = canvas.Vertices();
    EnsureBuffer(canvasBuffer, canvasCapacity, vertices.size_bytes());
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices.size_bytes()), vertices.data());
    const float cw = static_cast<float>(std::max(canvas.Width(), 1));
    const float ch = static_cast<float>(std::max(canvas.Height(), 1));
    // Target pixels per canvas unit. They are not 1 when the canvas was begun for another size
    // than the target has now.
    const float sx = static_cast<float>(targetSize.x) / cw, sy = static_cast<float>(targetSize.y) / ch;
    glViewport(0, 0, targetSize.x, targetSize.y);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    BlendAdd(false);
    glEnable(GL_SCISSOR_TEST);
    glUseProgram(canvasProgram.id);
    glUniform2f(canvasProgram.screen, cw, ch);
    glBindVertexArray(canvasVao);
    glActiveTexture(GL_TEXTURE0);
    for (const CanvasBatch& b : canvas.Batches()) {
        // Rounded outward, so a pixel that the clip rectangle covers in part is still drawn.
        const int x0 = static_cast<int>(std::floor(b.clip.x * sx));
        const int x1 = static_cast<int>(std::ceil((b.clip.x + b.clip.width) * sx));
        const int y0 = static_cast<int>(std::floor(b.clip.y * sy));
        const int y1 = static_cast<int>(std::ceil((b.clip.y + b.clip.height) * sy));
        // Canvas rows count from the top and GL's from the bottom. On a target 600 high a clip
        // from 100 to 150 starts at 600 - 150 = 450. Negative sizes are an error in GL, hence the
        // limit at 0.
        glScissor(x0, targetSize.y - y1, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
        // Untextured batches sample plain white, so one program serves both kinds.
        Texture* texture = b.texture ? b.texture : Texture::White().get();
        glBindTexture(GL_TEXTURE_2D, texture->GpuHandle());
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
        ++stats.drawCalls;
    }
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

// Reads the last picture as RGBA, four bytes a pixel, with the top row first. Returns false and
// leaves the vector alone when the renderer is not ready or has no target size yet.
bool Renderer::ReadPixels(std::vector<uint8_t>& rgba) {
    if (!ready || targetSize.x <= 0 || targetSize.y <= 0) {
        return false;
    }
    context.MakeCurrent();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, context.IsOffscreen() ? fbo : 0);
    const size_t row = static_cast<size_t>(targetSize.x) * 4;
    rgba.resize(row * static_cast<size_t>(targetSize.y));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, targetSize.x, targetSize.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL gives the bottom row first, so rows are swapped in pairs in place. With 5 rows, 0 swaps
    // with 4 and 1 with 3, and the middle one stays.
    for (size_t y = 0; y < static_cast<size_t>(targetSize.y) / 2; ++y) {
        std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                         rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                         rgba.begin() +
                             static_cast<std::ptrdiff_t>((static_cast<size_t>(targetSize.y) - 1 - y) * row));
    }
    return true;
}

bool Renderer::SaveScreenshot(const std::string& path) {
    std::vector<uint8_t> rgba;
    if (!ReadPixels(rgba)) {
        Log::Error("render: nothing rendered yet for screenshot '" + path + "'");
        return false;
    }
    // The screen has no transparency: a frame that drew no world (no camera) leaves alpha 0, which
    // image viewers would show as blank.
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    return WritePng(path, targetSize.x, targetSize.y, rgba);
}

// Does the slow first-use work ahead of time. Meshes and textures are uploaded for the whole list,
// including what no camera sees yet, and one real frame then builds the lit variants that the view
// needs.
void Renderer::MakeReady(const RenderList& list, std::span<const CameraView> cameras) {
    context.MakeCurrent();
    const auto upload = [](const std::vector<MeshInstance>& meshes) {
        for (const MeshInstance& m : meshes) {
            // Called for its side effect, the upload; the handle itself is not needed here, nor
            // are those of the textures below.
            m.mesh->GpuVertexArray();
            if (!m.material) {
                continue;
            }
            if (m.material->texture) {
                m.material->texture->GpuHandle();
            }
            for (const std::shared_ptr<Texture>& layer : m.material->layers) {
                if (layer) {
                    layer->GpuHandle();
                }
            }
        }
    };
    upload(list.meshes);
    upload(list.background);
    glBindVertexArray(0);
    Render(list, cameras, nullptr);
    // Waits until the GPU has done it all, so the cost falls here and not in the first frame
    // shown.
    glFinish();
}

void Renderer::Finish() {
    context.MakeCurrent();
    glFinish();
}

} // namespace dz

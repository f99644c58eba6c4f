#include "engine/render/Shaders.h"

#include "engine/core/Log.h"

#include <epoxy/gl.h>

#include <string>

namespace dz::shaders {

namespace {
GLuint Compile(const char* name, GLenum kind, const char* source) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof(log), nullptr, log);
        Log::Error(std::string("render: shader '") + name + "' (" +
                   (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + ") did not compile: " + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}
} // namespace

unsigned Build(const char* name, const char* vertex, const char* fragment, const std::string& defines) {
    const std::string head = "#version 330 core\n" + defines;
    const GLuint vs = Compile(name, GL_VERTEX_SHADER, (head + vertex).c_str());
    const GLuint fs = Compile(name, GL_FRAGMENT_SHADER, (head + fragment).c_str());
    if (!vs || !fs) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof(log), nullptr, log);
        Log::Error(std::string("render: program '") + name + "' did not link: " + log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Lighting is split so that each pixel does as little as it can (llvmpipe pays for every pixel
// op): the vertex gives the colour already lit by the ambient light (plus the emission), the
// sun's share (its diffuse term is the same at every pixel of a flat face) and the fog's view
// depth; the pixel adds the sun's share scaled by the shadow lookup, and the texture, point
// lights and the fog's clamp where a variant has them. Lit faces are always drawn with back
// faces culled, so the normal never needs flipping.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColour;
layout(location = 8) in vec4 iEmission;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
uniform vec2 uTiling;
uniform vec3 uSunToLight;
uniform vec3 uSunColour;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uCameraForward;
uniform vec4 uFogParams; // start, end, density, 1 / (end − start)
// Background meshes that lie under the scene's own ground in an area (x0, z0, x1, z1) are cut
// away there within a distance of the camera (xyz, radius), where that ground hides them: the
// clip distance is convex, so the cut follows the circle by chords and never takes more. A
// negative radius cuts nothing (some drivers clip by it even with the clip plane off).
uniform vec4 uCoveredArea;
uniform vec4 uCoveredNear;
#ifdef TEXTURE
out vec2 vUv;
flat out vec3 vEmission;
#endif
#ifdef TERRAIN
out vec2 vGround;
#endif
flat out vec4 vBase; // lit: colour × ambient; unlit: colour; both + emission without a texture
#ifndef UNLIT
out vec3 vSunLit;
#endif
#ifdef SHADOW
out vec3 vShadow;
#endif
#ifdef FOG
out float vFog;
#endif
#ifdef POINTS
flat out vec3 vAlbedo;
out vec3 vWorld;
out vec3 vNormal;
#endif
void main() {
    mat4 m = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 w = m * vec4(aPosition, 1.0);
#ifdef TEXTURE
    vEmission = iEmission.rgb;
    vec3 emission = vec3(0.0);
#else
    vec3 emission = iEmission.rgb;
#endif
#ifdef UNLIT
    vBase = vec4(iColour.rgb + emission, iColour.a);
#else
    // Inverse-transpose of rotation × scale without an inverse: divide by the squared scales.
    vec3 s2 = vec3(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz), dot(m[2].xyz, m[2].xyz));
    vec3 n = normalize(mat3(m) * (aNormal / max(s2, vec3(1e-12))));
    float ndl = max(dot(n, uSunToLight), 0.0);
    vBase = vec4(iColour.rgb * uAmbient + emission, iColour.a);
    vSunLit = iColour.rgb * uSunColour * ndl;
#ifdef POINTS
    vAlbedo = iColour.rgb;
    vWorld = w.xyz;
    vNormal = n;
#endif
#endif
#ifdef SHADOW
    // Orthographic, so w stays 1; the bias grows as the sun grazes the surface.
    vShadow = (uShadowMatrix * w).xyz;
    vShadow.z -= 0.0015 + 0.003 * (1.0 - ndl);
#endif
#ifdef FOG
    // View depth is linear across a triangle, so it interpolates exactly; the clamp and the
    // exponent wait for the pixel.
    float z = dot(w.xyz - uCameraPosition, uCameraForward);
#if FOG == 1
    vFog = (uFogParams.y - z) * uFogParams.w;
#else
    vFog = z * uFogParams.z;
#endif
#endif
#ifdef TEXTURE
#ifdef TERRAIN
    vUv = aUv; // the weight map spans the terrain
    vGround = w.xz;
#else
    if (uTiling.x < 0.0) {
        // Laid on the drawn faces at -uTiling.x repeats per metre: the face's two axes of the
        // scaled mesh, picked by its normal (exact on boxes, good enough on rounded parts).
        vec3 p = aPosition * sqrt(vec3(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz), dot(m[2].xyz, m[2].xyz)));
        vec3 an = abs(aNormal);
        vec2 uv = an.x >= max(an.y, an.z) ? p.zy : (an.y >= an.z ? p.xz : p.xy);
        vUv = uv * -uTiling.x;
    } else {
        vUv = aUv * uTiling;
    }
#endif
#endif
    vec2 outside = max(uCoveredArea.xy - w.xz, w.xz - uCoveredArea.zw);
    gl_ClipDistance[0] = max(length(w.xyz - uCoveredNear.xyz) - uCoveredNear.w, max(outside.x, outside.y));
    gl_Position = uViewProj * w;
}
)";

// Variants by defines: TEXTURE, SHADOW, FOG (1 linear, 2 exponential, 3 squared), POINTS, UNLIT,
// ADDITIVE, TERRAIN (with TEXTURE: the texture is the layer weights), FOGALPHA (fog as opacity
// over the background, premultiplied). llvmpipe runs every branch of a shader
// for every pixel, so features a batch does not use are compiled out.
const char* const kLitFragment = R"(
#ifdef TEXTURE
in vec2 vUv;
flat in vec3 vEmission;
#endif
#ifdef TERRAIN
in vec2 vGround;
uniform sampler2D uLayer0;
uniform sampler2D uLayer1;
uniform sampler2D uLayer2;
uniform sampler2D uLayer3;
uniform vec4 uLayerScale; // repeats per metre of each layer
uniform mat4 uLayerSelect; // the weight map's channels to the layers sampled
#endif
flat in vec4 vBase;
#ifndef UNLIT
in vec3 vSunLit;
#endif
#ifdef SHADOW
in vec3 vShadow;
#endif
#ifdef FOG
in float vFog;
#endif
#ifdef POINTS
flat in vec3 vAlbedo;
in vec3 vWorld;
in vec3 vNormal;
#endif
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform float uShadowStrength;
uniform int uPointCount;
uniform vec4 uPointPosition[8];
uniform vec4 uPointColour[8];
uniform vec3 uFogColour;
uniform float uOpaque; // 1 for opaque batches, 0 for blended ones
out vec4 oColour;
void main() {
    vec3 colour = vBase.rgb;
    float alpha = vBase.a;
#ifndef UNLIT
#ifdef SHADOW
    // Outside the map the lookup reads as "lit".
    colour += vSunLit * (1.0 - uShadowStrength * (1.0 - texture(uShadowMap, vShadow)));
#else
    colour += vSunLit;
#endif
#ifdef POINTS
    vec3 n = normalize(vNormal);
    vec3 points = vec3(0.0);
    for (int i = 0; i < uPointCount; ++i) {
        vec3 d = uPointPosition[i].xyz - vWorld;
        float dist = max(length(d), 1e-4);
        float att = clamp(1.0 - dist / uPointPosition[i].w, 0.0, 1.0);
        points += uPointColour[i].rgb * (max(dot(n, d / dist), 0.0) * att * att);
    }
    colour += vAlbedo * points;
#endif
#endif
#ifdef TEXTURE
#ifdef TERRAIN
    // The layers' colours mixed by the weight map (filtered, so layers blend across cells).
    // Each piece of ground samples only the layers it uses (LAYERS of them); with one, the
    // weights are not needed.
#if LAYERS == 1
    colour = colour * texture(uLayer0, vGround * uLayerScale.x).rgb + vEmission;
#else
    vec4 wt = uLayerSelect * texture(uTexture, vUv);
    vec3 ground = texture(uLayer0, vGround * uLayerScale.x).rgb * wt.x +
                  texture(uLayer1, vGround * uLayerScale.y).rgb * wt.y;
#if LAYERS > 2
    ground += texture(uLayer2, vGround * uLayerScale.z).rgb * wt.z;
#endif
#if LAYERS > 3
    ground += texture(uLayer3, vGround * uLayerScale.w).rgb * wt.w;
#endif
    colour = colour * ground / max(wt.x + wt.y + wt.z + wt.w, 1e-3) + vEmission;
#endif
#else
    vec4 texel = texture(uTexture, vUv);
    colour = colour * texel.rgb + vEmission;
    alpha *= texel.a;
#endif
#endif
    // An opaque surface covers its pixel whatever its texture's alpha says: the background
    // drawn under the scene shows only where the scene left the alpha short of one.
    alpha = max(alpha, uOpaque);
#ifdef FOG
#if FOG == 1
    float fog = clamp(vFog, 0.0, 1.0);
#elif FOG == 2
    float fog = exp(-max(vFog, 0.0));
#else
    float fog = exp(-vFog * vFog);
#endif
#ifdef ADDITIVE
    colour *= fog;
#elif defined(FOGALPHA)
    // Fade into the background (the far ring and the sky), not into a flat colour: the view
    // ends in a hazy landscape at the far clip instead of a wall. Premultiplied, so opaque
    // surfaces write it as it is and the background is laid under it afterwards.
    alpha *= fog;
    colour *= alpha;
#else
    colour = mix(uFogColour, colour, fog);
#endif
#endif
#ifdef ADDITIVE
    oColour = vec4(colour * alpha, 1.0);
#else
    oColour = vec4(colour, alpha);
#endif
}
)";

const char* const kDepthVertex = R"(layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
uniform mat4 uViewProj;
void main() {
    gl_Position = uViewProj * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0));
}
)";

const char* const kDepthFragment = R"(void main() {}
)";

// A full-screen triangle at the far plane, drawn after the opaque pass so only uncovered pixels
// pay for it. The view direction is linear across the screen, so it interpolates exactly.
const char* const kSkyVertex = R"(
uniform mat3 uRotation;
uniform vec2 uTanHalf;
uniform float uHorizonClip;
out vec3 vDirection;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vDirection = uRotation * vec3(p * uTanHalf, 1.0);
    // Above the horizon less a margin, when the far ring fills what is below it (uHorizonClip
    // 0.03; huge otherwise). Written always: some drivers clip by it even with the clip plane off.
    gl_ClipDistance[0] = vDirection.y + uHorizonClip;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(
in vec3 vDirection;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform vec3 uSunToLight;
uniform vec3 uSunColour;
uniform sampler2D uClouds;
uniform vec4 uCloudParams; // height / scale, offset x, offset z, amount (0: no clouds)
out vec4 oColour;
void main() {
    vec3 dir = normalize(vDirection);
    vec3 c = dir.y >= 0.0 ? mix(uHorizon, uTop, sqrt(dir.y)) : mix(uHorizon, uBottom, sqrt(-dir.y));
    float sun = max(dot(dir, uSunToLight), 0.0);
    float s2 = sun * sun, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8;
    c += uSunColour * (smoothstep(0.9995, 0.9998, sun) * 2.0 + s16 * 0.12);
    // A flat layer of cloud above the camera: one lookup where the view meets it, thinning
    // toward the horizon, lit a little warmer toward the sun.
    vec2 at = dir.xz / max(dir.y, 0.02) * uCloudParams.x + uCloudParams.yz;
    float cover = texture(uClouds, at).a * smoothstep(0.015, 0.18, dir.y) * uCloudParams.w;
    vec3 cloud = mix(uHorizon, vec3(1.0), 0.75) * (0.92 + 0.25 * s4) + uSunColour * s16 * 0.2;
    c = mix(c, cloud, cover);
    oColour = vec4(c, 1.0);
}
)";

const char* const kParticleVertex = R"(layout(location = 0) in vec4 iPositionSize;
layout(location = 1) in vec4 iColour;
layout(location = 2) in vec4 iStretch;
uniform mat4 uViewProj;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
uniform vec3 uCameraForward;
out vec2 vCorner;
out vec4 vColour;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
    float half_ = iPositionSize.w * 0.5;
    vec3 right = uCameraRight * half_;
    vec3 up = uCameraUp * half_;
    float len = length(iStretch.xyz);
    if (len > 1e-4) {
        vec3 axis = iStretch.xyz / len;
        vec3 side = cross(axis, uCameraForward);
        float sl = length(side);
        if (sl > 1e-4) {
            up = axis * (half_ + len * 0.5);
            right = side / sl * half_;
        }
    }
    vec3 world = iPositionSize.xyz + right * corner.x + up * corner.y;
    vCorner = corner;
    vColour = iColour;
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// No discard for the clear corners: blending already leaves them unchanged, and a shader that
// can discard makes llvmpipe run it in full before the depth test, so particles hidden behind
// the scene would be shaded instead of rejected first (about 1 ms of the render benchmark).
const char* const kParticleFragment = R"(in vec2 vCorner;
in vec4 vColour;
uniform int uAdditive;
out vec4 oColour;
void main() {
    float r = dot(vCorner, vCorner);
    float a = vColour.a * clamp(1.0 - r, 0.0, 1.0);
    oColour = uAdditive == 1 ? vec4(vColour.rgb * a, 1.0) : vec4(vColour.rgb, a);
}
)";

const char* const kLineVertex = R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColour;
uniform mat4 uViewProj;
out vec4 vColour;
void main() {
    vColour = aColour;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

const char* const kLineFragment = R"(in vec4 vColour;
uniform int uAdditive;
out vec4 oColour;
void main() {
    oColour = uAdditive == 1 ? vec4(vColour.rgb * vColour.a, 1.0) : vColour;
}
)";

const char* const kCanvasVertex = R"(layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColour;
void main() {
    vUv = aUv;
    vColour = aColour;
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

const char* const kCanvasFragment = R"(in vec2 vUv;
in vec4 vColour;
uniform sampler2D uTexture;
out vec4 oColour;
void main() {
    oColour = vUv.x < -0.5 ? vColour : texture(uTexture, vUv) * vColour;
}
)";

// The scaled or anti-aliased 3D picture into the real target: a full-screen triangle.
const char* const kResolveVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Four filtered lookups half a texel off diagonally (each the mean of four pixels) give the
// neighbourhood. FXAA: where its brightness varies (an edge) the pixel leans toward the mean.
// Otherwise, when scaling up, the pixel is pushed away from the mean a little, so the enlarged
// picture stays crisp instead of soft.
const char* const kResolveFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform vec2 uTexel;
uniform float uSharpen;
out vec4 oColour;
void main() {
    vec3 c = texture(uScene, vUv).rgb;
    vec3 a = texture(uScene, vUv + vec2(-0.5, -0.5) * uTexel).rgb;
    vec3 b = texture(uScene, vUv + vec2(0.5, -0.5) * uTexel).rgb;
    vec3 d = texture(uScene, vUv + vec2(-0.5, 0.5) * uTexel).rgb;
    vec3 e = texture(uScene, vUv + vec2(0.5, 0.5) * uTexel).rgb;
    vec3 mean = (a + b + d + e) * 0.25;
#ifdef FXAA
    const vec3 w = vec3(0.299, 0.587, 0.114);
    float la = dot(a, w), lb = dot(b, w), ld = dot(d, w), le = dot(e, w), lc = dot(c, w);
    float contrast = max(max(max(la, lb), max(ld, le)), lc) - min(min(min(la, lb), min(ld, le)), lc);
    c = mix(c, mean, smoothstep(0.04, 0.2, contrast) * 0.85);
#else
    c = clamp(c + (c - mean) * uSharpen, 0.0, 1.0);
#endif
    oColour = vec4(c, 1.0);
}
)";

} // namespace dz::shaders

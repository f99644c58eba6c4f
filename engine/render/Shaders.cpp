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

unsigned Build(const char* name, const char* vertex, const char* fragment) {
    const GLuint vs = Compile(name, GL_VERTEX_SHADER, vertex);
    const GLuint fs = Compile(name, GL_FRAGMENT_SHADER, fragment);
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

const char* const kLitVertex = R"(#version 330 core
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
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColour;
out vec3 vEmission;
out vec4 vShadow;
void main() {
    mat4 m = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 w = m * vec4(aPosition, 1.0);
    // Inverse-transpose of rotation × scale without an inverse: divide by the squared scales.
    vec3 s2 = vec3(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz), dot(m[2].xyz, m[2].xyz));
    vNormal = mat3(m) * (aNormal / max(s2, vec3(1e-12)));
    vWorld = w.xyz;
    vUv = aUv * uTiling;
    vColour = iColour;
    vEmission = iEmission.rgb;
    vShadow = uShadowMatrix * w;
    gl_Position = uViewProj * w;
}
)";

const char* const kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColour;
in vec3 vEmission;
in vec4 vShadow;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform int uShadowOn;
uniform float uShadowStrength;
uniform int uUnlit;
uniform int uAdditive;
uniform vec3 uSunToLight;
uniform vec3 uSunColour;
uniform vec3 uAmbient;
uniform int uPointCount;
uniform vec4 uPointPosition[8];
uniform vec4 uPointColour[8];
uniform vec3 uCameraPosition;
uniform int uFogMode;
uniform vec4 uFogParams;
uniform vec3 uFogColour;
out vec4 oColour;
void main() {
    vec4 base = texture(uTexture, vUv) * vColour;
    vec3 colour = base.rgb;
    if (uUnlit == 0) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        float ndl = max(dot(n, uSunToLight), 0.0);
        float lit = 1.0;
        if (uShadowOn == 1 && ndl > 0.0) {
            vec3 sc = vShadow.xyz / vShadow.w;
            if (all(greaterThan(sc, vec3(0.0))) && all(lessThan(sc, vec3(1.0)))) {
                float bias = 0.0015 + 0.003 * (1.0 - ndl);
                lit = mix(1.0, texture(uShadowMap, vec3(sc.xy, sc.z - bias)), uShadowStrength);
            }
        }
        vec3 light = uAmbient + uSunColour * (ndl * lit);
        for (int i = 0; i < uPointCount; ++i) {
            vec3 d = uPointPosition[i].xyz - vWorld;
            float dist = max(length(d), 1e-4);
            float att = clamp(1.0 - dist / uPointPosition[i].w, 0.0, 1.0);
            light += uPointColour[i].rgb * (max(dot(n, d / dist), 0.0) * att * att);
        }
        colour *= light;
    }
    colour += vEmission;
    if (uFogMode != 0) {
        float dist = length(vWorld - uCameraPosition);
        float f = 1.0;
        if (uFogMode == 1) f = clamp((uFogParams.y - dist) / max(uFogParams.y - uFogParams.x, 1e-4), 0.0, 1.0);
        else if (uFogMode == 2) f = exp(-uFogParams.z * dist);
        else f = exp(-(uFogParams.z * dist) * (uFogParams.z * dist));
        colour = uAdditive == 1 ? colour * f : mix(uFogColour, colour, f);
    }
    oColour = uAdditive == 1 ? vec4(colour * base.a, 1.0) : vec4(colour, base.a);
}
)";

const char* const kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
uniform mat4 uViewProj;
void main() {
    gl_Position = uViewProj * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0));
}
)";

const char* const kDepthFragment = R"(#version 330 core
void main() {}
)";

const char* const kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* const kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInverseViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform vec3 uSunToLight;
uniform vec3 uSunColour;
out vec4 oColour;
void main() {
    vec4 a = uInverseViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInverseViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 c = dir.y >= 0.0 ? mix(uHorizon, uTop, sqrt(dir.y)) : mix(uHorizon, uBottom, sqrt(-dir.y));
    float sun = max(dot(dir, uSunToLight), 0.0);
    c += uSunColour * (pow(sun, 800.0) * 2.0 + pow(sun, 12.0) * 0.12);
    oColour = vec4(c, 1.0);
}
)";

const char* const kParticleVertex = R"(#version 330 core
layout(location = 0) in vec4 iPositionSize;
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

const char* const kParticleFragment = R"(#version 330 core
in vec2 vCorner;
in vec4 vColour;
uniform int uAdditive;
out vec4 oColour;
void main() {
    float r = dot(vCorner, vCorner);
    float a = vColour.a * clamp(1.0 - r, 0.0, 1.0);
    if (a <= 0.002) discard;
    oColour = uAdditive == 1 ? vec4(vColour.rgb * a, 1.0) : vec4(vColour.rgb, a);
}
)";

const char* const kLineVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColour;
uniform mat4 uViewProj;
out vec4 vColour;
void main() {
    vColour = aColour;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

const char* const kLineFragment = R"(#version 330 core
in vec4 vColour;
uniform int uAdditive;
out vec4 oColour;
void main() {
    oColour = uAdditive == 1 ? vec4(vColour.rgb * vColour.a, 1.0) : vColour;
}
)";

const char* const kCanvasVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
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

const char* const kCanvasFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColour;
uniform sampler2D uTexture;
out vec4 oColour;
void main() {
    oColour = vUv.x < -0.5 ? vColour : texture(uTexture, vUv) * vColour;
}
)";

} // namespace dz::shaders

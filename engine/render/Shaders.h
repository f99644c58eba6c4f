#pragma once
// GLSL sources of the renderer's programs and a small compile helper.

#include <string>

namespace dz::shaders {

// Compiles and links with "#version 330 core" and the defines in front of both sources; logs the
// driver's message and returns 0 on failure.
unsigned Build(const char* name, const char* vertex, const char* fragment, const std::string& defines = {});

extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kLineVertex;
extern const char* const kLineFragment;
extern const char* const kCanvasVertex;
extern const char* const kCanvasFragment;
extern const char* const kResolveVertex;
extern const char* const kResolveFragment;

} // namespace dz::shaders

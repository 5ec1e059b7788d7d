// The renderer's shader programs: the GLSL of its passes (the sky, lit meshes, contact
// shadows, edge smoothing and UI quads with per-vertex colour) and the helper that builds a program
// from a pair of stages. Used by Renderer only; everything here needs a current OpenGL context.
#pragma once

#include "engine/render/Gl.h"

namespace engine::detail {

/// "#version 330 core" on the desktop, "#version 300 es" (with a default float precision) in
/// the browser: put before every stage's source by LinkProgram.
extern const char* const SHADER_VERSION;
/// Lit meshes: LIGHTS (0 to 4, defined by the caller) directional lights over a sky/ground
/// ambient term, with distance fog, gamma-correct; with TEXTURED defined, the colour is
/// multiplied by a texture.
extern const char* const MESH_VERTEX;
extern const char* const MESH_FRAGMENT;
/// Contact shadows, blended over the meshes (MeshRenderer::contactShadow).
extern const char* const SHADOW_VERTEX;
extern const char* const SHADOW_FRAGMENT;
/// The sky's gradient, drawn first over the whole screen.
extern const char* const SKY_VERTEX;
extern const char* const SKY_FRAGMENT;
/// Edge smoothing of a finished picture where there is no multisampling: a full-screen pass
/// that blends, across each edge of high contrast in luma, along the edge's direction.
extern const char* const SMOOTH_VERTEX;
extern const char* const SMOOTH_FRAGMENT;
/// UI quads: a texture (or a font atlas's coverage) tinted by the vertex colour.
extern const char* const UI_VERTEX;
extern const char* const UI_FRAGMENT;

/// Compiles both stages, with `defines` ("#define NAME\n" lines) after their #version line,
/// and links them into a program. Throws std::runtime_error with the driver's log when a
/// stage does not compile or the program does not link.
GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, const char* defines = "");

}  // namespace engine::detail

// The OpenGL API the renderer draws with: desktop OpenGL 3.3 core through libepoxy, or
// OpenGL ES 3.0 (WebGL 2) in the browser build. The renderer keeps to the calls both have
// (no polygon modes, buffer mapping, 1D textures or depth-clear values in double), and
// its shaders to GLSL that both compile once the version line is chosen (Shaders.cpp).
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

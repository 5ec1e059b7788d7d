#include "engine/render/Shaders.h"

#include <stdexcept>
#include <string>

namespace engine::detail {

// The one version line of every stage, chosen at build time: the sources below are GLSL that
// both dialects take. ES has no default float precision in fragment shaders, so it is given.
#ifdef __EMSCRIPTEN__
const char* const SHADER_VERSION = "#version 300 es\nprecision highp float;\n";
#else
const char* const SHADER_VERSION = "#version 330 core\n";
#endif

// What changes from one draw to the next is read by the vertex stage only: the software
// renderer stores the fragment stage's uniforms again for every draw that changes one, which
// costs more than handing the surface on as a flat output. u_surface is the colour (rgb) and
// whether the mesh is lit (a: 1 or 0; the picture's alpha is always 1).
const char* const MESH_VERTEX = R"(layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_model;
uniform mat4 u_viewProjection;
uniform mat3 u_normalMatrix;
uniform vec4 u_surface;
out vec3 v_normal;
#ifdef TEXTURED
out vec2 v_uv;
#endif
flat out vec4 v_surface;
void main() {
    v_normal = u_normalMatrix * a_normal;
#ifdef TEXTURED
    v_uv = a_uv;
#endif
    v_surface = u_surface;
    gl_Position = u_viewProjection * (u_model * vec4(a_position, 1.0));
}
)";

// The software renderer runs both sides of a branch and every turn of a loop whose count
// is a uniform for each pixel, so the texture (TEXTURED) and the number of lights summed
// (LIGHTS, 0 to 4) are variants rather than uniforms.
const char* const MESH_FRAGMENT = R"(in vec3 v_normal;
flat in vec4 v_surface;
#ifdef TEXTURED
in vec2 v_uv;
uniform sampler2D u_texture;
#endif
uniform vec3 u_ambient;
uniform vec3 u_lightDirection[4];
uniform vec3 u_lightColor[4];
out vec4 o_color;
void main() {
#ifdef TEXTURED
    vec3 base = v_surface.rgb * texture(u_texture, v_uv).rgb;
#else
    vec3 base = v_surface.rgb;
#endif
    float len = length(v_normal);
    if (v_surface.a != 0.0 && len > 1e-6) {
        vec3 n = v_normal / len;
        vec3 light = u_ambient;
        for (int i = 0; i < LIGHTS; ++i)
            light += max(dot(n, -u_lightDirection[i]), 0.0) * u_lightColor[i];
        base *= light;
    }
    o_color = vec4(base, 1.0);
}
)";

const char* const UI_VERTEX = R"(layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_transform;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_transform * vec4(a_position, 1.0);
}
)";

const char* const UI_FRAGMENT = R"(in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform int u_coverage;
out vec4 o_color;
void main() {
    vec4 t = texture(u_texture, v_uv);
    if (u_coverage != 0) t = vec4(1.0, 1.0, 1.0, t.r);
    o_color = v_color * t;
}
)";

namespace {

// A shader that does not compile and a program that does not link fail alike: the status is
// false and the driver's log says why. The object is deleted before the error is thrown.
void ThrowIfFailed(GLuint object, GLenum status, PFNGLGETSHADERIVPROC getStatus,
                   PFNGLGETSHADERINFOLOGPROC getLog, PFNGLDELETESHADERPROC remove,
                   const char* failure) {
    GLint ok = 0;
    getStatus(object, status, &ok);
    if (ok) return;
    char log[2048];
    getLog(object, sizeof log, nullptr, log);
    remove(object);
    throw std::runtime_error(std::string(failure) + log);
}

// `defines` go right after the version line, which must come first.
GLuint Compile(GLenum kind, const char* source, const char* defines) {
    const char* const parts[] = {SHADER_VERSION, defines, source};
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 3, parts, nullptr);
    glCompileShader(shader);
    ThrowIfFailed(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, glDeleteShader,
                  "shader does not compile: ");
    return shader;
}

}  // namespace

GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, const char* defines) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, defines);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, defines);
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    ThrowIfFailed(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, glDeleteProgram,
                  "shader program does not link: ");
    return program;
}

}  // namespace engine::detail

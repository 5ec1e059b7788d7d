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
// costs more than handing the surface on as a flat output. u_surface is the colour (rgb, as it
// shows on screen) and whether the mesh is lit (a: 1 or 0; the picture's alpha is always 1).
// Lit colours are worked in linear light and encoded for the screen at the end; the colour's
// decoding is done here, once per vertex. The fog goes by each pixel's distance from the eye
// (a large ground's corners are all far away, its middle is not).
const char* const MESH_VERTEX = R"(layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_model;
uniform mat4 u_viewProjection;
uniform mat3 u_normalMatrix;
uniform vec4 u_surface;
uniform vec3 u_eye;
out vec3 v_normal;
out vec3 v_fromEye;
#ifdef TEXTURED
out vec2 v_uv;
#endif
flat out vec4 v_surface;
void main() {
    v_normal = u_normalMatrix * a_normal;
#ifdef TEXTURED
    v_uv = a_uv;
#endif
    v_surface = vec4(u_surface.a != 0.0 ? pow(u_surface.rgb, vec3(2.2)) : u_surface.rgb,
                     u_surface.a);
    vec4 world = u_model * vec4(a_position, 1.0);
    v_fromEye = world.xyz - u_eye;
    gl_Position = u_viewProjection * world;
}
)";

// The software renderer runs both sides of a branch and every turn of a loop whose count
// is a uniform for each pixel, so the texture (TEXTURED) and the number of lights summed
// (LIGHTS, 0 to 4) are variants rather than uniforms. Ambient light comes from a sky above
// and a ground below, mixed by how much the surface faces up. u_fogColor is the horizon's,
// linear; unlit colours are shown as they are, fogged in screen terms.
const char* const MESH_FRAGMENT = R"(in vec3 v_normal;
in vec3 v_fromEye;
flat in vec4 v_surface;
#ifdef TEXTURED
in vec2 v_uv;
uniform sampler2D u_texture;
#endif
uniform vec3 u_skyAmbient;
uniform vec3 u_groundAmbient;
uniform vec3 u_fogColor;
uniform vec2 u_fogRange;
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
    float fog = clamp((length(v_fromEye) - u_fogRange.x) / (u_fogRange.y - u_fogRange.x), 0.0, 1.0);
    if (v_surface.a != 0.0) {
        vec3 n = len > 1e-6 ? v_normal / len : vec3(0.0, 1.0, 0.0);
        vec3 light = mix(u_groundAmbient, u_skyAmbient, n.y * 0.5 + 0.5);
        for (int i = 0; i < LIGHTS; ++i)
            light += max(dot(n, -u_lightDirection[i]), 0.0) * u_lightColor[i];
        base = pow(mix(base * light, u_fogColor, fog), vec3(1.0 / 2.2));
    } else {
        base = mix(base, pow(u_fogColor, vec3(1.0 / 2.2)), fog);
    }
    o_color = vec4(base, 1.0);
}
)";

// Contact shadows: the mesh's own normal (before its transform flattens it) says how far in
// from the edge a point lies; the blend darkens what is drawn by the colour's alpha there.
const char* const SHADOW_VERTEX = R"(layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
uniform mat4 u_model;
uniform mat4 u_viewProjection;
out float v_up;
void main() {
    v_up = max(a_normal.y, 0.0);
    gl_Position = u_viewProjection * (u_model * vec4(a_position, 1.0));
}
)";

const char* const SHADOW_FRAGMENT = R"(in float v_up;
uniform vec4 u_color;
out vec4 o_color;
void main() {
    o_color = vec4(u_color.rgb, u_color.a * v_up * v_up);
}
)";

// The sky behind everything: one triangle over the whole screen at the far plane, drawn after
// the meshes so only the pixels they left bare are shaded. The colour goes by how far the view
// through each pixel points above the horizon; the view's direction is linear across the
// screen, so the corners' (from the camera's inverse view-projection) are interpolated.
const char* const SKY_VERTEX = R"(uniform mat4 u_inverseViewProjection;
out vec3 v_direction;
void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    vec4 near = u_inverseViewProjection * vec4(corner, -1.0, 1.0);
    vec4 far = u_inverseViewProjection * vec4(corner, 1.0, 1.0);
    v_direction = far.xyz / far.w - near.xyz / near.w;
    gl_Position = vec4(corner, 1.0, 1.0);
}
)";

const char* const SKY_FRAGMENT = R"(in vec3 v_direction;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
out vec4 o_color;
void main() {
    float up = clamp(normalize(v_direction).y, 0.0, 1.0);
    o_color = vec4(mix(u_horizon, u_zenith, sqrt(up)), 1.0);
}
)";

const char* const SMOOTH_VERTEX = R"(void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// Luma from the four diagonal neighbours gives the edge's direction; pixels whose
// neighbourhood spans little contrast are left exactly as drawn. Two taps inside a third of
// the edge's span (and two more at its ends, unless they leave the neighbourhood's luma range
// and so crossed another edge) are averaged along it.
const char* const SMOOTH_FRAGMENT = R"(uniform sampler2D u_frame;
uniform vec2 u_texel;
out vec4 o_color;
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec3 At(vec2 uv) { return texture(u_frame, uv).rgb; }
void main() {
    vec2 uv = gl_FragCoord.xy * u_texel;
    vec4 middle = texture(u_frame, uv);
    float nw = Luma(At(uv + vec2(-1.0, -1.0) * u_texel));
    float ne = Luma(At(uv + vec2(1.0, -1.0) * u_texel));
    float sw = Luma(At(uv + vec2(-1.0, 1.0) * u_texel));
    float se = Luma(At(uv + vec2(1.0, 1.0) * u_texel));
    float m = Luma(middle.rgb);
    float lowest = min(m, min(min(nw, ne), min(sw, se)));
    float highest = max(m, max(max(nw, ne), max(sw, se)));
    if (highest - lowest < max(0.05, highest * 0.125)) {
        o_color = middle;
        return;
    }
    vec2 along = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
    float scale = 1.0 / (min(abs(along.x), abs(along.y)) + reduce);
    along = clamp(along * scale, vec2(-8.0), vec2(8.0)) * u_texel;
    vec3 inner = 0.5 * (At(uv - along / 6.0) + At(uv + along / 6.0));
    vec3 wide = 0.5 * inner + 0.25 * (At(uv - along * 0.5) + At(uv + along * 0.5));
    float wideLuma = Luma(wide);
    o_color = vec4(wideLuma < lowest || wideLuma > highest ? inner : wide, middle.a);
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

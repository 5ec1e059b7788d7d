#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/render/Camera.h"
#include "engine/render/Gl.h"
#include "engine/render/Light.h"
#include "engine/render/MipChain.h"
#include "engine/render/Shaders.h"
#include "engine/render/Sky.h"
#include "engine/ui/UiSystem.h"
#include "engine/world/RunningList.h"

namespace engine {

namespace {

constexpr int MAX_LIGHTS = 4;

// Packs a handle into one map key: generation 2, index 5 becomes 0x200000005. An object with the
// same index but another generation gets its own entry, so it cannot pick up the buffers of the
// earlier one.
uint64_t Key(ObjectHandle handle) {
    return (uint64_t(handle.generation) << 32) | handle.index;
}

// One mesh's buffers on the GPU.
struct GpuMesh {
    // Kept so Collect can ask whether the mesh still exists; the map key alone is not a handle.
    ObjectHandle mesh;
    GLuint vao = 0, vbo = 0, ebo = 0;
    size_t vertexCapacity = 0, indexCapacity = 0;  // in vertices / indices
    GLsizei indexCount = 0;
    // The mesh version the buffers hold; Upload returns early while it matches.
    uint64_t version = 0;
    bool changedBefore = false;  // uploaded more than once: treat as rebuilt every frame
};

struct GpuTexture {
    ObjectHandle texture;
    GLuint id = 0;
    uint64_t version = 0;
};

constexpr int FLOATS_PER_VERTEX = 8;  // position, normal, uv

// A variant of the mesh shader and where its uniforms are.
struct MeshProgram {
    GLuint id = 0;
    GLint model = -1, viewProjection = -1, normalMatrix = -1, surface = -1, texture = -1,
          skyAmbient = -1, groundAmbient = -1, fogColor = -1, fogRange = -1, eye = -1,
          lightDirection = -1, lightColor = -1;
    bool frameUniformsSet = false;  // this frame's camera and lights are in it

    MeshProgram(bool textured, int lights) {
        std::string defines = "#define LIGHTS " + std::to_string(lights) + "\n";
        if (textured) defines += "#define TEXTURED\n";
        id = detail::LinkProgram(detail::MESH_VERTEX, detail::MESH_FRAGMENT, defines.c_str());
        auto uniform = [this](const char* name) { return glGetUniformLocation(id, name); };
        model = uniform("u_model");
        viewProjection = uniform("u_viewProjection");
        normalMatrix = uniform("u_normalMatrix");
        surface = uniform("u_surface");
        texture = uniform("u_texture");
        skyAmbient = uniform("u_skyAmbient");
        groundAmbient = uniform("u_groundAmbient");
        fogColor = uniform("u_fogColor");
        fogRange = uniform("u_fogRange");
        eye = uniform("u_eye");
        lightDirection = uniform("u_lightDirection");
        lightColor = uniform("u_lightColor");
    }
    ~MeshProgram() { glDeleteProgram(id); }
    MeshProgram(const MeshProgram&) = delete;
    MeshProgram& operator=(const MeshProgram&) = delete;
};

}  // namespace

struct Renderer::State {
    // The mesh shader's variants, [textured][running lights], each linked the first time it
    // draws. Meshes without a texture (all the shipped ones) skip sampling, and only the
    // running lights are summed.
    std::unique_ptr<MeshProgram> meshPrograms[2][MAX_LIGHTS + 1];
    MeshProgram* meshProgram = nullptr;  // the one in use while meshes are drawn
    int lightCount = 0;                  // running lights this frame, at most MAX_LIGHTS
    GLuint uiProgram = 0;
    struct {
        GLint transform, texture, coverage;
    } ui{};
    GLuint shadowProgram = 0;
    struct {
        GLint model, viewProjection, color;
    } shadow{};
    GLuint skyProgram = 0;
    struct {
        GLint inverseViewProjection, zenith, horizon;
    } sky{};
    GLuint smoothProgram = 0;  // linked the first time a frame needs it
    struct {
        GLint frame, texel;
    } smooth{};
    GLuint emptyVao = 0;  // the sky's and the smoothing pass's triangle have no vertex data

    // Drawn into `framebuffer` (multisampled when the context allows), resolved into
    // `resolved`, which captures and the window read.
    GLuint framebuffer = 0, colorBuffer = 0, depthBuffer = 0;
    GLuint resolved = 0, resolvedColor = 0;
    // Without multisampling: the world's picture copied out for the smoothing pass to read.
    GLuint unsmoothed = 0, unsmoothedColor = 0;
    int width = 0, height = 0, samples = 0;
    // The world's picture's size: the screen's, or less under maxWorldPixels. `framebuffer`
    // and `unsmoothed` have it; `resolved` has the screen's.
    int worldWidth = 0, worldHeight = 0;
    // Mesa's software rasterizers shade every sample: multisampling there costs four times
    // the frame, so they draw one sample per pixel.
    bool softwareRasterizer = false;
    // The context's most samples per pixel, read once as the state is made: a context the
    // browser has just taken away (its lost event not yet seen) answers 0, and the frame in
    // between must not take that for a change and remake the framebuffer.
    int maxSamples = 0;
    // False until Render has cleared the current storage; Capture gives an empty picture while it
    // is.
    bool drawn = false;

    GLuint whiteTexture = 0;
    GLuint fontTexture = 0;
    // The font whose atlas fontTexture holds. There is one such texture, so another font replaces
    // its contents.
    const Font* fontUploaded = nullptr;

    GLuint uiVao = 0, uiVbo = 0, uiEbo = 0;
    // In bytes, unlike the capacities of GpuMesh.
    size_t uiVertexCapacity = 0, uiIndexCapacity = 0;
    UiDrawList uiList;

    std::unordered_map<uint64_t, GpuMesh> meshes;
    std::unordered_map<uint64_t, GpuTexture> textures;
    std::unordered_set<uint64_t> refusedMeshes;  // meshes warned about since they last drew
    std::vector<float> scratch;
    std::vector<uint8_t> mipScratch[2];  // two levels of the font atlas as they are made
    std::vector<std::pair<MeshRenderer*, MeshFilter*>> drawables;  // reused storage
    std::vector<std::pair<MeshRenderer*, MeshFilter*>> shadows;    // contact shadows
    // Unused lights are black: the shader always adds all of them.
    Vector3 lightDirections[MAX_LIGHTS];
    Vector3 lightColors[MAX_LIGHTS];
    Matrix4 viewProjection{1.0f};
    // This frame's surroundings (linear light), from the Sky or the renderer's ambient colour.
    Vector3 skyAmbient{0.0f}, groundAmbient{0.0f}, fogColor{0.0f};
    Vector2 fogRange{1e9f, 2e9f};
    Vector3 eye{0.0f};
    const Sky* activeSky = nullptr;  // valid during Render only

    // `wanted` samples per pixel, as many as the context gives (1 or less: none).
    // The world is drawn at `ww` x `wh`, the screen-space UI at `w` x `h`.
    void EnsureFramebuffer(int w, int h, int ww, int wh, int wanted) {
        const int most = softwareRasterizer ? 1 : maxSamples;
        const int count = std::min(wanted, int(most)) >= 2 ? std::min(wanted, int(most)) : 0;
        if (framebuffer && w == width && h == height && ww == worldWidth && wh == worldHeight &&
            count == samples)
            return;
        if (!framebuffer) {
            glGenFramebuffers(1, &framebuffer);
            glGenRenderbuffers(1, &colorBuffer);
            glGenRenderbuffers(1, &depthBuffer);
            glGenFramebuffers(1, &resolved);
            glGenRenderbuffers(1, &resolvedColor);
        }
        width = w;
        height = h;
        worldWidth = ww;
        worldHeight = wh;
        samples = count;
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, count, GL_RGBA8, ww, wh);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, count, GL_DEPTH24_STENCIL8, ww, wh);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  colorBuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depthBuffer);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("the render framebuffer is incomplete");
        glBindRenderbuffer(GL_RENDERBUFFER, resolvedColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, resolved);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  resolvedColor);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("the resolved framebuffer is incomplete");
        if (count == 0 || Scaled()) AllocateUnsmoothed(ww, wh);
        drawn = false;
    }

    bool Scaled() const { return worldWidth != width || worldHeight != height; }

    void AllocateUnsmoothed(int w, int h) {
        if (!unsmoothed) {
            glGenFramebuffers(1, &unsmoothed);
            glGenTextures(1, &unsmoothedColor);
        }
        glBindTexture(GL_TEXTURE_2D, unsmoothedColor);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindFramebuffer(GL_FRAMEBUFFER, unsmoothed);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, unsmoothedColor,
                               0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("the smoothing pass's framebuffer is incomplete");
    }

    // The world's picture in `framebuffer`, one sample per pixel, copied out and drawn back
    // through the smoothing shader.
    void SmoothEdges() {
        if (!smoothProgram) {
            smoothProgram = detail::LinkProgram(detail::SMOOTH_VERTEX, detail::SMOOTH_FRAGMENT);
            smooth = {glGetUniformLocation(smoothProgram, "u_frame"),
                      glGetUniformLocation(smoothProgram, "u_texel")};
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, unsmoothed);
        glBlitFramebuffer(0, 0, worldWidth, worldHeight, 0, 0, worldWidth, worldHeight,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glUseProgram(smoothProgram);
        meshProgram = nullptr;
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, unsmoothedColor);
        glUniform1i(smooth.frame, 0);
        glUniform2f(smooth.texel, 1.0f / float(worldWidth), 1.0f / float(worldHeight));
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    // The frame drawn, one sample per pixel, into `resolved`.
    void Resolve() const {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }

    // The world's smaller picture stretched over `resolved`, filtered (a multisampled one is
    // resolved first at its own size: a blit cannot resolve and stretch at once).
    void StretchWorld() const {
        GLuint from = framebuffer;
        if (samples > 0) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, unsmoothed);
            glBlitFramebuffer(0, 0, worldWidth, worldHeight, 0, 0, worldWidth, worldHeight,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
            from = unsmoothed;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
        glBlitFramebuffer(0, 0, worldWidth, worldHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
    }

    // This frame's sky (the first running one): its colours, decoded to linear light where the
    // shaders light with them. Without one, the ambient colour lights from everywhere and there is
    // no fog.
    void CollectSurroundings(World& world, const Color& ambientColor, const Vector3& cameraAt) {
        auto linear = [](const Color& c) { return glm::pow(Vector3(c), Vector3(2.2f)); };
        eye = cameraAt;
        const Sky* found = nullptr;
        for (Sky* candidate : RunningList<Sky>::InLookupOrder(world))
            if (!candidate->sceneObject().IsBeingDestroyed()) {
                found = candidate;
                break;
            }
        activeSky = found;
        if (!found) {
            skyAmbient = groundAmbient = linear(ambientColor);
            fogColor = Vector3(0.0f);
            fogRange = Vector2(1e9f, 2e9f);
            return;
        }
        skyAmbient = linear(found->skyLight);
        groundAmbient = linear(found->groundLight);
        fogColor = linear(found->horizon);
        fogRange = Vector2(found->fogStart, std::max(found->fogEnd, found->fogStart + 1e-3f));
    }

    void DrawSky(const Matrix4& cameraViewProjection) {
        const Sky* found = activeSky;
        if (!found) return;
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glUseProgram(skyProgram);
        meshProgram = nullptr;
        const Matrix4 inverse = glm::inverse(cameraViewProjection);
        glUniformMatrix4fv(sky.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(inverse));
        glUniform3f(sky.zenith, found->zenith.r, found->zenith.g, found->zenith.b);
        glUniform3f(sky.horizon, found->horizon.r, found->horizon.g, found->horizon.b);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDepthMask(GL_TRUE);
    }

    static void Release(GpuMesh& gpu) {
        glDeleteVertexArrays(1, &gpu.vao);
        glDeleteBuffers(1, &gpu.vbo);
        glDeleteBuffers(1, &gpu.ebo);
    }

    // Drops GPU copies whose mesh or texture has been destroyed.
    void Collect() {
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (detail::ResolveHandle(it->second.mesh)) {
                ++it;
                continue;
            }
            // The GL objects are released before the entry goes, as the entry is the only record
            // of their names.
            Release(it->second);
            it = meshes.erase(it);
        }
        for (auto it = textures.begin(); it != textures.end();) {
            if (detail::ResolveHandle(it->second.texture)) {
                ++it;
                continue;
            }
            glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        }
    }

    // Fills the bound buffer, writing into its storage when the data fits: new storage each
    // time (orphaning) makes the software driver allocate and fault in fresh pages per upload.
    static bool Fill(GLenum target, size_t bytes, const void* data, size_t& capacityBytes,
                     bool grow) {
        bool allocated = false;
        // A capacity of 0 means no storage yet, so even an empty first upload allocates, one byte
        // at least.
        if (bytes > capacityBytes || capacityBytes == 0) {
            // Data that is expected to change gets half as much again: 1000 bytes reserve 1500,
            // and 100 bytes reserve the minimum of 256. Otherwise the size is exact.
            capacityBytes =
                grow ? std::max(bytes + bytes / 2, size_t(256)) : std::max(bytes, size_t(1));
            glBufferData(target, GLsizeiptr(capacityBytes), nullptr,
                         grow ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
            allocated = true;
        }
        if (bytes > 0) glBufferSubData(target, 0, GLsizeiptr(bytes), data);
        return allocated;
    }

    // Returns the mesh's up-to-date buffers, or nullptr when it has a problem. The version is
    // compared first, so an unchanged mesh costs one map lookup. A refused mesh keeps whatever
    // older buffers it had, but they are not drawn, as the caller skips it on nullptr.
    GpuMesh* Upload(const Mesh& mesh, Stats& stats) {
        uint64_t key = Key(mesh.Handle());
        auto found = meshes.find(key);
        if (found != meshes.end() && found->second.version == mesh.Version()) return &found->second;

        if (!mesh.Problem().empty()) return nullptr;  // reported by the caller
        // Usable again, so a later problem with this mesh is worth a new warning.
        refusedMeshes.erase(key);

        GpuMesh& gpu = meshes[key];
        bool first = gpu.vao == 0;
        if (first) {
            gpu.mesh = mesh.Handle();
            glGenVertexArrays(1, &gpu.vao);
            glGenBuffers(1, &gpu.vbo);
            glGenBuffers(1, &gpu.ebo);
            glBindVertexArray(gpu.vao);
            glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
            // The vertex array records the index buffer binding and each attribute's source
            // buffer, so both buffers are bound while it is current.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ebo);
            // 32 bytes a vertex: position at byte 0, normal at 12, uv at 24, in the order the loop
            // below writes them. Locations 0, 1 and 2 must match the vertex shader's inputs.
            const GLsizei stride = FLOATS_PER_VERTEX * sizeof(float);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(3 * sizeof(float)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(6 * sizeof(float)));
        } else {
            // A second upload marks the mesh as changing, and from now on its buffers are
            // allocated with room to spare.
            gpu.changedBefore = true;
            // Brings the index buffer back with it, but not GL_ARRAY_BUFFER, which is no part of a
            // vertex array and is bound separately.
            glBindVertexArray(gpu.vao);
            glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
        }

        const auto& positions = mesh.Positions();
        const auto& normals = mesh.Normals();
        const auto& uvs = mesh.Uvs();
        scratch.resize(positions.size() * FLOATS_PER_VERTEX);
        float* out = scratch.data();
        for (size_t i = 0; i < positions.size(); ++i, out += FLOATS_PER_VERTEX) {
            const Vector3& p = positions[i];
            // Normals and uvs are optional: an empty list is written as zeros, while any other
            // needs an entry for each position.
            Vector3 n = normals.empty() ? Vector3(0.0f) : normals[i];
            Vector2 uv = uvs.empty() ? Vector2(0.0f) : uvs[i];
            out[0] = p.x, out[1] = p.y, out[2] = p.z;
            out[3] = n.x, out[4] = n.y, out[5] = n.z;
            out[6] = uv.x, out[7] = uv.y;
        }
        const auto& triangles = mesh.Triangles();
        // Fill counts in bytes, GpuMesh in whole vertices. 31 vertices take 992 bytes; grown to
        // 1488, they are kept as 46 vertices (1472 bytes), rounding down so the stored figure
        // never exceeds the real storage.
        size_t vertexBytes = gpu.vertexCapacity * FLOATS_PER_VERTEX * sizeof(float);
        size_t indexBytes = gpu.indexCapacity * sizeof(int);
        bool allocated = Fill(GL_ARRAY_BUFFER, scratch.size() * sizeof(float), scratch.data(),
                              vertexBytes, gpu.changedBefore);
        allocated |= Fill(GL_ELEMENT_ARRAY_BUFFER, triangles.size() * sizeof(int), triangles.data(),
                          indexBytes, gpu.changedBefore);
        gpu.vertexCapacity = vertexBytes / (FLOATS_PER_VERTEX * sizeof(float));
        gpu.indexCapacity = indexBytes / sizeof(int);
        gpu.indexCount = GLsizei(triangles.size());
        gpu.version = mesh.Version();
        ++stats.meshUploads;
        if (allocated && !first) ++stats.bufferAllocations;
        if (first) ++stats.bufferAllocations;
        return &gpu;
    }

    // Leaves the texture bound as well as returning its name, except for the white fallback, which
    // is returned unbound. DrawUi therefore binds the result itself, while DrawMeshes relies on
    // the binding and calls this only for textures with a size.
    GLuint TextureOf(const Texture* texture) {
        if (!texture || texture->Width() <= 0) return whiteTexture;
        GpuTexture& gpu = textures[Key(texture->Handle())];
        if (!gpu.id) {
            gpu.texture = texture->Handle();
            glGenTextures(1, &gpu.id);
        }
        glBindTexture(GL_TEXTURE_2D, gpu.id);
        if (gpu.version != texture->Version()) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->Width(), texture->Height(), 0,
                         GL_RGBA, GL_UNSIGNED_BYTE, texture->Pixels().data());
            gpu.version = texture->Version();
        }
        // Set on each call, outside the version check, so a change to smooth or repeat shows even
        // when the pixels stay the same.
        GLint filter = texture->smooth ? GL_LINEAR : GL_NEAREST;
        GLint wrap = texture->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        return gpu.id;
    }

    GLuint FontTextureOf(const Font* font) {
        if (!fontTexture) glGenTextures(1, &fontTexture);
        glBindTexture(GL_TEXTURE_2D, fontTexture);
        if (fontUploaded != font) {
            // One byte per texel: rows are not padded to four bytes.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            int width = font->AtlasWidth(), height = font->AtlasHeight();
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE,
                         font->Atlas().data());
            // The smaller levels come from the CPU (see MipChain.h), the last one 1 x 1.
            const std::vector<uint8_t>* above = &font->Atlas();
            // A 512 x 128 atlas gets levels 1 to 9, HalveLevel updating width and height each
            // time. The chain has to reach 1 x 1, because under a mipmap filter GL treats a
            // texture with missing levels as incomplete.
            for (int level = 1; width > 1 || height > 1; ++level) {
                // Level 1 goes to the first buffer, level 2 to the second and so on in turn,
                // because HalveLevel must not write into the level it is reading.
                std::vector<uint8_t>& made = level % 2 ? mipScratch[0] : mipScratch[1];
                detail::HalveLevel(*above, width, height, made);
                glTexImage2D(GL_TEXTURE_2D, level, GL_R8, width, height, 0, GL_RED,
                             GL_UNSIGNED_BYTE, made.data());
                above = &made;
            }
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            fontUploaded = font;
        }
        return fontTexture;
    }

    // Uploads the whole list once, then draws one range of indices per command in list order,
    // switching texture and the coverage flag between them. The caller sets blending and depth
    // first.
    void DrawUi(const UiDrawList& list, const Matrix4& transform, Stats& stats) {
        if (list.Empty()) return;
        glUseProgram(uiProgram);
        glUniformMatrix4fv(ui.transform, 1, GL_FALSE, glm::value_ptr(transform));
        glUniform1i(ui.texture, 0);
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiEbo);
        size_t vertexBytes = uiVertexCapacity, indexBytes = uiIndexCapacity;
        Fill(GL_ARRAY_BUFFER, list.vertices.size() * sizeof(UiVertex), list.vertices.data(),
             vertexBytes, true);
        Fill(GL_ELEMENT_ARRAY_BUFFER, list.indices.size() * sizeof(uint32_t), list.indices.data(),
             indexBytes, true);
        uiVertexCapacity = vertexBytes;
        uiIndexCapacity = indexBytes;
        glActiveTexture(GL_TEXTURE0);
        for (const UiDrawCommand& command : list.commands) {
            if (command.kind == UiTextureKind::FontAtlas) {
                FontTextureOf(command.font);
                glUniform1i(ui.coverage, 1);
            } else {
                glBindTexture(
                    GL_TEXTURE_2D,
                    TextureOf(command.kind == UiTextureKind::Texture ? command.texture : nullptr));
                glUniform1i(ui.coverage, 0);
            }
            // With an index buffer bound, the last argument is an offset in bytes: firstIndex 6
            // starts at byte 24.
            glDrawElements(GL_TRIANGLES, GLsizei(command.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(size_t(command.firstIndex) * sizeof(uint32_t)));
            stats.uiTriangles += int(command.indexCount / 3);
        }
    }
    // The steps of Renderer::Render, in order. -------------------------------------------

    // The running lights (the first MAX_LIGHTS) and the mesh renderers that have a filter.
    void CollectDrawables(World& world) {
        auto shown = [](const Behaviour& component) {
            const SceneObject& object = component.sceneObject();
            return !object.IsBeingDestroyed() && component.IsRunning();
        };
        lightCount = 0;
        for (Light* light : RunningList<Light>::InLookupOrder(world)) {
            if (lightCount == MAX_LIGHTS) break;
            if (!shown(*light)) continue;
            lightDirections[lightCount] = glm::normalize(light->transform().Forward());
            lightColors[lightCount] = Vector3(light->color) * light->intensity;
            ++lightCount;
        }
        for (int i = lightCount; i < MAX_LIGHTS; ++i) {
            lightDirections[i] = Vector3(0.0f, -1.0f, 0.0f);
            lightColors[i] = Vector3(0.0f);
        }
        drawables.clear();
        shadows.clear();
        bool pending = false;
        for (MeshRenderer* renderer : RunningList<MeshRenderer>::InLookupOrder(world))
            if (shown(*renderer))
                if (MeshFilter* filter = renderer->GetComponent<MeshFilter>()) {
                    (renderer->contactShadow ? shadows : drawables).emplace_back(renderer, filter);
                    pending = pending || filter->BuildPending();
                }
        if (!pending) return;
        // Deferred builds run game code, which may destroy what is listed (Render holds a
        // dispatch scope, so the memory stays readable): what went is left out.
        for (auto* list : {&drawables, &shadows})
            for (auto& [renderer, filter] : *list)
                filter->Refresh();
        for (auto* list : {&drawables, &shadows})
            std::erase_if(*list, [&](const std::pair<MeshRenderer*, MeshFilter*>& drawable) {
                return !shown(*drawable.first) || !Ref<MeshFilter>(drawable.second);
            });
    }

    // Makes the variant for a mesh with or without a texture current, with this frame's
    // camera and lights.
    MeshProgram& UseMeshProgram(bool textured) {
        std::unique_ptr<MeshProgram>& wanted = meshPrograms[textured][lightCount];
        if (!wanted) wanted = std::make_unique<MeshProgram>(textured, lightCount);
        MeshProgram& program = *wanted;
        if (meshProgram == &program) return program;
        meshProgram = &program;
        glUseProgram(program.id);
        if (!program.frameUniformsSet) {
            glUniformMatrix4fv(program.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
            glUniform3fv(program.skyAmbient, 1, glm::value_ptr(skyAmbient));
            glUniform3fv(program.groundAmbient, 1, glm::value_ptr(groundAmbient));
            glUniform3fv(program.fogColor, 1, glm::value_ptr(fogColor));
            glUniform2fv(program.fogRange, 1, glm::value_ptr(fogRange));
            glUniform3fv(program.eye, 1, glm::value_ptr(eye));
            glUniform3fv(program.lightDirection, MAX_LIGHTS, glm::value_ptr(lightDirections[0]));
            glUniform3fv(program.lightColor, MAX_LIGHTS, glm::value_ptr(lightColors[0]));
            if (textured) glUniform1i(program.texture, 0);
            program.frameUniformsSet = true;
        }
        return program;
    }

    // Opaque, lit and depth-tested, uploading meshes whose version changed.
    void DrawMeshes(World& world, const Matrix4& cameraViewProjection, Stats& stats) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        viewProjection = cameraViewProjection;
        meshProgram = nullptr;
        for (auto& variants : meshPrograms)
            for (auto& program : variants)
                if (program) program->frameUniformsSet = false;
        glActiveTexture(GL_TEXTURE0);
        // Set only when it changes: each change is a new rasterizer state for the driver.
        GLenum frontFace = GL_CW;
        glFrontFace(frontFace);

        for (auto& [renderer, filter] : drawables) {
            GpuMesh* gpu = Drawable(world, *filter, stats);
            if (!gpu) continue;
            Matrix4 model = renderer->transform().LocalToWorldMatrix();
            glm::mat3 linear(model);
            float det = glm::determinant(linear);
            glm::mat3 normalMatrix =
                std::abs(det) > 1e-12f ? glm::transpose(glm::inverse(linear)) : linear;
            // A mirroring scale turns the winding around.
            const GLenum front = det < 0.0f ? GL_CCW : GL_CW;
            if (front != frontFace) {
                glFrontFace(front);
                frontFace = front;
            }
            const Texture* texture = renderer->texture.Get();
            bool textured = texture && texture->Width() > 0;
            MeshProgram& program = UseMeshProgram(textured);
            glUniformMatrix4fv(program.model, 1, GL_FALSE, glm::value_ptr(model));
            glUniformMatrix3fv(program.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
            const Color& color = renderer->color;
            glUniform4f(program.surface, color.r, color.g, color.b, renderer->lit ? 1.0f : 0.0f);
            if (textured) TextureOf(texture);
            glBindVertexArray(gpu->vao);
            glDrawElements(GL_TRIANGLES, gpu->indexCount, GL_UNSIGNED_INT, nullptr);
            ++stats.meshesDrawn;
            stats.triangles += gpu->indexCount / 3;
        }
        glFrontFace(GL_CW);
    }

    // The filter's mesh on the GPU, or nullptr when there is nothing to draw.
    GpuMesh* Drawable(World& world, const MeshFilter& filter, Stats& stats) {
        const Mesh* shared = filter.SharedMesh();
        if (!shared || shared->Triangles().empty()) return nullptr;
        GpuMesh* gpu = Upload(*shared, stats);
        if (!gpu) {
            // Once until it can be drawn again: a mesh rebuilt badly every frame must not fill
            // the log.
            if (refusedMeshes.insert(Key(shared->Handle())).second)
                world.log().Warning("Mesh \"" + shared->Name() + "\" of \"" +
                                    filter.sceneObject().Name() +
                                    "\" is not drawn: " + shared->Problem());
        }
        return gpu;
    }

    // Contact shadows over the opaque meshes: tested against their depth, not writing it, and
    // pulled toward the camera a little so they win over the ground they lie on.
    void DrawShadows(World& world, Stats& stats) {
        if (shadows.empty()) return;
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -4.0f);
        glEnable(GL_CULL_FACE);
        glUseProgram(shadowProgram);
        meshProgram = nullptr;
        glUniformMatrix4fv(shadow.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
        GLenum frontFace = GL_CW;
        glFrontFace(frontFace);
        for (auto& [renderer, filter] : shadows) {
            GpuMesh* gpu = Drawable(world, *filter, stats);
            if (!gpu) continue;
            Matrix4 model = renderer->transform().LocalToWorldMatrix();
            const GLenum front = glm::determinant(glm::mat3(model)) < 0.0f ? GL_CCW : GL_CW;
            if (front != frontFace) {
                glFrontFace(front);
                frontFace = front;
            }
            glUniformMatrix4fv(shadow.model, 1, GL_FALSE, glm::value_ptr(model));
            const Color& color = renderer->color;
            glUniform4f(shadow.color, color.r, color.g, color.b, color.a);
            glBindVertexArray(gpu->vao);
            glDrawElements(GL_TRIANGLES, gpu->indexCount, GL_UNSIGNED_INT, nullptr);
            ++stats.meshesDrawn;
            stats.triangles += gpu->indexCount / 3;
        }
        glFrontFace(GL_CW);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDepthMask(GL_TRUE);
    }

    // World-space UI: in the scene's depth, but not writing it, so the layers blend in order.
    void DrawWorldUi(UiSystem& ui, const Vector3& eye, const Matrix4& viewProjection,
                     Stats& stats) {
        uiList.Clear();
        ui.BuildWorld(uiList, eye);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // Colour blends by source alpha while alpha itself uses GL_ONE: half-transparent over
        // opaque gives 0.5 + 1 x 0.5 = 1, so the picture stays opaque. With GL_SRC_ALPHA there it
        // would drop to 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        // Lets UI through where it lies at exactly the depth already stored.
        glDepthFunc(GL_LEQUAL);
        DrawUi(uiList, viewProjection, stats);
        // glClear obeys the depth mask too, so writing is switched back on at once.
        glDepthMask(GL_TRUE);
    }

    // Screen-space UI: over everything, in pixels from the bottom left.
    void DrawScreenUi(UiSystem& ui, int width, int height, Stats& stats) {
        uiList.Clear();
        ui.BuildScreen(uiList);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Maps x 0..width and y 0..height straight to pixels, so no camera is involved.
        DrawUi(uiList, glm::ortho(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f), stats);
    }
};

Renderer::Renderer(World& world) : _world(world) {
    MakeGpuState();
    _world.AddSystem(*this);
}

Renderer::~Renderer() {
    _world.RemoveSystem(*this);
    DropGpuState();
}

void Renderer::DropGpuState() {
    if (!_state) return;
    ReleaseGpuState();
    _state.reset();
}

void Renderer::RebuildGpuState() {
    if (!_state) MakeGpuState();
}

void Renderer::MakeGpuState() {
    _state = std::make_unique<State>();
    State& s = *_state;
    // The variant the shipped scenes draw with (one light, no texture), ready before the first
    // frame.
    s.meshPrograms[0][1] = std::make_unique<MeshProgram>(false, 1);
    s.uiProgram = detail::LinkProgram(detail::UI_VERTEX, detail::UI_FRAGMENT);
    s.shadowProgram = detail::LinkProgram(detail::SHADOW_VERTEX, detail::SHADOW_FRAGMENT);
    s.skyProgram = detail::LinkProgram(detail::SKY_VERTEX, detail::SKY_FRAGMENT);
    auto uniform = [](GLuint program, const char* name) {
        return glGetUniformLocation(program, name);
    };
    s.ui = {uniform(s.uiProgram, "u_transform"), uniform(s.uiProgram, "u_texture"),
            uniform(s.uiProgram, "u_coverage")};
    s.shadow = {uniform(s.shadowProgram, "u_model"), uniform(s.shadowProgram, "u_viewProjection"),
                uniform(s.shadowProgram, "u_color")};
    s.sky = {uniform(s.skyProgram, "u_inverseViewProjection"), uniform(s.skyProgram, "u_zenith"),
             uniform(s.skyProgram, "u_horizon")};
    glGenVertexArrays(1, &s.emptyVao);
    const auto* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string name = rendererName ? rendererName : "";
    s.softwareRasterizer =
        name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos;
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    s.maxSamples = int(most);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &s.whiteTexture);
    glBindTexture(GL_TEXTURE_2D, s.whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenVertexArrays(1, &s.uiVao);
    glGenBuffers(1, &s.uiVbo);
    glGenBuffers(1, &s.uiEbo);
    glBindVertexArray(s.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, s.uiVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.uiEbo);
    const GLsizei stride = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glBindVertexArray(0);
}

void Renderer::ReleaseGpuState() {
    State& s = *_state;
    for (auto& [key, gpu] : s.meshes)
        State::Release(gpu);
    for (auto& [key, gpu] : s.textures)
        glDeleteTextures(1, &gpu.id);
    glDeleteTextures(1, &s.whiteTexture);
    if (s.fontTexture) glDeleteTextures(1, &s.fontTexture);
    glDeleteVertexArrays(1, &s.uiVao);
    glDeleteBuffers(1, &s.uiVbo);
    glDeleteBuffers(1, &s.uiEbo);
    if (s.framebuffer) {
        glDeleteFramebuffers(1, &s.framebuffer);
        glDeleteRenderbuffers(1, &s.colorBuffer);
        glDeleteRenderbuffers(1, &s.depthBuffer);
        glDeleteFramebuffers(1, &s.resolved);
        glDeleteRenderbuffers(1, &s.resolvedColor);
    }
    if (s.unsmoothed) {
        glDeleteFramebuffers(1, &s.unsmoothed);
        glDeleteTextures(1, &s.unsmoothedColor);
    }
    glDeleteVertexArrays(1, &s.emptyVao);
    for (auto& variants : s.meshPrograms)
        for (auto& program : variants)
            program.reset();
    glDeleteProgram(s.uiProgram);
    glDeleteProgram(s.shadowProgram);
    glDeleteProgram(s.skyProgram);
    if (s.smoothProgram) glDeleteProgram(s.smoothProgram);
}

size_t Renderer::GpuMeshCount() const {
    return _state ? _state->meshes.size() : 0;
}

void Renderer::Render(World& world) {
    DispatchScope dispatch;  // deferred mesh builds run game code
    _stats = Stats{};
    if (!_state) return;  // no context to draw in until RebuildGpuState
    State& s = *_state;
    s.Collect();
    const int width = world.pointer().ScreenWidth(), height = world.pointer().ScreenHeight();
    int worldWidth = width, worldHeight = height;
    const double pixels = double(width) * double(height);
    if (maxWorldPixels > 0 && pixels > double(maxWorldPixels)) {
        const double scale = std::sqrt(double(maxWorldPixels) / pixels);
        worldWidth = std::max(1, int(double(width) * scale));
        worldHeight = std::max(1, int(double(height) * scale));
    }
    s.EnsureFramebuffer(width, height, worldWidth, worldHeight, samples);
    glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
    glViewport(0, 0, worldWidth, worldHeight);

    Camera* camera = Camera::ForRendering(world);
    Color clear = camera ? camera->clearColor : Color(0.0f, 0.0f, 0.0f, 1.0f);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    s.drawn = true;

    UiSystem& ui = world.Service<UiSystem>();
    if (camera) {
        const Matrix4 viewProjection =
            camera->ProjectionMatrix(float(width) / float(height)) * camera->ViewMatrix();
        s.CollectSurroundings(world, ambientColor, camera->transform().Position());
        s.CollectDrawables(world);
        s.DrawMeshes(world, viewProjection, _stats);
        s.DrawSky(viewProjection);
        s.DrawShadows(world, _stats);
        s.DrawWorldUi(ui, camera->transform().Position(), viewProjection, _stats);
        if (s.samples == 0 && smoothEdges) s.SmoothEdges();
    }
    if (s.Scaled()) {
        // The HUD at the screen's own pixels over the stretched world.
        s.StretchWorld();
        glBindFramebuffer(GL_FRAMEBUFFER, s.resolved);
        glViewport(0, 0, width, height);
        s.DrawScreenUi(ui, width, height, _stats);
    } else {
        s.DrawScreenUi(ui, width, height, _stats);
        s.Resolve();
    }

    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::PresentToScreen(int width, int height) {
    if (!_state) return;
    State& s = *_state;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (s.framebuffer) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s.resolved);
        GLenum filter = width == s.width && height == s.height ? GL_NEAREST : GL_LINEAR;
        glBlitFramebuffer(0, 0, s.width, s.height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          filter);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::Finish() const {
    glFinish();
}

FrameCapture Renderer::Capture() const {
    if (!_state) return {};
    const State& s = *_state;
    if (!s.framebuffer || !s.drawn) return {};
    std::vector<uint8_t> pixels(size_t(s.width) * size_t(s.height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.resolved);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return FrameCapture(s.width, s.height, std::move(pixels));
}

// Reads the window's back buffer, so it belongs after PresentToScreen and before the buffers are
// swapped: a swap may leave the back buffer undefined. Neither size may be negative.
FrameCapture Renderer::CaptureScreen(int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return FrameCapture(width, height, std::move(pixels));
}

void Renderer::SaveScreenshot(const std::filesystem::path& file) const {
    FrameCapture capture = Capture();
    if (capture.Width() == 0)
        throw std::runtime_error(file.string() + ": no frame has been rendered yet");
    capture.WritePng(file);
}

}  // namespace engine

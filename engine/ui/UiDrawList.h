// Geometry of one frame's UI, ready to upload: coloured, textured triangles in the order they
// are to be drawn, split into commands by texture. Screen lists are in pixels (origin
// bottom-left), world lists in world units. Built by UiSystem, drawn by the renderer.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Math.h"
#include "engine/mesh/Texture.h"

namespace engine {

class Font;

struct UiVertex {
    Vector3 position;
    Vector2 uv;
    Color color;
};

enum class UiTextureKind { White, Texture, FontAtlas };

struct UiDrawCommand {
    UiTextureKind kind = UiTextureKind::White;
    const Texture* texture = nullptr;  // UiTextureKind::Texture
    const Font* font = nullptr;        // UiTextureKind::FontAtlas
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

class UiDrawList {
public:
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UiDrawCommand> commands;

    /// Corners in order around the quad (either direction).
    void AddQuad(const Vector3 (&corners)[4], const Vector2 (&uvs)[4], const Color& color,
                 UiTextureKind kind, const Texture* texture = nullptr, const Font* font = nullptr);
    /// A convex polygon as a fan from its first point.
    void AddFan(const std::vector<Vector3>& points, const std::vector<Vector2>& uvs,
                const Color& color, UiTextureKind kind, const Texture* texture = nullptr);
    void Clear();
    bool Empty() const { return indices.empty(); }

private:
    void Extend(UiTextureKind kind, const Texture* texture, const Font* font, uint32_t indexCount);
};

}  // namespace engine

/*
 * Each add appends its vertices first, then indices that refer to them by absolute position, and
 * last calls Extend to account for those indices in the command list. The commands therefore cover
 * the index array end to end, in the order the shapes were added.
 */
#include "engine/ui/UiDrawList.h"

namespace engine {

// The indices must already be in the array, because a new command's start is counted back from its
// end: 18 indices with 6 just added give firstIndex 12.
void UiDrawList::Extend(UiTextureKind kind, const Texture* texture, const Font* font,
                        uint32_t indexCount) {
    if (!commands.empty()) {
        UiDrawCommand& last = commands.back();
        // Only the last command can grow; joining an earlier one would change the draw order.
        if (last.kind == kind && last.texture == texture && last.font == font) {
            last.indexCount += indexCount;
            return;
        }
    }
    commands.push_back({kind, texture, font, uint32_t(indices.size()) - indexCount, indexCount});
}

void UiDrawList::AddQuad(const Vector3 (&corners)[4], const Vector2 (&uvs)[4], const Color& color,
                         UiTextureKind kind, const Texture* texture, const Font* font) {
    uint32_t first = uint32_t(vertices.size());
    for (int i = 0; i < 4; ++i)
        vertices.push_back({corners[i], uvs[i], color});
    indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    Extend(kind, texture, font, 6);
}

void UiDrawList::AddFan(const std::vector<Vector3>& points, const std::vector<Vector2>& uvs,
                        const Color& color, UiTextureKind kind, const Texture* texture) {
    if (points.size() < 3 || uvs.size() != points.size()) return;
    uint32_t first = uint32_t(vertices.size());
    for (size_t i = 0; i < points.size(); ++i)
        vertices.push_back({points[i], uvs[i], color});
    uint32_t added = 0;
    // n points give n - 2 triangles, so 5 points add 9 indices.
    for (uint32_t i = 1; i + 1 < points.size(); ++i) {
        indices.insert(indices.end(), {first, first + i, first + i + 1});
        added += 3;
    }
    Extend(kind, texture, nullptr, added);
}

void UiDrawList::Clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
}

}  // namespace engine

// Geometry shared by the systems that draw or collide with it: vertex positions and a triangle
// list. Mesh colliders read it today; the renderer will add normals, texture coordinates and
// bounds here. A mesh is an engine object (references to it test as absent once it is gone)
// but belongs to no scene: whoever makes it owns it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {

class Mesh : public Object {
public:
    explicit Mesh(std::string name = "Mesh") : Object(std::move(name)) {}

    const std::vector<Vector3>& Positions() const { return _positions; }
    /// Three indices into Positions() per triangle.
    const std::vector<int>& Triangles() const { return _triangles; }
    size_t TriangleCount() const { return _triangles.size() / 3; }

    void SetPositions(std::vector<Vector3> positions);
    void SetTriangles(std::vector<int> triangles);
    void Clear();

    /// Grows on every change; users that copy the data compare it with what they copied.
    uint64_t ChangeCount() const { return _changes; }

    /// What makes the data unusable (an index count that is not a multiple of three, an index
    /// outside the positions, a position that is not finite), or nothing when it is sound.
    std::optional<std::string> Problem() const;

private:
    std::vector<Vector3> _positions;
    std::vector<int> _triangles;
    uint64_t _changes = 0;
};

}  // namespace engine

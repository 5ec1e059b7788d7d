// A triangle mesh: positions, normals, texture coordinates and triangles (three vertex
// indices each). Front faces wind clockwise as seen from the front, the convention of the
// runtime's left-handed axes: cross(b - a, c - a) points out of the front face.
//
// Meshes are engine objects that belong to no scene; the world's ResourceStore owns them and
// everything else (filters, colliders, builders) holds Ref<Mesh>. Every change bumps
// Version(), so a renderer or a collider that mirrors a mesh redoes its work only when the
// version it saw last differs.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {

/// An axis-aligned box given by its corners; `min` > `max` on an empty mesh.
struct Bounds {
    Vector3 min{0.0f};
    Vector3 max{0.0f};

    Vector3 Center() const { return (min + max) * 0.5f; }
    Vector3 Size() const { return max - min; }
    bool operator==(const Bounds&) const = default;
};

class Mesh final : public Object {
public:
    explicit Mesh(std::string name = "Mesh") : Object(std::move(name)) {}

    const std::vector<Vector3>& Positions() const { return _positions; }
    /// Empty, or one per position.
    const std::vector<Vector3>& Normals() const { return _normals; }
    /// Empty, or one per position.
    const std::vector<Vector2>& Uvs() const { return _uvs; }
    const std::vector<int>& Triangles() const { return _triangles; }
    size_t VertexCount() const { return _positions.size(); }
    size_t TriangleCount() const { return _triangles.size() / 3; }

    void SetPositions(std::vector<Vector3> positions);
    void SetNormals(std::vector<Vector3> normals);
    void SetUvs(std::vector<Vector2> uvs);
    void SetTriangles(std::vector<int> triangles);

    /// Write access for code that rebuilds a mesh in place and wants to keep the storage.
    /// Taking one counts as a change: the caller is expected to write right after.
    std::vector<Vector3>& EditPositions();
    std::vector<Vector3>& EditNormals();
    std::vector<Vector2>& EditUvs();
    std::vector<int>& EditTriangles();

    /// Normals from the triangles: each vertex gets the area-weighted sum of the normals of
    /// the triangles that use it, normalised. Vertices used by none get (0, 1, 0). Written
    /// into the normals' storage, which is kept when it is large enough.
    void RecalculateNormals();
    /// The vertex normal RecalculateNormals makes from a vertex's summed face normals: the sum
    /// normalised, or (0, 1, 0) when it is zero or not finite. For builders that know which
    /// faces meet at a vertex and sum them themselves.
    static Vector3 NormalOfSum(const Vector3& sum) {
        // One square root and one division: this runs for every vertex of meshes rebuilt each
        // frame (a cable's tube).
        float squared = glm::dot(sum, sum);
        return squared > 1e-24f && squared <= std::numeric_limits<float>::max()
                   ? sum * (1.0f / std::sqrt(squared))
                   : axis::UP;
    }
    /// The box around all positions, recomputed on demand after a change.
    const Bounds& GetBounds() const;
    /// Removes every vertex and triangle (the storage is kept for reuse).
    void Clear();
    /// Takes the vertices and triangles of `other` (not its name).
    void CopyFrom(const Mesh& other);

    /// Empty when the mesh can be drawn: normals and texture coordinates are empty or one per
    /// position, the index count is a multiple of 3 and every index names a vertex. Otherwise
    /// a sentence saying what is wrong. Worked out once per version: every user of a mesh
    /// rebuilt each frame (renderer, collider, builder) asks, and the indices are walked once.
    const std::string& Problem() const;

    /// Grows on every change.
    uint64_t Version() const { return _version; }
    void MarkChanged() { ++_version; }

private:
    std::string FindProblem() const;

    std::vector<Vector3> _positions;
    std::vector<Vector3> _normals;
    std::vector<Vector2> _uvs;
    std::vector<int> _triangles;
    uint64_t _version = 1;
    mutable uint64_t _boundsVersion = 0;
    mutable Bounds _bounds;
    mutable uint64_t _problemVersion = 0;
    mutable std::string _problem;
};

}  // namespace engine

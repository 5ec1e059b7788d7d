// A mesh put together from vertices and faces. Triangles are turned to face the way their
// vertices' normals point (the runtime's winding: cross(b - a, c - a) out of the front), so a
// shape only says which vertices make a face, not in which order; faces with no area (a
// collapsed pole) are left out.
#pragma once

#include <utility>
#include <vector>

#include "engine/math/Math.h"
#include "engine/mesh/Mesh.h"

namespace engine {

struct MeshBuilder {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<int> triangles;

    int Vertex(const Vector3& p, const Vector3& n, const Vector2& uv) {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return int(positions.size()) - 1;
    }

    void Triangle(int a, int b, int c) {
        Vector3 face = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        if (glm::dot(face, face) < 1e-14f) return;
        if (glm::dot(face, normals[a] + normals[b] + normals[c]) < 0.0f) std::swap(b, c);
        triangles.insert(triangles.end(), {a, b, c});
    }

    void Quad(int a, int b, int c, int d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

    /// Rows of `columns` vertices each, starting at `first`: joins row r with row r + 1.
    void Grid(int first, int rows, int columns) {
        for (int r = 0; r + 1 < rows; ++r)
            for (int c = 0; c + 1 < columns; ++c) {
                int a = first + r * columns + c;
                int b = a + columns;
                Quad(a, a + 1, b + 1, b);
            }
    }

    /// Hands what was built to `mesh`, leaving this empty.
    void Into(Mesh& mesh) {
        mesh.SetPositions(std::move(positions));
        mesh.SetNormals(std::move(normals));
        mesh.SetUvs(std::move(uvs));
        mesh.SetTriangles(std::move(triangles));
    }
};

}  // namespace engine

#include "game/meshops/MeshExtrusion.h"

#include <unordered_map>

namespace MeshOperations {

using engine::Matrix4;
using engine::Mesh;
using engine::Vector2;
using engine::Vector3;

std::vector<Edge> ComputeOutline(const Mesh& mesh) {
    struct Seen {
        size_t record;
        int uses;
    };
    std::vector<Edge> edges;
    std::unordered_map<uint64_t, Seen> byVertices;
    const std::vector<int>& triangles = mesh.Triangles();
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const int face = int(t / 3);
        for (int k = 0; k < 3; ++k) {
            int a = triangles[t + k], b = triangles[t + (k + 1) % 3];
            uint64_t key = (uint64_t(uint32_t(std::min(a, b))) << 32) | uint32_t(std::max(a, b));
            auto [it, added] = byVertices.try_emplace(key, Seen{edges.size(), 0});
            if (added) edges.push_back(Edge{{a, b}, {face, -1}});
            Edge& edge = edges[it->second.record];
            if (++it->second.uses == 2) edge.faceIndex[1] = face;
        }
    }
    std::vector<Edge> outline;
    for (size_t i = 0; i < edges.size(); ++i) {
        const Edge& edge = edges[i];
        int a = edge.vertexIndex[0], b = edge.vertexIndex[1];
        uint64_t key = (uint64_t(uint32_t(std::min(a, b))) << 32) | uint32_t(std::max(a, b));
        if (byVertices.at(key).uses == 1) outline.push_back(edge);
    }
    return outline;
}

void Sweep(const Mesh& source, std::span<const Edge> outline, std::span<const Matrix4> matrices,
           Mesh& target, bool invertFaces) {
    target.SetName("extruded");
    const size_t n = matrices.size();
    if (n == 0) {
        target.Clear();
        return;
    }

    const std::vector<Vector3>& srcPositions = source.Positions();
    const std::vector<Vector2>& srcUvs = source.Uvs();
    const std::vector<int>& srcTriangles = source.Triangles();
    const int E = int(outline.size());
    const int V = int(srcPositions.size());
    const int ring = 2 * E;
    auto uvOf = [&](int vertex) { return srcUvs.empty() ? Vector2(0.0f) : srcUvs[vertex]; };
    auto place = [](const Matrix4& m, const Vector3& p) {
        return Vector3(m[0]) * p.x + Vector3(m[1]) * p.y + Vector3(m[2]) * p.z + Vector3(m[3]);
    };

    // Sized, not cleared: every element is written below, and the storage stays.
    std::vector<Vector3>& positions = target.EditPositions();
    std::vector<Vector2>& uvs = target.EditUvs();
    std::vector<Vector3>& normals = target.EditNormals();
    std::vector<int>& triangles = target.EditTriangles();
    const size_t vertexCount = size_t(ring) * n + 2 * size_t(V);
    positions.resize(vertexCount);
    uvs.resize(vertexCount);

    size_t out = 0;
    for (size_t i = 0; i < n; ++i) {
        // One placement leaves the wall's v as 0 / 0: written as 0, those vertices are unused.
        const float v = n > 1 ? float(i) / float(n - 1) : 0.0f;
        for (const Edge& edge : outline)
            for (int end = 0; end < 2; ++end) {
                int vertex = edge.vertexIndex[end];
                positions[out] = place(matrices[i], srcPositions[vertex]);
                uvs[out] = {uvOf(vertex).x, v};
                ++out;
            }
    }
    for (const Matrix4* m : {&matrices.front(), &matrices.back()})
        for (int vertex = 0; vertex < V; ++vertex) {
            positions[out] = place(*m, srcPositions[vertex]);
            uvs[out] = uvOf(vertex);
            ++out;
        }

    const size_t sourceFaces = srcTriangles.size() / 3;
    const size_t wallIndices = (n - 1) * size_t(E) * 6;
    triangles.resize(wallIndices + sourceFaces * 6);
    size_t t = 0;
    auto emit = [&](int a, int b, int c) {
        if (invertFaces) std::swap(a, b);
        triangles[t++] = a;
        triangles[t++] = b;
        triangles[t++] = c;
    };
    for (size_t i = 0; i + 1 < n; ++i) {
        const int b = ring * int(i), m = ring * int(i + 1);
        for (int e = 0; e < E; ++e) {
            emit(b + 2 * e, m + 2 * e, b + 2 * e + 1);
            emit(m + 2 * e, m + 2 * e + 1, b + 2 * e + 1);
        }
    }
    const int firstCap = ring * int(n), lastCap = firstCap + V;
    for (size_t f = 0; f < sourceFaces; ++f) {
        const int t0 = srcTriangles[3 * f], t1 = srcTriangles[3 * f + 1],
                  t2 = srcTriangles[3 * f + 2];
        emit(t1 + firstCap, t2 + firstCap, t0 + firstCap);
        emit(t0 + lastCap, t2 + lastCap, t1 + lastCap);
    }

    // Normals as Mesh::RecalculateNormals makes them (each vertex: the normalised sum of its
    // triangles' area-weighted normals), summed knowing the layout: a wall quad's two
    // triangles are added to its four corners at once instead of index by index, which is
    // what keeps a per-frame rebuild cheap.
    normals.assign(vertexCount, Vector3(0.0f));
    const float sign = invertFaces ? -1.0f : 1.0f;
    for (size_t i = 0; i + 1 < n; ++i) {
        const size_t b = size_t(ring) * i, m = b + size_t(ring);
        for (size_t e = 0; e < size_t(E); ++e) {
            const size_t a0 = b + 2 * e, b0 = a0 + 1, a1 = m + 2 * e, b1 = a1 + 1;
            const Vector3 first =
                glm::cross(positions[a1] - positions[a0], positions[b0] - positions[a0]) * sign;
            const Vector3 second =
                glm::cross(positions[b1] - positions[a1], positions[b0] - positions[a1]) * sign;
            normals[a0] += first;
            normals[b0] += first + second;
            normals[a1] += first + second;
            normals[b1] += second;
        }
    }
    for (size_t k = wallIndices; k + 2 < triangles.size(); k += 3) {
        const int a = triangles[k], b = triangles[k + 1], c = triangles[k + 2];
        const Vector3 face = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += face;
        normals[b] += face;
        normals[c] += face;
    }
    for (Vector3& normal : normals)
        normal = Mesh::NormalOfSum(normal);
}

}  // namespace MeshOperations

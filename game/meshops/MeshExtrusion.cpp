#include "game/meshops/MeshExtrusion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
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

namespace {

// Each wall ring is worked on as structure-of-arrays scratch, the plain loops of which
// vectorise: one float per wall vertex of the ring in each array (the ends of edge e at 2e
// and 2e + 1, as in the mesh), or one per edge. Results go to the mesh at the end of each
// ring. The arithmetic keeps the order of the point transform, glm::cross and
// Mesh::RecalculateNormals, so the normals are the recalculated ones.
//
// The arrays never overlap; saying so (__restrict) is what lets the compiler vectorise loops
// that read some of them and write others.
struct Lanes {
    float* __restrict x;
    float* __restrict y;
    float* __restrict z;
};

void Place(const Matrix4& m, Lanes from, Lanes to, int count) {
    for (int k = 0; k < count; ++k) {
        const float x = from.x[k], y = from.y[k], z = from.z[k];
        to.x[k] = m[0].x * x + m[1].x * y + m[2].x * z + m[3].x;
        to.y[k] = m[0].y * x + m[1].y * y + m[2].y * z + m[3].y;
        to.z[k] = m[0].z * x + m[1].z * y + m[2].z * z + m[3].z;
    }
}

// One step, the quads between the rings `cur` and `ahead`: `sums` becomes the normal sums of
// `cur`'s vertices, and the per-edge `bothBefore` and `secondBefore` take this step's face
// normals (first + second, second) for the next ring.
void Step(Lanes cur, Lanes ahead, float sign, Lanes sums, Lanes bothBefore, Lanes secondBefore,
          int E) {
    for (int e = 0; e < E; ++e) {
        // The quad (a0, b0, a1, b1): triangles (a0, a1, b0) and (a1, b1, b0).
        const int a = 2 * e, b = 2 * e + 1;
        const float a0x = cur.x[a], a0y = cur.y[a], a0z = cur.z[a];
        const float b0x = cur.x[b], b0y = cur.y[b], b0z = cur.z[b];
        const float a1x = ahead.x[a], a1y = ahead.y[a], a1z = ahead.z[a];
        const float b1x = ahead.x[b], b1y = ahead.y[b], b1z = ahead.z[b];
        float ux = a1x - a0x, uy = a1y - a0y, uz = a1z - a0z;
        float wx = b0x - a0x, wy = b0y - a0y, wz = b0z - a0z;
        const float fx = (uy * wz - wy * uz) * sign, fy = (uz * wx - wz * ux) * sign,
                    fz = (ux * wy - wx * uy) * sign;
        ux = b1x - a1x, uy = b1y - a1y, uz = b1z - a1z;
        wx = b0x - a1x, wy = b0y - a1y, wz = b0z - a1z;
        const float sx = (uy * wz - wy * uz) * sign, sy = (uz * wx - wz * ux) * sign,
                    sz = (ux * wy - wx * uy) * sign;
        sums.x[a] = bothBefore.x[e] + fx;
        sums.y[a] = bothBefore.y[e] + fy;
        sums.z[a] = bothBefore.z[e] + fz;
        sums.x[b] = secondBefore.x[e] + (fx + sx);
        sums.y[b] = secondBefore.y[e] + (fy + sy);
        sums.z[b] = secondBefore.z[e] + (fz + sz);
        bothBefore.x[e] = fx + sx;
        bothBefore.y[e] = fy + sy;
        bothBefore.z[e] = fz + sz;
        secondBefore.x[e] = sx;
        secondBefore.y[e] = sy;
        secondBefore.z[e] = sz;
    }
}

// The last ring belongs only to the quads of the step before it.
void Last(Lanes sums, Lanes bothBefore, Lanes secondBefore, int E) {
    for (int e = 0; e < E; ++e) {
        sums.x[2 * e] = bothBefore.x[e];
        sums.y[2 * e] = bothBefore.y[e];
        sums.z[2 * e] = bothBefore.z[e];
        sums.x[2 * e + 1] = secondBefore.x[e];
        sums.y[2 * e + 1] = secondBefore.y[e];
        sums.z[2 * e + 1] = secondBefore.z[e];
    }
}

// `sums` becomes the vertex normals made from them, as Mesh::NormalOfSum does it.
void Normalise(Lanes sums, int count) {
    for (int k = 0; k < count; ++k) {
        const float x = sums.x[k], y = sums.y[k], z = sums.z[k];
        const float squared = x * x + y * y + z * z;
        // & rather than &&: no branch, so the loop vectorises.
        const bool usable = (squared > 1e-24f) & (squared <= std::numeric_limits<float>::max());
        const float inverse = 1.0f / std::sqrt(usable ? squared : 1.0f);
        sums.x[k] = usable ? x * inverse : 0.0f;
        sums.y[k] = usable ? y * inverse : 1.0f;
        sums.z[k] = usable ? z * inverse : 0.0f;
    }
}

// Writes `from` as `count` consecutive (x, y, z) vertices at `out`. The plain loop does not
// vectorise on baseline x86-64 (it lacks a general shuffle), so blocks of four vertices are
// transposed with vector shuffles, which GCC and Clang lower for every target.
void Interleave(Lanes from, float* __restrict out, int count) {
    using Four = float __attribute__((vector_size(16)));
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        Four x, y, z;
        std::memcpy(&x, from.x + k, sizeof x);
        std::memcpy(&y, from.y + k, sizeof y);
        std::memcpy(&z, from.z + k, sizeof z);
        const Four xyLow = __builtin_shufflevector(x, y, 0, 4, 1, 5);        // x0 y0 x1 y1
        const Four xyHigh = __builtin_shufflevector(x, y, 2, 6, 3, 7);       // x2 y2 x3 y3
        const Four zx = __builtin_shufflevector(z, xyHigh, 1, 1, 4, 5);      // z1 z1 x2 y2
        const Four first = __builtin_shufflevector(xyLow, z, 0, 1, 4, 2);    // x0 y0 z0 x1
        const Four second = __builtin_shufflevector(xyLow, zx, 3, 5, 6, 7);  // y1 z1 x2 y2
        const Four third = __builtin_shufflevector(z, xyHigh, 2, 6, 7, 3);   // z2 x3 y3 z3
        std::memcpy(out + 3 * k, &first, sizeof first);
        std::memcpy(out + 3 * k + 4, &second, sizeof second);
        std::memcpy(out + 3 * k + 8, &third, sizeof third);
    }
    for (; k < count; ++k) {
        out[3 * k] = from.x[k];
        out[3 * k + 1] = from.y[k];
        out[3 * k + 2] = from.z[k];
    }
}

bool LayoutKept(const SweepCache* cache, const Mesh& source, std::span<const Edge> outline,
                size_t n, const Mesh& target, bool invertFaces) {
    return cache && cache->source == &source && cache->sourceVersion == source.Version() &&
           cache->outline == outline.data() && cache->edges == outline.size() &&
           cache->target == &target && cache->targetVersion == target.Version() &&
           cache->matrices == n && cache->invertFaces == invertFaces;
}

void WriteLayout(const Mesh& source, std::span<const Edge> outline, size_t n, Mesh& target,
                 bool invertFaces) {
    const std::vector<Vector2>& srcUvs = source.Uvs();
    const std::vector<int>& srcTriangles = source.Triangles();
    const int E = int(outline.size());
    const int V = int(source.Positions().size());
    const int ring = 2 * E;
    auto uvOf = [&](int vertex) { return srcUvs.empty() ? Vector2(0.0f) : srcUvs[vertex]; };

    std::vector<Vector2>& uvs = target.EditUvs();
    uvs.resize(size_t(ring) * n + 2 * size_t(V));
    Vector2* uv = uvs.data();
    for (size_t i = 0; i < n; ++i) {
        // One placement leaves the wall's v as 0 / 0: written as 0, those vertices are unused.
        const float v = n > 1 ? float(i) / float(n - 1) : 0.0f;
        for (const Edge& edge : outline) {
            *uv++ = {uvOf(edge.vertexIndex[0]).x, v};
            *uv++ = {uvOf(edge.vertexIndex[1]).x, v};
        }
    }
    for (int cap = 0; cap < 2; ++cap)
        for (int vertex = 0; vertex < V; ++vertex)
            *uv++ = uvOf(vertex);

    std::vector<int>& triangles = target.EditTriangles();
    const size_t sourceFaces = srcTriangles.size() / 3;
    triangles.resize((n - 1) * size_t(E) * 6 + sourceFaces * 6);
    int* t = triangles.data();
    auto emit = [&](int a, int b, int c) {
        if (invertFaces) std::swap(a, b);
        *t++ = a;
        *t++ = b;
        *t++ = c;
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
}

}  // namespace

void Sweep(const Mesh& source, std::span<const Edge> outline, std::span<const Matrix4> matrices,
           Mesh& target, bool invertFaces, SweepCache* cache) {
    target.SetName("extruded");
    const size_t n = matrices.size();
    if (n == 0) {
        target.Clear();
        if (cache) cache->target = nullptr;
        return;
    }

    const std::vector<Vector3>& srcPositions = source.Positions();
    const int E = int(outline.size());
    const int V = int(srcPositions.size());
    const size_t ring = 2 * size_t(E);
    const size_t vertexCount = ring * n + 2 * size_t(V);

    if (!LayoutKept(cache, source, outline, n, target, invertFaces))
        WriteLayout(source, outline, n, target, invertFaces);

    // Sized, not cleared: every element is written below, and the storage stays.
    std::vector<Vector3>& positions = target.EditPositions();
    std::vector<Vector3>& normals = target.EditNormals();
    positions.resize(vertexCount);
    normals.resize(vertexCount);

    // Scratch: the wall vertices of a ring in the source, this ring and the next, their normal
    // sums, and per edge the previous step's face normals (first + second, second).
    std::vector<float> local;
    std::vector<float>& scratch = cache ? cache->scratch : local;
    scratch.assign(ring * 3 * 4 + size_t(E) * 3 * 2, 0.0f);
    float* free = scratch.data();
    auto lanes = [&](size_t count) {
        Lanes l{free, free + count, free + 2 * count};
        free += 3 * count;
        return l;
    };
    const Lanes src = lanes(ring), sums = lanes(ring);
    Lanes cur = lanes(ring), ahead = lanes(ring);
    const Lanes bothBefore = lanes(size_t(E)), secondBefore = lanes(size_t(E));
    for (size_t k = 0; k < ring; ++k) {
        const Vector3& p = srcPositions[outline[k / 2].vertexIndex[k % 2]];
        src.x[k] = p.x;
        src.y[k] = p.y;
        src.z[k] = p.z;
    }

    // Normals as Mesh::RecalculateNormals makes them (each vertex: the normalised sum of its
    // triangles' area-weighted normals), summed knowing the layout: a wall vertex belongs to
    // the quads of its edge in the steps before and after its ring, nothing else.
    const float sign = invertFaces ? -1.0f : 1.0f;
    const int count = int(ring);
    Place(matrices[0], src, cur, count);
    for (size_t i = 0; i < n && E > 0; ++i) {
        if (i + 1 < n) {
            Place(matrices[i + 1], src, ahead, count);
            Step(cur, ahead, sign, sums, bothBefore, secondBefore, E);
        } else {
            Last(sums, bothBefore, secondBefore, E);
        }
        Normalise(sums, count);
        Interleave(cur, &positions[ring * i].x, count);
        Interleave(sums, &normals[ring * i].x, count);
        std::swap(cur, ahead);
    }

    // The caps: the source placed by the first and the last matrix, normals summed from their
    // triangles (after the walls' in the index list).
    auto place = [](const Matrix4& m, const Vector3& p) {
        return Vector3(m[0]) * p.x + Vector3(m[1]) * p.y + Vector3(m[2]) * p.z + Vector3(m[3]);
    };
    const size_t firstCap = ring * n;
    for (int vertex = 0; vertex < V; ++vertex) {
        positions[firstCap + vertex] = place(matrices.front(), srcPositions[vertex]);
        positions[firstCap + V + vertex] = place(matrices.back(), srcPositions[vertex]);
    }
    std::fill(normals.begin() + ptrdiff_t(firstCap), normals.end(), Vector3(0.0f));
    const std::vector<int>& triangles = target.Triangles();
    for (size_t k = (n - 1) * size_t(E) * 6; k + 2 < triangles.size(); k += 3) {
        const int a = triangles[k], b = triangles[k + 1], c = triangles[k + 2];
        const Vector3 face = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += face;
        normals[b] += face;
        normals[c] += face;
    }
    for (size_t k = firstCap; k < vertexCount; ++k)
        normals[k] = Mesh::NormalOfSum(normals[k]);

    if (cache) {
        cache->source = &source;
        cache->sourceVersion = source.Version();
        cache->outline = outline.data();
        cache->edges = outline.size();
        cache->target = &target;
        cache->targetVersion = target.Version();
        cache->matrices = n;
        cache->invertFaces = invertFaces;
    }
}

}  // namespace MeshOperations

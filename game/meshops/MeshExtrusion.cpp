#include "game/meshops/MeshExtrusion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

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

// The walls are worked on four outline edges at a time, one edge per vector lane: each ring's
// placed edge ends, the face normals of the step before and the vertex normal sums stay in
// registers or in small scratch, and each group's eight wall vertices (both ends of its four
// edges, in mesh order) go out in one go. The arithmetic keeps the order of the point
// transform, glm::cross and Mesh::RecalculateNormals, so the normals are the recalculated ones.
// Vector extensions (GCC and Clang) lower to whatever the target has: no ISA flags needed.
using Four = float __attribute__((vector_size(16)));
using FourMask = int __attribute__((vector_size(16)));

// Four floats from anywhere: the rings are read one lane on or back, so loads and stores are
// unaligned, and they touch memory that is also read as floats. A copy of the bytes says both
// to every compiler, and compiles to one unaligned move; an alignment attribute on a vector
// alias does not (one compiler keeps the vector's 16 bytes and emits an aligned load).
Four Load(const float* from) {
    Four v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

void Store(float* to, Four v) {
    std::memcpy(to, &v, sizeof v);
}

Four Splat(float v) {
    return Four{v, v, v, v};
}

// Four points, one per lane; stored as 12 floats (x block, y block, z block).
struct Points {
    Four x, y, z;

    static Points From(const float* at) { return {Load(at), Load(at + 4), Load(at + 8)}; }
    void To(float* at) const {
        Store(at, x);
        Store(at + 4, y);
        Store(at + 8, z);
    }
    Points operator+(const Points& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Points operator-(const Points& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Points operator-() const { return {-x, -y, -z}; }
};

Points Cross(const Points& u, const Points& w) {
    return {u.y * w.z - w.y * u.z, u.z * w.x - w.z * u.x, u.x * w.y - w.x * u.y};
}

// A ring's placed edge ends: the x of every lane, then (`stride` on) the y, then the z, with
// room for one lane before and after each coordinate's lanes.
struct Ring {
    float* x;
    size_t stride;

    // Lanes 4g + shift .. 4g + shift + 3.
    Points At(int g, int shift = 0) const {
        const float* p = x + 4 * g + shift;
        return {Load(p), Load(p + stride), Load(p + 2 * stride)};
    }

    // Where the edges run round a closed loop (a polygon's rim), each edge's second end is the
    // first end of the edge after or before it: the first ends' ring read one lane on or
    // back, once the lane before the first repeats the last and the one after the last the
    // first. No need to place those ends again.
    void Wrap(int lanes) const {
        for (size_t c = 0; c < 3; ++c) {
            float* coordinate = x + c * stride;
            coordinate[-1] = coordinate[lanes - 1];
            coordinate[lanes] = coordinate[0];
        }
    }
};

// Places `groups` x 4 points of `from` (12 floats per group: x block, y block, z block) by
// `m` into `to`. The matrix is spread across lanes once: the stores may alias it as far as
// the compiler knows, so read in the loop it would be loaded and spread again every group.
void Place(const Matrix4& m, const float* __restrict from, Ring to, int groups) {
    const Four m0x = Splat(m[0].x), m1x = Splat(m[1].x), m2x = Splat(m[2].x), m3x = Splat(m[3].x);
    const Four m0y = Splat(m[0].y), m1y = Splat(m[1].y), m2y = Splat(m[2].y), m3y = Splat(m[3].y);
    const Four m0z = Splat(m[0].z), m1z = Splat(m[1].z), m2z = Splat(m[2].z), m3z = Splat(m[3].z);
    for (int g = 0; g < groups; ++g) {
        const Points p = Points::From(from + 12 * g);
        float* at = to.x + 4 * g;
        Store(at, m0x * p.x + m1x * p.y + m2x * p.z + m3x);
        Store(at + to.stride, m0y * p.x + m1y * p.y + m2y * p.z + m3y);
        Store(at + 2 * to.stride, m0z * p.x + m1z * p.y + m2z * p.z + m3z);
    }
}

// The normal of each lane's sum, as Mesh::NormalOfSum makes it, in branch-free form. Lanes
// whose sum is unusable may compute anything (a division by zero, a NaN): the mask clears
// them and their y becomes 1. One over the length is the vector reciprocal square root
// estimate refined by one Newton step where the target has one (relative error within about
// 1e-6, against a square root and a division per lane, which were most of a sweep); a square
// root and a division elsewhere.
Points Normalise(const Points& sum) {
    const Four squared = sum.x * sum.x + sum.y * sum.y + sum.z * sum.z;
    const FourMask usable = (squared > 1e-24f) & (squared <= std::numeric_limits<float>::max());
#if defined(__SSE__)
    const Four estimate = Four(_mm_rsqrt_ps(__m128(squared)));
    const Four inverse = estimate * (1.5f - 0.5f * squared * estimate * estimate);
    // Nearly always every lane is usable: then there is nothing to mask.
    if (_mm_movemask_ps(__m128(usable)) == 0xF)
        return {sum.x * inverse, sum.y * inverse, sum.z * inverse};
#else
    Four root;
    for (int l = 0; l < 4; ++l)
        root[l] = std::sqrt(squared[l]);
    const Four inverse = 1.0f / root;
#endif
    const FourMask up = ~usable & FourMask(Four{1.0f, 1.0f, 1.0f, 1.0f});
    return {Four(FourMask(sum.x * inverse) & usable),
            Four((FourMask(sum.y * inverse) & usable) | up),
            Four(FourMask(sum.z * inverse) & usable)};
}

// Writes the wall vertices of four edges, both ends of each (first ends in `a`, second in
// `b`), as 8 consecutive (x, y, z) vertices a0 b0 a1 b1 ... at `out`: a 4 x 4 transpose of
// (ax, ay, az, bx) gives each edge's first six floats but two, the pairs (by, bz) the rest.
[[gnu::always_inline]] inline void WriteEnds(const Points& a, const Points& b,
                                             float* __restrict out) {
    const Four xyLow = __builtin_shufflevector(a.x, a.y, 0, 4, 1, 5);   // ax0 ay0 ax1 ay1
    const Four xyHigh = __builtin_shufflevector(a.x, a.y, 2, 6, 3, 7);  // ax2 ay2 ax3 ay3
    const Four zxLow = __builtin_shufflevector(a.z, b.x, 0, 4, 1, 5);   // az0 bx0 az1 bx1
    const Four zxHigh = __builtin_shufflevector(a.z, b.x, 2, 6, 3, 7);  // az2 bx2 az3 bx3
    const Four yzLow = __builtin_shufflevector(b.y, b.z, 0, 4, 1, 5);   // by0 bz0 by1 bz1
    const Four yzHigh = __builtin_shufflevector(b.y, b.z, 2, 6, 3, 7);  // by2 bz2 by3 bz3
    Store(out, __builtin_shufflevector(xyLow, zxLow, 0, 1, 4, 5));
    Store(out + 4, __builtin_shufflevector(yzLow, xyLow, 0, 1, 6, 7));
    Store(out + 8, __builtin_shufflevector(zxLow, yzLow, 2, 3, 6, 7));
    Store(out + 12, __builtin_shufflevector(xyHigh, zxHigh, 0, 1, 4, 5));
    Store(out + 16, __builtin_shufflevector(yzHigh, xyHigh, 0, 1, 6, 7));
    Store(out + 20, __builtin_shufflevector(zxHigh, yzHigh, 2, 3, 6, 7));
}

// The walls' vertices and normals, ring by ring, from the scratch Sweep lays out: the source
// ends in groups of four edges, the previous step's face normals (first + second, second),
// and two rings of placed ends (this one and the next) that are swapped after each step.
// `Shift` says where a ring's second ends are read: its first ends one lane on or back (a
// closed loop) or, for 0, their own ring.
struct Walls {
    const float* srcFirst;
    const float* srcSecond;
    float* bothBefore;
    float* secondBefore;
    int edges, groups;

    template <int Shift>
    void PlaceRing(const Matrix4& m, Ring first, Ring second) const {
        Place(m, srcFirst, first, groups);
        if constexpr (Shift != 0)
            first.Wrap(edges);
        else
            Place(m, srcSecond, second, groups);
    }

    template <int Shift>
    static Points Seconds(Ring first, Ring second, int g) {
        if constexpr (Shift != 0)
            return first.At(g, Shift);
        else
            return second.At(g);
    }

    // Normals as Mesh::RecalculateNormals makes them (each vertex: the normalised sum of its
    // triangles' area-weighted normals), summed knowing the layout: a wall vertex belongs to
    // the quads of its edge in the steps before and after its ring, nothing else. The quad
    // (a0, b0, a1, b1) of a step has the triangles (a0, a1, b0) and (a1, b1, b0).
    template <int Shift, bool Invert, bool Last>
    void Step(Ring curFirst, Ring curSecond, Ring aheadFirst, Ring aheadSecond,
              float* __restrict out, float* __restrict outNormals) const {
        for (int g = 0; g < groups; ++g) {
            const size_t at = 12 * size_t(g);
            const Points a0 = curFirst.At(g), b0 = Seconds<Shift>(curFirst, curSecond, g);
            Points sumFirst = Points::From(bothBefore + at);
            Points sumSecond = Points::From(secondBefore + at);
            if constexpr (!Last) {
                const Points a1 = aheadFirst.At(g);
                const Points b1 = Seconds<Shift>(aheadFirst, aheadSecond, g);
                Points f = Cross(a1 - a0, b0 - a0), s = Cross(b1 - a1, b0 - a1);
                if constexpr (Invert) f = -f, s = -s;  // each triangle's first two swapped
                const Points both = f + s;
                sumFirst = sumFirst + f;
                sumSecond = sumSecond + both;
                both.To(bothBefore + at);
                s.To(secondBefore + at);
            }
            const Points normalFirst = Normalise(sumFirst), normalSecond = Normalise(sumSecond);
            const int lanes = edges - 4 * g;
            if (lanes >= 4) {
                WriteEnds(a0, b0, out + 24 * g);
                WriteEnds(normalFirst, normalSecond, outNormals + 24 * g);
            } else {
                // The last group of an outline whose edge count is not a multiple of four.
                float part[24];
                WriteEnds(a0, b0, part);
                std::copy_n(part, 6 * lanes, out + 24 * g);
                WriteEnds(normalFirst, normalSecond, part);
                std::copy_n(part, 6 * lanes, outNormals + 24 * g);
            }
        }
    }

    // Every ring, into the wall vertices from `out` and their normals from `outNormals`.
    template <int Shift, bool Invert, typename RingAt>
    void Sweep(std::span<const Matrix4> matrices, RingAt ringAt, float* out,
               float* outNormals) const {
        Ring curFirst = ringAt(0), curSecond = ringAt(1), aheadFirst = ringAt(2),
             aheadSecond = ringAt(3);
        const size_t n = matrices.size(), ringFloats = 6 * size_t(edges);
        PlaceRing<Shift>(matrices[0], curFirst, curSecond);
        for (size_t i = 0; i + 1 < n; ++i) {
            PlaceRing<Shift>(matrices[i + 1], aheadFirst, aheadSecond);
            Step<Shift, Invert, false>(curFirst, curSecond, aheadFirst, aheadSecond,
                                       out + ringFloats * i, outNormals + ringFloats * i);
            std::swap(curFirst, aheadFirst);
            std::swap(curSecond, aheadSecond);
        }
        Step<Shift, Invert, true>(curFirst, curSecond, aheadFirst, aheadSecond,
                                  out + ringFloats * (n - 1), outNormals + ringFloats * (n - 1));
    }
};

// Sizes `v` to `count` for a caller that writes every element: storage that is too small is
// replaced by one with room for half as many again, without copying what it held (all of it
// is written anew), so a tube that keeps growing (a cable taking coils) reallocates seldom
// and never copies.
template <class T>
void SizeForWriting(std::vector<T>& v, size_t count) {
    if (count > v.capacity()) {
        v.clear();
        v.reserve(count + count / 2);
    }
    v.resize(count);
}

// The triangles and texture coordinates in the target are those of the last sweep with
// `cache`, whose matrix count may differ: the layout of the walls, step by step, is the same.
bool SameShape(const SweepCache* cache, const Mesh& source, std::span<const Edge> outline,
               const Mesh& target, bool invertFaces) {
    return cache && cache->source == &source && cache->sourceVersion == source.Version() &&
           cache->outline == outline.data() && cache->edges == outline.size() &&
           cache->target == &target && cache->targetVersion == target.Version() &&
           cache->invertFaces == invertFaces;
}

// Writes the texture coordinates and triangles of `n` matrices. The wall triangles of the
// first `keptSteps` steps are already in place (a sweep of the same shape with more or fewer
// matrices left them): only the steps after them and the caps are written.
void WriteLayout(const Mesh& source, std::span<const Edge> outline, size_t n, Mesh& target,
                 bool invertFaces, size_t keptSteps) {
    const std::vector<Vector2>& srcUvs = source.Uvs();
    const std::vector<int>& srcTriangles = source.Triangles();
    const int E = int(outline.size());
    const int V = int(source.Positions().size());
    const int ring = 2 * E;
    auto uvOf = [&](int vertex) { return srcUvs.empty() ? Vector2(0.0f) : srcUvs[vertex]; };

    std::vector<Vector2>& uvs = target.EditUvs();
    SizeForWriting(uvs, size_t(ring) * n + 2 * size_t(V));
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
    const size_t indexCount = (n - 1) * size_t(E) * 6 + sourceFaces * 6;
    if (indexCount > triangles.capacity()) keptSteps = 0;  // new storage holds nothing yet
    keptSteps = std::min(keptSteps, n - 1);
    SizeForWriting(triangles, indexCount);
    int* t = triangles.data() + keptSteps * size_t(E) * 6;
    auto emit = [&](int a, int b, int c) {
        if (invertFaces) std::swap(a, b);
        *t++ = a;
        *t++ = b;
        *t++ = c;
    };
    for (size_t i = keptSteps; i + 1 < n; ++i) {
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

    // A tube that gained or lost sections keeps the wall triangles of the steps it had.
    if (!SameShape(cache, source, outline, target, invertFaces))
        WriteLayout(source, outline, n, target, invertFaces, 0);
    else if (cache->matrices != n)
        WriteLayout(source, outline, n, target, invertFaces,
                    std::max<size_t>(cache->matrices, 1) - 1);

    // Every element is written below.
    std::vector<Vector3>& positions = target.EditPositions();
    std::vector<Vector3>& normals = target.EditNormals();
    SizeForWriting(positions, vertexCount);
    SizeForWriting(normals, vertexCount);

    // Scratch, in groups of four edges (the last one padded): the edges' first and second
    // ends in the source, the previous step's face normals (first + second, second), and the
    // placed ends of this ring and the next.
    const int groups = (E + 3) / 4;
    const size_t block = 12 * size_t(groups), stride = 4 * size_t(groups) + 8;
    std::vector<float> local;
    std::vector<float>& scratch = cache ? cache->scratch : local;
    scratch.assign(block * 4 + 3 * stride * 4, 0.0f);
    float* const srcFirst = scratch.data();
    float* const srcSecond = srcFirst + block;
    float* const bothBefore = srcSecond + block;
    float* const secondBefore = bothBefore + block;
    auto ringAt = [&](size_t k) { return Ring{secondBefore + block + 3 * stride * k + 4, stride}; };
    bool ahead = true, behind = true;
    for (int e = 0; e < E; ++e) {
        const Edge& edge = outline[size_t(e)];
        const Edge& next = outline[size_t((e + 1) % E)];
        ahead = ahead && edge.vertexIndex[1] == next.vertexIndex[0];
        behind = behind && next.vertexIndex[1] == edge.vertexIndex[0];
        const size_t at = 12 * size_t(e / 4) + size_t(e % 4);
        for (int end = 0; end < 2; ++end) {
            const Vector3& p = srcPositions[size_t(edge.vertexIndex[end])];
            float* to = (end == 0 ? srcFirst : srcSecond) + at;
            to[0] = p.x;
            to[4] = p.y;
            to[8] = p.z;
        }
    }
    // Where the second ends are read from: the first ends' ring shifted, or their own.
    const int shift = ahead ? 1 : behind ? -1 : 0;
    const Walls walls{srcFirst, srcSecond, bothBefore, secondBefore, E, groups};
    if (E > 0) {
        float* const out = &positions[0].x;
        float* const outNormals = &normals[0].x;
        // The choices that hold for the whole sweep are made once, outside the loops.
        if (shift == 1)
            invertFaces ? walls.Sweep<1, true>(matrices, ringAt, out, outNormals)
                        : walls.Sweep<1, false>(matrices, ringAt, out, outNormals);
        else if (shift == -1)
            invertFaces ? walls.Sweep<-1, true>(matrices, ringAt, out, outNormals)
                        : walls.Sweep<-1, false>(matrices, ringAt, out, outNormals);
        else
            invertFaces ? walls.Sweep<0, true>(matrices, ringAt, out, outNormals)
                        : walls.Sweep<0, false>(matrices, ringAt, out, outNormals);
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

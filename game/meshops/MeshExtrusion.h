// The mesh extrusion routine: the outline of a cross-section mesh and the sweep of that mesh
// along a sequence of placements into a target mesh. ExtrudedMeshBuilder is its user; the
// layout below is a contract that code reading the result (tests, colliders) relies on.
//
// For n matrices M0..Mn-1, an outline of E edges and a source of V vertices:
//   - wall vertices: for each matrix i and edge e, the edge's first and second vertex placed
//     by Mi (numbers 2E*i + 2e and 2E*i + 2e + 1), with texture coordinates (u of the source
//     vertex, i / (n - 1)); with one matrix v is 0;
//   - cap vertices: the V source vertices placed by M0 (from 2E*n), then by Mn-1 (from
//     2E*n + V), with the source texture coordinates;
//   - wall triangles, for each step i < n - 1 and edge e, b = 2E*i, m = 2E*(i + 1):
//     (b + 2e, m + 2e, b + 2e + 1) and (m + 2e, m + 2e + 1, b + 2e + 1);
//   - caps, after the walls, for each source triangle (t0, t1, t2) in turn: (t1, t2, t0) +
//     2E*n, keeping the source's winding, then (t0, t2, t1) + 2E*n + V, reversed;
//   - inverted faces swap the first two indices of every triangle.
// The target is named "extruded", holds exactly these positions, texture coordinates and
// triangles, and normals recalculated from them. Its storage is reused, so sweeping into the
// same target again with no more vertices than before allocates nothing, and storage that
// must grow is replaced with room to spare, without copying what it held. The triangles and
// texture coordinates depend on the counts alone: a caller that keeps a SweepCache has them
// written only when the counts change (or someone else changed the target meanwhile), and
// when only the matrix count changed, the wall triangles of the steps that were there stay.
//
// Walls face outward when the source faces back against the sweep: a cross-section facing
// -Z swept along its placements' +Z. The first cap then faces out of the start, the last out
// of the end.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/mesh/Mesh.h"

namespace MeshOperations {

/// One edge of a source mesh: its two vertex indices in the order its (first) triangle runs
/// through them, and the indices of the triangles it belongs to (-1 for none).
struct Edge {
    std::array<int, 2> vertexIndex{-1, -1};
    std::array<int, 2> faceIndex{-1, -1};

    bool operator==(const Edge&) const = default;
};

/// The edges that belong to exactly one triangle of `mesh`, matched by vertex index (so
/// vertices split at a seam count as distinct), in the order the triangles first run through
/// them. Both directions count: an edge its only triangle runs through from the higher to the
/// lower index is part of the outline too, or a fan closing on its first rim vertex would
/// leave a slit in the walls. `mesh` must have no Problem().
std::vector<Edge> ComputeOutline(const engine::Mesh& mesh);

/// What the last sweep left in its target, kept by a caller that sweeps again and again (a
/// cable's tube, every frame), plus the sweep's scratch storage. A later sweep keeps the
/// target's triangles and texture coordinates when the source, outline, target, matrix count
/// and facing are the same and the target has not changed since (its Version()); with
/// another matrix count it keeps the wall triangles of the steps both counts have.
struct SweepCache {
    const engine::Mesh* source = nullptr;
    uint64_t sourceVersion = 0;
    const Edge* outline = nullptr;
    size_t edges = 0;
    const engine::Mesh* target = nullptr;
    uint64_t targetVersion = 0;
    size_t matrices = 0;
    bool invertFaces = false;
    std::vector<float> scratch;
};

/// Sweeps `source` along `matrices` into `target` with the layout above; no matrices give an
/// empty target. `outline` must come from ComputeOutline(source).
void Sweep(const engine::Mesh& source, std::span<const Edge> outline,
           std::span<const engine::Matrix4> matrices, engine::Mesh& target,
           bool invertFaces = false, SweepCache* cache = nullptr);

}  // namespace MeshOperations

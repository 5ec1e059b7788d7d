// Sweeps a cross-section mesh along an ordered sequence of placements into a target mesh
// (MeshExtrusion.h gives the layout): the sequence can be replaced whole or changed one
// placement at either end, and every change rebuilds the target at once. The cable renderer
// uses it directly; ExtrudedMesh wraps it for a scene object.
//
// The builder keeps its own copy of the source and computes the source's outline once. The
// sequence is a vector (prepending moves it along, which a rebuild of the whole mesh dwarfs)
// whose storage is kept, as is the target's, so a caller that hands over a refilled
// sequence every frame allocates nothing once the sizes have settled. Replacing the sequence
// builds once, with the new sequence: an empty build first would only be overwritten, and it
// would make every rebuild rewrite the triangles, which stay the same while the count does.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/mesh/Mesh.h"
#include "engine/physics/MeshCollider.h"
#include "game/meshops/ExtrudedSection.h"
#include "game/meshops/MeshExtrusion.h"

namespace MeshOperations {

class ExtrudedMeshBuilder {
public:
    /// Copies `srcMesh`; no build happens, so `extrudedMesh` keeps its content until the first
    /// change. A source that cannot be drawn (Mesh::Problem) is not copied: the builder sweeps
    /// an empty mesh and SourceProblem() says why, for its owner to report.
    ExtrudedMeshBuilder(const engine::Mesh& srcMesh, engine::Mesh& extrudedMesh);
    /// The same, and `meshCollider` is given the target again after every build when
    /// `updateCollider` is set.
    ExtrudedMeshBuilder(const engine::Mesh& srcMesh, engine::Mesh& extrudedMesh,
                        engine::MeshCollider* meshCollider, bool updateCollider);

    /// Refresh the collider after each build.
    bool updateCollider = false;

    /// Sweeps the source along the sequence into the target (an empty sequence clears it).
    /// A target that has been destroyed is skipped.
    void Build();

    /// The sequence becomes the sections' matrices, in order.
    void UpdateExtrusions(std::span<const ExtrudedSection> sections);
    /// The sequence becomes a copy of `extrusionMatrices`.
    void UpdateExtrusions(std::span<const engine::Matrix4> extrusionMatrices);
    /// The caller's list itself becomes the sequence: the two are swapped, and the caller gets
    /// the previous sequence's storage back, emptied, to fill for the next call.
    void UpdateExtrusions(std::vector<engine::Matrix4>& extrusionMatrices);
    /// Empties the sequence and clears the target.
    void ClearExtrusions();
    void AddExtrusionFromLast(const engine::Matrix4& matrix);
    void AddExtrusionFromFirst(const engine::Matrix4& matrix);
    /// Do nothing (and build nothing) on an empty sequence.
    void RemoveExtrusionFromFirst();
    void RemoveExtrusionFromLast();

    const std::vector<engine::Matrix4>& Extrusions() const { return _extrusionMatrices; }
    const std::vector<Edge>& Outline() const { return _precomputedEdges; }
    const engine::Mesh& Source() const { return _srcMesh; }
    /// Empty, or why the source given to the constructor was refused.
    const std::string& SourceProblem() const { return _sourceProblem; }
    engine::Mesh* Target() const { return _extrudedMesh.Get(); }

private:
    void Init();

    std::vector<engine::Matrix4> _extrusionMatrices;
    engine::Mesh _srcMesh;
    engine::Ref<engine::Mesh> _extrudedMesh;
    engine::Ref<engine::MeshCollider> _meshCollider;
    std::vector<Edge> _precomputedEdges;
    std::string _sourceProblem;
    SweepCache _sweepCache;
};

}  // namespace MeshOperations

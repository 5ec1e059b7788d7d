/*
 * Keeps an ordered list of placement matrices and regenerates the target mesh from it. The
 * mutating methods edit the list and then call Build, which sweeps the stored source and its
 * outline along the list and afterwards refreshes the collider if asked. One sweep cache is passed
 * to each build.
 */
#include "game/meshops/ExtrudedMeshBuilder.h"

namespace MeshOperations {

using engine::Matrix4;
using engine::Mesh;

ExtrudedMeshBuilder::ExtrudedMeshBuilder(const Mesh& srcMesh, Mesh& extrudedMesh)
    : _srcMesh(srcMesh.Name()), _extrudedMesh(&extrudedMesh) {
    _sourceProblem = srcMesh.Problem();
    // A refused source leaves _srcMesh with its name but no geometry, and Init then computes the
    // outline of that empty mesh.
    if (_sourceProblem.empty()) _srcMesh.CopyFrom(srcMesh);
    Init();
}

ExtrudedMeshBuilder::ExtrudedMeshBuilder(const Mesh& srcMesh, Mesh& extrudedMesh,
                                         engine::MeshCollider* meshCollider, bool update)
    : ExtrudedMeshBuilder(srcMesh, extrudedMesh) {
    // The delegated constructor builds nothing, so the collider and the flag are in place before
    // the first build.
    _meshCollider = meshCollider;
    updateCollider = update;
}

void ExtrudedMeshBuilder::Init() {
    // Reads _srcMesh, so it must run after the copy.
    _precomputedEdges = ComputeOutline(_srcMesh);
    _extrusionMatrices.clear();
}

void ExtrudedMeshBuilder::Build() {
    Mesh* target = _extrudedMesh.Get();
    if (!target) return;
    Sweep(_srcMesh, _precomputedEdges, _extrusionMatrices, *target, false, &_sweepCache);
    // The collider is handed the same mesh object again, and only after the sweep, so that it
    // receives the finished geometry.
    if (updateCollider)
        if (engine::MeshCollider* collider = _meshCollider.Get()) collider->SetMesh(target);
}

void ExtrudedMeshBuilder::UpdateExtrusions(std::span<const ExtrudedSection> sections) {
    _extrusionMatrices.clear();
    for (const ExtrudedSection& section : sections)
        _extrusionMatrices.push_back(section.Matrix4X4());
    Build();
}

void ExtrudedMeshBuilder::UpdateExtrusions(std::span<const Matrix4> extrusionMatrices) {
    _extrusionMatrices.assign(extrusionMatrices.begin(), extrusionMatrices.end());
    Build();
}

void ExtrudedMeshBuilder::UpdateExtrusions(std::vector<Matrix4>& extrusionMatrices) {
    _extrusionMatrices.swap(extrusionMatrices);
    // After the swap the caller holds the old placements; without this they would mix with
    // whatever it appends for the next call.
    extrusionMatrices.clear();
    Build();
}

void ExtrudedMeshBuilder::ClearExtrusions() {
    _extrusionMatrices.clear();
    Build();
}

void ExtrudedMeshBuilder::AddExtrusionFromLast(const Matrix4& matrix) {
    _extrusionMatrices.push_back(matrix);
    Build();
}

void ExtrudedMeshBuilder::AddExtrusionFromFirst(const Matrix4& matrix) {
    // Prepending P to [A, B] gives [P, A, B], so the indices of the existing placements shift by
    // one.
    _extrusionMatrices.insert(_extrusionMatrices.begin(), matrix);
    Build();
}

void ExtrudedMeshBuilder::RemoveExtrusionFromFirst() {
    if (_extrusionMatrices.empty()) return;
    _extrusionMatrices.erase(_extrusionMatrices.begin());
    Build();
}

void ExtrudedMeshBuilder::RemoveExtrusionFromLast() {
    // Calling pop_back on an empty vector is undefined behaviour, so this guard does more than
    // save a build.
    if (_extrusionMatrices.empty()) return;
    _extrusionMatrices.pop_back();
    Build();
}

}  // namespace MeshOperations

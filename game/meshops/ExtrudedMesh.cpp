/*
 * Prepares a private cross-section from the filter's mesh, then forwards placements to a builder
 * that sweeps it into the mesh the filter shows. OnCreation does the setup in a fixed order: copy
 * the mesh, bake its rotation, find the collider, create the builder. The builder pointer doubles
 * as the ready flag, so the forwarding calls do nothing while it is null.
 */
#include "game/meshops/ExtrudedMesh.h"

#include "engine/core/TypeInfo.h"
#include "engine/mesh/ResourceStore.h"
#include "engine/world/SceneObject.h"
#include "engine/world/Transform.h"
#include "engine/world/World.h"

namespace MeshOperations {

using engine::Matrix4;
using engine::Mesh;

void ExtrudedMesh::Describe(engine::TypeBuilder<ExtrudedMesh>& t) {
    t.Base<engine::Behaviour>()
        .Field<&ExtrudedMesh::targetMeshFilter>("targetMeshFilter")
        .Field<&ExtrudedMesh::updateCollider>("updateCollider");
}

void ExtrudedMesh::OnCreation() {
    _myTransform = &transform();
    if (!InitTargetMesh()) return;
    engine::MeshFilter& filter = *targetMeshFilter;
    // With the flag off, the collider reference stays empty and the builder receives null.
    if (updateCollider) {
        engine::MeshCollider* collider = filter.GetComponent<engine::MeshCollider>();
        if (!collider) collider = filter.sceneObject().AddComponent<engine::MeshCollider>().Get();
        _meshCollider = collider;
    }
    _extrudedMeshBuilder = std::make_unique<ExtrudedMeshBuilder>(
        *_srcMesh, *_extrudedMesh, _meshCollider.Get(), updateCollider);
    // A refused source is only logged; the builder stays in place and sweeps an empty mesh.
    if (!_extrudedMeshBuilder->SourceProblem().empty())
        world().log().Error(
            "ExtrudedMesh on '" + sceneObject().Name() +
            "': the cross-section cannot be swept: " + _extrudedMeshBuilder->SourceProblem());
    // Constructing the builder builds nothing, so this clears the target; otherwise it would keep
    // its earlier content until the first placement.
    _extrudedMeshBuilder->ClearExtrusions();
}

bool ExtrudedMesh::InitTargetMesh() {
    engine::MeshFilter* filter = targetMeshFilter.Get();
    if (!filter || !filter->SharedMesh()) return false;
    // The copy is this component's: the store destroys it with the component.
    Mesh& copy = world().Service<engine::ResourceStore>().Create<Mesh>(
        filter->SharedMesh()->Name() + " (Cross-section)", this);
    copy.CopyFrom(*filter->SharedMesh());
    filter->SetSharedMesh(&copy);
    _srcMesh = &copy;
    // Must come before the builder is made, because the builder copies the source and would miss a
    // later bake.
    FixTransformOfSrcMesh();
    _extrudedMesh = &filter->MutableMesh();
    return true;
}

void ExtrudedMesh::FixTransformOfSrcMesh() {
    Mesh& source = *_srcMesh;
    engine::Transform& filterTransform = targetMeshFilter->transform();
    // Taken by value before the edits, so every vertex turns about the same point. With centre
    // (2,0,0) and a 90 degree turn about Y, (3,0,0) becomes (2,0,-1).
    const engine::Vector3 centre = source.GetBounds().Center();
    const engine::Quaternion turn = filterTransform.Rotation();
    for (engine::Vector3& v : source.EditPositions())
        v = centre + turn * (v - centre);
    for (engine::Vector3& n : source.EditNormals())
        n = turn * n;
    // The turn now lives in the vertices; leaving it on the object as well would apply it twice.
    filterTransform.SetRotation(engine::IdentityRotation());
}

// With this object unrotated and unscaled at x = 10, a world placement at x = 12 is stored as
// local x = 2.
void ExtrudedMesh::AddExtrusionFromLast(const Matrix4& matrix) {
    if (_extrudedMeshBuilder)
        _extrudedMeshBuilder->AddExtrusionFromLast(_myTransform->WorldToLocalMatrix() * matrix);
}

void ExtrudedMesh::AddExtrusionFromFirst(const Matrix4& matrix) {
    if (_extrudedMeshBuilder)
        _extrudedMeshBuilder->AddExtrusionFromFirst(_myTransform->WorldToLocalMatrix() * matrix);
}

void ExtrudedMesh::AddExtrusionFromLast(const engine::Transform& placement) {
    AddExtrusionFromLast(placement.LocalToWorldMatrix());
}

void ExtrudedMesh::AddExtrusionFromFirst(const engine::Transform& placement) {
    AddExtrusionFromFirst(placement.LocalToWorldMatrix());
}

void ExtrudedMesh::UpdateExtrusions(std::span<const Matrix4> extrusionMatrices) {
    if (_extrudedMeshBuilder) _extrudedMeshBuilder->UpdateExtrusions(extrusionMatrices);
}

// A non-const vector selects this overload, which swaps storage with the builder: the caller's
// list comes back emptied. Without a builder it is left untouched.
void ExtrudedMesh::UpdateExtrusions(std::vector<Matrix4>& extrusionMatrices) {
    if (_extrudedMeshBuilder) _extrudedMeshBuilder->UpdateExtrusions(extrusionMatrices);
}

void ExtrudedMesh::ClearExtrusions() {
    if (_extrudedMeshBuilder) _extrudedMeshBuilder->ClearExtrusions();
}

void ExtrudedMesh::RemoveExtrusionFromFirst() {
    if (_extrudedMeshBuilder) _extrudedMeshBuilder->RemoveExtrusionFromFirst();
}

void ExtrudedMesh::RemoveExtrusionFromLast() {
    if (_extrudedMeshBuilder) _extrudedMeshBuilder->RemoveExtrusionFromLast();
}

}  // namespace MeshOperations

// A scene object's swept mesh: on creation it takes the mesh of `targetMeshFilter` as the
// cross-section and from then on shows, through that filter, the cross-section swept along
// the placements it is given (ExtrudedMeshBuilder). Placements added one at a time come in
// world space and are carried into this object's local space; whole sequences are taken as
// already local. The extruder trail (Extruder) drives one.
//
// The cross-section keeps its look on screen: the filter object's world rotation is baked
// into the cross-section (about its bounds' centre) and the object itself is unrotated.
// Without a filter (or one with no mesh) the component does nothing.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "engine/mesh/MeshFilter.h"
#include "engine/physics/MeshCollider.h"
#include "engine/world/Component.h"
#include "game/meshops/ExtrudedMeshBuilder.h"

namespace MeshOperations {

class ExtrudedMesh : public engine::Behaviour {
public:
    /// Its mesh is the cross-section at creation and the displayed result afterwards.
    engine::Ref<engine::MeshFilter> targetMeshFilter;
    /// Keep a mesh collider on the filter's object (added when missing) in step with the result.
    bool updateCollider = false;

    void OnCreation() override;

    /// `matrix` is a world-space placement.
    void AddExtrusionFromLast(const engine::Matrix4& matrix);
    void AddExtrusionFromFirst(const engine::Matrix4& matrix);
    /// The transform's local-to-world placement.
    void AddExtrusionFromLast(const engine::Transform& placement);
    void AddExtrusionFromFirst(const engine::Transform& placement);
    /// Matrices already in this object's local space (ExtrudedMeshBuilder's forms).
    void UpdateExtrusions(std::span<const engine::Matrix4> extrusionMatrices);
    void UpdateExtrusions(std::vector<engine::Matrix4>& extrusionMatrices);
    void ClearExtrusions();
    void RemoveExtrusionFromFirst();
    void RemoveExtrusionFromLast();

    /// Set up on creation; nullptr before, or when there was no cross-section.
    ExtrudedMeshBuilder* Builder() const { return _extrudedMeshBuilder.get(); }
    engine::Mesh* SourceMesh() const { return _srcMesh.Get(); }
    engine::Mesh* Result() const { return _extrudedMesh.Get(); }
    engine::MeshCollider* Collider() const { return _meshCollider.Get(); }

    static void Describe(engine::TypeBuilder<ExtrudedMesh>& t);

private:
    bool InitTargetMesh();
    void FixTransformOfSrcMesh();

    engine::Ref<engine::Mesh> _srcMesh;
    engine::Ref<engine::Mesh> _extrudedMesh;
    engine::Transform* _myTransform = nullptr;
    engine::Ref<engine::MeshCollider> _meshCollider;
    std::unique_ptr<ExtrudedMeshBuilder> _extrudedMeshBuilder;
};

}  // namespace MeshOperations

/*
 * Keeps a reference to a mesh and hands it to the simulation as geometry.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/core/TypeInfo.h"

namespace engine {

void MeshCollider::Describe(TypeBuilder<MeshCollider>& type) {
    type.Base<Collider>().Field<&MeshCollider::_mesh>("mesh");
}

void MeshCollider::SetMesh(Mesh* mesh) {
    _mesh = mesh;
    // Grows with each call, so Geometry() differs even when the same mesh is assigned again.
    ++_assignments;
}

ColliderGeometry MeshCollider::Geometry() const {
    ColliderGeometry geometry;
    geometry.shape = ColliderShape::Mesh;
    geometry.mesh = _mesh.Handle();
    geometry.meshAssignment = _assignments;
    return geometry;
}

}  // namespace engine

// A collider made of a mesh's triangles (engine/mesh/Mesh.h). The collider copies the mesh when
// it is assigned and keeps that copy: edit the mesh, then assign it again to refresh the
// collider (same triangles: the copy is refitted; other triangles: it is rebuilt). A mesh
// that cannot be used is reported as an error and the previous copy stays.
//
// Triangle meshes are simulated as static or moved shapes only: on a non-kinematic body a
// mesh collider pushes what it meets and reports contacts, but does not move its body. Two
// mesh colliders never meet each other.
#pragma once

#include "engine/mesh/Mesh.h"
#include "engine/physics/Collider.h"

namespace engine {

class MeshCollider final : public Collider {
public:
    Mesh* mesh() const { return _mesh.Get(); }
    /// Takes the mesh's current data at the next physics step, even when it is the same mesh.
    void SetMesh(Mesh* mesh);

    static void Describe(TypeBuilder<MeshCollider>& type);

protected:
    ColliderGeometry Geometry() const override;

private:
    Ref<Mesh> _mesh;
    uint64_t _assignments = 0;
};

}  // namespace engine

// Says which mesh a scene object shows (its MeshRenderer draws it) or collides with.
//
// SharedMesh() is the mesh as assigned, possibly shared with many objects (a template's
// box). MutableMesh() is for writing: on first use it makes this filter's own copy of the
// shared mesh (an empty mesh when there is none), owned by the filter through the world's
// ResourceStore and destroyed with it, assigns it and returns it; later calls return the
// same instance until another mesh is assigned. Copies made by Instantiate share the
// original's current mesh and make their own instance on their first write.
#pragma once

#include "engine/mesh/Mesh.h"
#include "engine/world/Component.h"

namespace engine {

class MeshFilter final : public Component {
public:
    /// The mesh shown: shared unless this filter made its own instance.
    Ref<Mesh> mesh;

    Mesh* SharedMesh() const { return mesh.Get(); }
    void SetSharedMesh(Mesh* shared) { mesh = shared; }
    /// This filter's own instance, made on first use from the shared mesh.
    Mesh& MutableMesh();
    /// True when the mesh shown is this filter's own instance.
    bool HasOwnInstance() const { return _instance && _instance == mesh; }

    static void Describe(TypeBuilder<MeshFilter>& type);

private:
    Ref<Mesh> _instance;
};

}  // namespace engine

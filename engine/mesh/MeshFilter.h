// Says which mesh a scene object shows (its MeshRenderer draws it) or collides with.
//
// SharedMesh() is the mesh as assigned, possibly shared with many objects (a template's
// box). MutableMesh() is for writing: on first use it makes this filter's own copy of the
// shared mesh (an empty mesh when there is none), owned by the filter through the world's
// ResourceStore and destroyed with it, assigns it and returns it; later calls return the
// same instance until another mesh is assigned. Copies made by Instantiate share the
// original's current mesh and make their own instance on their first write.
//
// A mesh rebuilt from what moves every frame (a cable's tube) need not be rebuilt in a frame
// that nobody reads it in (a headless run): its builder defers the build to the filter, and
// a reader that is about to use the mesh (the renderer before it draws, a caller asking for
// the mesh) calls Refresh(), which runs the one build waiting, if any.
#pragma once

#include "engine/core/Delegate.h"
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

    /// `build` (a handler of `owner`) runs at the next Refresh() instead of now; a later
    /// call replaces a build still waiting. Skipped once `owner` is destroyed.
    void DeferBuild(const Component& owner, Delegate<> build);
    /// Runs the build waiting, if any, once, as a handler of its owner (a failure is logged).
    void Refresh();
    bool BuildPending() const { return bool(_pendingBuild); }

    static void Describe(TypeBuilder<MeshFilter>& type);

private:
    Ref<Mesh> _instance;
    Delegate<> _pendingBuild;
    Ref<const Component> _pendingOwner;
};

}  // namespace engine

#include "engine/mesh/MeshFilter.h"

#include <utility>

#include "engine/core/TypeInfo.h"
#include "engine/mesh/ResourceStore.h"
#include "engine/world/HandlerCall.h"
#include "engine/world/World.h"

namespace engine {

void MeshFilter::Describe(TypeBuilder<MeshFilter>& type) {
    type.Base<Component>().Field<&MeshFilter::mesh>("mesh");
}

Mesh& MeshFilter::MutableMesh() {
    if (HasOwnInstance()) return *_instance;
    const Mesh* shared = mesh.Get();
    // Owned by this component: the store destroys it when the filter (or its object) goes.
    // An earlier instance replaced by an assignment stays with the filter until then too,
    // because code that took it (a collider, a builder) may still be using it.
    Mesh& instance = world().Service<ResourceStore>().Create<Mesh>(
        shared ? shared->Name() + " (Instance)" : sceneObject().Name() + " (Instance)", this);
    if (shared) instance.CopyFrom(*shared);
    _instance = &instance;
    mesh = &instance;
    return instance;
}

void MeshFilter::DeferBuild(const Component& owner, Delegate<> build) {
    _pendingBuild = std::move(build);
    _pendingOwner = &owner;
}

void MeshFilter::Refresh() {
    if (!_pendingBuild) return;
    const Delegate<> build = std::exchange(_pendingBuild, {});
    const Component* owner = _pendingOwner.Get();
    _pendingOwner.Reset();
    if (owner) CallHandler(world().log(), *owner, "mesh build", build);
}

}  // namespace engine

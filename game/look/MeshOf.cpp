/*
 * Follows the source filter's mesh in LateTick, setting it only when the two differ; if either
 * filter is absent, nothing changes.
 */
#include "game/look/MeshOf.h"

#include "engine/core/TypeInfo.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/world/SceneObject.h"

void MeshOf::Describe(engine::TypeBuilder<MeshOf>& t) {
    t.Base<engine::Behaviour>().Field<&MeshOf::source>("source");
}

void MeshOf::LateTick() {
    const engine::MeshFilter* from = source.Get();
    engine::MeshFilter* to = GetComponent<engine::MeshFilter>();
    if (from && to && to->SharedMesh() != from->SharedMesh()) to->SetSharedMesh(from->SharedMesh());
}

/*
 * Lists the fields the type system may handle by name, and enters or removes the component in the
 * world's list of running mesh renderers as it is enabled or disabled.
 */
#include "engine/mesh/MeshRenderer.h"

#include "engine/core/TypeInfo.h"
#include "engine/world/RunningList.h"

namespace engine {

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& type) {
    type.Base<Behaviour>()
        .Field<&MeshRenderer::color>("color")
        .Field<&MeshRenderer::texture>("texture")
        .Field<&MeshRenderer::lit>("lit")
        .Field<&MeshRenderer::contactShadow>("contactShadow");
}

void MeshRenderer::OnEnabled() {
    RunningList<MeshRenderer>::Joined(*this);
}

void MeshRenderer::OnDisabled() {
    RunningList<MeshRenderer>::Left(*this);
}

}  // namespace engine

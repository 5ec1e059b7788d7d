#include "engine/mesh/MeshRenderer.h"

namespace engine {

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& type) {
    type.Base<Behaviour>()
        .Field<&MeshRenderer::color>("color")
        .Field<&MeshRenderer::texture>("texture")
        .Field<&MeshRenderer::lit>("lit");
}
REGISTER_TYPE(MeshRenderer);

}  // namespace engine

#include "engine/ui/TextLabel3D.h"

namespace engine {

void TextLabel3D::Describe(TypeBuilder<TextLabel3D>& type) {
    type.Base<Behaviour>()
        .Field<&TextLabel3D::text>("text")
        .Field<&TextLabel3D::fontSize>("fontSize")
        .Field<&TextLabel3D::color>("color")
        .Field<&TextLabel3D::alignment>("alignment");
}
REGISTER_TYPE(TextLabel3D);

}  // namespace engine

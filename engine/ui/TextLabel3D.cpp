/*
 * Describes the label's fields and keeps it in the world's running list between enable and
 * disable; UiSystem::BuildWorld finds the labels it draws through that list.
 */
#include "engine/ui/TextLabel3D.h"

#include "engine/core/TypeInfo.h"
#include "engine/world/RunningList.h"

namespace engine {

void TextLabel3D::Describe(TypeBuilder<TextLabel3D>& type) {
    type.Base<Behaviour>()
        .Field<&TextLabel3D::text>("text")
        .Field<&TextLabel3D::fontSize>("fontSize")
        .Field<&TextLabel3D::color>("color")
        .Field<&TextLabel3D::alignment>("alignment");
}

void TextLabel3D::OnEnabled() {
    RunningList<TextLabel3D>::Joined(*this);
}

void TextLabel3D::OnDisabled() {
    RunningList<TextLabel3D>::Left(*this);
}

}  // namespace engine

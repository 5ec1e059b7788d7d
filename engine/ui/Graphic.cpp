/*
 * Describes the colour and pointer flag that Image and Text take over through Base<Graphic>.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/TypeInfo.h"

namespace engine {

void Graphic::Describe(TypeBuilder<Graphic>& type) {
    type.Base<Behaviour>().Field<&Graphic::color>("color").Field<&Graphic::raycastTarget>(
        "raycastTarget");
}

}  // namespace engine

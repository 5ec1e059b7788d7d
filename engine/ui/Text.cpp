/*
 * Describes a label's own fields on top of Graphic's; UiSystem reads them when it lays the text
 * out.
 */
#include "engine/ui/Text.h"

#include "engine/core/TypeInfo.h"

namespace engine {

void Text::Describe(TypeBuilder<Text>& type) {
    type.Base<Graphic>()
        .Field<&Text::text>("text")
        .Field<&Text::fontSize>("fontSize")
        .Field<&Text::alignment>("alignment")
        .Field<&Text::wrap>("wrap")
        .Field<&Text::lineSpacing>("lineSpacing");
}

}  // namespace engine

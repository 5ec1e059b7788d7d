/*
 * Describes an image's fields and limits its fill amount, on setting and on reading alike.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/TypeInfo.h"

namespace engine {

void Image::Describe(TypeBuilder<Image>& type) {
    type.Base<Graphic>()
        .Field<&Image::_fillAmount>("fillAmount", Between(0, 1))
        .Field<&Image::fillMethod>("fillMethod")
        .Field<&Image::texture>("texture");
}

float Image::ClampFill(float amount) {
    // std::clamp alone would let NaN through.
    return std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

}  // namespace engine

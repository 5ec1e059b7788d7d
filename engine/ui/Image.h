// A UI rectangle in a colour, optionally textured, shown in part by its fill amount: a charge
// bar (horizontal or vertical fill) or a dial (radial fill, clockwise from the top).
// The fill amount is kept within 0..1 when set (a value that is not a number counts as 0),
// and drawing applies the same limits to a value written by a data file.
#pragma once

#include "engine/core/FieldIO.h"
#include "engine/mesh/Texture.h"
#include "engine/ui/Graphic.h"

namespace engine {

enum class FillMethod {
    Horizontal = 0,  // from the left edge
    Vertical = 1,    // from the bottom edge
    Radial = 2,      // clockwise from the top, around the centre
};

template <>
struct EnumNames<FillMethod> {
    static constexpr std::pair<FillMethod, const char*> names[] = {
        {FillMethod::Horizontal, "Horizontal"},
        {FillMethod::Vertical, "Vertical"},
        {FillMethod::Radial, "Radial"}};
};

class Image final : public Graphic {
public:
    /// How the fill amount cuts the rectangle.
    FillMethod fillMethod = FillMethod::Horizontal;
    /// Optional texture stretched over the rectangle.
    Ref<Texture> texture;

    float FillAmount() const { return ClampFill(_fillAmount); }
    void SetFillAmount(float amount) { _fillAmount = ClampFill(amount); }

    static float ClampFill(float amount);
    static void Describe(TypeBuilder<Image>& type);

private:
    float _fillAmount = 1.0f;  // shown part, 0..1
};

}  // namespace engine

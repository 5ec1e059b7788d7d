// Where text sits in its rectangle (UI text) or around its origin (3D labels).
#pragma once

#include <utility>

#include "engine/core/FieldIO.h"

namespace engine {

// The values form a 3 x 3 grid that TextLayout::Build takes apart: value % 3 is the column and
// value / 3 the row. MiddleRight = 5 gives column 2 (right) and row 1 (middle), so reordering the
// values would move text.
enum class TextAlignment {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

// Pairs each alignment with its name; keep it in step with the enum.
template <>
struct EnumNames<TextAlignment> {
    static constexpr std::pair<TextAlignment, const char*> names[] = {
        {TextAlignment::UpperLeft, "UpperLeft"},       {TextAlignment::UpperCenter, "UpperCenter"},
        {TextAlignment::UpperRight, "UpperRight"},     {TextAlignment::MiddleLeft, "MiddleLeft"},
        {TextAlignment::MiddleCenter, "MiddleCenter"}, {TextAlignment::MiddleRight, "MiddleRight"},
        {TextAlignment::LowerLeft, "LowerLeft"},       {TextAlignment::LowerCenter, "LowerCenter"},
        {TextAlignment::LowerRight, "LowerRight"}};
};

}  // namespace engine

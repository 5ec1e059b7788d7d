// What a described field holds, for the tools that describe or edit fields (the type
// reference, the inspector): its kind, the words the reference prints for it, and what it is
// made of (an enum's names, a list's element, a struct's members, a hook's argument). Type
// tables keep, per field, a function returning its shape, so shapes are built only when a tool
// asks, after every table exists (a reference's target names another type's table).
//
// Plain values, enums with EnumNames and the kinds in TypeInfo.h, ValueType.h and
// EventHook.h have shapes here or beside their FieldOps; any other field type may specialise
// FieldShapeOf beside its FieldOps, else it shows as a value named by its C++ type.
//
// Four-number vectors are shown as colours: Color and Vector4 are one type, and every field
// of that type is a colour.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/FieldIO.h"
#include "engine/math/Math.h"

namespace engine {

std::string FullTypeName(const std::type_info& type);

enum class FieldKind {
    Bool,
    Int,
    Float,
    Text,
    Vector2,
    Vector3,
    Colour,
    Rotation,
    Enum,
    Reference,
    List,
    Hook,
    Struct,
    Other,
};

struct FieldShape {
    FieldKind kind = FieldKind::Other;
    /// How the reference names it: "number", "[x, y, z]", "one of Box, Sphere", "list of text".
    std::string text;
    /// Enums: the type's short name and its names in value order. Structs and others: the name.
    std::string typeName;
    std::vector<std::string> enumNames;
    /// Lists: the element's shape.
    const FieldShape* element = nullptr;
    /// Structs: the members in table order.
    std::vector<std::pair<std::string, const FieldShape*>> members;
    /// Hooks: what a bound operation receives ("none", "whole number", "reference to Level").
    std::string argument;

    static FieldShape Of(FieldKind kind, std::string text) {
        FieldShape shape;
        shape.kind = kind;
        shape.text = std::move(text);
        return shape;
    }
};

namespace detail {
inline std::string ShortTypeName(const std::type_info& type) {
    std::string full = FullTypeName(type);
    return full.substr(full.rfind('.') + 1);
}
}  // namespace detail

template <class T>
struct FieldShapeOf {
    static FieldShape Make() {
        FieldShape shape;
        if constexpr (std::is_same_v<T, bool>) {
            shape = FieldShape::Of(FieldKind::Bool, "true or false");
        } else if constexpr (std::is_same_v<T, int>) {
            shape = FieldShape::Of(FieldKind::Int, "whole number");
        } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
            shape = FieldShape::Of(FieldKind::Float, "number");
        } else if constexpr (std::is_same_v<T, std::string>) {
            shape = FieldShape::Of(FieldKind::Text, "text");
        } else if constexpr (std::is_same_v<T, Vector2>) {
            shape = FieldShape::Of(FieldKind::Vector2, "[x, y]");
        } else if constexpr (std::is_same_v<T, Vector3>) {
            shape = FieldShape::Of(FieldKind::Vector3, "[x, y, z]");
        } else if constexpr (std::is_same_v<T, Vector4>) {
            shape = FieldShape::Of(FieldKind::Colour, "colour [r, g, b, a]");
        } else if constexpr (std::is_same_v<T, Quaternion>) {
            shape = FieldShape::Of(FieldKind::Rotation, "rotation [x, y, z, w]");
        } else if constexpr (std::is_enum_v<T> && requires { EnumNames<T>::names; }) {
            shape.kind = FieldKind::Enum;
            shape.typeName = detail::ShortTypeName(typeid(T));
            for (auto& [value, name] : EnumNames<T>::names)
                shape.enumNames.emplace_back(name);
            shape.text = "enum " + shape.typeName;
        } else {
            shape.typeName = detail::ShortTypeName(typeid(T));
            shape.text = shape.typeName;
        }
        return shape;
    }
};

/// The shape of T, built on first use.
template <class T>
const FieldShape& ShapeOf() {
    static const FieldShape shape = FieldShapeOf<T>::Make();
    return shape;
}

}  // namespace engine

// Live edits of one field of a component or data asset, as the debug inspector makes them:
// the value is given in the data files' form and read by the same reader a file is read
// with, so a value a file could not hold (a number outside the field's range, a wrong enum
// name, a text where a number belongs) is refused with the message a file would get, naming
// the place the caller gives ("Plug/PlayerController: fields.rotSpeed: expected ..."). A
// refused value changes nothing: it is read into a new instance of the type first and copied
// over only once it has been read whole.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace engine {

class AssetLibrary;
class Object;
struct FieldInfo;
class TypeInfo;

/// The field's value in the data files' form; references are the target's name as text
/// (null for none), for showing.
nlohmann::ordered_json FieldValue(const Object& object, const FieldInfo& field);

/// Sets `field` of `object` (a `type`, which has the field) from `value`; returns empty on
/// success, else the refusal.
/// References in `value` are those a file may hold outside its own objects ({"asset": name},
/// {"template": name}, {"primitive": shape}, null).
std::string EditField(Object& object, const TypeInfo& type, const FieldInfo& field,
                      const nlohmann::json& value, AssetLibrary& library, const std::string& place);

}  // namespace engine

// The reference of the data files' types, generated from the type tables (never written by
// hand): every registered type with its base, its fields in declaration order (kind, the
// default a newly made component or asset carries, the range a file must keep to, whether the
// type requires it), its event hooks and their argument, the operations hooks can bind and
// their argument; then the enums and the value structs those fields use. Inherited members are
// listed once, with the base.
//
// The JSON form is the model; the markdown is written from it, so both say the same.
// Types without a way to make one (abstract bases) have no defaults: each concrete type
// below them gives its own.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace engine {

class TypeReference {
public:
    /// { "types": [...], "enums": [...], "structs": [...] }, types and enums by name.
    static nlohmann::ordered_json Json();
    /// Readable markdown of `model` (what Json() returns): a section per type.
    static std::string Markdown(const nlohmann::ordered_json& model);
    /// The markdown row of one field, as Markdown writes it (tests compare with it).
    static std::string FieldRow(const nlohmann::ordered_json& field);
};

}  // namespace engine

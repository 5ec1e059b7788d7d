// A bindable operation of a described type, as its type table lists it and event hooks call
// it: its name, the one optional fixed argument it takes, and the call. Apart from TypeInfo.h
// so that holding an event hook does not take in the whole type table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "engine/core/Object.h"

namespace engine {

struct FieldShape;
class TypeInfo;

/// The fixed argument of an operation bound from data; monostate means "none".
using Argument = std::variant<std::monostate, int, float, bool, std::string, ObjectHandle>;

struct OperationInfo {
    std::string name;
    /// Which alternative of Argument the operation takes; 0 (monostate) for none.
    size_t argumentIndex;
    void (*invoke)(Object& target, const Argument& argument);
    /// What the argument is, for tools; nullptr for none (built on first call).
    const FieldShape* (*argumentShape)() = nullptr;
};

/// TypeInfo::FindOperation, for code that holds only a declared TypeInfo.
const OperationInfo* FindOperation(const TypeInfo& type, std::string_view operationName);

}  // namespace engine

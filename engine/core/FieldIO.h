// Reading and writing one field value in the data files' form. Type tables carry, per field,
// a read and a write function built from FieldOps<T>; those call the typed operations here,
// which engine/data implements on JSON. A reader knows where it is ("objects[3].components[0]
// .fields.rotSpeed") and throws DataError naming the file, that place and what it expected.
#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class Object;
class TypeInfo;
struct HookBinding;

/// Bad data in a file: the message names the file, the place and what was expected.
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What a reference in a file may point at, for the reader to check and name in errors.
struct ReferenceTarget {
    const std::type_info* cppType;  // the field's pointee type
    bool (*IsInstance)(const Object&);
    std::string (*Describe)();  // its name, for messages
};

class FieldReader {
public:
    virtual ~FieldReader() = default;

    virtual bool ReadBool() = 0;
    virtual int ReadInt() = 0;
    virtual float ReadFloat() = 0;
    virtual std::string ReadString() = 0;
    /// Whether the value is a text (for fields that take a name or a structure).
    virtual bool IsString() = 0;
    /// An array of `count` numbers.
    virtual void ReadNumbers(float* out, size_t count) = 0;
    /// { "ref": id } to an object or component of the same file, { "asset": name } or
    /// { "template": name }; null for none. The target must satisfy `target`.
    virtual Object* ReadReference(const ReferenceTarget& target) = 0;
    /// One of `names` (given as text in the file); returns its index.
    virtual size_t ReadEnum(const std::vector<std::string_view>& names) = 0;

    /// An array: its length, and a reader for each element.
    virtual size_t ArraySize() = 0;
    virtual FieldReader& Element(size_t index) = 0;
    /// An object's member; Has tells whether it is there.
    virtual bool Has(std::string_view key) = 0;
    virtual FieldReader& Member(std::string_view key) = 0;
    /// An object whose members are all among `allowed`; an unknown one fails naming it.
    /// Value types read as objects call this first, so a misspelt key is an error.
    virtual void ExpectMembers(std::span<const std::string_view> allowed) = 0;

    /// Event-hook listeners: [{ "target": {"ref": id}, "operation": "Name", "argument": ... }].
    virtual void ReadBindings(std::vector<HookBinding>& out) = 0;

    [[noreturn]] virtual void Fail(const std::string& expected) = 0;
};

class FieldWriter {
public:
    virtual ~FieldWriter() = default;

    virtual void WriteBool(bool value) = 0;
    virtual void WriteInt(int value) = 0;
    virtual void WriteFloat(float value) = 0;
    virtual void WriteString(const std::string& value) = 0;
    virtual void WriteNumbers(const float* values, size_t count) = 0;
    virtual void WriteReference(const Object* target) = 0;
    virtual void WriteEnum(std::string_view name) = 0;
    /// Starts an array; each Element() adds one and returns its writer.
    virtual void BeginArray() = 0;
    virtual FieldWriter& Element() = 0;
    /// Starts an object; each Member() adds one and returns its writer.
    virtual void BeginObject() = 0;
    virtual FieldWriter& Member(std::string_view key) = 0;
    virtual void WriteBindings(const std::vector<HookBinding>& bindings) = 0;
};

/// Names of an enum's values for the data files; specialise with a `names` array in value order.
template <class E>
struct EnumNames;

}  // namespace engine

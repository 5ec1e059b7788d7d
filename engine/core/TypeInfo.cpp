/*
 * Searches, copies and checks the field and operation tables of described types, and keeps the
 * registry that finds a type by name. Lookups walk from a type up its base chain and return the
 * first match, which is why CheckTable refuses a name that appears twice along it. Registration
 * builds a type's table, checks it and then stores it under both its short and its full name.
 */
#include "engine/core/TypeInfo.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

namespace engine {

// Compares descriptions by address, which works because TypeOf keeps a single static table per
// type. A type counts as being itself.
bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* type = this; type; type = type->base)
        if (type == &other) return true;
    return false;
}

const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
    for (const TypeInfo* type = this; type; type = type->base)
        for (const FieldInfo& field : type->fields)
            if (field.name == fieldName) return &field;
    return nullptr;
}

// Matches only the exact start of a field. The object must be an instance of this type, since the
// address functions cast to it unchecked.
const FieldInfo* TypeInfo::FieldAt(const Object& object, const void* address) const {
    // The address functions only point into the object; nothing is written through them.
    Object& inspected = const_cast<Object&>(object);
    for (const TypeInfo* type = this; type; type = type->base)
        for (const FieldInfo& field : type->fields)
            if (field.address(inspected) == address) return &field;
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view operationName) const {
    for (const TypeInfo* type = this; type; type = type->base)
        for (const OperationInfo& operation : type->operations)
            if (operation.name == operationName) return &operation;
    return nullptr;
}

const OperationInfo* FindOperation(const TypeInfo& type, std::string_view operationName) {
    return type.FindOperation(operationName);
}

// Both objects must be of this type or derived from it, because the copy functions cast without
// checking. A type's own fields are copied before those of its bases.
void TypeInfo::CopyFields(const Object& from, Object& to, const RefRemap& remap) const {
    for (const TypeInfo* type = this; type; type = type->base)
        for (const FieldInfo& field : type->fields)
            field.copy(from, to, remap);
}

std::string FullTypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    // The demangled buffer comes from malloc and is released here once its text is copied; on
    // failure the pointer is null, which free accepts.
    std::free(demangled);
    // Only the namespaces' "::" become "."; template arguments keep their spelling.
    std::string result;
    int depth = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '<') ++depth;
        if (c == '>') --depth;
        // Depth counts open angle brackets, so engine::Box<a::B> becomes engine.Box<a::B>. The
        // extra increment skips the second colon.
        if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            result += '.';
            ++i;
        } else {
            result += c;
        }
    }
    return result;
}

std::string FieldRange::Text(bool whole) const {
    char text[128];
    const char* kind = whole ? "a whole number" : "a number";
    bool openAbove = std::isinf(max);
    if (minExcluded && openAbove)
        std::snprintf(text, sizeof text, "%s above %.9g", kind, min);
    else if (minExcluded)
        std::snprintf(text, sizeof text, "%s above %.9g and up to %.9g", kind, min, max);
    else if (openAbove)
        std::snprintf(text, sizeof text, "%s of %.9g or more", kind, min);
    else
        std::snprintf(text, sizeof text, "%s from %.9g to %.9g", kind, min, max);
    return text;
}

// The value is stored first and checked afterwards, since number reads it back from the object.
// With Between(0, 1) on a float list, [0.5, 2] fails at element 1 with "a number from 0 to 1".
void FieldInfo::Read(Object& object, FieldReader& in) const {
    read(object, in);
    if (!range) return;
    // The load fails whole on a refusal, so the value read in the meantime is never used.
    if (!count) {
        if (!range->Holds(number(object, 0))) in.Fail(range->Text(whole));
        return;
    }
    for (size_t i = 0, n = count(object); i < n; ++i)
        if (!range->Holds(number(object, i))) in.Element(i).Fail(range->Text(whole));
}

// Only earlier entries are compared, so each pair in a table is tested once. Fields and operations
// are checked separately and may share a name. A base set through TypeBuilder had its own table
// checked when it was built.
void detail::CheckTable(const TypeInfo& info) {
    auto twice = [&](const char* what, const std::string& name, const TypeInfo* in) {
        throw std::logic_error("type " + info.name + ": " + what + " \"" + name +
                               "\" is described twice" +
                               (in ? " (also in its base " + in->name + ")" : ""));
    };
    for (size_t i = 0; i < info.fields.size(); ++i) {
        for (size_t j = 0; j < i; ++j)
            if (info.fields[j].name == info.fields[i].name) twice("field", info.fields[i].name, {});
        for (const TypeInfo* base = info.base; base; base = base->base)
            for (const FieldInfo& field : base->fields)
                if (field.name == info.fields[i].name) twice("field", field.name, base);
    }
    for (size_t i = 0; i < info.operations.size(); ++i) {
        for (size_t j = 0; j < i; ++j)
            if (info.operations[j].name == info.operations[i].name)
                twice("operation", info.operations[i].name, {});
        for (const TypeInfo* base = info.base; base; base = base->base)
            for (const OperationInfo& operation : base->operations)
                if (operation.name == info.operations[i].name)
                    twice("operation", operation.name, base);
    }
}

namespace {
struct Registered {
    const TypeInfo* info;
    std::string place;
};
// A function-local static exists from its first use, whatever the initialization order of other
// globals. The transparent comparator lets Find search with a string_view without building a
// string.
std::map<std::string, Registered, std::less<>>& Registry() {
    static std::map<std::string, Registered, std::less<>> registry;
    return registry;
}
}  // namespace

// Both names are tested before either is stored, so a throw leaves the registry as it was. A short
// name also clashes with another type's full name, because they share one map. The info is kept by
// pointer and must outlive the registry's use.
void TypeRegistry::Register(const TypeInfo& info, std::string place) {
    auto known = Registry().find(info.name);
    if (known != Registry().end() && known->second.info == &info) return;  // listed before
    for (const std::string* name : {&info.name, &info.fullName}) {
        auto it = Registry().find(*name);
        if (it != Registry().end() && it->second.info != &info)
            throw std::logic_error("type name \"" + *name + "\" is registered twice: at " +
                                   it->second.place + " and at " + place);
    }
    Registry()[info.name] = {&info, place};
    Registry()[info.fullName] = {&info, std::move(place)};
}

void TypeRegistry::AddOrRefuse(const TypeInfo& (*typeOf)(), const char* place) {
    try {
        // The table is built inside the try, so a duplicate reported by CheckTable ends the
        // program the same way as a name clash.
        Register(typeOf(), place);
    } catch (const std::logic_error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::abort();
    }
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second.info;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> all;
    for (auto& [name, entry] : Registry())
        if (name == entry.info->name) all.push_back(entry.info);
    return all;
}

}  // namespace engine

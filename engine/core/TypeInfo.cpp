#include "engine/core/TypeInfo.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace engine {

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

const OperationInfo* TypeInfo::FindOperation(std::string_view operationName) const {
    for (const TypeInfo* type = this; type; type = type->base)
        for (const OperationInfo& operation : type->operations)
            if (operation.name == operationName) return &operation;
    return nullptr;
}

void TypeInfo::CopyFields(const Object& from, Object& to, const RefRemap& remap) const {
    for (const TypeInfo* type = this; type; type = type->base)
        for (const FieldInfo& field : type->fields)
            field.copy(from, to, remap);
}

std::string FullTypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    // Only the namespaces' "::" become "."; template arguments keep their spelling.
    std::string result;
    int depth = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '<') ++depth;
        if (c == '>') --depth;
        if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            result += '.';
            ++i;
        } else {
            result += c;
        }
    }
    return result;
}

std::string detail::RangeText(bool whole, double min, double max) {
    char text[96];
    std::snprintf(text, sizeof text, "%s from %.9g to %.9g", whole ? "a whole number" : "a number",
                  min, max);
    return text;
}

namespace {
std::map<std::string, const TypeInfo*, std::less<>>& Registry() {
    static std::map<std::string, const TypeInfo*, std::less<>> registry;
    return registry;
}
}  // namespace

void TypeRegistry::Register(const TypeInfo& info) {
    Registry()[info.name] = &info;
    Registry()[info.fullName] = &info;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> all;
    for (auto& [name, info] : Registry())
        if (name == info->name) all.push_back(info);
    return all;
}

}  // namespace engine

// The field writer of the data files: writes one field value into an ordered JSON document
// (saved files keep the order fields are written in). References are written through the
// caller's naming function ({"ref": id}, {"asset": name}, ...; null when the target has no
// form in the file). Used by the asset library's scene saver.
#pragma once

#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/TypeInfo.h"

namespace engine {

class JsonFieldWriter final : public FieldWriter {
public:
    using ojson = nlohmann::ordered_json;
    using NameOfFn = std::function<ojson(const Object*)>;
    JsonFieldWriter(ojson& out, const NameOfFn& reference) : _out(out), _reference(reference) {}

    void WriteBool(bool value) override { _out = value; }
    void WriteInt(int value) override { _out = value; }
    void WriteFloat(float value) override { _out = ForText(value); }
    void WriteString(const std::string& value) override { _out = value; }
    void WriteNumbers(const float* values, size_t count) override;
    void WriteReference(const Object* target) override { _out = _reference(target); }
    void WriteEnum(std::string_view name) override { _out = std::string(name); }
    void BeginArray() override { _out = ojson::array(); }
    FieldWriter& Element() override;
    void BeginObject() override { _out = ojson::object(); }
    FieldWriter& Member(std::string_view key) override;
    void WriteBindings(const std::vector<HookBinding>& bindings) override;

private:
    static double ForText(float value);
    static double ListenerFloat(float value, size_t index, const std::string& operation);

    ojson& _out;
    const NameOfFn& _reference;
    std::deque<JsonFieldWriter> _children;
};

/// Puts arrays of plain numbers (vectors, colours) on one line: "[0.0, 4.2, -6.5]".
std::string CompactNumberArrays(const std::string& text);

}  // namespace engine

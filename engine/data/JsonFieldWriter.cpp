#include "engine/data/JsonFieldWriter.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/EventHook.h"
#include "engine/core/FloatText.h"

namespace engine {

using ojson = nlohmann::ordered_json;

void JsonFieldWriter::WriteNumbers(const float* values, size_t count) {
    _out = ojson::array();
    for (size_t i = 0; i < count; ++i)
        _out.push_back(ForText(values[i]));
}

FieldWriter& JsonFieldWriter::Element() {
    _out.push_back(nullptr);
    return _children.emplace_back(_out.back(), _reference);
}

FieldWriter& JsonFieldWriter::Member(std::string_view key) {
    return _children.emplace_back(_out[std::string(key)], _reference);
}

void JsonFieldWriter::WriteBindings(const std::vector<HookBinding>& bindings) {
    _out = ojson::array();
    for (size_t index = 0; index < bindings.size(); ++index) {
        const HookBinding& binding = bindings[index];
        Object* target = detail::ResolveHandle(binding.target);
        if (!target || !binding.operation) continue;
        // A target outside the scene and its files (a manager kept across loads) has no
        // form in the file: the listener is left out, as other outside references are.
        ojson targetReference = _reference(target);
        if (targetReference.is_null()) continue;
        ojson listener = {{"target", targetReference}, {"operation", binding.operation->name}};
        std::visit(
            [&](const auto& value) {
                using V = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<V, ObjectHandle>)
                    listener["argument"] = _reference(detail::ResolveHandle(value));
                else if constexpr (std::is_same_v<V, float>)
                    listener["argument"] = ListenerFloat(value, index, binding.operation->name);
                else if constexpr (!std::is_same_v<V, std::monostate>)
                    listener["argument"] = value;
            },
            binding.argument);
        _out.push_back(listener);
    }
}

// Floats as the shortest text that reads back as the same float ("0.93", not
// "0.9300000071525574"), so saved files stay readable. JSON has no form for inf or NaN
// (the library would write null, which no number field reads back): refused.
double JsonFieldWriter::ForText(float value) {
    if (!std::isfinite(value))
        throw DataError(std::string(std::isnan(value) ? "nan" : "inf") +
                        " cannot be saved (not a finite number)");
    return std::strtod(FloatText(value).c_str(), nullptr);
}

// A listener's fixed float goes through the same test as a float field, named by its place
// in the hook as the loader names it.
double JsonFieldWriter::ListenerFloat(float value, size_t index, const std::string& operation) {
    try {
        return ForText(value);
    } catch (const DataError& e) {
        throw DataError("listener [" + std::to_string(index) + "] (" + operation +
                        ") argument: " + e.what());
    }
}

std::string CompactNumberArrays(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[') {
            size_t close = text.find(']', i);
            bool numbers = close != std::string::npos &&
                           text.find_first_not_of("0123456789.-+eE, \n", i + 1) == close;
            if (numbers && close > i + 1) {
                out += '[';
                bool pendingSpace = false;
                for (size_t j = i + 1; j < close; ++j) {
                    char c = text[j];
                    if (c == ' ' || c == '\n') {
                        pendingSpace = out.back() == ',';
                        continue;
                    }
                    if (pendingSpace) out += ' ';
                    pendingSpace = false;
                    out += c;
                }
                out += ']';
                i = close;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace engine

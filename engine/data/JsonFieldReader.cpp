/*
 * Turns file text into a JSON document, then reads typed values and references out of it through a
 * tree of small readers. Each reader views one value and links to its parent; Element and Member
 * append new ones to the context's deque, so the document and the context must outlive them.
 * References by id are looked up in the context's id table, which has to be filled before such
 * references are read. Refusals are thrown as DataError from wherever they are found, and the path
 * text is built only then.
 */
#include "engine/data/JsonFieldReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/EventHook.h"
#include "engine/data/AssetLibrary.h"
#include "engine/mesh/ResourceStore.h"
#include "engine/world/World.h"

namespace engine {

using nlohmann::json;

namespace {

// Objects and arrays are named by kind only, so an error never prints a whole subtree. Other
// values are printed as JSON, and one longer than 40 characters keeps its first 37 plus three
// dots.
std::string Show(const json& value) {
    switch (value.type()) {
        case json::value_t::object:
            return "an object";
        case json::value_t::array:
            return "an array";
        case json::value_t::null:
            return "null";
        default: {
            std::string text = value.dump();
            return text.size() > 40 ? text.substr(0, 37) + "..." : text;
        }
    }
}

const char* const REFERENCE_FORMS =
    "{\"ref\": id}, {\"asset\": name}, {\"template\": name} or {\"primitive\": shape}";

// Deeper than any real file; a limit keeps hostile files from exhausting the stack in the
// readers and builders that walk them. Objects have their own, lower limit (MAX_OBJECT_DEPTH),
// met first in scene files, so its error names the path.
constexpr int MAX_JSON_DEPTH = 512;

// The library's DOM builder, with every error (syntax, a number too large for a double, too
// deep) turned into a DataError naming the file, the line and the column.
class CheckedDomParser : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    CheckedDomParser(json& result, const std::string& text, const std::string& fileName)
        : json_sax_dom_parser(result), _text(text), _fileName(fileName) {}

    bool start_object(std::size_t elements) {
        Deeper();
        return json_sax_dom_parser::start_object(elements);
    }
    bool end_object() {
        --_depth;
        return json_sax_dom_parser::end_object();
    }
    bool start_array(std::size_t elements) {
        Deeper();
        return json_sax_dom_parser::start_array(elements);
    }
    bool end_array() {
        --_depth;
        return json_sax_dom_parser::end_array();
    }
    template <class Exception>
    // `position` is just past the token the parser stopped at; the place named is its start.
    [[noreturn]] bool parse_error(std::size_t position, const std::string& token,
                                  const Exception& e) {
        // With position 10 and the token "tru" the place is offset 7. The min keeps the unsigned
        // subtraction from wrapping when the token text is longer than the position.
        Refuse(position - std::min(position, token.size()), Reason(e.what()));
    }

private:
    // Runs before the base class adds the container, so 512 open levels pass and the 513th throws.
    // The end methods count back down, so siblings do not add up.
    void Deeper() {
        // The parser tells no position here; the limit is the whole message.
        if (++_depth > MAX_JSON_DEPTH)
            throw DataError(_fileName + ": not valid JSON: nested deeper than " +
                            std::to_string(MAX_JSON_DEPTH) + " levels");
    }
    // The library's message without its "[json.exception.x.N] parse error at ...: " prefix.
    static std::string Reason(std::string what) {
        if (what.rfind("[json.exception.", 0) == 0) what.erase(0, what.find("] ") + 2);
        for (const char* prefix : {"parse error at ", "parse error: ", "parse error - "})
            if (what.rfind(prefix, 0) == 0) {
                size_t colon = what.find(": ");
                what.erase(0, colon == std::string::npos ? std::strlen(prefix) : colon + 2);
            }
        return what;
    }
    [[noreturn]] void Refuse(size_t position, const std::string& reason) {
        size_t end = std::min(position, _text.size());
        size_t line = 1, column = 1;
        for (size_t i = 0; i < end; ++i) {
            if (_text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        throw DataError(_fileName + ": not valid JSON at line " + std::to_string(line) +
                        ", column " + std::to_string(column) + ": " + reason);
    }

    // Both strings belong to the caller, so the parser must not outlive them; ParseJsonText keeps
    // it as a local.
    const std::string& _text;
    const std::string& _fileName;
    int _depth = 0;
};

}  // namespace

// The number 7 and the text "7" give the same key. Text is taken as it is because dump would add
// quotes around it.
std::string IdKey(const json& id) {
    return id.is_string() ? id.get<std::string>() : id.dump();
}

json ParseJsonText(const std::string& text, const std::string& fileName) {
    json result;
    CheckedDomParser parser(result, text, fileName);
    // The result of sax_parse can be ignored because errors throw instead of returning false. The
    // handler must be passed as its own type: the base methods are not virtual, and the checks
    // here only hide them.
    json::sax_parse(text, &parser);
    return result;
}

// Recurses to the root first, then each level appends its own part on the way back, which puts the
// path in file order.
std::string JsonFieldReader::Path() const {
    if (!_parent) return "(file)";
    if (_index != NO_INDEX) return _parent->Path() + "[" + std::to_string(_index) + "]";
    return _parent->Path() + "." + std::string(_key);
}

void JsonFieldReader::Fail(const std::string& expected) {
    throw DataError(_context.fileName + ": " + Path() + ": expected " + expected + ", got " +
                    Show(_value));
}

void JsonFieldReader::FailWith(const std::string& message) {
    throw DataError(_context.fileName + ": " + Path() + ": " + message);
}

bool JsonFieldReader::ReadBool() {
    if (!_value.is_boolean()) Fail("true or false");
    return _value.get<bool>();
}

int JsonFieldReader::ReadInt() {
    // Tests how the number was written, not its value: 3.0 is parsed as floating point and
    // refused.
    if (!_value.is_number_integer()) Fail("a whole number");
    // Unsigned first: a number above INT64_MAX read as signed would wrap round.
    if (_value.is_number_unsigned() ? _value.get<uint64_t>() > uint64_t(INT32_MAX)
                                    : _value.get<int64_t>() < INT32_MIN)
        Fail("a whole number in int range");
    return int(_value.get<int64_t>());
}

float JsonFieldReader::ReadFloat() {
    if (!_value.is_number()) Fail("a number");
    return AsFloat(_value, *this);
}

std::string JsonFieldReader::ReadString() {
    if (!_value.is_string()) Fail("a text");
    return _value.get<std::string>();
}

// All element types are checked before the first write, so with a count of 3, [1, "a", 3] fails at
// the array's path and leaves `out` untouched. A range error comes later and names its element:
// [1, 1e300, 3] fails at [1] with out[0] already set. The caller must provide room for `count`
// floats.
void JsonFieldReader::ReadNumbers(float* out, size_t count) {
    std::string expected = "an array of " + std::to_string(count) + " numbers";
    if (!_value.is_array() || _value.size() != count) Fail(expected);
    for (size_t i = 0; i < count; ++i)
        if (!_value[i].is_number()) Fail(expected);
    for (size_t i = 0; i < count; ++i)
        out[i] = AsFloat(_value[i], static_cast<JsonFieldReader&>(Element(i)));
}

// Returns the position of the matching name in `names`, so the caller must keep its values in the
// same order. The comparison is exact, including case.
size_t JsonFieldReader::ReadEnum(const std::vector<std::string_view>& names) {
    std::string expected = "one of";
    for (size_t i = 0; i < names.size(); ++i)
        expected += (i ? ", " : " ") + std::string(names[i]);
    if (!_value.is_string()) Fail(expected);
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == _value.get<std::string>()) return i;
    Fail(expected);
}

Object* JsonFieldReader::ReadReference(const ReferenceTarget& target) {
    // Null has to be accepted here, since ResolveAny refuses it. A hook listener's target goes
    // straight to ResolveAny and therefore cannot be null.
    if (_value.is_null()) return nullptr;
    Object* object = ResolveAny();
    Object* adapted = detail::AdaptReference(*object, target.IsInstance);
    if (!adapted)
        FailWith("expected a reference to " + target.Describe() + ", got \"" + object->Name() +
                 "\"");
    return adapted;
}

size_t JsonFieldReader::ArraySize() {
    if (!_value.is_array()) Fail("an array");
    return _value.size();
}

// The index must be below ArraySize(): past the end, at() throws the JSON library's own exception,
// not a DataError with a path.
FieldReader& JsonFieldReader::Element(size_t index) {
    return _context.readers.emplace_back(_value.at(index), *this, index);
}

FieldReader& JsonFieldReader::Member(std::string_view key) {
    if (!Has(key)) FailWith("missing \"" + std::string(key) + "\"");
    // The reader stores a view of its key, so it is given the document's own string; the caller's
    // `key` may be gone by the time an error builds the path.
    auto it = _value.find(key);
    return _context.readers.emplace_back(*it, *this, std::string_view(it.key()));
}

// Appends to `out` without clearing it, and listeners read before a failing one stay in it. The
// target is resolved first because the operation's name is looked up in the target's type.
void JsonFieldReader::ReadBindings(std::vector<HookBinding>& out) {
    size_t count = ArraySize();
    for (size_t i = 0; i < count; ++i) {
        auto& listener = static_cast<JsonFieldReader&>(Element(i));
        listener.ExpectKeys({"target", "operation", "argument"});
        Object* target = static_cast<JsonFieldReader&>(listener.Member("target")).ResolveAny();
        const TypeInfo* type = TypeInfoOf(*target);
        auto& operationReader = static_cast<JsonFieldReader&>(listener.Member("operation"));
        std::string name = operationReader.ReadString();
        const OperationInfo* operation = type ? type->FindOperation(name) : nullptr;
        if (!operation)
            operationReader.FailWith("\"" + name + "\" is not an operation of " +
                                     (type ? type->name : "that object"));
        // The binding holds the target's handle rather than its pointer. Without an "argument" key
        // the argument stays default-constructed, even for an operation that takes one.
        HookBinding binding{target->Handle(), operation, {}};
        if (listener.Has("argument")) binding.argument = listener.ReadArgument(*operation);
        out.push_back(binding);
    }
}

// Refuses unknown keys only; an allowed key that is absent goes unnoticed here and is reported by
// Member when it is asked for.
void JsonFieldReader::ExpectKeys(std::span<const std::string_view> allowed) {
    ExpectObject();
    for (auto& [key, value] : _value.items()) {
        bool known = false;
        for (std::string_view k : allowed)
            known |= key == k;
        if (!known)
            throw DataError(_context.fileName + ": " + Path() + "." + key + ": unknown key \"" +
                            key + "\"");
    }
}

Object* JsonFieldReader::ResolveAny() {
    // The polygon form has two keys, so it must branch off before the test below that demands
    // exactly one.
    if (_value.is_object() && _value.contains("sides")) return ResolvePolygon();
    if (!_value.is_object() || _value.size() != 1) Fail(REFERENCE_FORMS);
    auto [key, inner] = *_value.items().begin();
    if (key == "ref") {
        if (!inner.is_number_integer() && !inner.is_string()) Fail("{\"ref\": id}");
        std::string id = IdKey(inner);
        auto it = _context.ids.find(id);
        if (it != _context.ids.end()) return it->second;
        // "placed/local" into a template that lacks the local id: the template is what changed.
        auto placed = _context.placedTemplates.find(id.substr(0, id.find('/')));
        // For "2/11" the lookup uses "2". An id without a slash is looked up whole, so the slash
        // test is what keeps plain ids out of this message.
        if (id.find('/') != std::string::npos && placed != _context.placedTemplates.end())
            FailWith("{\"ref\": " + inner.dump() + "} names nothing in template \"" +
                     placed->second + "\" placed as " + placed->first);
        FailWith("{\"ref\": " + inner.dump() + "} names no object or component of this file");
    }
    if (key == "primitive") {
        if (inner.is_string())
            for (auto& [shape, shapeName] : EnumNames<PrimitiveShape>::names)
                if (inner.get<std::string>() == shapeName)
                    return &_context.library.world().Service<ResourceStore>().SharedPrimitive(
                        shape);
        Fail(
            "{\"primitive\": one of Box, Sphere, Cylinder, Capsule, Disc, Torus, Quad} or "
            "{\"primitive\": \"Polygon\", \"sides\": 3 to " +
            std::to_string(MAX_POLYGON_SIDES) + "}");
    }
    if (key == "asset" || key == "template") {
        if (!inner.is_string()) Fail("{\"" + key + "\": name}");
        std::string name = inner.get<std::string>();
        // Either call may load another file on first use. Its error is wrapped in this reader's
        // place, so nested failures read from the referring file down to the one that failed.
        try {
            if (key == "asset") return &_context.library.Asset(name);
            return &_context.library.Template(name);
        } catch (const DataError& e) {
            FailWith("cannot load " + key + " \"" + name + "\": " + e.what());
        }
    }
    Fail(REFERENCE_FORMS);
}

// { "primitive": "Polygon", "sides": N }
Object* JsonFieldReader::ResolvePolygon() {
    // Errors are raised on the member readers, so the path ends in ".primitive" or ".sides".
    // Counts 3 and 256 pass, 2 and 257 fail, and ReadInt has already refused 16.5.
    ExpectKeys({"primitive", "sides"});
    auto& shape = static_cast<JsonFieldReader&>(Member("primitive"));
    if (!shape._value.is_string() || shape._value.get<std::string>() != "Polygon")
        shape.Fail("\"Polygon\" (only a polygon takes \"sides\")");
    auto& sides = static_cast<JsonFieldReader&>(Member("sides"));
    int count = sides.ReadInt();
    if (count < 3 || count > MAX_POLYGON_SIDES)
        sides.Fail(Between(3, MAX_POLYGON_SIDES).Text(true));
    return &_context.library.world().Service<ResourceStore>().SharedPolygon(count);
}

// A number a float field can hold: a file value beyond float range would become inf.
float JsonFieldReader::AsFloat(const json& value, JsonFieldReader& place) {
    // The comparison is negated so that NaN fails as well. 1e39 fits a double but not a float, so
    // it is refused; in-range values such as 0.1 are rounded to float precision.
    double number = value.get<double>();
    if (!(std::abs(number) <= double(std::numeric_limits<float>::max())))
        place.Fail("a number in float range");
    return float(number);
}

// The operation decides how the value is read: 1 int, 2 float, 3 bool, 4 text, 5 object. Any other
// index means that giving an argument is itself the error. Call it only when "argument" is
// present, or Member fails.
Argument JsonFieldReader::ReadArgument(const OperationInfo& operation) {
    auto& in = static_cast<JsonFieldReader&>(Member("argument"));
    switch (operation.argumentIndex) {
        case 1:
            return in.ReadInt();
        case 2:
            return in.ReadFloat();
        case 3:
            return in.ReadBool();
        case 4:
            return in.ReadString();
        case 5:
            // None is a valid argument: the operation is called with a null pointer.
            if (in.Value().is_null()) return ObjectHandle{};
            return in.ResolveAny()->Handle();
        default:
            in.FailWith("\"" + operation.name + "\" takes no argument");
    }
}

}  // namespace engine

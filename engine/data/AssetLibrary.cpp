#include "engine/data/AssetLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/EventHook.h"
#include "engine/core/Files.h"
#include "engine/mesh/ResourceStore.h"
#include "engine/platform/AssetDirectory.h"

namespace engine {

using nlohmann::json;
using ojson = nlohmann::ordered_json;  // saved files keep the order fields are written in

const TypeInfo* TypeInfoOf(const Object& object) {
    if (auto* component = dynamic_cast<const Component*>(&object)) return &component->Type();
    if (auto* asset = dynamic_cast<const DataAsset*>(&object)) return &asset->Type();
    if (dynamic_cast<const SceneObject*>(&object)) return &TypeOf<SceneObject>();
    return nullptr;
}

namespace {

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

std::string IdKey(const json& id) {
    return id.is_string() ? id.get<std::string>() : id.dump();
}

class JsonReader;

// What one file's references resolve against, and the readers handed out while reading it.
struct FileContext {
    std::string fileName;
    AssetLibrary& library;
    std::map<std::string, Object*> ids;  // "7", "2/11"
    std::deque<JsonReader> readers;      // stable addresses, freed with the file
};

const char* const REFERENCE_FORMS =
    "{\"ref\": id}, {\"asset\": name}, {\"template\": name} or {\"primitive\": shape}";

class JsonReader final : public FieldReader {
public:
    JsonReader(const json& value, FileContext& context) : _value(value), _context(context) {}
    // The place is kept as a link to the parent and a key or index; the text of the path is
    // only built for an error message, so reading costs no string work.
    JsonReader(const json& value, const JsonReader& parent, std::string_view key)
        : _value(value), _context(parent._context), _parent(&parent), _key(key) {}
    JsonReader(const json& value, const JsonReader& parent, size_t index)
        : _value(value), _context(parent._context), _parent(&parent), _index(index) {}

    std::string Path() const {
        if (!_parent) return "(file)";
        if (_index != NO_INDEX) return _parent->Path() + "[" + std::to_string(_index) + "]";
        return _parent->Path() + "." + std::string(_key);
    }

    [[noreturn]] void Fail(const std::string& expected) override {
        throw DataError(_context.fileName + ": " + Path() + ": expected " + expected + ", got " +
                        Show(_value));
    }
    [[noreturn]] void FailWith(const std::string& message) {
        throw DataError(_context.fileName + ": " + Path() + ": " + message);
    }

    bool ReadBool() override {
        if (!_value.is_boolean()) Fail("true or false");
        return _value.get<bool>();
    }
    int ReadInt() override {
        if (!_value.is_number_integer()) Fail("a whole number");
        // Unsigned first: a number above INT64_MAX read as signed would wrap round.
        if (_value.is_number_unsigned() ? _value.get<uint64_t>() > uint64_t(INT32_MAX)
                                        : _value.get<int64_t>() < INT32_MIN)
            Fail("a whole number in int range");
        return int(_value.get<int64_t>());
    }
    float ReadFloat() override {
        if (!_value.is_number()) Fail("a number");
        return AsFloat(_value, *this);
    }
    bool IsString() override { return _value.is_string(); }
    std::string ReadString() override {
        if (!_value.is_string()) Fail("a text");
        return _value.get<std::string>();
    }
    void ReadNumbers(float* out, size_t count) override {
        std::string expected = "an array of " + std::to_string(count) + " numbers";
        if (!_value.is_array() || _value.size() != count) Fail(expected);
        for (size_t i = 0; i < count; ++i)
            if (!_value[i].is_number()) Fail(expected);
        for (size_t i = 0; i < count; ++i)
            out[i] = AsFloat(_value[i], static_cast<JsonReader&>(Element(i)));
    }
    size_t ReadEnum(const std::vector<std::string_view>& names) override {
        std::string expected = "one of";
        for (size_t i = 0; i < names.size(); ++i)
            expected += (i ? ", " : " ") + std::string(names[i]);
        if (!_value.is_string()) Fail(expected);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == _value.get<std::string>()) return i;
        Fail(expected);
    }

    Object* ReadReference(const ReferenceTarget& target) override {
        if (_value.is_null()) return nullptr;
        Object* object = ResolveAny();
        Object* adapted = detail::AdaptReference(*object, target.IsInstance);
        if (!adapted)
            FailWith("expected a reference to " + target.Describe() + ", got \"" + object->Name() +
                     "\"");
        return adapted;
    }

    size_t ArraySize() override {
        if (!_value.is_array()) Fail("an array");
        return _value.size();
    }
    FieldReader& Element(size_t index) override {
        return _context.readers.emplace_back(_value.at(index), *this, index);
    }
    bool Has(std::string_view key) override { return _value.is_object() && _value.contains(key); }
    FieldReader& Member(std::string_view key) override {
        if (!Has(key)) FailWith("missing \"" + std::string(key) + "\"");
        auto it = _value.find(key);
        return _context.readers.emplace_back(*it, *this, std::string_view(it.key()));
    }

    void ExpectMembers(std::initializer_list<std::string_view> allowed) override {
        ExpectKeys(allowed);
    }

    void ReadBindings(std::vector<HookBinding>& out) override {
        size_t count = ArraySize();
        for (size_t i = 0; i < count; ++i) {
            auto& listener = static_cast<JsonReader&>(Element(i));
            listener.ExpectKeys({"target", "operation", "argument"});
            Object* target = static_cast<JsonReader&>(listener.Member("target")).ResolveAny();
            const TypeInfo* type = TypeInfoOf(*target);
            auto& operationReader = static_cast<JsonReader&>(listener.Member("operation"));
            std::string name = operationReader.ReadString();
            const OperationInfo* operation = type ? type->FindOperation(name) : nullptr;
            if (!operation)
                operationReader.FailWith("\"" + name + "\" is not an operation of " +
                                         (type ? type->name : "that object"));
            HookBinding binding{target->Handle(), operation, {}};
            if (listener.Has("argument")) binding.argument = listener.ReadArgument(*operation);
            out.push_back(binding);
        }
    }

    // ---- used by the file builders ----
    const json& Value() const { return _value; }

    void ExpectObject() {
        if (!_value.is_object()) Fail("an object");
    }
    void ExpectKeys(std::initializer_list<std::string_view> allowed) {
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

    Object* ResolveAny() {
        if (_value.is_object() && _value.contains("sides")) return ResolvePolygon();
        if (!_value.is_object() || _value.size() != 1) Fail(REFERENCE_FORMS);
        auto [key, inner] = *_value.items().begin();
        if (key == "ref") {
            if (!inner.is_number_integer() && !inner.is_string()) Fail("{\"ref\": id}");
            auto it = _context.ids.find(IdKey(inner));
            if (it == _context.ids.end())
                FailWith("{\"ref\": " + inner.dump() +
                         "} names no object or component of this file");
            return it->second;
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
            try {
                if (key == "asset") return &_context.library.Asset(name);
                return &_context.library.Template(name);
            } catch (const DataError& e) {
                FailWith("cannot load " + key + " \"" + name + "\": " + e.what());
            }
        }
        Fail(REFERENCE_FORMS);
    }

private:
    static constexpr int MAX_POLYGON_SIDES = 256;

    // { "primitive": "Polygon", "sides": N }
    Object* ResolvePolygon() {
        ExpectKeys({"primitive", "sides"});
        auto& shape = static_cast<JsonReader&>(Member("primitive"));
        if (!shape._value.is_string() || shape._value.get<std::string>() != "Polygon")
            shape.Fail("\"Polygon\" (only a polygon takes \"sides\")");
        auto& sides = static_cast<JsonReader&>(Member("sides"));
        int count = sides.ReadInt();
        if (count < 3 || count > MAX_POLYGON_SIDES)
            sides.Fail(Between(3, MAX_POLYGON_SIDES).Text(true));
        return &_context.library.world().Service<ResourceStore>().SharedPolygon(count);
    }

    // A number a float field can hold: a file value beyond float range would become inf.
    static float AsFloat(const json& value, JsonReader& place) {
        double number = value.get<double>();
        if (!(std::abs(number) <= double(std::numeric_limits<float>::max())))
            place.Fail("a number in float range");
        return float(number);
    }

    Argument ReadArgument(const OperationInfo& operation) {
        auto& in = static_cast<JsonReader&>(Member("argument"));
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

    static constexpr size_t NO_INDEX = size_t(-1);
    const json& _value;
    FileContext& _context;
    const JsonReader* _parent = nullptr;
    std::string_view _key;  // points into the parsed document, which outlives the readers
    size_t _index = NO_INDEX;
};

class JsonWriter final : public FieldWriter {
public:
    using NameOfFn = std::function<ojson(const Object*)>;
    JsonWriter(ojson& out, const NameOfFn& reference) : _out(out), _reference(reference) {}

    void WriteBool(bool value) override { _out = value; }
    void WriteInt(int value) override { _out = value; }
    void WriteFloat(float value) override { _out = ForText(value); }
    void WriteString(const std::string& value) override { _out = value; }
    void WriteNumbers(const float* values, size_t count) override {
        _out = ojson::array();
        for (size_t i = 0; i < count; ++i)
            _out.push_back(ForText(values[i]));
    }
    void WriteReference(const Object* target) override { _out = _reference(target); }
    void WriteEnum(std::string_view name) override { _out = std::string(name); }
    void BeginArray() override { _out = ojson::array(); }
    FieldWriter& Element() override {
        _out.push_back(nullptr);
        return _children.emplace_back(_out.back(), _reference);
    }
    void BeginObject() override { _out = ojson::object(); }
    FieldWriter& Member(std::string_view key) override {
        return _children.emplace_back(_out[std::string(key)], _reference);
    }
    void WriteBindings(const std::vector<HookBinding>& bindings) override {
        _out = ojson::array();
        for (const HookBinding& binding : bindings) {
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
                    else if constexpr (!std::is_same_v<V, std::monostate>)
                        listener["argument"] = value;
                },
                binding.argument);
            _out.push_back(listener);
        }
    }

private:
    // Floats as the shortest text that reads back as the same float ("0.93", not
    // "0.9300000071525574"), so saved files stay readable. JSON has no form for inf or NaN
    // (the library would write null, which no number field reads back): refused.
    static double ForText(float value) {
        if (!std::isfinite(value))
            throw DataError(std::string(std::isnan(value) ? "nan" : "inf") +
                            " cannot be saved (not a finite number)");
        char text[32];
        for (int digits = 6; digits <= 9; ++digits) {
            std::snprintf(text, sizeof text, "%.*g", digits, double(value));
            if (std::strtof(text, nullptr) == value) break;
        }
        return std::strtod(text, nullptr);
    }

    ojson& _out;
    const NameOfFn& _reference;
    std::deque<JsonWriter> _children;
};

// Far deeper than any real hierarchy; each level of it recurses here and in the runtime.
constexpr int MAX_OBJECT_DEPTH = 200;

// Builds the objects of one file (a scene's list, or a template's single object) in two
// passes: Create makes every object and component and records ids; Fill sets the fields.
class ObjectBuilder {
public:
    ObjectBuilder(World& world, Scene& scene, FileContext& context)
        : _world(world), _scene(scene), _context(context) {}

    SceneObject& Create(JsonReader& in, Transform* parent, int depth = 1) {
        in.ExpectObject();
        if (depth > MAX_OBJECT_DEPTH)
            in.FailWith("objects nested deeper than " + std::to_string(MAX_OBJECT_DEPTH) +
                        " levels");
        if (in.Has("template")) return CreatePlaced(in, parent);
        in.ExpectKeys({"id", "name", "tag", "active", "transform", "components", "children"});
        std::string name =
            in.Has("name") ? static_cast<JsonReader&>(in.Member("name")).ReadString() : "Object";
        SceneObject& object = _world.CreateObject(name, _scene);
        if (parent) object.transform().SetParent(parent, false);
        RecordId(in, object);
        ApplyObjectFields(in, object);
        if (in.Has("components")) {
            auto& list = static_cast<JsonReader&>(in.Member("components"));
            for (size_t i = 0, n = list.ArraySize(); i < n; ++i) {
                auto& entry = static_cast<JsonReader&>(list.Element(i));
                entry.ExpectKeys({"type", "id", "enabled", "fields"});
                auto& typeReader = static_cast<JsonReader&>(entry.Member("type"));
                std::string typeName = typeReader.ReadString();
                const TypeInfo* type = TypeRegistry::Find(typeName);
                if (!type || !type->createComponent)
                    typeReader.FailWith("unknown component type \"" + typeName + "\"");
                Component& component = *object.AddComponent(*type);  // handlers wait
                RecordId(entry, component);
                if (entry.Has("enabled")) {
                    bool enabled = static_cast<JsonReader&>(entry.Member("enabled")).ReadBool();
                    if (auto* behaviour = dynamic_cast<Behaviour*>(&component))
                        behaviour->SetEnabled(enabled);
                }
                if (entry.Has("fields"))
                    _pending.push_back(
                        {&component, &static_cast<JsonReader&>(entry.Member("fields"))});
            }
        }
        if (in.Has("children")) {
            auto& children = static_cast<JsonReader&>(in.Member("children"));
            for (size_t i = 0, n = children.ArraySize(); i < n; ++i)
                Create(static_cast<JsonReader&>(children.Element(i)), &object.transform(),
                       depth + 1);
        }
        return object;
    }

    void Fill() {
        for (auto& [object, fields] : _pending) {
            fields->ExpectObject();
            const TypeInfo* type = TypeInfoOf(*object);
            for (auto& [key, value] : fields->Value().items()) {
                auto& reader = static_cast<JsonReader&>(fields->Member(key));
                const FieldInfo* field = type->FindField(key);
                if (!field) reader.FailWith("unknown field \"" + key + "\" of " + type->name);
                field->Read(*object, reader);
            }
        }
    }

private:
    SceneObject& CreatePlaced(JsonReader& in, Transform* parent) {
        in.ExpectKeys({"template", "id", "name", "tag", "active", "transform", "overrides"});
        auto& templateReader = static_cast<JsonReader&>(in.Member("template"));
        std::string name = templateReader.ReadString();
        SceneObject* original = nullptr;
        try {
            original = &_context.library.Template(name);
        } catch (const DataError& e) {
            templateReader.FailWith("cannot load template \"" + name + "\": " + e.what());
        }
        RefRemap remap;
        // Into this file's scene (a template holder stays dormant); handlers wait for the scope.
        SceneObject& copy = parent ? *_world.Instantiate(*original, parent, &remap)
                                   : *_world.Instantiate(*original, _scene, &remap);
        if (in.Has("name")) copy.SetName(static_cast<JsonReader&>(in.Member("name")).ReadString());
        std::string placedKey =
            in.Has("id") ? IdKey(static_cast<JsonReader&>(in.Member("id")).Value()) : "";
        RecordId(in, copy);
        for (auto& [localId, templateObject] : _context.library.TemplateIds(name)) {
            Object* mapped = remap.Map(templateObject.Get());
            if (!placedKey.empty() && mapped) _context.ids[placedKey + "/" + localId] = mapped;
        }
        ApplyObjectFields(in, copy);
        if (in.Has("overrides")) {
            auto& overrides = static_cast<JsonReader&>(in.Member("overrides"));
            for (size_t i = 0, n = overrides.ArraySize(); i < n; ++i) {
                auto& entry = static_cast<JsonReader&>(overrides.Element(i));
                entry.ExpectKeys({"ref", "fields"});
                auto& refReader = static_cast<JsonReader&>(entry.Member("ref"));
                auto it = _context.ids.find(placedKey + "/" + IdKey(refReader.Value()));
                if (placedKey.empty() || it == _context.ids.end())
                    refReader.FailWith("names nothing in template \"" + name + "\"");
                _pending.push_back({it->second, &static_cast<JsonReader&>(entry.Member("fields"))});
            }
        }
        return copy;
    }

    void RecordId(JsonReader& in, Object& object) {
        if (!in.Has("id")) return;
        auto& idReader = static_cast<JsonReader&>(in.Member("id"));
        if (!idReader.Value().is_number_integer()) idReader.Fail("a whole-number id");
        std::string key = IdKey(idReader.Value());
        if (!_context.ids.emplace(key, &object).second)
            idReader.FailWith("id " + key + " is used twice");
    }

    void ApplyObjectFields(JsonReader& in, SceneObject& object) {
        if (in.Has("tag")) object.SetTag(static_cast<JsonReader&>(in.Member("tag")).ReadString());
        if (in.Has("active"))
            object.SetActive(static_cast<JsonReader&>(in.Member("active")).ReadBool());
        if (in.Has("transform")) {
            auto& t = static_cast<JsonReader&>(in.Member("transform"));
            t.ExpectKeys({"position", "euler", "scale"});
            Vector3 v;
            if (t.Has("position")) {
                t.Member("position").ReadNumbers(&v[0], 3);
                object.transform().SetLocalPosition(v);
            }
            if (t.Has("euler")) {
                t.Member("euler").ReadNumbers(&v[0], 3);
                object.transform().SetLocalEulerAngles(v);
            }
            if (t.Has("scale")) {
                t.Member("scale").ReadNumbers(&v[0], 3);
                object.transform().SetLocalScale(v);
            }
        }
    }

    World& _world;
    Scene& _scene;
    FileContext& _context;
    std::vector<std::pair<Object*, JsonReader*>> _pending;
};

// Puts arrays of plain numbers (vectors, colours) on one line: "[0.0, 4.2, -6.5]".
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
        Refuse(position - std::min(position, token.size()), Reason(e.what()));
    }

private:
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

    const std::string& _text;
    const std::string& _fileName;
    int _depth = 0;
};

// Names in files stand for files in one folder of the asset root; a name that is a path
// ("../x", "a/b") would read files outside it.
void CheckFileName(const std::string& name, const char* kind) {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        throw DataError("\"" + name + "\" is not a " + kind +
                        " name (a file name without folders)");
}

json ParseText(const std::string& text, const std::string& fileName) {
    json result;
    CheckedDomParser parser(result, text, fileName);
    json::sax_parse(text, &parser);
    return result;
}

}  // namespace

AssetLibrary::AssetLibrary(World& world)
    : _world(world),
      _root(AssetDirectory::Root()),
      _templateScene(std::make_unique<Scene>(0, "Templates", -1)) {
    _templateScene->MakeDormant();
}

AssetLibrary::~AssetLibrary() {
    for (SceneObject* root : _templateScene->RootObjects())
        _world.DestroyImmediate(root);
}

std::string AssetLibrary::ReadFile(const std::string& relativePath) const {
    std::string text;
    if (std::string problem = ReadWholeFile(_root / relativePath, text); !problem.empty())
        throw DataError(relativePath + ": " + problem + " (looked in " + _root.string() + ")");
    return text;
}

void AssetLibrary::AddAsset(const std::string& name, std::unique_ptr<DataAsset> asset) {
    asset->SetName(name);
    if (const TypeInfo* type = TypeInfoOf(*asset); type && type != &TypeOf<DataAsset>())
        asset->_type = type;
    _assets[name] = std::move(asset);
}

bool AssetLibrary::DestroyOwned(World&, Object& object) {
    for (auto it = _assets.begin(); it != _assets.end(); ++it) {
        if (it->second.get() != &object) continue;
        // Out of the list before it is freed: its destructor may reach the library.
        std::unique_ptr<DataAsset> asset = std::move(it->second);
        _assets.erase(it);
        return true;
    }
    return false;
}

DataAsset& AssetLibrary::Asset(const std::string& name) {
    if (auto it = _assets.find(name); it != _assets.end()) return *it->second;
    CheckFileName(name, "data asset");
    std::string fileName = "data/" + name + ".json";
    json document = ParseText(ReadFile(fileName), fileName);
    FileContext context{fileName, *this, {}, {}};
    JsonReader in(document, context);
    in.ExpectKeys({"type", "fields"});
    auto& typeReader = static_cast<JsonReader&>(in.Member("type"));
    std::string typeName = typeReader.ReadString();
    const TypeInfo* type = TypeRegistry::Find(typeName);
    if (!type || !type->createAsset)
        typeReader.FailWith("unknown data-asset type \"" + typeName + "\"");
    std::unique_ptr<Object> made = type->createAsset();
    auto* asset = dynamic_cast<DataAsset*>(made.get());
    if (!asset) typeReader.FailWith("\"" + typeName + "\" is not a data-asset type");
    made.release();
    asset->SetName(name);
    asset->_type = type;
    // Listed before its fields are read, so assets may refer to each other in a cycle.
    _assets[name] = std::unique_ptr<DataAsset>(asset);
    try {
        if (in.Has("fields")) {
            auto& fields = static_cast<JsonReader&>(in.Member("fields"));
            fields.ExpectObject();
            for (auto& [key, value] : fields.Value().items()) {
                auto& reader = static_cast<JsonReader&>(fields.Member(key));
                const FieldInfo* field = type->FindField(key);
                if (!field) reader.FailWith("unknown field \"" + key + "\" of " + type->name);
                field->Read(*asset, reader);
            }
        }
        // The type's own checks: a refusal names the place, the file name is added here.
        try {
            asset->OnLoaded();
        } catch (const DataError& e) {
            throw DataError(fileName + ": " + e.what());
        }
    } catch (...) {
        _assets.erase(name);
        throw;
    }
    return *asset;
}

SceneObject& AssetLibrary::Template(const std::string& name) {
    if (auto it = _templates.find(name); it != _templates.end() && it->second.root)
        return *it->second.root;
    CheckFileName(name, "template");
    std::string fileName = "templates/" + name + ".json";
    if (_templatesLoading.count(name))
        throw DataError(fileName + ": placed inside itself (a cycle of templates)");
    json document = ParseText(ReadFile(fileName), fileName);
    _templatesLoading.insert(name);
    FileContext context{fileName, *this, {}, {}};
    JsonReader in(document, context);
    ObjectBuilder builder(_world, *_templateScene, context);
    SceneObject* root = nullptr;
    try {
        World::ConstructionScope scope(_world);  // template objects never run handlers anyway
        root = &builder.Create(in, nullptr);
        LoadedTemplate& loaded = _templates[name];
        loaded.root = root;
        for (auto& [id, object] : context.ids)
            loaded.ids[id] = object;
        builder.Fill();
    } catch (...) {
        _templatesLoading.erase(name);
        _templates.erase(name);
        if (root) _world.DestroyImmediate(root);
        throw;
    }
    _templatesLoading.erase(name);
    return *root;
}

const std::map<std::string, Ref<Object>>& AssetLibrary::TemplateIds(const std::string& name) const {
    static const std::map<std::string, Ref<Object>> none;
    auto it = _templates.find(name);
    return it == _templates.end() ? none : it->second.ids;
}

std::string AssetLibrary::NameOf(const Object& object) const {
    for (auto& [name, asset] : _assets)
        if (asset.get() == &object) return name;
    for (auto& [name, loaded] : _templates)
        if (loaded.root.Get() == &object) return name;
    return {};
}

bool AssetLibrary::IsTemplateObject(const SceneObject& object) const {
    return &object.scene() == _templateScene.get();
}

void AssetLibrary::BuildSceneFromText(Scene& scene, const std::string& text,
                                      const std::string& fileName) {
    json document = ParseText(text, fileName);
    FileContext context{fileName, *this, {}, {}};
    JsonReader in(document, context);
    in.ExpectKeys({"objects"});
    auto& objects = static_cast<JsonReader&>(in.Member("objects"));
    ObjectBuilder builder(_world, scene, context);
    // The caller (a scene load) holds the construction scope and undoes a failed build.
    World::ConstructionScope scope(_world);
    for (size_t i = 0, n = objects.ArraySize(); i < n; ++i)
        builder.Create(static_cast<JsonReader&>(objects.Element(i)), nullptr);
    builder.Fill();
}

void AssetLibrary::BuildSceneFromFile(Scene& scene, const std::string& name) {
    CheckFileName(name, "scene");
    std::string fileName = "scenes/" + name + ".json";
    BuildSceneFromText(scene, ReadFile(fileName), fileName);
}

std::vector<BuildListEntry> AssetLibrary::LoadBuildList() {
    const std::string fileName = "build.json";
    json document = ParseText(ReadFile(fileName), fileName);
    FileContext context{fileName, *this, {}, {}};
    JsonReader in(document, context);
    in.ExpectKeys({"scenes"});
    auto& scenes = static_cast<JsonReader&>(in.Member("scenes"));
    std::vector<BuildListEntry> entries;
    for (size_t i = 0, n = scenes.ArraySize(); i < n; ++i) {
        auto& nameReader = static_cast<JsonReader&>(scenes.Element(i));
        std::string name = nameReader.ReadString();
        try {
            CheckFileName(name, "scene");
        } catch (const DataError& e) {
            nameReader.FailWith(e.what());
        }
        entries.push_back(
            {name, [this, name](World&, Scene& scene) { BuildSceneFromFile(scene, name); }});
    }
    return entries;
}

std::string AssetLibrary::SaveScene(const Scene& scene) const {
    // Ids in the order objects are written: each object, then its components.
    std::map<const Object*, int> ids;
    int next = 1;
    std::function<void(const SceneObject&)> number = [&](const SceneObject& object) {
        ids[&object] = next;
        ids[&object.transform()] = next++;
        for (size_t i = 1; i < object.Components().size(); ++i)
            ids[object.Components()[i].get()] = next++;
        for (Transform* child : object.transform().Children())
            number(child->sceneObject());
    };
    std::vector<SceneObject*> roots = scene.RootObjects();
    for (SceneObject* root : roots)
        number(*root);

    JsonWriter::NameOfFn reference = [&](const Object* target) -> ojson {
        if (!target) return nullptr;
        if (auto it = ids.find(target); it != ids.end()) return {{"ref", it->second}};
        if (auto* mesh = dynamic_cast<const Mesh*>(target)) {
            if (auto* store = _world.FindService<ResourceStore>()) {
                if (auto shape = store->SharedPrimitiveShape(*mesh))
                    return {{"primitive", EnumNames<PrimitiveShape>::names[size_t(*shape)].second}};
                if (auto sides = store->SharedPolygonSides(*mesh))
                    return {{"primitive", "Polygon"}, {"sides", *sides}};
            }
        }
        std::string name = NameOf(*target);
        if (name.empty()) return nullptr;  // outside the scene and its files: not kept
        if (dynamic_cast<const DataAsset*>(target)) return {{"asset", name}};
        return {{"template", name}};
    };

    // A value with no file form refuses the save, naming the place it would have had.
    auto writeAt = [&](const std::string& place, const auto& writeValue) {
        try {
            writeValue();
        } catch (const DataError& e) {
            throw DataError("scene \"" + scene.Name() + "\": " + place + ": " + e.what());
        }
    };
    std::function<ojson(const SceneObject&, const std::string&)> write =
        [&](const SceneObject& object, const std::string& place) {
            ojson out = {{"id", ids[&object]}, {"name", object.Name()}};
            if (object.Tag() != "Untagged") out["tag"] = object.Tag();
            if (!object.ActiveSelf()) out["active"] = false;
            const Transform& t = object.transform();
            Vector3 euler = t.LocalEulerAngles();
            ojson transform = ojson::object();
            auto vector = [&](const char* key, const Vector3& v) {
                JsonWriter writer(transform[key], reference);
                writeAt(place + ".transform." + key, [&] { writer.WriteNumbers(&v[0], 3); });
            };
            vector("position", t.LocalPosition());
            vector("euler", euler);
            vector("scale", t.LocalScale());
            out["transform"] = transform;
            ojson components = ojson::array();
            for (size_t i = 1; i < object.Components().size(); ++i) {
                const Component& component = *object.Components()[i];
                ojson entry = {{"type", component.Type().name}, {"id", ids[&component]}};
                if (auto* behaviour = dynamic_cast<const Behaviour*>(&component);
                    behaviour && !behaviour->IsEnabled())
                    entry["enabled"] = false;
                ojson fields = ojson::object();
                std::vector<const TypeInfo*> chain;
                for (const TypeInfo* type = &component.Type(); type; type = type->base)
                    chain.insert(chain.begin(), type);
                // Only what differs from a new component is written: files stay short and
                // later changes of a default reach scenes that never set that field.
                std::unique_ptr<Component> fresh = component.Type().createComponent();
                for (const TypeInfo* type : chain)
                    for (const FieldInfo& field : type->fields) {
                        ojson value, defaultValue;
                        JsonWriter writer(value, reference), defaultWriter(defaultValue, reference);
                        writeAt(place + ".components[" + std::to_string(components.size()) +
                                    "].fields." + field.name,
                                [&] { field.write(component, writer); });
                        field.write(*fresh, defaultWriter);
                        if (value != defaultValue) fields[field.name] = value;
                    }
                if (!fields.empty()) entry["fields"] = fields;
                components.push_back(entry);
            }
            if (!components.empty()) out["components"] = components;
            ojson children = ojson::array();
            for (Transform* child : t.Children())
                children.push_back(
                    write(child->sceneObject(),
                          place + ".children[" + std::to_string(children.size()) + "]"));
            if (!children.empty()) out["children"] = children;
            return out;
        };

    ojson objects = ojson::array();
    for (SceneObject* root : roots)
        objects.push_back(write(*root, "objects[" + std::to_string(objects.size()) + "]"));
    return CompactNumberArrays(ojson({{"objects", objects}}).dump(2));
}

}  // namespace engine

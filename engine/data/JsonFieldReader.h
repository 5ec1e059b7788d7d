// The field reader of the data files: reads one JSON value of a parsed file for a type
// table's fields, and resolves the file's references ({"ref": id}, {"asset": name},
// {"template": name}, {"primitive": shape}). A reader knows its place in the file and every
// refusal throws DataError "<file>: <json path>: <what was expected>". Used by the asset
// library and the object builder; nothing outside engine/data needs it.
#pragma once

#include <deque>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/TypeInfo.h"

namespace engine {

class AssetLibrary;
class JsonFieldReader;

/// What one file's references resolve against, and the readers handed out while reading it.
struct FileContext {
    std::string fileName;
    AssetLibrary& library;
    std::map<std::string, Object*> ids;                  // "7", "2/11"
    std::map<std::string, std::string> placedTemplates;  // "2" -> the template placed as 2
    std::deque<JsonFieldReader> readers;                 // stable addresses, freed with the file
};

/// The text of a file's id (a number or a "placed/local" text), as `FileContext::ids` keys it.
std::string IdKey(const nlohmann::json& id);

/// Parses the text of `fileName`; a syntax error, a number too large for a double or nesting
/// past the depth limit throws DataError naming the file (and the line and column).
nlohmann::json ParseJsonText(const std::string& text, const std::string& fileName);

class JsonFieldReader final : public FieldReader {
public:
    JsonFieldReader(const nlohmann::json& value, FileContext& context)
        : _value(value), _context(context) {}
    // The place is kept as a link to the parent and a key or index; the text of the path is
    // only built for an error message, so reading costs no string work.
    JsonFieldReader(const nlohmann::json& value, const JsonFieldReader& parent,
                    std::string_view key)
        : _value(value), _context(parent._context), _parent(&parent), _key(key) {}
    JsonFieldReader(const nlohmann::json& value, const JsonFieldReader& parent, size_t index)
        : _value(value), _context(parent._context), _parent(&parent), _index(index) {}

    /// Where this value is in the file: "(file).objects[3].name".
    std::string Path() const;

    [[noreturn]] void Fail(const std::string& expected) override;
    /// Refuses the file with `message` after the place.
    [[noreturn]] void FailWith(const std::string& message);

    bool ReadBool() override;
    int ReadInt() override;
    float ReadFloat() override;
    bool IsString() override { return _value.is_string(); }
    std::string ReadString() override;
    void ReadNumbers(float* out, size_t count) override;
    size_t ReadEnum(const std::vector<std::string_view>& names) override;
    Object* ReadReference(const ReferenceTarget& target) override;

    size_t ArraySize() override;
    FieldReader& Element(size_t index) override;
    bool Has(std::string_view key) override { return _value.is_object() && _value.contains(key); }
    FieldReader& Member(std::string_view key) override;
    void ExpectMembers(std::span<const std::string_view> allowed) override { ExpectKeys(allowed); }

    void ReadBindings(std::vector<HookBinding>& out) override;

    // ---- used by the file builders ----
    const nlohmann::json& Value() const { return _value; }

    void ExpectObject() {
        if (!_value.is_object()) Fail("an object");
    }
    /// An object whose keys are all among `allowed`; an unknown key fails naming it.
    void ExpectKeys(std::initializer_list<std::string_view> allowed) {
        ExpectKeys(std::span<const std::string_view>(allowed.begin(), allowed.size()));
    }
    void ExpectKeys(std::span<const std::string_view> allowed);

    /// The object, component, asset, template or shared mesh a reference names.
    Object* ResolveAny();

private:
    static constexpr int MAX_POLYGON_SIDES = 256;

    Object* ResolvePolygon();
    static float AsFloat(const nlohmann::json& value, JsonFieldReader& place);
    Argument ReadArgument(const OperationInfo& operation);

    static constexpr size_t NO_INDEX = size_t(-1);
    const nlohmann::json& _value;
    FileContext& _context;
    const JsonFieldReader* _parent = nullptr;
    std::string_view _key;  // points into the parsed document, which outlives the readers
    size_t _index = NO_INDEX;
};

}  // namespace engine

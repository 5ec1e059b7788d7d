#include "engine/data/FieldEdit.h"

#include <memory>

#include "engine/data/AssetLibrary.h"
#include "engine/data/JsonFieldReader.h"
#include "engine/data/JsonFieldWriter.h"

namespace engine {

nlohmann::ordered_json FieldValue(const Object& object, const FieldInfo& field) {
    JsonFieldWriter::NameOfFn name = [](const Object* target) -> nlohmann::ordered_json {
        return target ? nlohmann::ordered_json(target->Name()) : nullptr;
    };
    nlohmann::ordered_json value;
    JsonFieldWriter writer(value, name);
    try {
        field.write(object, writer);
    } catch (const DataError& e) {
        return e.what();  // no file form (not a finite number): said as text
    }
    return value;
}

std::string EditField(Object& object, const TypeInfo& type, const FieldInfo& field,
                      const nlohmann::json& value, AssetLibrary& library,
                      const std::string& place) {
    std::unique_ptr<Object> scratch;
    if (type.createComponent)
        scratch = type.createComponent();
    else if (type.createAsset)
        scratch = type.createAsset();
    if (!scratch)
        return place + ": " + field.name + " cannot be edited (its type makes no instance)";
    // Laid out as in a file, so the place reads "fields.<name>" as it would there.
    nlohmann::json document = {{"fields", {{field.name, value}}}};
    FileContext context{place, library, {}, {}, {}};
    JsonFieldReader root(document, context);
    try {
        auto& fields = static_cast<JsonFieldReader&>(root.Member("fields"));
        field.Read(*scratch, fields.Member(field.name));
    } catch (const DataError& e) {
        std::string message = e.what();
        // The reader names the document's root "(file)"; here the place says whose it is.
        std::string root = place + ": (file).";
        if (message.rfind(root, 0) == 0) message = place + ": " + message.substr(root.size());
        return message;
    }
    field.copy(*scratch, object, RefRemap{});
    return {};
}

}  // namespace engine

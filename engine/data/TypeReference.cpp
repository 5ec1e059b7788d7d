/*
 * Builds a description of the data file types as a JSON model and renders that model as markdown.
 * Json collects the types from the registry and has TypeJson describe each one, taking defaults
 * from a newly made instance by way of the ordinary field writer. While fields and arguments are
 * described, Found gathers the enums and structs they use, so those two sections can only be
 * written after the last type. Markdown works from the model alone and never goes back to the type
 * tables.
 */
#include "engine/data/TypeReference.h"

#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "engine/core/TypeInfo.h"
#include "engine/data/JsonFieldWriter.h"
#include "engine/world/Component.h"

namespace engine {

using ojson = nlohmann::ordered_json;

namespace {

// Enums and structs met in fields and arguments, by name, for the sections after the types.
struct Found {
    // The shapes are borrowed, not copied, and must outlive this object. The maps also set the
    // order of the output sections: sorted by name, with the first shape met under a name kept.
    std::map<std::string, const FieldShape*> enums;
    std::map<std::string, const FieldShape*> structs;

    void Visit(const FieldShape& shape) {
        if (shape.kind == FieldKind::Enum) enums.emplace(shape.typeName, &shape);
        // Members are walked only when the struct is new to the map, which also ends the walk for
        // a struct that contains itself, for instance through a list.
        if (shape.kind == FieldKind::Struct && structs.emplace(shape.typeName, &shape).second)
            for (auto& [name, member] : shape.members)
                Visit(*member);
        // A list of enums or structs reaches its element type here.
        if (shape.element) Visit(*shape.element);
    }
};

// What a type's tables give a file: made by name as a component or a data asset, or only a
// base whose members its derived types share.
std::string MadeAs(const TypeInfo& type) {
    // The factories are tested in the same order as in MakeFresh, so the label matches the
    // instance the defaults come from.
    if (type.createComponent) return "component";
    if (type.createAsset) return "data asset";
    return "base";
}

// A new instance of `type`, to read the defaults from; none for a base.
std::unique_ptr<Object> MakeFresh(const TypeInfo& type) {
    if (type.createComponent) return type.createComponent();
    if (type.createAsset) return type.createAsset();
    return nullptr;
}

ojson DefaultOf(const Object& fresh, const FieldInfo& field) {
    // A new instance holds no references into a file: one it has is named as text.
    JsonFieldWriter::NameOfFn name = [](const Object* target) -> ojson {
        return target ? ojson(target->Name()) : ojson(nullptr);
    };
    ojson value;
    // The writer keeps references to both value and name, so they are locals that outlive it.
    JsonFieldWriter writer(value, name);
    try {
        field.write(fresh, writer);
    } catch (const DataError& e) {
        // Whatever was written so far is dropped for the message: an infinite float gives "inf
        // cannot be saved (not a finite number)" as its default.
        return e.what();  // no file form (an infinite number): said as text
    }
    return value;
}

// The field must have a range, as it is dereferenced unchecked. JSON has no infinity, so an open
// end becomes null: zero and up gives min 0.0 and max null. For a field with a count the text
// starts with "each ", since the limits hold for every number in it.
ojson RangeOf(const FieldInfo& field) {
    const FieldRange& range = *field.range;
    auto end = [](double value) { return std::isinf(value) ? ojson(nullptr) : ojson(value); };
    return {{"min", end(range.min)},
            {"max", end(range.max)},
            {"minExcluded", range.minExcluded},
            {"text", (field.count ? "each " : "") + range.Text(field.whole)}};
}

std::string ArgumentText(const OperationInfo& operation) {
    // An operation without a shape function and one whose function returns null both take no
    // argument.
    const FieldShape* shape = operation.argumentShape ? operation.argumentShape() : nullptr;
    if (!shape) return "none";
    // Enums are bound by their whole-number value.
    if (shape->kind == FieldKind::Enum)
        return "whole number (value of enum " + shape->typeName + ")";
    return shape->text;
}

ojson TypeJson(const TypeInfo& type, Found& found) {
    ojson out = {{"name", type.name},
                 {"fullName", type.fullName},
                 {"base", type.base ? ojson(type.base->name) : ojson(nullptr)},
                 {"madeAs", MadeAs(type)},
                 {"executionOrder", type.executionOrder}};
    // One instance serves all the fields. It is null for a base, whose entries then have no
    // "default" key at all, which differs from a default of null.
    std::unique_ptr<Object> fresh = MakeFresh(type);
    ojson fields = ojson::array(), hooks = ojson::array(), operations = ojson::array();
    for (const FieldInfo& field : type.fields) {
        const FieldShape& shape = field.shape();
        found.Visit(shape);
        // Hooks go into a list of their own and skip the default, range and unit handling below.
        if (shape.kind == FieldKind::Hook) {
            hooks.push_back({{"name", field.name}, {"argument", shape.argument}});
            continue;
        }
        ojson entry = {{"name", field.name}, {"kind", shape.text}};
        if (fresh) entry["default"] = DefaultOf(*fresh, field);
        // These keys are added only where they apply, so whoever reads the model must test for
        // them first, as FieldRow does.
        if (field.range) entry["range"] = RangeOf(field);
        if (field.required) entry["required"] = true;
        if (field.unit) entry["unit"] = field.unit;
        fields.push_back(entry);
    }
    for (const OperationInfo& operation : type.operations) {
        // Visited as well, so an enum used only as an operation's argument still gets its entry in
        // the enums section.
        if (operation.argumentShape && operation.argumentShape())
            found.Visit(*operation.argumentShape());
        operations.push_back({{"name", operation.name}, {"argument", ArgumentText(operation)}});
    }
    out["fields"] = fields;
    out["hooks"] = hooks;
    out["operations"] = operations;
    return out;
}

// Markdown cells hold one line; a "|" would end the cell.
std::string Cell(std::string text) {
    std::string out;
    // For example, "a|b" becomes "a\|b", and a line break becomes a space.
    for (char c : text) {
        if (c == '|') out += '\\';
        out += c == '\n' ? ' ' : c;
    }
    return out;
}

// One line, with a space after each comma and colon: "[0, 0, 1]", {"a": 1}.
std::string Inline(const ojson& value) {
    // Containers are joined by hand because dump() would give either no spaces or one element per
    // line. Scalars and keys still go through dump(), which quotes and escapes strings.
    if (value.is_array() || value.is_object()) {
        std::string out = value.is_array() ? "[" : "{";
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it, first = false) {
            if (!first) out += ", ";
            if (value.is_object()) out += ojson(it.key()).dump() + ": ";
            out += Inline(*it);
        }
        return out + (value.is_array() ? "]" : "}");
    }
    return value.dump();
}

std::string Code(const std::string& text) {
    // Empty text gives an empty cell rather than a bare pair of backticks.
    return text.empty() ? "" : "`" + Cell(text) + "`";
}

// Must agree with the anchor a markdown viewer derives from the type's heading: "MagnetDeformer"
// gives "magnetdeformer". The casts matter because the character functions are undefined for
// negative char values.
std::string Anchor(const std::string& name) {
    std::string out;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
            out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

ojson TypeReference::Json() {
    // Registered types and every base above them: a base's members are read through each
    // type that has it, so they are listed once, with the base.
    std::map<std::string, const TypeInfo*> types;
    // Keyed by name, so a base shared by several types is inserted once and the list comes out
    // sorted.
    for (const TypeInfo* type : TypeRegistry::All())
        for (const TypeInfo* t = type; t; t = t->base)
            types.emplace(t->name, t);
    Found found;
    ojson list = ojson::array();
    for (auto& [name, type] : types) {
        ojson entry = TypeJson(*type, found);
        // False for a base that was reached only through a type derived from it; Markdown then
        // says it is not named in files.
        entry["registered"] = TypeRegistry::Find(name) == type;
        list.push_back(entry);
    }
    ojson enums = ojson::array();
    for (auto& [name, shape] : found.enums)
        enums.push_back({{"name", name}, {"names", shape->enumNames}});
    ojson structs = ojson::array();
    // Only direct members are listed; a struct used inside another has its own entry, because
    // Visit went into it.
    for (auto& [name, shape] : found.structs) {
        ojson members = ojson::array();
        for (auto& [memberName, member] : shape->members)
            members.push_back({{"name", memberName}, {"kind", member->text}});
        structs.push_back({{"name", name}, {"members", members}});
    }
    return {{"types", list}, {"enums", enums}, {"structs", structs}};
}

// A field "speed" of kind "number" with unit "m/s", required and with default 2.5, gives "|
// `speed` | number in m/s (required) | `2.5` |  |". A missing default or range leaves its cell
// empty.
std::string TypeReference::FieldRow(const ojson& field) {
    std::string defaultText = field.contains("default") ? Code(Inline(field["default"])) : "";
    std::string range = field.contains("range") ? Cell(field["range"]["text"]) : "";
    std::string kind = Cell(field["kind"]) +
                       (field.contains("unit") ? " in " + Cell(field["unit"]) : "") +
                       (field.value("required", false) ? " (required)" : "");
    return "| " + Code(field["name"]) + " | " + kind + " | " + defaultText + " | " + range + " |";
}

// Expects the full model from Json: apart from the optional field keys, entries are read without
// testing that they exist.
std::string TypeReference::Markdown(const ojson& model) {
    std::string out;
    out += "## Types\n\n";
    for (const ojson& type : model["types"]) {
        std::string name = type["name"];
        out += "### " + name + "\n\n";
        std::string made = type["madeAs"];
        if (!type["registered"].get<bool>())
            out += "Base type (not named in files)";
        else
            out += made == "component" ? "Component" : made == "data asset" ? "Data asset" : "Type";
        if (!type["base"].is_null()) {
            std::string base = type["base"];
            // The link has a heading to land on, since Json lists every base above a registered
            // type.
            out += ", base [" + base + "](#" + Anchor(base) + ")";
        }
        out += ". Full name " + Code(type["fullName"]) + ", execution order " +
               std::to_string(type["executionOrder"].get<int>()) + ".\n\n";
        // A table with no rows is left out, heading and all; the same goes for hooks and
        // operations below.
        if (!type["fields"].empty()) {
            out += "| field | kind | default | range |\n|---|---|---|---|\n";
            for (const ojson& field : type["fields"])
                out += FieldRow(field) + "\n";
            out += "\n";
        }
        if (!type["hooks"].empty()) {
            out += "| event hook | argument |\n|---|---|\n";
            for (const ojson& hook : type["hooks"])
                out += "| " + Code(hook["name"]) + " | " + Cell(hook["argument"]) + " |\n";
            out += "\n";
        }
        if (!type["operations"].empty()) {
            out += "| operation | argument |\n|---|---|\n";
            for (const ojson& operation : type["operations"])
                out +=
                    "| " + Code(operation["name"]) + " | " + Cell(operation["argument"]) + " |\n";
            out += "\n";
        }
    }
    out += "## Enums\n\nEnum fields take one of these names as text.\n\n";
    out += "| enum | names |\n|---|---|\n";
    for (const ojson& e : model["enums"]) {
        std::string names;
        for (const ojson& n : e["names"])
            names += (names.empty() ? "" : ", ") + Code(n);
        out += "| " + Cell(e["name"]) + " | " + names + " |\n";
    }
    out +=
        "\n## Value structs\n\nAn object whose members are all optional (a member left out "
        "keeps its default).\n\n";
    for (const ojson& s : model["structs"]) {
        out += "### " + s["name"].get<std::string>() + "\n\n| member | kind |\n|---|---|\n";
        for (const ojson& member : s["members"])
            out += "| " + Code(member["name"]) + " | " + Cell(member["kind"]) + " |\n";
        out += "\n";
    }
    return out;
}

}  // namespace engine

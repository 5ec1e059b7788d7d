/*
 * Checks the type reference against the type tables, against hand-written expectations and against
 * live objects. Each test starts from TypeReference::Json(), the model that
 * TypeReference::Markdown() turns into text. The first walks the registry and looks for its types
 * and members in the model, the second pins chosen fields to expected entries. The third writes
 * the printed defaults into new instances through EditField, and the last searches the Markdown
 * for what the model holds.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/TypeInfo.h"
#include "engine/data/AssetLibrary.h"
#include "engine/data/FieldEdit.h"
#include "engine/data/TypeReference.h"
#include "support/WorldFixture.h"

using namespace engine;
using ojson = nlohmann::ordered_json;

namespace {

class TypeReferenceTest : public testing_support::WorldFixture {
protected:
    // The result points into the given model, so the model must outlive it and stay unchanged
    // while it is used. A name that isn't listed gives nullptr.
    const ojson* FindType(const ojson& model, const std::string& name) {
        for (const ojson& type : model["types"])
            if (type["name"] == name) return &type;
        return nullptr;
    }
};

TEST_F(TypeReferenceTest, ListsEveryRegisteredTypeInBothForms) {
    ojson model = TypeReference::Json();
    std::string markdown = TypeReference::Markdown(model);
    ASSERT_FALSE(TypeRegistry::All().empty());
    for (const TypeInfo* type : TypeRegistry::All()) {
        const ojson* entry = FindType(model, type->name);
        ASSERT_NE(entry, nullptr) << type->name;
        EXPECT_TRUE((*entry)["registered"].get<bool>()) << type->name;
        EXPECT_EQ((*entry)["fullName"], type->fullName);
        EXPECT_NE(markdown.find("\n### " + type->name + "\n"), std::string::npos) << type->name;
        // Every described field, hook and operation, in declaration order.
        size_t field = 0, hook = 0;
        // Hooks stand among the other fields in the type's table but in a list of their own in the
        // model, so each list has its own counter. For a table of field, hook, field the checks go
        // to fields[0], hooks[0] and fields[1], which also proves the order.
        for (const FieldInfo& info : type->fields) {
            const ojson& list =
                info.shape().kind == FieldKind::Hook ? (*entry)["hooks"] : (*entry)["fields"];
            size_t& at = info.shape().kind == FieldKind::Hook ? hook : field;
            ASSERT_LT(at, list.size()) << type->name << "." << info.name;
            EXPECT_EQ(list[at++]["name"], info.name) << type->name;
        }
        // The loop proves that no field is absent; this count proves that the model holds no extra
        // ones.
        EXPECT_EQ(field, (*entry)["fields"].size()) << type->name;
        ASSERT_EQ((*entry)["operations"].size(), type->operations.size()) << type->name;
        for (size_t i = 0; i < type->operations.size(); ++i)
            EXPECT_EQ((*entry)["operations"][i]["name"], type->operations[i].name);
    }
    // Bases are listed too, so their members appear once.
    const ojson* behaviour = FindType(model, "Behaviour");
    ASSERT_NE(behaviour, nullptr);
    EXPECT_FALSE((*behaviour)["registered"].get<bool>());
}

TEST_F(TypeReferenceTest, KindsRangesHooksAndEnumsComeFromTheTables) {
    ojson model = TypeReference::Json();
    // Gives a copy of the field's entry, or a null value when the type has no such field; the
    // is_object() check in the loop below turns that null into a failure.
    auto field = [&](const std::string& type, const std::string& name) {
        for (const ojson& f : (*FindType(model, type))["fields"])
            if (f["name"] == name) return f;
        return ojson();
    };
    // What the model must hold for one field. Rows that leave out the last two members expect a
    // field that is optional and has no unit.
    struct Case {
        const char* type;
        const char* field;
        const char* kind;
        ojson defaultValue;
        const char* range;  // "" for none
        bool required = false;
        const char* unit = "";  // "" for none
    } cases[] = {
        {"Cable", "fragmentCount", "whole number", 10, "a whole number from 0 to 1000"},
        // A ranged list: the range of each of its numbers.
        {"PhoneSpawner", "phoneChargeAmounts", "list of whole number", ojson::array(),
         "each a whole number from 0 to 1000000"},
        {"RigidBody", "drag", "number", 0.0, "a number from 0 to 1"},
        {"RigidBody", "mass", "number", 1.0, "a number above 0"},
        {"BoxCollider", "size", "[x, y, z]", {1.0, 1.0, 1.0}, ""},
        {"Canvas", "mode", "enum CanvasMode", "ScreenSpace", ""},
        {"Canvas", "matchWidthOrHeight", "number", 0.5, "a number from 0 to 1"},
        {"Arrow", "levelSystem", "reference to LevelSystem", nullptr, "", true},
        {"CableExtrusionRenderer", "cable", "reference to Cable", nullptr, ""},
        // What a number counts, carried from the type's table into its row.
        {"TrackFollower", "speed", "number", 1.0, "", false, "units per second"},
        {"Charger", "chargingResetDuration", "number", 0.1, "a number of 0 or more", false,
         "seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.field);
        ojson f = field(c.type, c.field);
        ASSERT_TRUE(f.is_object());
        EXPECT_EQ(f["kind"], c.kind);
        EXPECT_EQ(f["default"], c.defaultValue);
        // contains() comes first because operator[] on a mutable JSON object adds an absent key as
        // null, and reading that as a string throws. An absent range thus compares as empty text.
        EXPECT_EQ(f.contains("range") ? f["range"]["text"].get<std::string>() : "", c.range);
        EXPECT_EQ(f.value("required", false), c.required);
        EXPECT_EQ(TypeReference::FieldRow(f).find(" (required) |") != std::string::npos,
                  c.required);
        EXPECT_EQ(f.value("unit", ""), c.unit);
        if (*c.unit)
            EXPECT_NE(TypeReference::FieldRow(f).find(std::string(c.kind) + " in " + c.unit),
                      std::string::npos);
    }
    bool canvasMode = false;
    for (const ojson& e : model["enums"])
        if (e["name"] == "CanvasMode")
            canvasMode = e["names"] == ojson({"ScreenSpace", "WorldSpace"});
    EXPECT_TRUE(canvasMode);
    const ojson& hooks = (*FindType(model, "Button"))["hooks"];
    ASSERT_EQ(hooks.size(), 1u);
    EXPECT_EQ(hooks[0], ojson({{"name", "OnClick"}, {"argument", "none"}}));
}

// The default the reference prints, read back as a file's value into a new instance, leaves
// every field as a new instance has it: the printed default is the real one, in file form.
TEST_F(TypeReferenceTest, EveryDefaultIsTheValueOfANewInstance) {
    ojson model = TypeReference::Json();
    AssetLibrary& library = world().Service<AssetLibrary>();
    int checked = 0;
    for (const TypeInfo* type : TypeRegistry::All()) {
        // A type with neither factory can't be instantiated here, so there is no new instance to
        // compare with.
        if (!type->createComponent && !type->createAsset) continue;
        const ojson& entry = *FindType(model, type->name);
        for (const ojson& printed : entry["fields"]) {
            const FieldInfo* field = type->FindField(printed["name"].get<std::string>());
            ASSERT_NE(field, nullptr);
            SCOPED_TRACE(type->name + "." + field->name + " = " + printed["default"].dump());
            // Two instances are needed: fresh stays as made, while edited receives the printed
            // default.
            std::unique_ptr<Object> fresh = type->createComponent
                                                ? std::unique_ptr<Object>(type->createComponent())
                                                : type->createAsset();
            std::unique_ptr<Object> edited = type->createComponent
                                                 ? std::unique_ptr<Object>(type->createComponent())
                                                 : type->createAsset();
            EXPECT_EQ(FieldValue(*fresh, *field), printed["default"]);
            // References to other objects have no form outside a file: those stay null.
            if (field->shape().kind == FieldKind::Reference && !printed["default"].is_null())
                continue;
            // An empty string means that the edit was accepted. The next check then compares the
            // two instances, so a default that reads back as another value is caught.
            EXPECT_EQ(EditField(*edited, *type, *field, printed["default"], library, "test"), "");
            EXPECT_EQ(FieldValue(*edited, *field), FieldValue(*fresh, *field));
            ++checked;
        }
    }
    // Keeps the test from passing after skipping nearly everything; only fields that went through
    // EditField are counted.
    EXPECT_GT(checked, 100);
}

TEST_F(TypeReferenceTest, MarkdownSaysWhatTheJsonSays) {
    ojson model = TypeReference::Json();
    std::string markdown = TypeReference::Markdown(model);
    for (const ojson& type : model["types"]) {
        std::string name = type["name"];
        // The line breaks on both sides make the heading match whole, so a search for Cable
        // doesn't stop at CableExtrusionRenderer.
        size_t section = markdown.find("\n### " + name + "\n");
        ASSERT_NE(section, std::string::npos) << name;
        size_t end = markdown.find("\n### ", section + 1);
        // Cuts out this type's section, so a row found under another type doesn't count. After the
        // last heading end is npos, and substr then takes everything up to the end of the text.
        std::string text = markdown.substr(section, end - section);
        if (!type["base"].is_null())
            EXPECT_NE(text.find("base [" + type["base"].get<std::string>() + "]"),
                      std::string::npos)
                << name;
        for (const ojson& field : type["fields"])
            EXPECT_NE(text.find(TypeReference::FieldRow(field) + "\n"), std::string::npos)
                << name << ": " << TypeReference::FieldRow(field);
        for (const ojson& hook : type["hooks"])
            EXPECT_NE(text.find("| `" + hook["name"].get<std::string>() + "` | " +
                                hook["argument"].get<std::string>() + " |"),
                      std::string::npos)
                << name;
        for (const ojson& operation : type["operations"])
            EXPECT_NE(text.find("| `" + operation["name"].get<std::string>() + "` | " +
                                operation["argument"].get<std::string>() + " |"),
                      std::string::npos)
                << name;
    }
    for (const ojson& e : model["enums"])
        EXPECT_NE(markdown.find("| " + e["name"].get<std::string>() + " | `" +
                                e["names"][0].get<std::string>() + "`"),
                  std::string::npos);
}

}  // namespace

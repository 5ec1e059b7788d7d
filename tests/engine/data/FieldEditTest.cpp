/*
 * Checks that setting one field through EditField accepts and refuses the same values as loading a
 * scene file does. Each bad value goes through both routes: first as a one-object scene whose
 * error is picked out of the log, then as a direct edit on a new component. The two messages must
 * agree from the field's place onward, and the refused edit must leave the field's value as it
 * was. Good values are then applied and read from the C++ members.
 */
#include <gtest/gtest.h>

#include "engine/data/AssetLibrary.h"
#include "engine/data/FieldEdit.h"
#include "engine/ui/Canvas.h"
#include "game/cable/Cable.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {

class FieldEditTest : public testing_support::WorldFixture {
protected:
    // The message a scene file with `fields` on a component of `type` is refused with.
    std::string FileRefusal(const std::string& type, const std::string& fields) {
        // Lines left by an earlier case would otherwise be found first and returned as this one's
        // refusal. An empty result means that opening the scene logged no error.
        log().Clear();
        OpenSceneFromText("Edit", R"({"objects": [{"name": "A", "components": [{"type": ")" + type +
                                      R"(", "fields": )" + fields + "}]}]}");
        for (const LogLine& line : log().Lines())
            if (line.level == LogLevel::Error) return line.message;
        return {};
    }
    // What follows "fields.<name>: " in a message.
    static std::string After(const std::string& message, const std::string& field) {
        // The 9 added to the field's length is "fields." (7) plus ": " (2), so for "mode" the text
        // starts 13 characters past the match. A message without the place comes back whole, so a
        // failed comparison shows it.
        size_t at = message.find("fields." + field + ": ");
        return at == std::string::npos ? "(no place in: " + message + ")"
                                       : message.substr(at + field.size() + 9);
    }
};

TEST_F(FieldEditTest, RefusesWhatAFileWouldRefuseWithTheFilesMessage) {
    struct Case {
        const char* type;
        const char* field;
        const char* value;  // JSON
    } cases[] = {
        {"Canvas", "matchWidthOrHeight", "2"},  // outside its range
        {"Canvas", "mode", "\"Sideways\""},     // not one of the enum's names
        {"Cable", "fragmentCount", "\"ten\""},  // a text for a number
        {"Cable", "fragmentCount", "2.5"},      // not whole
        {"Cable", "interval", "[1, 2]"},        // two numbers for three
        {"RigidBody", "mass", "0"},             // at the excluded end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.field + " = " + c.value);
        std::string fileMessage =
            FileRefusal(c.type, std::string("{\"") + c.field + "\": " + c.value + "}");
        ASSERT_FALSE(fileMessage.empty());

        SceneObject& object = Create("Edited");
        Component& component = *object.AddComponent(*TypeRegistry::Find(c.type));
        const FieldInfo& field = *component.Type().FindField(c.field);
        nlohmann::ordered_json before = FieldValue(component, field);
        std::string refusal =
            EditField(component, component.Type(), field, nlohmann::json::parse(c.value),
                      world().Service<AssetLibrary>(), "Edited/" + std::string(c.type));
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test.
        EXPECT_EQ(refusal.rfind("Edited/" + std::string(c.type) + ": fields." + c.field + ": ", 0),
                  0u)
            << refusal;
        // The part before the field's place differs, as the edit was given its own "Edited/..."
        // place, so only the rest is compared.
        EXPECT_EQ(After(refusal, c.field), After(fileMessage, c.field));
        EXPECT_EQ(FieldValue(component, field), before);  // nothing half-applied
    }
}

TEST_F(FieldEditTest, AppliesWhatAFileWouldAccept) {
    SceneObject& object = Create("Edited");
    Canvas* canvas = object.AddComponent<Canvas>().Get();
    Cable* cable = object.AddComponent<Cable>().Get();
    AssetLibrary& library = world().Service<AssetLibrary>();
    const TypeInfo& canvasType = canvas->Type();
    EXPECT_EQ(EditField(*canvas, canvasType, *canvasType.FindField("matchWidthOrHeight"), 1.0,
                        library, "c"),
              "");
    EXPECT_EQ(
        EditField(*canvas, canvasType, *canvasType.FindField("mode"), "WorldSpace", library, "c"),
        "");
    // The braced list becomes a JSON array of three numbers, the form a file uses for a vector.
    EXPECT_EQ(EditField(*cable, cable->Type(), *cable->Type().FindField("interval"),
                        {0.0, 1.5, -2.0}, library, "c"),
              "");
    EXPECT_EQ(EditField(*cable, cable->Type(), *cable->Type().FindField("fragmentCount"), 4,
                        library, "c"),
              "");
    // Reading the members directly shows that the values reached the component, without relying on
    // FieldValue to report them.
    EXPECT_FLOAT_EQ(canvas->matchWidthOrHeight, 1.0f);
    EXPECT_EQ(canvas->mode, CanvasMode::WorldSpace);
    EXPECT_EQ(cable->interval, Vector3(0.0f, 1.5f, -2.0f));
    EXPECT_EQ(cable->fragmentCount, 4);
    EXPECT_EQ(FieldValue(*canvas, *canvasType.FindField("mode")), "WorldSpace");
}

}  // namespace

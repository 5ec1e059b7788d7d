// Objects a component makes for its own use at run time stay out of its scene's save, so the
// saved scene loads back into the same scene, not one holding a second set of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/EventHook.h"
#include "engine/data/AssetLibrary.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {

// Makes on creation what a cable makes: a top-level helper with a part under it, and a
// marker under its own object; it points saved fields at them.
class Spawner : public Behaviour {
public:
    Ref<SceneObject> helper;
    Ref<Transform> marker;
    EventHook<> OnFired;

    void OnCreation() override {
        SceneObject& root = world().CreateObject("Helper", sceneObject().scene());
        root.SetSavedWithScene(false);
        // Left marked as saved: it goes with the helper it lives under.
        SceneObject& part = world().CreateObject("HelperPart", sceneObject().scene());
        part.transform().SetParent(&root.transform());
        SceneObject& mark = world().CreateObject("Marker", sceneObject().scene());
        mark.SetSavedWithScene(false);
        mark.transform().SetParent(&transform());
        helper = &root;
        marker = &mark.transform();
        OnFired.AddBinding(part, TypeOf<SceneObject>(), "SetActive", false);
    }

    static void Describe(TypeBuilder<Spawner>& type) {
        type.Base<Behaviour>()
            .Field<&Spawner::helper>("helper")
            .Field<&Spawner::marker>("marker")
            .Field<&Spawner::OnFired>("OnFired");
    }
};

// Points at a component, as a field naming a template's component does.
class Pointer : public Behaviour {
public:
    Ref<Pointer> model;
    static void Describe(TypeBuilder<Pointer>& type) {
        type.Base<Behaviour>().Field<&Pointer::model>("model");
    }
};

const char* SCENE = R"({ "objects": [
  { "id": 1, "name": "Owner",
    "components": [ { "type": "Spawner", "id": 2, "fields": {
        "OnFired": [ { "target": { "ref": 3 }, "operation": "SetActive", "argument": true } ] } } ],
    "children": [ { "id": 3, "name": "Kept" } ] },
  { "id": 4, "name": "Other" }
] })";

class SceneSave : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        TypeRegistry::Add<Spawner, Pointer>(__FILE__);
        WorldFixture::SetUp();
    }
    AssetLibrary& library() { return world().Service<AssetLibrary>(); }

    static int Count(const SceneHandle& scene, const std::string& name) {
        int count = 0;
        for (SceneObject* object : scene.Get()->Objects())
            count += object->Name() == name;
        return count;
    }
};

TEST_F(SceneSave, ObjectsAComponentMakesAtRunTimeAreLeftOutAndMadeAgainOnLoad) {
    SceneHandle first = OpenSceneFromText("Test", SCENE);
    ASSERT_TRUE(first.IsLoaded()) << (log().Lines().empty() ? "" : log().Lines().back().message);
    std::string saved = library().SaveScene(*first.Get());
    for (const char* name : {"Helper", "HelperPart", "Marker"})
        EXPECT_EQ(saved.find(name), std::string::npos) << name << " saved:\n" << saved;
    // The references and the listener aimed at them are dropped; the file's own one stays.
    EXPECT_EQ(saved.find("\"helper\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("\"marker\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("\"argument\": false"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"argument\": true"), std::string::npos) << saved;

    RestartWorld();
    SceneHandle second = OpenSceneFromText("Test", saved);
    ASSERT_TRUE(second.IsLoaded()) << saved;
    EXPECT_EQ(library().SaveScene(*second.Get()), saved);
    for (const char* name : {"Owner", "Kept", "Other", "Helper", "HelperPart", "Marker"})
        EXPECT_EQ(Count(second, name), 1) << name;
    EXPECT_EQ(second.Get()->RootObjects().size(), 3u);  // Owner, Other and the one new helper
}

TEST_F(SceneSave, AReferenceToATemplatesComponentSavesAsTheTemplate) {
    std::filesystem::create_directories(tempDir() / "templates");
    std::ofstream(tempDir() / "templates/Model.json")
        << R"({ "name": "Model", "components": [ { "type": "Pointer" } ] })";
    const char* text = R"({ "objects": [ { "id": 1, "name": "User", "components": [
        { "type": "Pointer", "id": 2, "fields": { "model": { "template": "Model" } } } ] } ] })";
    SceneHandle first = OpenSceneFromText("Test", text);
    ASSERT_TRUE(first.IsLoaded()) << (log().Lines().empty() ? "" : log().Lines().back().message);
    std::string saved = library().SaveScene(*first.Get());

    RestartWorld();
    SceneHandle second = OpenSceneFromText("Test", saved);
    ASSERT_TRUE(second.IsLoaded()) << saved;
    EXPECT_EQ(library().SaveScene(*second.Get()), saved);
    auto* user = second.Get()->RootObjects().at(0)->GetComponent<Pointer>();
    EXPECT_EQ(user->model.Get(), library().Template("Model").GetComponent<Pointer>()) << saved;
}

}  // namespace

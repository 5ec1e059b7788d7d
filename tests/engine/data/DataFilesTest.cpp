/*
 * Loads scenes, templates, data assets and the build list from JSON text, and saves scenes back to
 * it. The fixture writes small files into a temporary folder and points the world's AssetLibrary
 * at it; scene text goes in through OpenSceneFromText. Everything describes a field of many kinds
 * and operations that log to g_calls, so both loaded values and bound listeners can be checked.
 * Faulty input has to be refused whole, with the file and the place inside it named, leaving the
 * world as it was. Restarting the world gives a new library, whose root must be set again before
 * files are read.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/core/EventHook.h"
#include "engine/data/AssetLibrary.h"
#include "engine/platform/AssetDirectory.h"
#include "engine/tween/Easing.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {

enum class Mood { Calm, Angry };

}  // namespace

// A specialization must stand in a namespace enclosing the template, so the unnamed namespace is
// closed around it. The order here is the order a refusal lists: "expected one of Calm, Angry".
template <>
struct engine::EnumNames<Mood> {
    static constexpr std::pair<Mood, const char*> names[] = {{Mood::Calm, "Calm"},
                                                             {Mood::Angry, "Angry"}};
};

namespace {

// Shared by all Everything components and outliving the world, so SetUp empties it for each test.
std::vector<std::string> g_calls;

class Settings : public DataAsset {
public:
    int difficulty = 1;
    Ref<Settings> fallback;
    EventHook<> OnChanged;
    // Left out of Describe, so no file can set it; a true value means that OnLoaded ran.
    bool loaded = false;
    void OnLoaded() override { loaded = true; }
    static void Describe(TypeBuilder<Settings>& type) {
        type.Base<DataAsset>()
            .Field<&Settings::difficulty>("difficulty")
            .Field<&Settings::fallback>("fallback")
            .Field<&Settings::OnChanged>("OnChanged");
    }
};

// Checks its own values once they are read.
class Checked : public DataAsset {
public:
    int speed = 1;
    // Throwing here refuses the asset after its fields were read. The message begins at "(file)"
    // because the library puts the file path in front of it.
    void OnLoaded() override {
        if (speed <= 0) throw DataError("(file).fields.speed: expected a speed above 0");
    }
    static void Describe(TypeBuilder<Checked>& type) {
        type.Base<DataAsset>().Field<&Checked::speed>("speed");
    }
};

class Everything : public Behaviour {
public:
    bool flag = false;
    // Differs from the 7 in SCENE and the 10 in PHONE_TEMPLATE, so a value that was never read
    // cannot pass for a loaded one.
    int count = 3;
    float speed = 1.5f;
    std::string label = "none";
    Vector2 size{1, 1};
    Vector3 offset{0, 0, 0};
    Vector4 colour{1, 1, 1, 1};
    Quaternion turn = IdentityRotation();
    Mood mood = Mood::Calm;
    std::vector<int> numbers;
    std::vector<Ref<SceneObject>> objects;
    Ref<SceneObject> other;
    Ref<Transform> anchor;
    Ref<Everything> peer;
    Ref<Settings> settings;
    Ref<SceneObject> prefab;
    Ease ease = Ease::Linear;
    Easing easing;
    KeyframeCurve curve;
    EventHook<> OnDone;
    EventHook<int> OnCount;

    void Hit() { g_calls.push_back(sceneObject().Name() + ".Hit"); }
    void Add(int n) { g_calls.push_back(sceneObject().Name() + ".Add " + std::to_string(n)); }
    // The argument may be null when a listener is bound with no object, hence the "none" in the
    // log.
    void Pick(SceneObject* object) {
        g_calls.push_back(sceneObject().Name() + ".Pick " + (object ? object->Name() : "none"));
    }

    static void Describe(TypeBuilder<Everything>& type) {
        type.Base<Behaviour>()
            .Field<&Everything::flag>("flag")
            .Field<&Everything::count>("count")
            .Field<&Everything::speed>("speed")
            .Field<&Everything::label>("label")
            .Field<&Everything::size>("size")
            .Field<&Everything::offset>("offset")
            .Field<&Everything::colour>("colour")
            .Field<&Everything::turn>("turn")
            .Field<&Everything::mood>("mood")
            .Field<&Everything::numbers>("numbers")
            .Field<&Everything::objects>("objects")
            .Field<&Everything::other>("other")
            .Field<&Everything::anchor>("anchor")
            .Field<&Everything::peer>("peer")
            .Field<&Everything::settings>("settings")
            .Field<&Everything::prefab>("prefab")
            .Field<&Everything::ease>("ease")
            .Field<&Everything::easing>("easing")
            .Field<&Everything::curve>("curve")
            .Field<&Everything::OnDone>("OnDone")
            .Field<&Everything::OnCount>("OnCount")
            .Operation<&Everything::Hit>("Hit")
            .Operation<&Everything::Add>("Add")
            .Operation<&Everything::Pick>("Pick");
    }
};

// Fields an editor would offer on sliders.
class Dial : public Behaviour {
public:
    int notch = 5;
    float gain = 1.0f;
    std::vector<int> stops;
    std::vector<float> levels;
    // States limits in three ways: as template arguments, with Between, whose ends are allowed,
    // and with Above, whose limit is not. On a list the limits hold for each number: 10 is a valid
    // stop, but 0 is not a valid level.
    static void Describe(TypeBuilder<Dial>& type) {
        type.Base<Behaviour>()
            .Field<&Dial::notch, 0, 10>("notch")
            .Field<&Dial::gain>("gain", Between(0.5, 2))
            .Field<&Dial::stops>("stops", Between(0, 10))
            .Field<&Dial::levels>("levels", Above(0));
    }
};

// The fallback names this same asset, so loading it has to cope with a reference to an asset that
// is still being read.
const char* SETTINGS =
    R"({ "type": "Settings", "fields": { "difficulty": 4, "fallback": { "asset": "Settings" } } })";

// Ids belong to the template: 1 is the root, 2 its component, 3 the Screen child and 4 the
// component on Screen. OnDone targets 4, so invoking it on a placed copy logs "Screen.Hit".
const char* PHONE_TEMPLATE = R"({
  "id": 1, "name": "Phone", "tag": "Obstacle",
  "components": [ { "type": "Everything", "id": 2,
                    "fields": { "count": 10, "other": { "ref": 3 }, "OnDone": [ { "target": { "ref": 4 }, "operation": "Hit" } ] } } ],
  "children": [ { "id": 3, "name": "Screen",
                  "components": [ { "type": "Everything", "id": 4 } ] } ]
})";

// A plain ref names an id of this scene, while "5/4" means id 4 inside the template placed as 5,
// the component on the Screen of Phone A. The override's ref 2 is likewise an id of the template,
// so Phone A gets count 20 and Phone B keeps the template's 10.
const char* SCENE = R"({ "objects": [
  { "id": 1, "name": "Root", "tag": "Player", "active": true,
    "transform": { "position": [1, 2, 3], "euler": [0, 90, 0], "scale": [2, 2, 2] },
    "components": [ { "type": "Everything", "id": 11, "fields": {
        "flag": true, "count": 7, "speed": 2.25, "label": "héllo", "size": [3, 4], "offset": [1, 0, -1],
        "colour": [0.5, 0.25, 1, 1], "turn": [0, 0, 0, 1], "mood": "Angry", "numbers": [1, 2, 3],
        "objects": [ { "ref": 2 }, null ], "other": { "ref": 2 }, "anchor": { "ref": 2 }, "peer": { "ref": 21 },
        "settings": { "asset": "Settings" }, "prefab": { "template": "Phone" },
        "ease": "OutBounce", "easing": [ { "time": 0, "value": 0, "outTangent": 2 }, { "time": 1, "value": 1 } ],
        "curve": [ { "time": 0, "value": 1 }, { "time": 2, "value": 3, "inTangent": 1, "outTangent": 1 } ],
        "OnDone": [ { "target": { "ref": 21 }, "operation": "Hit" },
                    { "target": { "ref": "5/4" }, "operation": "Add", "argument": 9 } ],
        "OnCount": [ { "target": { "ref": 21 }, "operation": "Add" } ] } } ],
    "children": [
      { "id": 2, "name": "Child", "components": [ { "type": "Everything", "id": 21, "enabled": false } ] } ] },
  { "template": "Phone", "id": 5, "name": "Phone A", "transform": { "position": [0, 0, 10] },
    "overrides": [ { "ref": 2, "fields": { "count": 20, "label": "A" } } ] },
  { "template": "Phone", "id": 6, "name": "Phone B" }
] })";

// Gives an empty text for zero times, which lets DeepObjects(1) be a single object without
// children.
std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// A scene whose first object has `depth` levels of objects, each the only child of the last.
std::string DeepObjects(int depth) {
    // Wraps one empty object in depth - 1 parents. A depth of 201 opens 200 children lists, so the
    // innermost object's path has 200 steps of ".children[0]".
    return R"({ "objects": [ )" + Repeat(R"({ "children": [ )", depth - 1) + "{}" +
           Repeat(" ] }", depth - 1) + " ] }";
}

// Gives each test a world with the test types registered, and a library rooted in a folder that
// holds one data asset and one template.
class DataFiles : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        // Runs for every test; listing a type again changes nothing, so repeating it is harmless.
        TypeRegistry::Add<Settings, Checked, Everything, Dial>(__FILE__);
        WorldFixture::SetUp();
        g_calls.clear();
        Write("data/Settings.json", SETTINGS);
        Write("templates/Phone.json", PHONE_TEMPLATE);
        library().SetRoot(tempDir());
    }

    // Asks the current world every time, so it stays right after RestartWorld. Do not keep the
    // returned reference across a restart.
    AssetLibrary& library() { return world().Service<AssetLibrary>(); }

    void Write(const std::string& relative, const std::string& text) {
        // Makes the folders on the way first, since opening an output file does not create them.
        std::filesystem::create_directories((tempDir() / relative).parent_path());
        std::ofstream(tempDir() / relative) << text;
    }

    // The scene is named Test, which is why messages about its text speak of scenes/Test.json.
    SceneHandle Load(const std::string& text) { return OpenSceneFromText("Test", text); }

    // Searches children as well as top-level objects, and returns null when the name is missing.
    // The tests dereference the result directly, so they must ask for names their scene has.
    SceneObject* Find(const SceneHandle& scene, const std::string& name) {
        for (SceneObject* object : scene.Get()->Objects())
            if (object->Name() == name) return object;
        return nullptr;
    }
};

TEST_F(DataFiles, EveryFieldKindLoadsAndReadsBack) {
    SceneHandle scene = Load(SCENE);
    // A failed load is reported in the log, so its last line is printed to say why. An empty log
    // is handled first because there would be no last line to read.
    ASSERT_TRUE(scene.IsLoaded()) << (log().Lines().empty() ? "" : log().Lines().back().message);
    SceneObject& root = *Find(scene, "Root");
    SceneObject& child = *Find(scene, "Child");
    auto& e = *root.GetComponent<Everything>();
    EXPECT_EQ(root.Tag(), "Player");
    EXPECT_TRUE(Approximately(root.transform().LocalPosition(), {1, 2, 3}));
    EXPECT_TRUE(Approximately(root.transform().LocalEulerAngles(), {0, 90, 0}, 1e-3f));
    EXPECT_TRUE(Approximately(root.transform().LocalScale(), {2, 2, 2}));
    EXPECT_TRUE(e.flag);
    EXPECT_EQ(e.count, 7);
    EXPECT_FLOAT_EQ(e.speed, 2.25f);
    EXPECT_EQ(e.label, "héllo");
    EXPECT_EQ(e.size, Vector2(3, 4));
    EXPECT_EQ(e.offset, Vector3(1, 0, -1));
    EXPECT_EQ(e.colour, Vector4(0.5f, 0.25f, 1, 1));
    EXPECT_TRUE(SameRotation(e.turn, IdentityRotation()));
    EXPECT_EQ(e.mood, Mood::Angry);
    EXPECT_EQ(e.numbers, (std::vector<int>{1, 2, 3}));
    // The null entry keeps its place in the list: two entries are read, and the second is an
    // absent reference.
    ASSERT_EQ(e.objects.size(), 2u);
    EXPECT_EQ(e.objects[0].Get(), &child);
    EXPECT_FALSE(e.objects[1]);
    EXPECT_EQ(e.other.Get(), &child);
    // The same {"ref": 2} gives the object in one field and its Transform in this one; the type of
    // the field decides which.
    EXPECT_EQ(e.anchor.Get(), &child.transform());
    EXPECT_EQ(e.peer.Get(), child.GetComponent<Everything>());
    EXPECT_FALSE(child.GetComponent<Everything>()->IsEnabled());
    ASSERT_TRUE(e.settings);
    EXPECT_EQ(e.settings->difficulty, 4);
    EXPECT_EQ(e.settings->fallback.Get(), e.settings.Get());  // assets may refer to themselves
    EXPECT_TRUE(e.settings->loaded);
    EXPECT_EQ(e.prefab.Get(), &library().Template("Phone"));
    EXPECT_EQ(e.ease, Ease::OutBounce);
    ASSERT_TRUE(e.easing.IsCurve());
    EXPECT_EQ(e.easing.Curve()->Keys()[0].outTangent, 2.0f);
    EXPECT_EQ(e.curve.Keys().size(), 2u);
    // The last key is at time 2 with value 3, so time 5 lies past the end and the curve holds 3.
    EXPECT_FLOAT_EQ(e.curve.Evaluate(5.0f), 3.0f);
    // Fails only if the template is active and is also the first Everything the world finds, which
    // would mean that it takes part in the game.
    EXPECT_FALSE(e.prefab->ActiveInHierarchy() &&
                 world().FindFirstOfType<Everything>() == e.prefab->GetComponent<Everything>());
}

TEST_F(DataFiles, PlacedTemplatesAreIndependentCopiesWithOverrides) {
    SceneHandle scene = Load(SCENE);
    SceneObject& a = *Find(scene, "Phone A");
    SceneObject& b = *Find(scene, "Phone B");
    auto& ea = *a.GetComponent<Everything>();
    auto& eb = *b.GetComponent<Everything>();
    SceneObject& screenA = a.transform().Child(0)->sceneObject();
    SceneObject& screenB = b.transform().Child(0)->sceneObject();
    EXPECT_EQ(a.Tag(), "Obstacle");
    EXPECT_TRUE(Approximately(a.transform().Position(), {0, 0, 10}));
    // Both values come from the override on Phone A; the 10 on Phone B below shows that it changed
    // neither the template nor the other copy.
    EXPECT_EQ(ea.count, 20);
    EXPECT_EQ(ea.label, "A");
    EXPECT_EQ(eb.count, 10);
    EXPECT_EQ(ea.other.Get(), &screenA);  // internal references point into each copy
    EXPECT_EQ(eb.other.Get(), &screenB);
    // Each copy's event calls its own Screen. Both Screens log the same name, so it is the
    // reference checks above that tell the copies apart.
    ea.OnDone.Invoke();
    eb.OnDone.Invoke();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Screen.Hit", "Screen.Hit"}));
    // The template itself never runs: lookups only find the copies.
    EXPECT_NE(&world().FindFirstOfType<Everything>()->sceneObject().scene(),
              &library().Template("Phone").scene());
}

TEST_F(DataFiles, BoundListenersCallTheirOperations) {
    SceneHandle scene = Load(SCENE);
    auto& e = *Find(scene, "Root")->GetComponent<Everything>();
    e.OnDone.Invoke();
    // The listener has no fixed argument, so it receives the 5 passed here. The one bound to Phone
    // A's Screen under OnDone carries a 9 in the file and gets that.
    e.OnCount.Invoke(5);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Child.Hit", "Screen.Add 9", "Child.Add 5"}));
}

TEST_F(DataFiles, SaveThenLoadGivesTheSameScene) {
    SceneHandle first = Load(SCENE);
    std::string saved = library().SaveScene(*first.Get());
    // A new world, so the second load has to rebuild everything from the saved text and the files
    // and cannot lean on objects of the first.
    RestartWorld();
    library().SetRoot(tempDir());
    SceneHandle second = Load(saved);
    ASSERT_TRUE(second.IsLoaded()) << (log().Lines().empty() ? "" : log().Lines().back().message);
    // Comparing the two texts covers whatever the save writes, ids and references included,
    // without listing the fields. The checks after it make sure that references were resolved
    // again, not merely written alike.
    EXPECT_EQ(library().SaveScene(*second.Get()), saved);
    auto& e = *Find(second, "Root")->GetComponent<Everything>();
    EXPECT_EQ(e.peer.Get(), Find(second, "Child")->GetComponent<Everything>());
    EXPECT_EQ(e.settings->difficulty, 4);
    EXPECT_EQ(e.prefab.Get(), &library().Template("Phone"));
}

TEST_F(DataFiles, ValuesWithNoFileFormRefuseTheSaveNamingThePlace) {
    SceneHandle scene = Load(SCENE);
    auto& child = *Find(scene, "Child");
    auto& e = *Find(scene, "Root")->GetComponent<Everything>();
    struct Case {
        // spoil puts in a single value that cannot be saved and mend takes it out again, so each
        // refusal comes from its own case and not from one before it.
        std::function<void()> spoil, mend;
        const char* message;
    };
    const Case cases[] = {
        {[&] { e.speed = std::nanf(""); }, [&] { e.speed = 1; },
         "scene \"Test\": objects[0].components[0].fields.speed: nan cannot be saved (not a "
         "finite number)"},
        {[&] { e.colour.y = -INFINITY; }, [&] { e.colour.y = 1; },
         "scene \"Test\": objects[0].components[0].fields.colour: inf cannot be saved"},
        {[&] {
             child.transform().SetLocalPosition({0, INFINITY, 0});
         },
         [&] { child.transform().SetLocalPosition({}); },
         "scene \"Test\": objects[0].children[0].transform.position: inf cannot be saved"},
        // A listener's fixed float would be written as null, which no argument reads back.
        {[&] {
             // The scene already gives OnDone two listeners, so the added one is number 2 counting
             // from 0, as the expected message says. Its mend pops the last binding and leaves
             // those two.
             e.OnDone.AddBinding(*child.GetComponent<Everything>(), TypeOf<Everything>(), "Add",
                                 INFINITY);
         },
         [&] { e.OnDone.EditBindings().pop_back(); },
         "scene \"Test\": objects[0].components[0].fields.OnDone: listener [2] (Add) argument: "
         "inf cannot be saved"},
        {[&] {
             e.OnDone.AddBinding(*child.GetComponent<Everything>(), TypeOf<Everything>(), "Add",
                                 std::nanf(""));
         },
         [&] { e.OnDone.EditBindings().pop_back(); },
         "scene \"Test\": objects[0].components[0].fields.OnDone: listener [2] (Add) argument: "
         "nan cannot be saved"},
    };
    for (const Case& c : cases) {
        c.spoil();
        try {
            library().SaveScene(*scene.Get());
            // Reached only when the save did not throw. Without it, a value that was saved after
            // all would pass unnoticed.
            ADD_FAILURE() << "saved: " << c.message;
        } catch (const DataError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        c.mend();
    }
    // With all values mended the scene saves, so the refusals above were due to the spoiled values
    // alone.
    EXPECT_NO_THROW(library().SaveScene(*scene.Get()));
}

TEST_F(DataFiles, ListenersBoundOutsideTheSceneAreLeftOutOfItsSaveAndItLoadsBack) {
    // A level's button bound to a manager that is kept across loads: the manager leaves the
    // scene before it is saved.
    SceneHandle scene = Load(R"({ "objects": [
      { "id": 1, "name": "Manager", "components": [ { "type": "Everything", "id": 2 } ] },
      { "id": 3, "name": "Button", "components": [ { "type": "Everything", "id": 4, "fields": {
          "OnDone": [ { "target": { "ref": 2 }, "operation": "Hit" },
                      { "target": { "ref": 4 }, "operation": "Hit" } ],
          "OnCount": [ { "target": { "ref": 4 }, "operation": "Add" } ] } } ] },
      { "id": 5, "name": "Picker", "components": [ { "type": "Everything", "id": 6 } ] }
    ] })");
    ASSERT_TRUE(scene.IsLoaded());
    // Leaves the listener on Button pointing at a component that is no longer in the scene, one
    // for which the saved text has no id to refer to.
    world().scenes().MoveObjectToScene(*Find(scene, "Manager"),
                                       world().scenes().CreateScene("Kept"));
    std::string saved = library().SaveScene(*scene.Get());
    RestartWorld();
    SceneHandle again = Load(saved);
    ASSERT_TRUE(again.IsLoaded()) << (log().Lines().empty() ? saved : log().Lines().back().message);
    // Saving the reloaded scene gives the same text, so leaving out the listener happens once and
    // the form is stable from then on.
    EXPECT_EQ(library().SaveScene(*again.Get()), saved);
    Find(again, "Button")->GetComponent<Everything>()->OnDone.Invoke();
    // Of the two listeners on OnDone, the one bound to Button itself survives; the one on Manager
    // is gone.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Button.Hit"}));
}

TEST_F(DataFiles, AnObjectArgumentOfNoneLoadsAndSavesAsNone) {
    // An operation taking an object may be bound with none; its saved form must load back.
    const char* text = R"({ "objects": [
      { "id": 1, "name": "A", "components": [ { "type": "Everything", "id": 2, "fields": {
          "OnDone": [ { "target": { "ref": 2 }, "operation": "Pick", "argument": null } ] } } ] } ] })";
    SceneHandle scene = Load(text);
    ASSERT_TRUE(scene.IsLoaded()) << (log().Lines().empty() ? "" : log().Lines().back().message);
    Find(scene, "A")->GetComponent<Everything>()->OnDone.Invoke();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.Pick none"}));
    std::string saved = library().SaveScene(*scene.Get());
    RestartWorld();
    // Only the loading is checked here, with the saved text printed on failure, as a wrongly
    // written null argument would make the load refuse it.
    EXPECT_TRUE(Load(saved).IsLoaded()) << saved;
}

// Each case loads one faulty scene into a running world and checks two things: the single error
// names the file and the place, and the world is exactly where it was before.
TEST_F(DataFiles, MalformedFilesFailWholeWithTheirPlaceNamed) {
    struct Case {
        const char* name;
        std::string scene;
        std::string message;
    };
    // Opens an object with one component up to the value of its "fields". Each case that uses it
    // adds that value and the closing brackets, so an error there sits under
    // (file).objects[0].components[0].fields.
    const std::string object =
        R"({ "objects": [ { "id": 1, "name": "A", "components": [ { "type": "Everything", "id": 2, "fields": )";
    const Case cases[] = {
        {"not json", "{ objects: ", "scenes/Bad.json: not valid JSON"},
        {"unknown top key", R"({ "objects": [], "extra": 1 })",
         "scenes/Bad.json: (file).extra: unknown key \"extra\""},
        {"unknown type", R"({ "objects": [ { "components": [ { "type": "Nope" } ] } ] })",
         "scenes/Bad.json: (file).objects[0].components[0].type: unknown component type \"Nope\""},
        {"unknown field", object + R"({ "speedy": 1 } } ] } ] })",
         "scenes/Bad.json: (file).objects[0].components[0].fields.speedy: unknown field \"speedy\" "
         "of Everything"},
        {"wrong kind", object + R"({ "speed": "fast" } } ] } ] })",
         "scenes/Bad.json: (file).objects[0].components[0].fields.speed: expected a number, got "
         "\"fast\""},
        {"bad enum", object + R"({ "mood": "Sleepy" } } ] } ] })",
         "scenes/Bad.json: (file).objects[0].components[0].fields.mood: expected one of Calm, "
         "Angry, got \"Sleepy\""},
        {"bad easing", object + R"({ "ease": "Wobbly" } } ] } ] })",
         "scenes/Bad.json: (file).objects[0].components[0].fields.ease: expected an easing name "
         "(Linear, "},
        // A curve's key is a value type like any other: a misspelt member is no silent 0.
        {"misspelt curve key", object + R"({ "curve": [ { "time": 0, "valeu": 1 } ] } } ] } ] })",
         "scenes/Bad.json: (file).objects[0].components[0].fields.curve[0].valeu: unknown key "
         "\"valeu\""},
        {"curve key not an object", object + R"({ "curve": [ 5 ] } } ] } ] })",
         "scenes/Bad.json: (file).objects[0].components[0].fields.curve[0]: expected an object, "
         "got 5"},
        {"dangling ref", object + R"({ "other": { "ref": 99 } } } ] } ] })",
         "scenes/Bad.json: (file).objects[0].components[0].fields.other: {\"ref\": 99} names no "
         "object or component of this file"},
        // A ref into a placed template that lacks the id names the template: it is what changed.
        {"ref into a placed template",
         R"({ "objects": [ { "template": "Phone", "id": 5 }, { "id": 1, "components": [ { "type": "Everything", "id": 2, "fields": { "other": { "ref": "5/77" } } } ] } ] })",
         "scenes/Bad.json: (file).objects[1].components[0].fields.other: {\"ref\": \"5/77\"} "
         "names nothing in template \"Phone\" placed as 5"},
        {"ref into a placed object", object + R"({ "other": { "ref": "1/2" } } } ] } ] })",
         "scenes/Bad.json: (file).objects[0].components[0].fields.other: {\"ref\": \"1/2\"} names "
         "no object or component of this file"},
        {"wrong target", object + R"({ "settings": { "ref": 1 } } } ] } ] })",
         "scenes/Bad.json: (file).objects[0].components[0].fields.settings: expected a reference "
         "to Settings, got \"A\""},
        {"missing asset", object + R"({ "settings": { "asset": "Gone" } } } ] } ] })",
         "scenes/Bad.json: (file).objects[0].components[0].fields.settings: cannot load asset "
         "\"Gone\": data/Gone.json: cannot be read"},
        {"asset outside the folder",
         object + R"({ "settings": { "asset": "../data/Settings" } } } ] } ] })",
         "scenes/Bad.json: (file).objects[0].components[0].fields.settings: cannot load asset "
         "\"../data/Settings\": \"../data/Settings\" is not a data asset name (a file name "
         "without folders)"},
        {"missing template", R"({ "objects": [ { "template": "Gone" } ] })",
         "scenes/Bad.json: (file).objects[0].template: cannot load template \"Gone\": "
         "templates/Gone.json: cannot be read"},
        {"unknown operation",
         object + R"({ "OnDone": [ { "target": { "ref": 2 }, "operation": "Fly" } ] } } ] } ] })",
         "scenes/Bad.json: (file).objects[0].components[0].fields.OnDone[0].operation: \"Fly\" is "
         "not an operation of Everything"},
        {"argument kind",
         object +
             R"({ "OnDone": [ { "target": { "ref": 2 }, "operation": "Add", "argument": "x" } ] } } ] } ] })",
         "scenes/Bad.json: (file).objects[0].components[0].fields.OnDone[0].argument: expected a "
         "whole number, got \"x\""},
        {"duplicate id", R"({ "objects": [ { "id": 1 }, { "id": 1 } ] })",
         "scenes/Bad.json: (file).objects[1].id: id 1 is used twice"},
        {"template cycle", R"({ "objects": [ { "template": "Loop" } ] })",
         "templates/Loop.json: placed inside itself"},
        {"bad override",
         R"({ "objects": [ { "template": "Phone", "id": 3, "overrides": [ { "ref": 77, "fields": {} } ] } ] })",
         "scenes/Bad.json: (file).objects[0].overrides[0].ref: names nothing in template "
         "\"Phone\""},
        // Numbers a field cannot hold are refused, not wrapped round or made infinite.
        {"int past 2^64", object + R"({ "count": 18446744073709551615 } } ] } ] })",
         "scenes/Bad.json: (file).objects[0].components[0].fields.count: expected a whole number "
         "in int range, got 18446744073709551615"},
        {"int past int", object + R"({ "numbers": [1, 2147483648] } } ] } ] })",
         "scenes/Bad.json: (file).objects[0].components[0].fields.numbers[1]: expected a whole "
         "number in int range, got 2147483648"},
        {"float past float", object + R"({ "speed": 1e39 } } ] } ] })",
         "scenes/Bad.json: (file).objects[0].components[0].fields.speed: expected a number in "
         "float range, got 1e+39"},
        {"vector past float", object + R"({ "offset": [0, -1e39, 0] } } ] } ] })",
         "scenes/Bad.json: (file).objects[0].components[0].fields.offset[1]: expected a number "
         "in float range, got -1e+39"},
        {"zero rotation", object + R"({ "turn": [0, 0, 0, 0] } } ] } ] })",
         "scenes/Bad.json: (file).objects[0].components[0].fields.turn: expected a rotation [x, "
         "y, z, w] of non-zero length"},
        {"position past float",
         R"({ "objects": [ { "transform": { "position": [3e38, 1e300, 0] } } ] })",
         "scenes/Bad.json: (file).objects[0].transform.position[1]: expected a number in float "
         "range, got 1e+300"},
        {"argument past int",
         object +
             R"({ "OnDone": [ { "target": { "ref": 2 }, "operation": "Add", "argument": -2147483649 } ] } } ] } ] })",
         "scenes/Bad.json: (file).objects[0].components[0].fields.OnDone[0].argument: expected a "
         "whole number in int range, got -2147483649"},
        // A number too large for a double is a JSON error too, with the place it stands.
        {"double past double", "{ \"objects\": [\n  { \"id\": 1e400 } ] }",
         "scenes/Bad.json: not valid JSON at line 2, column 11: number overflow parsing '1e400'"},
        {"syntax error place", "{ \"objects\": [\n  { \"id\" 1 } ] }",
         "scenes/Bad.json: not valid JSON at line 2, column 10: syntax error"},
        {"objects too deep", DeepObjects(201),
         "scenes/Bad.json: (file).objects[0]" + Repeat(".children[0]", 200) +
             ": objects nested deeper than 200 levels"},
        {"json too deep", R"({ "objects": )" + std::string(600, '[') + std::string(600, ']') + "}",
         "scenes/Bad.json: not valid JSON: nested deeper than 512 levels"},
    };
    // Places itself as its own child, which would never end if the library did not notice a
    // template that is still being loaded.
    Write("templates/Loop.json", R"({ "name": "Loop", "children": [ { "template": "Loop" } ] })");
    for (const Case& c : cases) {
        // A new world and log for each case, so that exactly one error can be expected further
        // down.
        RestartWorld();
        library().SetRoot(tempDir());
        // Scene 0 builds nothing and scene 1 builds the faulty text. The lambda holds its own copy
        // of the text, since the build list keeps it for later; the library is fetched when the
        // scene is built.
        SetBuildList({{"Main", {}}, {"Bad", [this, text = c.scene](World&, Scene& s) {
                                         library().BuildSceneFromText(s, text, "scenes/Bad.json");
                                     }}});
        world().scenes().LoadSceneNow(0);
        // Stands in Main to witness the failed load. In Single mode a load that succeeded would
        // replace Main and this object with it.
        Ref<SceneObject> bystander(&Create("Bystander"));
        world().scenes().LoadSceneAsync(1, LoadSceneMode::Single);
        // The asynchronous load is carried out by the frame, so nothing can be checked before this
        // step.
        Step();
        EXPECT_FALSE(world().scenes().SceneByName("Bad").IsValid()) << c.name;
        EXPECT_EQ(world().scenes().SceneCount(), 1) << c.name;
        // An assert, because the next check reads through the reference and must not run on an
        // absent one.
        ASSERT_TRUE(bystander) << c.name;
        EXPECT_EQ(bystander->scene().Name(), "Main") << c.name;  // the world is as it was
        // Exactly one error: a fault is reported once and not again at each level it passes
        // through. The assert also ensures that there is a last line to read.
        ASSERT_EQ(log().Count(LogLevel::Error), 1u) << c.name;
        EXPECT_NE(log().Lines().back().message.find(c.message), std::string::npos)
            << c.name << ": " << log().Lines().back().message;
    }
}

// Checks that the object cap counts across templates nested in one load, whether they are read
// from files or copied from memory, and that a refused load leaves no objects behind.
TEST_F(DataFiles, ALoadPastTheObjectCapIsRefusedWholeBeforeItGrows) {
    // Fan1 is one object; each FanN places Fan(N-1) eight times, so Fan9 is 8^8 + ... objects
    // (19 million) from nine small files.
    Write("templates/Fan1.json", R"({ "name": "Fan1" })");
    // Each pass writes a template with eight children that all place the one before it, so the
    // object count grows about eightfold per file: Fan2 has 9 objects, Fan3 has 73.
    for (int n = 2; n <= 9; ++n) {
        std::string children;
        for (int i = 0; i < 8; ++i)
            children += std::string(i ? ", " : "") + R"({ "template": "Fan)" +
                        std::to_string(n - 1) + R"(" })";
        Write("templates/Fan" + std::to_string(n) + ".json",
              R"({ "name": "Fan)" + std::to_string(n) + R"(", "children": [ )" + children + " ] }");
    }
    // Loaded whole (37,449 objects), as the refused loads below would leave it.
    ASSERT_EQ(library().Template("Fan6").transform().ChildCount(), 8u);
    const std::string cap = std::to_string(AssetLibrary::MAX_OBJECTS_PER_LOAD);
    // Taken after Fan6 and the smaller ones it needs are in memory, so they are part of the
    // baseline and a later difference means leftovers of a refused load.
    const size_t live = Object::LiveCount();

    struct Case {
        const char* name;
        std::string scene;
        std::string message;
    };
    // Three copies of Fan6 make 112,347 objects. The error is expected at the third, so two
    // copies, 74,898, still fit under the cap. In the first case the same limit is met inside
    // Fan7, at its third child.
    const Case cases[] = {
        {"templates that fan out",
         R"({ "objects": [ { "name": "Kept" }, { "template": "Fan9" } ] })",
         "scenes/Fan.json: (file).objects[1].template: cannot load template \"Fan9\": "
         "templates/Fan9.json: (file).children[0].template: cannot load template \"Fan8\": "
         "templates/Fan8.json: (file).children[0].template: cannot load template \"Fan7\": "
         "templates/Fan7.json: (file).children[2].template: more than " +
             cap + " objects in one load"},
        // A template already loaded is counted whole before it is copied.
        {"a loaded template placed too often",
         R"({ "objects": [ { "template": "Fan6" }, { "template": "Fan6" }, { "template": "Fan6" } ] })",
         "scenes/Fan.json: (file).objects[2].template: more than " + cap + " objects in one load"},
    };
    for (const Case& c : cases) {
        // The world is kept between these cases to compare live counts, so the log has to be
        // emptied by hand before each.
        log().Clear();
        SceneHandle scene = OpenSceneFromText("Fan", c.scene);
        EXPECT_FALSE(scene.IsValid()) << c.name;
        ASSERT_EQ(log().Count(LogLevel::Error), 1u) << c.name;
        EXPECT_NE(log().Lines().back().message.find(c.message), std::string::npos)
            << c.name << ": " << log().Lines().back().message;
        EXPECT_EQ(Object::LiveCount(), live) << c.name << ": nothing half-made is kept";
    }
    // Asked for directly, a template past the cap throws to the caller, whereas the scene loads
    // above turned the same refusal into a logged error.
    EXPECT_THROW(library().Template("Fan9"), DataError);
    EXPECT_EQ(Object::LiveCount(), live);
}

TEST_F(DataFiles, TemplatesInstantiatedByCodeRunLikeAnyObject) {
    world().scenes().CreateScene("Play");
    SceneObject& prefab = library().Template("Phone");
    EXPECT_EQ(world().FindFirstOfType<Everything>(), nullptr);  // the template itself never runs
    SceneObject& copy = *world().Instantiate(prefab);
    // The lookup found nothing before the copy was made and now gives the component on the copy,
    // so only the copy takes part in the game.
    auto* found = world().FindFirstOfType<Everything>();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(&found->sceneObject(), &copy);
    EXPECT_TRUE(found->IsCreated());
    // The reference inside the copied component leads to the copy's own Screen and not to the one
    // in the template.
    EXPECT_EQ(found->other.Get(), &copy.transform().Child(0)->sceneObject());
}

// The root of Wrapped is itself made by copying Phone, and that copy has to stay out of the game
// just as a root built from plain fields does.
TEST_F(DataFiles, ATemplateWhoseRootIsAPlacedTemplateStaysDormant) {
    Write("templates/Wrapped.json", R"({ "template": "Phone", "id": 1, "name": "Wrapped" })");
    SceneHandle play = world().scenes().CreateScene("Play");
    SceneObject& wrapped = library().Template("Wrapped");
    EXPECT_TRUE(library().IsTemplateObject(wrapped));
    // The open scene is still empty, so building the template put none of its objects there.
    EXPECT_EQ(play.Get()->ObjectCount(), 0u);
    EXPECT_EQ(world().FindFirstOfType<Everything>(), nullptr);
    Ref<SceneObject> copy = world().Instantiate(wrapped);
    ASSERT_TRUE(copy);
    EXPECT_EQ(world().FindFirstOfType<Everything>(), copy->GetComponent<Everything>());
}

TEST_F(DataFiles, DataAssetsCanBeDestroyedLikeAnyEngineObject) {
    // Runs the same steps with immediate destruction and with destruction at the end of the frame.
    // The second pass adds "Made" again, which relies on the first having removed that name.
    for (bool atEndOfFrame : {false, true}) {
        SCOPED_TRACE(atEndOfFrame);
        Ref<DataAsset> loaded = &library().Asset("Settings");
        // Added by code and without a file, so both ways an asset can get into the library are
        // covered.
        library().AddAsset("Made", std::make_unique<Settings>());
        Ref<DataAsset> made = &library().Asset("Made");
        for (DataAsset* asset : {loaded.Get(), made.Get()}) {
            if (atEndOfFrame)
                world().Destroy(asset);
            else
                world().DestroyImmediate(asset);
        }
        if (atEndOfFrame) {
            EXPECT_TRUE(loaded && made);  // until the end of the frame
            Step();
        }
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(made);
        EXPECT_EQ(log().Count(LogLevel::Error), 0u);
        Ref<DataAsset> again = &library().Asset("Settings");  // read from its file again
        EXPECT_TRUE(again);
        // The asset read again is a new object with a new handle, so old references to the
        // destroyed one stay absent.
        EXPECT_FALSE(again.Handle() == loaded.Handle());
    }
}

TEST_F(DataFiles, BrokenAssetIsNotKept) {
    Write("data/Broken.json", R"({ "type": "Settings", "fields": { "difficulty": "hard" } })");
    // The inner block compares the message and throws the error on, so that EXPECT_THROW can check
    // its type as well.
    EXPECT_THROW(
        {
            try {
                library().Asset("Broken");
            } catch (const DataError& e) {
                EXPECT_STREQ(e.what(),
                             "data/Broken.json: (file).fields.difficulty: expected a whole number, "
                             "got \"hard\"");
                throw;
            }
        },
        DataError);
    Write("data/Broken.json", R"({ "type": "Settings", "fields": { "difficulty": 2 } })");
    // The corrected file is read at the next request. Had the failed asset been remembered, this
    // would throw again or give the old values.
    EXPECT_EQ(static_cast<Settings&>(library().Asset("Broken")).difficulty, 2);
}

TEST_F(DataFiles, AnAssetThatRefusesItsValuesIsNotKept) {
    Write("data/Slow.json", R"({ "type": "Checked", "fields": { "speed": 0 } })");
    try {
        library().Asset("Slow");
        // FAIL also leaves the test, so a wrongly accepted asset cannot lead on to the check
        // below.
        FAIL() << "a speed of 0 is refused";
    } catch (const DataError& e) {
        EXPECT_STREQ(e.what(), "data/Slow.json: (file).fields.speed: expected a speed above 0");
    }
    Write("data/Slow.json", R"({ "type": "Checked", "fields": { "speed": 3 } })");
    // The refused object was not kept under its name, so the new file is read and its 3 passes the
    // check in OnLoaded.
    EXPECT_EQ(static_cast<Checked&>(library().Asset("Slow")).speed, 3);
}

// Loads one Dial per case. The ends 0, 10, 0.5 and 2 are accepted, values beyond them are refused,
// and one bad number keeps the whole scene out even when its other fields are valid.
TEST_F(DataFiles, RangedFieldsTakeTheirEndsAndRefuseTheWholeFileBeyondThem) {
    struct Case {
        const char* fields;
        int notch;
        float gain;
        const char* error;  // nullptr: loads
    };
    const Case cases[] = {
        {R"({ "notch": 0, "gain": 0.5 })", 0, 0.5f, nullptr},
        {R"({ "notch": 10, "gain": 2 })", 10, 2.0f, nullptr},
        {R"({ "notch": 11 })", 0, 0, "fields.notch: expected a whole number from 0 to 10, got 11"},
        {R"({ "gain": 1, "notch": -1 })", 0, 0,
         "fields.notch: expected a whole number from 0 to 10, got -1"},
        {R"({ "gain": 2.25 })", 0, 0, "fields.gain: expected a number from 0.5 to 2, got 2.25"},
        {R"({ "notch": "max" })", 0, 0, "fields.notch: expected a whole number, got \"max\""},
        // A ranged list: each of its numbers, refused at its own place.
        {R"({ "notch": 1, "gain": 1, "stops": [0, 10], "levels": [0.25] })", 1, 1.0f, nullptr},
        {R"({ "stops": [0, 11, 3] })", 0, 0,
         "fields.stops[1]: expected a whole number from 0 to 10, got 11"},
        {R"({ "levels": [1, 0] })", 0, 0, "fields.levels[1]: expected a number above 0, got 0"},
    };
    for (const Case& c : cases) {
        RestartWorld();
        library().SetRoot(tempDir());
        Load(
            std::string(
                R"({ "objects": [ { "id": 1, "name": "Knob", "components": [ { "type": "Dial", "id": 2, "fields": )") +
            c.fields + " } ] } ] }");
        // Searches the whole world, so null for a refused case means that no part of the object
        // was left behind.
        Dial* dial = world().FindFirstOfType<Dial>();
        if (!c.error) {
            ASSERT_NE(dial, nullptr) << c.fields;
            EXPECT_EQ(dial->notch, c.notch) << c.fields;
            // An exact comparison is fine here: 0.5, 1 and 2 have exact float forms.
            EXPECT_EQ(dial->gain, c.gain) << c.fields;
            EXPECT_EQ(log().Count(LogLevel::Error), 0u) << c.fields;
            continue;
        }
        EXPECT_EQ(dial, nullptr) << c.fields;  // nothing of the file is kept
        ASSERT_EQ(log().Count(LogLevel::Error), 1u) << c.fields;
        const std::string& message = log().Lines().back().message;
        EXPECT_NE(message.find(std::string("scenes/Test.json: (file).objects[0].components[0].") +
                               c.error),
                  std::string::npos)
            << message;
    }
}

TEST_F(DataFiles, BuildListNamesTheScenesInOrder) {
    Write("build.json", R"({ "scenes": ["Main", "Level01"] })");
    Write("scenes/Main.json", R"({ "objects": [ { "name": "Camera" } ] })");
    Write("scenes/Level01.json", SCENE);
    // The build list read from the file gives scenes by name and number; "Level01" comes second in
    // it and so has index 1.
    world().scenes().SetBuildList(library().LoadBuildList());
    EXPECT_EQ(world().scenes().BuildIndexOf("Level01"), 1);
    world().scenes().LoadSceneNow(0);
    world().scenes().LoadSceneAsync("Level01", LoadSceneMode::Additive);
    // As with any asynchronous load, the scene is there only after a frame has run.
    Step();
    EXPECT_TRUE(world().scenes().SceneByName("Level01").IsLoaded());
    // Set before the restart so that the new world's library starts with this folder; SetRoot is
    // deliberately not called here, as the next check is about the default.
    AssetDirectory::SetOverride(tempDir());  // what --assets does
    RestartWorld();
    EXPECT_EQ(library().Root(), tempDir());
    // The override belongs to no world and would otherwise stay in force for the tests that
    // follow.
    AssetDirectory::SetOverride({});
}

}  // namespace

namespace {

// Kept apart from DataFiles because the scenes here use only engine components and need no files,
// templates or test types.
class FieldRanges : public testing_support::WorldFixture {};

TEST_F(FieldRanges, RangesTheHeadersStateRefuseTheFile) {
    struct Case {
        const char* type;
        const char* fields;
        const char* error;  // nullptr: loads
    };
    const Case cases[] = {
        {"RigidBody", R"({ "mass": 0.001, "drag": 1, "angularDrag": 0 })", nullptr},
        {"RigidBody", R"({ "mass": 0 })", "fields.mass: expected a number above 0"},
        {"RigidBody", R"({ "mass": -2 })", "fields.mass: expected a number above 0"},
        {"RigidBody", R"({ "drag": 1.5 })", "fields.drag: expected a number from 0 to 1, got 1.5"},
        {"RigidBody", R"({ "angularDrag": -0.1 })",
         "fields.angularDrag: expected a number from 0 to 1"},
        {"Image", R"({ "fillAmount": 2 })", "fields.fillAmount: expected a number from 0 to 1"},
    };
    for (const Case& c : cases) {
        // Each case needs a world whose log is empty, since one error exactly, or none, is
        // expected.
        RestartWorld();
        std::string text =
            std::string(R"({ "objects": [ { "name": "A", "components": [ { "type": ")") + c.type +
            R"(", "fields": )" + c.fields + " } ] } ] }";
        SceneHandle scene = OpenSceneFromText("Test", text);
        if (!c.error) {
            EXPECT_TRUE(scene.IsLoaded()) << c.fields;
            EXPECT_EQ(log().Count(LogLevel::Error), 0u) << c.fields;
            continue;
        }
        ASSERT_EQ(log().Count(LogLevel::Error), 1u) << c.type << " " << c.fields;
        const std::string& message = log().Lines().back().message;
        EXPECT_NE(message.find(std::string("scenes/Test.json: (file).objects[0].components[0].") +
                               c.error),
                  std::string::npos)
            << message;
    }
}

}  // namespace

// The live reload's reads: a file that does not load leaves what was loaded as it was; one that
// loads replaces it, the asset in place (so what refers to it sees the new values), a template
// beside the old root (kept for the scenes that copied it until they are freed of it).
TEST_F(DataFiles, ReloadedFilesReplaceWhatWasLoadedOnlyWhenTheyLoad) {
    // Held as a plain reference across the reloads, which works because a reload fills the same
    // object with new values instead of replacing it.
    auto& settings = static_cast<Settings&>(library().Asset("Settings"));
    int heard = 0;
    // A listener added by code is in no file, so it shows whether a reload wipes what the running
    // game attached to the asset.
    settings.OnChanged.AddListener(Delegate<>::From([&heard] { ++heard; }));
    // A Ref and not a pointer, because the test must see this root turn absent once it is freed.
    Ref<SceneObject> oldPhone = &library().Template("Phone");
    EXPECT_TRUE(library().HasRead("data/Settings.json"));
    EXPECT_TRUE(library().HasRead("templates/Phone.json"));
    // HasRead depends on what was read, not on what exists: the two requests above read their
    // files, while no scene file has been read yet.
    EXPECT_FALSE(library().HasRead("scenes/Test.json"));

    struct Broken {
        const char* file;
        const char* text;
        const char* message;
        std::function<void()> reload;
    };
    const Broken broken[] = {
        {"data/Settings.json", R"({ "type": "Settings", "fields": { "difficulty": "hard" } })",
         "data/Settings.json: (file).fields.difficulty: expected a whole number, got \"hard\"",
         [&] { library().ReloadAsset("Settings"); }},
        {"data/Settings.json", R"({ "type": "Checked", "fields": {} })",
         "data/Settings.json: type: the running game holds a Settings here; restart it to change "
         "the type",
         [&] { library().ReloadAsset("Settings"); }},
        {"templates/Phone.json", R"({ "name": "Phone", "components": [ { "type": "Nope" } ] })",
         "templates/Phone.json: (file).components[0].type: unknown component type \"Nope\"",
         [&] { library().ReloadTemplate("Phone"); }},
        {"scenes/Test.json", R"({ "objects": [ { "name": "A" }, { "name": 3 } ] })",
         "scenes/Test.json: (file).objects[1].name: expected a text, got 3",
         [&] { library().CheckSceneFile("Test"); }},
    };
    for (const Broken& c : broken) {
        SCOPED_TRACE(c.message);
        // The faulty text stays on disk while the checks below ask for the asset and the template,
        // so these must come from memory and not from the file.
        Write(c.file, c.text);
        try {
            c.reload();
            ADD_FAILURE() << "a file that does not load is refused";
        } catch (const DataError& e) {
            // The whole message is compared here, not a part of it, since it reaches the caller
            // with nothing added around it.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // The same object with its old 4 shows that the refused file changed nothing, not even
        // partly.
        EXPECT_EQ(&library().Asset("Settings"), &settings);
        EXPECT_EQ(settings.difficulty, 4);
        EXPECT_EQ(&library().Template("Phone"), oldPhone.Get());
    }

    Write(
        "data/Settings.json",
        R"({ "type": "Settings", "fields": { "difficulty": 7, "fallback": { "asset": "Settings" } } })");
    library().ReloadAsset("Settings");
    EXPECT_EQ(&library().Asset("Settings"), &settings);
    EXPECT_EQ(settings.difficulty, 7);
    // The file names its own asset. The new values are to refer to the live object and not to some
    // other copy read during the reload.
    EXPECT_EQ(settings.fallback.Get(), &settings) << "its reference to itself is to the live one";
    settings.OnChanged.Invoke();
    EXPECT_EQ(heard, 1) << "listeners added by code stay";

    Write("templates/Phone.json", R"({ "name": "Phone", "tag": "Player" })");
    library().ReloadTemplate("Phone");
    // Unlike an asset, a reloaded template gets a new root, so a pointer to the old one does not
    // see the new tag.
    EXPECT_NE(&library().Template("Phone"), oldPhone.Get());
    EXPECT_EQ(library().Template("Phone").Tag(), "Player");
    ASSERT_TRUE(oldPhone) << "kept for the scenes still holding it";
    // Just the one successful reload retired a root; the refused reload earlier did not add to the
    // count.
    EXPECT_EQ(library().RetiredTemplateCount(), 1u);
    // Ends the life of the old root, after which the reference taken at the start reads absent.
    library().FreeRetiredTemplates(1);
    EXPECT_FALSE(oldPhone);

    size_t openScenes = size_t(world().scenes().SceneCount());
    Write("scenes/Test.json", R"({ "objects": [ { "template": "Phone", "name": "P" } ] })");
    library().CheckSceneFile("Test");
    // Checking a scene file reads it and reports faults by throwing, but leaves no scene open, so
    // the game can go on around it.
    EXPECT_EQ(size_t(world().scenes().SceneCount()), openScenes);
    EXPECT_TRUE(library().HasRead("scenes/Test.json"));
}

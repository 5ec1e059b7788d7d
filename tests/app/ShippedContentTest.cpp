// The game's shipped data: every template and every scene of the build list loads and runs a
// few frames without a single warning or error, level 1 steered from fresh preferences is
// won, and every level is lost when played with no input but the tap that starts it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "app/Showcase.h"
#include "engine/data/AssetLibrary.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Light.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/world/RunningList.h"
#include "framework/managers/LevelSaveManager.h"
#include "framework/managers/LevelSystem.h"
#include "game/feedback/BoltSprite.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/LevelSystemLoader.h"
#include "game/interactables/Chargeable.h"
#include "game/interactables/Charger.h"
#include "game/interactables/LevelEndFirstTrigger.h"
#include "game/ui/GameMenu.h"
#include "game/ui/LevelNumberText.h"
#include "support/WorldFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

const fs::path SOURCE = CHARGELINE_SOURCE_DIR;
const fs::path ASSETS = SOURCE / "assets";

class ShippedContent : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        RegisterShowcaseTypes();  // the build list ships the showcase scene too
        WorldFixture::SetUp();
    }
    AssetLibrary& Library() {
        AssetLibrary& library = world().Service<AssetLibrary>();
        library.SetRoot(ASSETS);
        return library;
    }
    // The tap that starts a level's play (its start overlay holds the plug until a press),
    // at the middle of the screen, where it steers nothing.
    void StartPlay() {
        Step();
        PointerDown({270, 480});
        Step();
        PointerUp({270, 480});
        Step();
    }
    // Warnings and errors logged so far, one per line.
    std::string Problems() const {
        std::string text;
        for (const LogLine& line : const_cast<ShippedContent*>(this)->log().Lines())
            if (line.level != LogLevel::Info) text += line.message + "\n";
        return text;
    }
};

TEST_F(ShippedContent, EveryTemplateLoadsWithNoProblem) {
    int checked = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(ASSETS / "templates")) {
        std::string name = entry.path().stem().string();
        EXPECT_NO_THROW(Library().Template(name)) << name;
        ++checked;
    }
    EXPECT_GE(checked, 9);
    EXPECT_EQ(Problems(), "");
}

// Meshes below `object` that the template shows: an effect's parts, their renderers off until
// played, are not what the plug meets.
std::vector<const MeshFilter*> ShownBelow(const SceneObject& object) {
    std::vector<const MeshFilter*> shown;
    for (const MeshFilter* filter : object.GetComponentsInChildren<MeshFilter>(true)) {
        const auto* renderer = filter->sceneObject().GetComponent<MeshRenderer>();
        bool hidden = renderer && !renderer->IsEnabled();
        for (const Transform* t = &filter->transform(); t && t != object.transform().Parent();
             t = t->Parent())
            hidden |= !t->sceneObject().ActiveSelf();
        if (!hidden) shown.push_back(filter);
    }
    return shown;
}

// What a template's box colliders stand for: the meshes shown by the collider's own object
// and those below it or, when it shows none there, by its parent's; none: an invisible zone.
std::vector<const MeshFilter*> DrawnBy(const BoxCollider& collider) {
    const SceneObject& object = collider.sceneObject();
    std::vector<const MeshFilter*> drawn = ShownBelow(object);
    if (const Transform* parent = object.transform().Parent(); drawn.empty() && parent)
        drawn = ShownBelow(parent->sceneObject());
    return drawn;
}

// The box around `meshes` in the local space of `within`, in world units along its axes.
Bounds BoundsIn(const std::vector<const MeshFilter*>& meshes, const Transform& within) {
    Bounds box{Vector3(INFINITY), Vector3(-INFINITY)};
    for (const MeshFilter* filter : meshes) {
        const Bounds& b = filter->SharedMesh()->GetBounds();
        for (int i = 0; i < 8; ++i) {
            Vector3 corner(i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y,
                           i & 4 ? b.max.z : b.min.z);
            Vector3 at = within.InverseTransformPoint(filter->transform().TransformPoint(corner));
            box.min = glm::min(box.min, at * within.LossyScale());
            box.max = glm::max(box.max, at * within.LossyScale());
        }
    }
    return box;
}

bool Fits(const Bounds& a, const Bounds& b, float tolerance) {
    return glm::all(glm::lessThanEqual(glm::abs(a.min - b.min), Vector3(tolerance))) &&
           glm::all(glm::lessThanEqual(glm::abs(a.max - b.max), Vector3(tolerance)));
}

// What stops, charges or feeds the plug is what is drawn: every box collider of a template
// fits one of the meshes it stands for, or all of them together, to 0.02 units.
TEST_F(ShippedContent, EveryTemplatesCollidersFitWhatItDraws) {
    int checked = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(ASSETS / "templates")) {
        std::string name = entry.path().stem().string();
        SceneObject& root = Library().Template(name);
        for (const BoxCollider* collider : root.GetComponentsInChildren<BoxCollider>(true)) {
            std::vector<const MeshFilter*> drawn = DrawnBy(*collider);
            if (drawn.empty()) continue;
            const Transform& at = collider->transform();
            Bounds box{(collider->center - collider->size * 0.5f) * at.LossyScale(),
                       (collider->center + collider->size * 0.5f) * at.LossyScale()};
            bool fits = Fits(box, BoundsIn(drawn, at), 0.02f);
            for (const MeshFilter* one : drawn)
                fits = fits || Fits(box, BoundsIn({one}, at), 0.02f);
            EXPECT_TRUE(fits) << name << ": the collider on \"" << collider->sceneObject().Name()
                              << "\" fits nothing it draws";
            ++checked;
        }
    }
    EXPECT_GE(checked, 6);
}

TEST_F(ShippedContent, EverySceneOfTheBuildListRunsWithNoProblem) {
    std::vector<BuildListEntry> list = Library().LoadBuildList();
    ASSERT_GE(list.size(), 5u);
    EXPECT_EQ(list.front().name, "Main");
    EXPECT_EQ(list.back().name, "Showcase");
    for (size_t i = 0; i < list.size(); ++i) {
        RestartWorld();
        SetBuildList(Library().LoadBuildList());
        EXPECT_TRUE(world().scenes().LoadSceneNow(int(i)).IsLoaded()) << list[i].name;
        Step(60);  // Main goes on to load level 1 behind its loading screen
        EXPECT_EQ(Problems(), "") << list[i].name;
    }
}

// From fresh preferences Main loads level 1; steered by the level-1 pointer script its cable
// lasts to the level-end phone, fed at the level-end trigger's pace, the level is won once,
// and the win panel opens; Next saves level 2.
TEST_F(ShippedContent, LevelOneSteeredToItsEndIsWonAndNextSavesLevelTwo) {
    world().pointer().SetScreenSize(540, 960);  // the script's screen
    SetBuildList(Library().LoadBuildList());
    delta = 1.0 / 60.0;
    Play(SOURCE / "tests/app/input/Level01Win.txt");
    world().scenes().LoadSceneNow(0);
    ASSERT_TRUE(StepUntil([&] { return world().scenes().SceneByName("Level01").IsLoaded(); }, 30));
    ASSERT_TRUE(StepUntil(
        [&] {
            return GameStateManager::Find(world()) && GameStateManager::Find(world())->Finished();
        },
        60 * 40));
    EXPECT_TRUE(GameStateManager::Find(world())->Won());
    // The trigger goes after its one contact; its template still says the pace.
    const auto* trigger =
        Library().Template("LevelEndTrigger").GetComponent<LevelEndFirstTrigger>();
    const auto* charger = world().FindFirstOfType<Charger>();
    ASSERT_TRUE(trigger && charger);
    EXPECT_EQ(charger->oneChargeStackDuration, trigger->levelEndOneChargeStackDuration);
    GameMenu* menu = nullptr;
    ASSERT_TRUE(StepUntil(
        [&] {
            for (SceneObject* root : world().scenes().SceneByName("Level01").Get()->RootObjects())
                if (auto* found = root->GetComponent<GameMenu>()) menu = found;
            return menu && menu->ActivePanel();
        },
        120));
    EXPECT_EQ(menu->ActivePanel()->Name(), "WinPanel");
    EXPECT_EQ(Problems(), "");

    menu->LoadNextLevel();
    ASSERT_TRUE(StepUntil([&] { return world().scenes().SceneByName("Level02").IsLoaded(); }, 30));
    EXPECT_EQ(BriskCore::Managers::LevelSaveManager::GetLastSavedLevelNumber(&world()), 2);
}

// Every phone's bar shows its own charge: a template's bar starts at the phone's charge, and
// on level 1 the bars of the phones (charges 10, 90, 80 from the spawner, 40 the end phone's)
// read those charges from the first frame of play, not a full bar each.
TEST_F(ShippedContent, ShippedPhonesBarsShowTheirCharge) {
    int templates = 0;
    for (const char* name : {"Phone", "EndPhone"}) {
        std::vector<Chargeable*> phones =
            Library().Template(name).GetComponentsInChildren<Chargeable>(true);
        ASSERT_EQ(phones.size(), 1u) << name;
        const Chargeable* phone = phones.front();
        ASSERT_TRUE(phone->chargeImg) << name;
        EXPECT_FLOAT_EQ(phone->chargeImg->FillAmount(), phone->CurrentCharge() / 100.0f) << name;
        ++templates;
    }
    EXPECT_EQ(templates, 2);

    SetBuildList(Library().LoadBuildList());
    world().scenes().LoadSceneNow(0);
    ASSERT_TRUE(StepUntil([&] { return world().scenes().SceneByName("Level01").IsLoaded(); }, 30));
    Step(2);
    std::multiset<int> fills;
    world().ForEachRunning<Chargeable>([&](Chargeable& phone) {
        ASSERT_TRUE(phone.chargeImg);
        fills.insert(int(std::lround(phone.chargeImg->FillAmount() * 100.0f)));
    });
    EXPECT_EQ(fills, (std::multiset<int>{10, 40, 80, 90}));
    EXPECT_EQ(Problems(), "");
}

// A phone the plug charges sends up bolts, children of that phone rising above its middle;
// they stop when the plug leaves it: level 1 played with no input but the starting tap runs
// into its first phone, which takes the whole cable, and once the plug is out no bolt is left
// a second later.
TEST_F(ShippedContent, AChargingPhoneSendsUpBoltsUntilThePlugLeaves) {
    SetBuildList(Library().LoadBuildList());
    delta = 1.0 / 60.0;
    world().scenes().LoadSceneNow(0);
    ASSERT_TRUE(StepUntil([&] { return world().scenes().SceneByName("Level01").IsLoaded(); }, 30));
    StartPlay();
    Charger* charger = nullptr;
    ASSERT_TRUE(StepUntil(
        [&] {
            charger = world().FindFirstOfType<Charger>();
            return charger && charger->Charging();
        },
        60 * 10));
    Chargeable* phone = charger->TargetChargeable();
    ASSERT_TRUE(phone);
    auto bolts = [&] {
        int count = 0;
        world().ForEachRunning<BoltSprite>([&](BoltSprite& bolt) {
            EXPECT_EQ(bolt.transform().Parent(), &phone->transform());
            EXPECT_GT(bolt.transform().Position().y, phone->transform().Position().y + 0.5f);
            ++count;
        });
        return count;
    };
    int most = 0;
    for (int frame = 0; frame < 60 && charger->Charging(); ++frame) {
        Step();
        most = std::max(most, bolts());
    }
    EXPECT_GE(most, 3);  // one every 0.2 s, each living about 0.85 s
    ASSERT_TRUE(StepUntil([&] { return !charger || !charger->Charging(); }, 60 * 30));
    Step(60);
    EXPECT_EQ(bolts(), 0);
    EXPECT_EQ(Problems(), "");
}

// Played with no input but the tap that starts it, every level is lost: the plug runs down the
// middle of the road into a phone that takes more cable than it has. The game-over panel
// opens, and Retry plays the same level again, which stays the saved one. Started as the game
// starts it: Main, from the saved level (fresh preferences for level 1).
class LevelWithNoInput : public ShippedContent, public testing::WithParamInterface<int> {};

TEST_P(LevelWithNoInput, IsLostAndRetryPlaysItAgain) {
    const int number = GetParam();
    const std::string scene = (number < 10 ? "Level0" : "Level") + std::to_string(number);
    SetBuildList(Library().LoadBuildList());
    delta = 1.0 / 60.0;
    if (number > 1) BriskCore::Managers::LevelSaveManager::SaveLevel(&world(), number, number - 1);
    world().scenes().LoadSceneNow(0);
    ASSERT_TRUE(StepUntil([&] { return world().scenes().SceneByName(scene).IsLoaded(); }, 30));
    StartPlay();
    ASSERT_TRUE(StepUntil(
        [&] {
            return GameStateManager::Find(world()) && GameStateManager::Find(world())->Finished();
        },
        60 * 60));
    EXPECT_FALSE(GameStateManager::Find(world())->Won());
    GameMenu* menu = nullptr;
    ASSERT_TRUE(StepUntil(
        [&] {
            for (SceneObject* root : world().scenes().SceneByName(scene).Get()->RootObjects())
                if (auto* found = root->GetComponent<GameMenu>()) menu = found;
            return menu && menu->ActivePanel();
        },
        120));
    EXPECT_EQ(menu->ActivePanel()->Name(), "GameOverPanel");
    EXPECT_EQ(Problems(), "");

    menu->RestartLevel();
    ASSERT_TRUE(StepUntil(
        [&] {
            GameStateManager* state = GameStateManager::Find(world());
            return state && !state->Finished() && world().scenes().SceneByName(scene).IsLoaded();
        },
        30));
    EXPECT_EQ(BriskCore::Managers::LevelSaveManager::GetLastSavedLevelNumber(&world()), number);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelWithNoInput, testing::Range(1, 11),
                         [](const testing::TestParamInfo<int>& info) {
                             return "Level" + std::to_string(info.param);
                         });

// Level 3 started at its scene (the executable's --scene) is the level 3 that saved progress
// leads to from the main scene: the same lights (the main scene's sun), the same label and
// the same number reported when play starts.
TEST_F(ShippedContent, ALevelStartedAtItsSceneIsLitAndNumberedAsFromTheMainScene) {
    struct Seen {
        size_t lights = 0;
        std::string label;
        std::string reported;
    };
    auto play = [&](bool direct) {
        RestartWorld();
        world().prefs().DeleteAll();
        SetBuildList(Library().LoadBuildList());
        if (direct) {
            auto& levels =
                static_cast<BriskCore::Core::LevelSystem&>(Library().Asset("LevelSystem"));
            EXPECT_TRUE(LevelSystemLoader::StartAtLevelScene(levels, "Level03"));
        } else {
            BriskCore::Managers::LevelSaveManager::SaveLevel(&world(), 3, 2);
            world().scenes().LoadSceneNow(0);
        }
        Seen seen;
        EXPECT_TRUE(StepUntil([&] { return !analytics().Events().empty(); }, 30));
        Step();  // every first frame of the level has run
        seen.lights = RunningList<Light>::InLookupOrder(world()).size();
        if (LevelNumberText* label = world().FindFirstOfType<LevelNumberText>())
            seen.label = label->GetComponent<Text>()->text;
        if (!analytics().Events().empty()) seen.reported = analytics().Events().front().level;
        EXPECT_EQ(Problems(), "");
        return seen;
    };
    Seen normal = play(false), direct = play(true);
    EXPECT_EQ(normal.lights, 1u);
    EXPECT_EQ(direct.lights, normal.lights);
    EXPECT_EQ(normal.label, "Level 3");
    EXPECT_EQ(direct.label, normal.label);
    EXPECT_EQ(normal.reported, "3");
    EXPECT_EQ(direct.reported, normal.reported);
}

}  // namespace

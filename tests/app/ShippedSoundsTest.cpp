// The shipped content's sounds: level 1 steered to a win sounds its coils, its charging and
// the win (and nothing when muted), and the templates bind the right sounds to their events; the
// level UI's mute button toggles the saved setting only for presses on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/Showcase.h"
#include "engine/data/AssetLibrary.h"
#include "engine/ui/Text.h"
#include "engine/world/SceneObject.h"
#include "framework/managers/GameStateEvents.h"
#include "game/flow/GameStateManager.h"
#include "game/interactables/Chargeable.h"
#include "game/interactables/Collectible.h"
#include "game/ui/SoundToggle.h"
#include "support/WorldFixture.h"

using namespace engine;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

namespace {

const fs::path SOURCE = CHARGELINE_SOURCE_DIR;
const fs::path ASSETS = SOURCE / "assets";

class ShippedSounds : public testing_support::WorldFixture {
protected:
    AssetLibrary& Library() {
        AssetLibrary& library = world().Service<AssetLibrary>();
        library.SetRoot(ASSETS);
        return library;
    }
    // A scene of shipped templates, opened now.
    void OpenScene(const std::string& text) {
        Library();
        SetBuildList({{"Sounds", [text](World& w, Scene& scene) {
                           w.Service<AssetLibrary>().BuildSceneFromText(scene, text,
                                                                        "scenes/Sounds.json");
                       }}});
        ASSERT_TRUE(world().scenes().LoadSceneNow(0).IsLoaded());
        Step();
    }
    // From fresh preferences (but for `soundActive`), Main and level 1, steered by the
    // level-1 pointer script (frames counted from Main's first) until the level has ended and
    // the celebration is over.
    void PlayLevelOne() {
        world().pointer().SetScreenSize(540, 960);  // the script's screen
        SetBuildList(Library().LoadBuildList());
        delta = 1.0 / 60.0;
        Play(SOURCE / "tests/app/input/Level01Win.txt");
        world().scenes().LoadSceneNow(0);
        // Looked up once the level is there: before, the lookup would report it missing.
        ASSERT_TRUE(
            StepUntil([&] { return world().scenes().SceneByName("Level01").IsLoaded(); }, 30));
        ASSERT_TRUE(StepUntil(
            [&] {
                return GameStateManager::Find(world()) &&
                       GameStateManager::Find(world())->Finished();
            },
            60 * 40));
        ASSERT_TRUE(GameStateManager::Find(world())->Won());
        Step(120);
    }
    int Count(const std::string& name) const {
        Names names = const_cast<ShippedSounds*>(this)->audio().Names();
        return int(std::count(names.begin(), names.end(), name));
    }
};

TEST_F(ShippedSounds, LevelOneSoundsItsCoilsItsChargingAndTheWinOnce) {
    PlayLevelOne();
    Names names = audio().Names();
    auto win = std::find(names.begin(), names.end(), "Win");
    ASSERT_NE(win, names.end());
    EXPECT_NE(std::find(names.begin(), win, "CoilPickUp"), win);  // the coils it steers through
    EXPECT_NE(std::find(names.begin(), win, "ChargeTick"), win);  // the end phone charging
    EXPECT_EQ(Count("Win"), 1);
    EXPECT_EQ(Count("GameOver"), 0);
    EXPECT_EQ(Count("PhoneFull"), 1);  // the end phone's celebration ends with its chime
    for (const LogLine& line : log().Lines())
        EXPECT_EQ(line.level, LogLevel::Info) << line.message;
}

TEST_F(ShippedSounds, LevelOneMutedPlaysNothing) {
    world().prefs().SetInt("Sound_Active", 0);
    PlayLevelOne();
    EXPECT_EQ(audio().Names(), Names{});
}

TEST_F(ShippedSounds, TemplatesBindTheirEventsToTheirSounds) {
    OpenScene(R"({"objects": [
        {"template": "LevelUI", "id": 1}, {"template": "Phone", "id": 2},
        {"template": "Coil", "id": 3}]})");
    auto& events =
        static_cast<BriskCore::Core::GameStateEvents&>(Library().Asset("GameStateEvents"));
    Chargeable* phone = world().FindFirstOfType<Chargeable>();
    Collectible* coil = world().FindFirstOfType<Collectible>();
    ASSERT_TRUE(phone && coil);

    coil->onCollided.Invoke(Vector3(0, 0, 0));
    EXPECT_EQ(audio().Names(), Names{"CoilPickUp"});
    audio().Clear();

    phone->Charge(1);
    EXPECT_EQ(audio().Names(), Names{"ChargeTick"});
    audio().Clear();
    Step(10);                         // past the tick throttle
    phone->Charge(phone->maxCharge);  // full: the chime, then the last step's tick
    EXPECT_EQ(audio().Names(), (Names{"PhoneFull", "ChargeTick"}));
    audio().Clear();

    events.TriggerWinEvent();
    events.TriggerGameOverEvent();
    EXPECT_EQ(audio().Names(), (Names{"Win", "GameOver"}));
}

TEST_F(ShippedSounds, TheMuteButtonTogglesOnlyForAPressAndReleaseOnIt) {
    world().pointer().SetScreenSize(540, 960);  // the canvas's reference size: no scaling
    OpenScene(R"({"objects": [{"template": "LevelUI", "id": 1}]})");
    SoundToggle* toggle = world().FindFirstOfType<SoundToggle>();
    ASSERT_TRUE(toggle && toggle->onIcon && toggle->offIcon);
    EXPECT_TRUE(toggle->onIcon->ActiveSelf());
    EXPECT_FALSE(toggle->offIcon->ActiveSelf());

    // The button: 76 x 76, 16 from the right edge and 18 from the top.
    const Vector2 onButton(540 - 16 - 38, 960 - 18 - 38);
    const Vector2 road(270, 300);
    struct Gesture {
        const char* name;
        Vector2 down, up;
        int expected;  // Sound_Active afterwards
    };
    const Gesture gestures[] = {
        {"a tap on it mutes", onButton, onButton, 0},
        {"a drag from the road onto it does nothing", road, onButton, 0},
        {"a drag from it onto the road does nothing", onButton, road, 0},
        {"a tap on the road does nothing", road, road, 0},
        {"a tap on it again unmutes", onButton, onButton, 1},
    };
    for (const Gesture& g : gestures) {
        PointerDown(g.down);
        Step();
        PointerMove(g.up);
        Step();
        PointerUp(g.up);
        Step();
        EXPECT_EQ(world().prefs().GetInt("Sound_Active", 1), g.expected) << g.name;
        EXPECT_EQ(toggle->onIcon->ActiveSelf(), g.expected == 1) << g.name;
        EXPECT_EQ(toggle->offIcon->ActiveSelf(), g.expected == 0) << g.name;
    }
}

}  // namespace

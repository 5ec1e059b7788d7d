/*
 * Checks that a game manager stores the state it is given and then runs the matching protected
 * override followed by the matching event, and that the event component raises the right hook when
 * its operations are invoked by name. The first two tests share a fixture whose overrides and
 * event subscribers append to one list, so a single comparison proves both what ran and in which
 * order. That list outlives a test, so it is cleared in SetUp and again before each checked call.
 * The last test needs no world and collects into a local list.
 */
#include <gtest/gtest.h>

#include "engine/data/AssetLibrary.h"
#include "framework/managers/BaseGameManager.h"
#include "framework/managers/GameStateEvents.h"
#include "support/WorldFixture.h"

using BriskCore::Managers::BaseGameManager;
using BriskCore::Managers::GameState;
using Strings = std::vector<std::string>;

namespace {

// At namespace scope because the manager's overrides hold no pointer to the fixture, yet must
// write to the same list as the subscribers.
Strings g_calls;

class TestGameManager : public BaseGameManager<TestGameManager> {
public:
    static void Describe(engine::TypeBuilder<TestGameManager>& t) {
        t.Base<BaseGameManager<TestGameManager>>();
    }

protected:
    void OnBeginning() override { g_calls.push_back("OnBeginning"); }
    void OnPlay() override { g_calls.push_back("OnPlay"); }
    void OnPause() override { g_calls.push_back("OnPause"); }
    void OnWin() override { g_calls.push_back("OnWin"); }
    void OnGameOver() override { g_calls.push_back("OnGameOver"); }
};

class BaseGameManagerTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        engine::TypeRegistry::Add<TestGameManager>(__FILE__);
        WorldFixture::SetUp();
        g_calls.clear();
        manager = TestGameManager::FindOrCreate(world());
        // The subscriber keeps only the pointer, so pass string literals, which live as long as
        // the program.
        auto note = [](const char* what) {
            return engine::Delegate<>::From([what] { g_calls.push_back(what); });
        };
        manager->OnBeginningEvent.Subscribe(note("OnBeginningEvent"));
        manager->OnPlayEvent.Subscribe(note("OnPlayEvent"));
        manager->OnPauseEvent.Subscribe(note("OnPauseEvent"));
        manager->OnWinEvent.Subscribe(note("OnWinEvent"));
        manager->OnGameOverEvent.Subscribe(note("OnGameOverEvent"));
    }
    TestGameManager* manager = nullptr;
};

TEST_F(BaseGameManagerTest, EachStateRunsItsOperationThenItsCallbackList) {
    EXPECT_EQ(manager->State(), GameState::Beginning);
    // The rows run in order on one manager, so each starts from the state the row before left.
    const std::pair<GameState, Strings> cases[] = {
        {GameState::Beginning, {"OnBeginning", "OnBeginningEvent"}},
        {GameState::Play, {"OnPlay", "OnPlayEvent"}},
        {GameState::Play, {"OnPlay", "OnPlayEvent"}},  // no check against the state it is in
        {GameState::Pause, {"OnPause", "OnPauseEvent"}},
        {GameState::Win, {"OnWin", "OnWinEvent"}},
        {GameState::Play, {"OnPlay", "OnPlayEvent"}},  // any transition is allowed
        {GameState::GameOver, {"OnGameOver", "OnGameOverEvent"}},
    };
    for (const auto& [state, calls] : cases) {
        g_calls.clear();
        manager->UpdateState(state);
        EXPECT_EQ(manager->State(), state);
        EXPECT_EQ(g_calls, calls);
    }
}

TEST_F(BaseGameManagerTest, AValueOutsideTheStatesIsStoredAndRaisesOutOfRange) {
    for (int value : {5, -1}) {
        g_calls.clear();
        EXPECT_THROW(manager->UpdateState(GameState(value)), std::out_of_range);
        // The value is stored before the exception leaves: after UpdateState(GameState(5)) the
        // state reads 5, although neither override nor event ran.
        EXPECT_EQ(int(manager->State()), value);
        EXPECT_TRUE(g_calls.empty());
    }
}

TEST(GameStateEventsTest, EachTriggerRaisesItsOwnHookEveryTime) {
    using BriskCore::Core::GameStateEvents;
    GameStateEvents events;
    Strings raised;
    // Pairing each hook's member pointer with its name lets one loop subscribe to them all, and a
    // trigger wired to the wrong hook shows up as a wrong name.
    const std::pair<const char*, engine::EventHook<> GameStateEvents::*> hooks[] = {
        {"OnBeginning", &GameStateEvents::OnBeginning}, {"OnPlay", &GameStateEvents::OnPlay},
        {"OnPause", &GameStateEvents::OnPause},         {"OnWin", &GameStateEvents::OnWin},
        {"OnGameOver", &GameStateEvents::OnGameOver},
    };
    for (const auto& [name, hook] : hooks)
        (events.*hook).AddListener(engine::Delegate<>::From([&raised, name = std::string(name)] {
            raised.push_back(name);
        }));
    // Through the type table, as a data binding or the editor's buttons reach them.
    const engine::TypeInfo& type = engine::TypeOf<GameStateEvents>();
    // The win trigger comes twice to show that a listener stays subscribed after its first call.
    for (const char* trigger : {"TriggerBeginningEvent", "TriggerPlayEvent", "TriggerPauseEvent",
                                "TriggerWinEvent", "TriggerGameOverEvent", "TriggerWinEvent"}) {
        const engine::OperationInfo* operation = type.FindOperation(trigger);
        ASSERT_NE(operation, nullptr) << trigger;
        operation->invoke(events, {});
    }
    EXPECT_EQ(raised,
              (Strings{"OnBeginning", "OnPlay", "OnPause", "OnWin", "OnGameOver", "OnWin"}));
}

}  // namespace

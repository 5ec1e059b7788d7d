/*
 * Checks how a component passes shared game state events on to its own hooks, with a finished hook
 * following either end of the game. MakeCallbacks wires the component while its object is
 * inactive; the tests then trigger the shared events, and listeners on the hooks write words into
 * one list that shows what was raised and in which order. Beyond the plain order, the tests
 * disable the component, switch it off or destroy it in the middle of a raise, and override one of
 * its handlers.
 */
#include <gtest/gtest.h>

#include "framework/managers/GameStateEvents.h"
#include "game/flow/GameStateCallbacks.h"
#include "support/WorldFixture.h"

using BriskCore::Core::GameStateEvents;
using Strings = std::vector<std::string>;

namespace {

// Global because LoudCallbacks, which has no access to the fixture, writes here too; it outlives a
// single test, so SetUp clears it.
Strings g_raised;

// A derived component: its override is what the shared events reach.
class LoudCallbacks : public GameStateCallbacks {
public:
    // Notes itself before calling the base, which raises the win and finished hooks; without that
    // call neither would be heard.
    void OnGameWin() override {
        g_raised.push_back("override");
        GameStateCallbacks::OnGameWin();
    }
    static void Describe(engine::TypeBuilder<LoudCallbacks>& t) { t.Base<GameStateCallbacks>(); }
};

class GameStateCallbacksTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        g_raised.clear();
        events = std::make_unique<GameStateEvents>();
    }
    template <class T = GameStateCallbacks>
    T& MakeCallbacks() {
        engine::SceneObject& object = Create("Callbacks");
        object.SetActive(false);
        T& made = *object.AddComponent<T>();
        made.gameStateEvents = events.get();
        // The lambda copies the pointer, which points to a string literal, so the listener stays
        // valid after this function returns.
        auto note = [](const char* what) {
            return engine::Delegate<>::From([what] { g_raised.push_back(what); });
        };
        made.OnGameStartedEvent.AddListener(note("started"));
        made.OnGameWinEvent.AddListener(note("win"));
        made.OnGameOverEvent.AddListener(note("over"));
        made.OnGameFinishedEvent.AddListener(note("finished"));
        // Starts the listening, now that the shared events and the hook listeners are in place.
        object.SetActive(true);
        return made;
    }
    std::unique_ptr<GameStateEvents> events;
};

TEST_F(GameStateCallbacksTest, EachEndIsRaisedBeforeTheFinishedHook) {
    MakeCallbacks();
    events->TriggerPlayEvent();
    events->TriggerWinEvent();
    events->TriggerGameOverEvent();
    events->TriggerPauseEvent();  // not listened to
    events->TriggerBeginningEvent();
    // The second end is not held back by the first, so finished appears twice.
    EXPECT_EQ(g_raised, (Strings{"started", "win", "finished", "over", "finished"}));
}

TEST_F(GameStateCallbacksTest, WhileDisabledNothingIsRaisedAndNothingIsReplayedLater) {
    GameStateCallbacks& callbacks = MakeCallbacks();
    callbacks.SetEnabled(false);
    events->TriggerWinEvent();
    callbacks.SetEnabled(true);
    EXPECT_TRUE(g_raised.empty());
    events->TriggerGameOverEvent();
    EXPECT_EQ(g_raised, (Strings{"over", "finished"}));
    callbacks.SetEnabled(false);
    callbacks.SetEnabled(true);  // listening once, not twice
    events->TriggerPlayEvent();
    EXPECT_EQ(g_raised, (Strings{"over", "finished", "started"}));
}

TEST_F(GameStateCallbacksTest, OneSwitchedOffByAnEarlierListenerOfTheSameEventRaisesNothing) {
    for (bool win : {true, false}) {
        SCOPED_TRACE(win);
        g_raised.clear();
        events = std::make_unique<GameStateEvents>();
        // Still empty when the listener below captures it by reference; it has to be filled before
        // an event is triggered.
        engine::Ref<GameStateCallbacks> callbacks;
        // A scene reaction listening before it switches the level's objects off.
        auto switchOff = engine::Delegate<>::From([&] { callbacks->SetEnabled(false); });
        events->OnWin.AddListener(switchOff);
        events->OnGameOver.AddListener(switchOff);
        callbacks = &MakeCallbacks();
        if (win)
            events->TriggerWinEvent();
        else
            events->TriggerGameOverEvent();
        EXPECT_EQ(g_raised, Strings{});
        // Removes the component before the next round replaces the events object it was given.
        engine::World::Current()->DestroyImmediate(&callbacks->sceneObject());
    }
}

// A scene reaction to the end hook that removes the level's objects at once: the component
// that raised it goes too, and neither it nor the finished hook is reached again.
TEST_F(GameStateCallbacksTest, AnEndHookListenerMayDestroyTheRaisingObjectAtOnce) {
    for (bool win : {true, false}) {
        SCOPED_TRACE(win);
        g_raised.clear();
        events = std::make_unique<GameStateEvents>();
        GameStateCallbacks& callbacks = MakeCallbacks();
        engine::Ref<engine::SceneObject> object(&callbacks.sceneObject());
        // Runs after the noting listener on the same hook, so the word is written before the
        // object goes, and finished must not follow it.
        auto destroy = engine::Delegate<>::From(
            [&] { engine::World::Current()->DestroyImmediate(object.Get()); });
        (win ? callbacks.OnGameWinEvent : callbacks.OnGameOverEvent).AddListener(destroy);
        if (win)
            events->TriggerWinEvent();
        else
            events->TriggerGameOverEvent();
        EXPECT_FALSE(object);
        EXPECT_EQ(g_raised, (Strings{win ? "win" : "over"}));
    }
}

TEST_F(GameStateCallbacksTest, TheSharedEventsReachADerivedComponentsOverride) {
    MakeCallbacks<LoudCallbacks>();
    events->TriggerWinEvent();
    EXPECT_EQ(g_raised, (Strings{"override", "win", "finished"}));
}

}  // namespace

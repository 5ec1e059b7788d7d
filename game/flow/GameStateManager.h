// The game's state manager: raises the play event when the level starts and makes sure a
// level ends exactly once. The first Win or GameOver is accepted and raises its event on the
// shared GameStateEvents; later calls of either are ignored. The flags are set before the
// event is raised, so listeners read the final values and a listener calling Win or GameOver
// again is ignored. A win saves the next level at once, before its event, so a player who
// leaves the win screen in any way (a quit, a killed app, a closed page) continues there and a
// listener asking for the next level finds it saved; nothing is saved at quit, which would
// count the same win twice once Next has been asked for. Found with
// Singleton<GameStateManager>::Find(world), never made: one made without the level's events
// would be kept across loads and turn the level's own manager away. The cable and the
// level-end phone call Win, data bindings call Play and GameOver.
//
// Nothing clears the flags, so every level needs a fresh manager: the scene that carries it
// sets dontDestroyOnLoad to false, so that each reload of that scene brings a new one.
#pragma once

#include "framework/managers/Fwd.h"
#include "framework/utils/Singleton.h"

class GameStateManager : public BriskCore::Utils::Singleton<GameStateManager> {
public:
    /// The shared game-state events.
    engine::Ref<BriskCore::Core::GameStateEvents> gameStateEvents;
    /// The level system, asked to save the next level at a win.
    engine::Ref<BriskCore::Core::LevelSystem> levelSystem;
    /// Raise the play event on this manager's first frame.
    bool autoPlayGame = true;

    bool Finished() const { return _finished; }
    bool Won() const { return _won; }

    /// Raises the play event; no check of the level having ended.
    void Play();
    /// Ends the level as won, unless it has ended already.
    void Win();
    /// Ends the level as lost, unless it has ended already.
    void GameOver();

    void OnFirstFrame() override;

    static void Describe(engine::TypeBuilder<GameStateManager>& t);

private:
    bool _finished = false;
    bool _won = false;
};

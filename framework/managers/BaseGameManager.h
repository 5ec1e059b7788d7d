// The framework's generic, state-holding game manager: a single-instance component that
// keeps a GameState and, on every UpdateState, runs the state's overridable operation and
// then its callback list. Games derive their manager from it, naming themselves:
// `class MyGameManager : public BaseGameManager<MyGameManager>`. Every transition is allowed,
// including into the state it is already in; it does not touch GameStateEvents.
#pragma once

#include <stdexcept>
#include <string>

#include "engine/core/Delegate.h"
#include "framework/managers/GameState.h"
#include "framework/utils/Singleton.h"

namespace BriskCore::Managers {

template <class TBaseGameManager>
class BaseGameManager : public Utils::Singleton<TBaseGameManager> {
public:
    GameState State() const { return _state; }

    engine::CallbackList<> OnBeginningEvent;
    engine::CallbackList<> OnPlayEvent;
    engine::CallbackList<> OnPauseEvent;
    engine::CallbackList<> OnWinEvent;
    engine::CallbackList<> OnGameOverEvent;

    /// Stores `state`, then runs its operation and its callback list. A value outside 0..4
    /// stays stored and throws std::out_of_range.
    void UpdateState(GameState state) {
        _state = state;
        switch (state) {
            case GameState::Beginning:
                OnBeginning();
                OnBeginningEvent.Invoke();
                return;
            case GameState::Play:
                OnPlay();
                OnPlayEvent.Invoke();
                return;
            case GameState::Pause:
                OnPause();
                OnPauseEvent.Invoke();
                return;
            case GameState::Win:
                OnWin();
                OnWinEvent.Invoke();
                return;
            case GameState::GameOver:
                OnGameOver();
                OnGameOverEvent.Invoke();
                return;
        }
        throw std::out_of_range("GameState value " + std::to_string(int32_t(state)) +
                                " is outside 0..4");
    }

    static void Describe(engine::TypeBuilder<BaseGameManager>& t) {
        t.template Base<Utils::Singleton<TBaseGameManager>>();
    }

protected:
    BaseGameManager() = default;

    virtual void OnBeginning() {}
    virtual void OnPlay() {}
    virtual void OnPause() {}
    virtual void OnWin() {}
    virtual void OnGameOver() {}

private:
    GameState _state = GameState::Beginning;
};

}  // namespace BriskCore::Managers

// The base of loading screens: a single-instance component that listens to the scene
// loading service's notification and turns it into OnLoadingStarted (a scene was requested)
// and OnLoadingEnded (a requested load completed). Only the instance listens; copies that
// arrive with a reloaded scene destroy themselves before subscribing.
// `class MyLoadingScreen : public BaseLoadingManager<MyLoadingScreen>`.
#pragma once

#include "framework/managers/CoreSceneManager.h"
#include "framework/utils/Singleton.h"

namespace BriskCore::Managers {

template <class TBaseLoadingViewManager>
class BaseLoadingManager : public Utils::Singleton<TBaseLoadingViewManager> {
public:
    /// Unsubscribes; this takes the place of the singleton's own destruction step, so
    /// OnShutDown does not run for loading managers.
    void OnDestruction() override {
        CoreSceneManager::sceneLoadingEvent
            .Unsubscribe<&BaseLoadingManager::OnSceneLoadingEventRaised>(this);
    }

    static void Describe(engine::TypeBuilder<BaseLoadingManager>& t) {
        t.template Base<Utils::Singleton<TBaseLoadingViewManager>>();
    }

protected:
    BaseLoadingManager() = default;

    void OnCreate() override {
        CoreSceneManager::sceneLoadingEvent
            .Subscribe<&BaseLoadingManager::OnSceneLoadingEventRaised>(this);
    }

    virtual void OnLoadingStarted() = 0;
    virtual void OnLoadingEnded() = 0;

private:
    void OnSceneLoadingEventRaised(bool loading) {
        if (loading)
            OnLoadingStarted();
        else
            OnLoadingEnded();
    }
};

}  // namespace BriskCore::Managers

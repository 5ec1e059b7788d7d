// Starts the level system once per application run. The single instance is always kept
// across scene loads (whatever dontDestroyOnLoad says in data), binds itself to the level
// system's three event hooks and asks it to load the last saved level. Launched inside a
// scene other than the main scene (a level scene), it records that scene as the current
// level instead (number = its build index, index = build index - 1) and loads nothing.
// Copies arriving with a reloaded main scene destroy themselves before doing anything, so a
// run starts exactly one load. Games derive from it and override the four hooks.
#pragma once

#include "framework/managers/LevelSystem.h"
#include "framework/utils/Singleton.h"

class LevelSystemLoader : public BriskCore::Utils::Singleton<LevelSystemLoader> {
public:
    void OnCreation() override;

    static void Describe(engine::TypeBuilder<LevelSystemLoader>& t) {
        t.Base<BriskCore::Utils::Singleton<LevelSystemLoader>>()
            .Field<&LevelSystemLoader::_levelSystem>("_levelSystem");
    }

protected:
    using Level = BriskCore::Managers::Level;

    void OnCreate() override;
    void OnShutDown() override;

    /// Runs once at creation, after the hooks are bound and before the first load.
    virtual void OnBeforeLoadingStarted() {}
    virtual void OnLevelLoadingStarted() {}
    virtual void OnLevelLoaded(Level*) {}
    virtual void OnLevelUnLoaded(Level*) {}

    /// The level system to drive.
    engine::Ref<BriskCore::Core::LevelSystem> _levelSystem;

private:
    // Where the listeners went, so they are removed from the same asset.
    engine::Ref<BriskCore::Core::LevelSystem> _boundTo;
};

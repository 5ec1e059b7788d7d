// Starts the level system once per application run. The single instance is always kept
// across scene loads (whatever dontDestroyOnLoad says in data), binds itself to the level
// system's three event hooks and asks it to load the last saved level. Launched inside a
// scene other than the main scene (a level scene), it records that scene as the current
// level instead (number = its build index, index = build index - 1) and loads nothing. A
// loader that finds the level system already started (a level load asked for before any
// loader came, which brings the main scene and this loader with it) starts nothing either.
// Copies arriving with a reloaded main scene destroy themselves before doing anything, so a
// run starts exactly one load. Games derive from it and override the four hooks.
//
// StartAtLevelScene is the other way into a run: the executable's --scene with a level's
// scene starts the game at that level, as it is played when reached from the main scene.
#pragma once

#include <string>

#include "framework/managers/Fwd.h"
#include "framework/utils/Singleton.h"

class LevelSystemLoader : public BriskCore::Utils::Singleton<LevelSystemLoader> {
public:
    void OnCreation() override;

    /// Starts a run at the level whose scene is `sceneName`, before any scene is open: that
    /// level is recorded as the current one (number = its place in the list + 1, index = its
    /// place) and loaded as every level load does, on top of the main scene, so it is
    /// numbered, reported and lit as when it is reached from there; the loader that comes
    /// with the main scene then starts nothing more. False, with nothing done, when no level
    /// of `levelSystem` has that scene.
    static bool StartAtLevelScene(BriskCore::Core::LevelSystem& levelSystem,
                                  const std::string& sceneName);

    static void Describe(engine::TypeBuilder<LevelSystemLoader>& t);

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

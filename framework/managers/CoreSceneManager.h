// The scene loading service through which the framework loads and unloads scenes. On top of
// the runtime's asynchronous requests it adds a completion callback per request and one
// class-level loading notification, `sceneLoadingEvent`: true whenever a load or unload is
// requested, false when a requested load that has a callback has completed (after its
// callback ran, so anything the callback requests raises its own true first). The loading
// screen listens to it; unloads never raise false.
//
// Loads are matched by build index, unloads by name; the first reported scene that matches
// satisfies the request. A load waits for a scene that is new since the request: a scene of
// that build index that was already open (the start-up scene, whose loaded notification
// comes after its own handlers have run) cannot complete it. A request that the runtime
// refuses (a scene that is not in the build, or not open) leaves no waiting listener, so its
// callback never runs and a later scene of the same name or index cannot run it either.
//
// A load that fails (refused at the request, or its scene did not build) runs its failure
// callback, when it has one, with the runtime's message, and never its completion callback;
// it raises no false. A refused load fails during the request itself.
//
// Every request names the world it is made in. Each waiting listener is subscribed to that
// world's scene-loaded (and scene-load-failed) or scene-unloaded notification and owned by
// the world, so one that never sees its scene is freed with its world and none is left
// pointing at a world that has gone; it unsubscribes and goes once its scene is reported, or
// its load failed.
// Listeners are engine objects, so a notification that is still walking its list skips one that has
// gone. All of it is on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Delegate.h"
#include "engine/world/Scene.h"

namespace BriskCore::Managers {

class CoreSceneManager {
public:
    using Callback = std::function<void()>;
    /// Gets the runtime's message: the scene, and the file, place and fault when it had one.
    using FailureCallback = std::function<void(const std::string& message)>;

    /// Raised with true at every request, with false when a load with a callback completes.
    static inline engine::CallbackList<bool> sceneLoadingEvent;

    static void LoadSceneAsync(engine::World& world, int sceneIndex, engine::LoadSceneMode mode,
                               Callback onLoaded = {}, FailureCallback onFailed = {});
    static void LoadSceneAsync(engine::World& world, const std::string& name,
                               engine::LoadSceneMode mode, Callback onLoaded = {},
                               FailureCallback onFailed = {});
    static void UnloadSceneAsync(engine::World& world, int index, Callback onUnloaded = {});
    static void UnloadSceneAsync(engine::World& world, const std::string& name,
                                 Callback onUnloaded = {});

    /// Whether a scene of that name is open (listed, whether or not it has finished loading).
    static bool IsSceneLoaded(engine::World& world, const std::string& name);
    /// Whether a scene of that build index is open (not whether the build has one).
    static bool IsSceneExist(engine::World& world, int index);

    /// Drops the subscribers of sceneLoadingEvent; for test fixtures, via ClassState.
    static void ResetClassState();

    CoreSceneManager() = delete;

private:
    /// `openBefore`: ids of the scenes of that build index that were open before the request.
    /// Made before the request, so that a refusal reported during it finds the listener.
    static void HandleSceneLoadedDelegation(engine::World& world, int buildIndex,
                                            std::vector<uint64_t> openBefore, Callback onLoaded,
                                            FailureCallback onFailed);
    static void HandleSceneUnloadedDelegation(engine::World& world, const std::string& name,
                                              Callback onUnloaded);
};

}  // namespace BriskCore::Managers

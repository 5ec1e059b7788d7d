// The level maker's live reload (--watch, and always with the inspector in a window): the
// asset folder is watched, and when a file the running game has read changes (a scene, a
// template it places, a data asset) the files are read again and the level restarts on them,
// the saved progress left as it is. A file that does not load now is reported on screen (the
// loader's message: file, place, fault) over the level, which plays on as it was loaded; the
// next save that loads clears it. Everything is read and checked before anything is
// replaced, so a broken save changes nothing that runs.
#pragma once

#include <string>
#include <vector>

#include "engine/platform/FileWatcher.h"
#include "engine/ui/Text.h"
#include "engine/world/World.h"

class LiveReload {
public:
    explicit LiveReload(engine::World& world,
                        engine::FileWatcher::Method method = engine::FileWatcher::Method::Notify);
    ~LiveReload();
    LiveReload(const LiveReload&) = delete;
    LiveReload& operator=(const LiveReload&) = delete;

    /// Between frames: looks for changed files and reloads when the game has read one.
    void Check();
    /// The message on screen while the last save did not load; empty otherwise.
    const std::string& Error() const { return _error; }

private:
    void Reload(const std::vector<std::string>& files);
    void Restart();
    void SceneLoaded(engine::SceneHandle scene, engine::LoadSceneMode mode);
    void ShowError(const std::string& message);
    void HideError();

    engine::World& _world;
    engine::FileWatcher _watcher;
    std::string _error;
    engine::Ref<engine::SceneObject> _banner;
    engine::Ref<engine::Text> _message;
    // Templates retired before the restart under way: its scenes no longer hold them.
    size_t _retiredBeforeRestart = 0;
    std::string _restarting;  // the changed files, until the restarted level is in place
};

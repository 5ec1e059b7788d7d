// Records, in one list, the values of the scene loading notification and whatever a test adds
// (callbacks, level reports), each tagged with the frame it happened in: "true@3", "cb A@4".
#pragma once

#include <string>
#include <vector>

#include "engine/world/World.h"
#include "framework/managers/CoreSceneManager.h"
#include "framework/managers/Level.h"

namespace testing_support {

class SceneLoadingJournal {
public:
    explicit SceneLoadingJournal(engine::World& world)
        : _world(world), _listener(engine::Delegate<bool>::From([this](bool loading) {
              Add(loading ? "true" : "false");
          })) {
        BriskCore::Managers::CoreSceneManager::sceneLoadingEvent.Subscribe(_listener);
    }
    ~SceneLoadingJournal() {
        BriskCore::Managers::CoreSceneManager::sceneLoadingEvent.Unsubscribe(_listener);
    }
    SceneLoadingJournal(const SceneLoadingJournal&) = delete;
    SceneLoadingJournal& operator=(const SceneLoadingJournal&) = delete;

    void Add(const std::string& what) {
        entries.push_back(what + "@" + std::to_string(_world.time().FrameCount()));
    }
    /// Entries without their frames.
    std::vector<std::string> Plain() const {
        std::vector<std::string> plain;
        for (const std::string& entry : entries)
            plain.push_back(entry.substr(0, entry.find('@')));
        return plain;
    }

    std::vector<std::string> entries;

private:
    engine::World& _world;
    engine::Delegate<bool> _listener;
};

/// A level that notes in `journal` (when one is set) when it is told it is loaded or left.
class JournaledLevel : public BriskCore::Managers::Level {
public:
    inline static SceneLoadingJournal* journal = nullptr;

    void Load() override {
        if (journal) journal->Add("Load " + Name());
    }
    void Unload() override {
        if (journal) journal->Add("Unload " + Name());
    }
    static void Describe(engine::TypeBuilder<JournaledLevel>& t) {
        t.Base<BriskCore::Managers::Level>();
    }
};

}  // namespace testing_support

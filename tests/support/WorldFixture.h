// The headless test fixture: a fresh world per test with a temporary preferences file, a
// capture log, recording haptics and analytics (so no test writes to the user's data
// folder), a fixed frame delta and helpers to step frames, step until a condition, move
// the pointer or play a pointer script, and read what was logged. Class-level state and the journal
// are reset after every test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/InputScript.h"
#include "engine/platform/RecordingAnalyticsSink.h"
#include "engine/platform/RecordingAudioBackend.h"
#include "engine/platform/RecordingHapticsBackend.h"
#include "engine/world/World.h"
#include "support/Recorder.h"

namespace testing_support {

/// Builds the objects of scene-file `text` where new objects go (the scene Create() uses), as
/// a scene load builds them: made, their fields and references set, then their handlers run.
/// Returns the first. For what files wire and code cannot (private references, as templates
/// set them); a file error throws engine::DataError and fails the test.
engine::SceneObject& BuildObjects(engine::World& world, const std::string& text);

class WorldFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    engine::World& world() { return *_world; }
    engine::CaptureLogSink& log() { return *_capture; }
    /// What was played through world.Service<Haptics>() and sent through Service<Analytics>().
    engine::RecordingHapticsBackend& haptics() { return *_haptics; }
    engine::RecordingAnalyticsSink& analytics() { return *_analytics; }
    /// What was played through world.Service<Audio>().
    engine::RecordingAudioBackend& audio() { return *_audio; }
    const std::filesystem::path& prefsPath() const { return _prefsPath; }
    const std::filesystem::path& tempDir() const { return _tempDir; }

    /// Runs `frames` frames of `delta` seconds each.
    void Step(int frames = 1);
    /// Steps until `done()` holds, at most `maxFrames`; returns whether it held.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 1000);
    /// Plays the pointer script file `script` from the next frame stepped on (its frame 1),
    /// as the executable does with --input.
    void Play(const std::filesystem::path& script);

    /// The build list from (name, source) pairs; an empty source builds an empty scene.
    void SetBuildList(std::vector<engine::BuildListEntry> entries);
    /// A build list of empty scenes with these names.
    void SetBuildList(std::initializer_list<std::string> names);

    engine::SceneObject& Create(const std::string& name) { return world().CreateObject(name); }

    /// Scene `name` built from scene-file `text` (files it refers to are read from tempDir()),
    /// opened at once as the start-up scene.
    engine::SceneHandle OpenSceneFromText(const std::string& name, const std::string& text);
    /// The same as a level load would do it: an empty main scene opens first and `name` is
    /// loaded additively at the next frame. The handle is invalid when the load failed.
    engine::SceneHandle LoadLevelFromText(const std::string& name, const std::string& text);

    void PointerDown(engine::Vector2 at) { world().pointer().Down(at); }
    void PointerMove(engine::Vector2 at) { world().pointer().Move(at); }
    void PointerUp(engine::Vector2 at) { world().pointer().Up(at); }

    /// Destroys the world (running no quit handlers) and makes a new one on the same files.
    void RestartWorld();

    double delta = 0.02;

private:
    void MakeWorld();
    void Frame();

    std::unique_ptr<engine::World> _world;
    std::shared_ptr<engine::CaptureLogSink> _capture;
    engine::RecordingHapticsBackend* _haptics = nullptr;
    engine::RecordingAnalyticsSink* _analytics = nullptr;
    engine::RecordingAudioBackend* _audio = nullptr;
    std::filesystem::path _tempDir;
    std::filesystem::path _prefsPath;
    std::optional<engine::InputScript> _script;
    long _scriptFrame = 0;
};

}  // namespace testing_support

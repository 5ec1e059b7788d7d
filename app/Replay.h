// Recording a run (--record PATH) and playing one back (--replay PATH): the executable's side
// of engine::RunRecorder and of InputScript's recordings. A replay runs headless, starts as
// the recorded run started (seed, start scene, screen size, preferences) and takes each
// frame's delta and pointer input from the file, so it ends as the recorded run ended.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/input/InputScript.h"
#include "engine/input/RunRecorder.h"
#include "engine/world/World.h"

/// The recording at `path`, or nothing after printing why not (naming the file and the line).
/// Read whole before anything is written.
std::optional<engine::InputScript> ReadRecording(const std::string& path);

/// Gives `world` the preferences and analytics session the recorded run started with, and
/// where results go: the
/// preferences to `prefsPath` and analytics to `analyticsPath` when given. A replay is not the
/// player's own play, so without them it keeps its preferences in memory and drops its
/// analytics instead of touching the user's files.
void StartAsRecorded(engine::World& world, const engine::RecordedRun& run,
                     const std::optional<std::string>& prefsPath, const std::string& analyticsPath);

/// Sends `world`'s analytics nowhere: for a run that is not the player's own play (a replay, a
/// headless bot run) and names no --analytics file.
void DropAnalytics(engine::World& world);

/// --record PATH: records the run from now on and writes the file when the run ends.
class RecordingFile {
public:
    /// Call just before the start scene loads: the header takes the world's screen size and
    /// preferences as they are then.
    RecordingFile(std::string path, engine::World& world, uint64_t seed, std::string_view scene);

    /// Just before each World::Frame, with the delta it gets.
    void BeforeFrame(double realDelta) { _recorder.BeforeFrame(realDelta); }

    /// Writes the recording, replacing the file whole (a run stopped by a signal writes the
    /// frames it ran). False, after printing why, when it cannot be written.
    bool Write() const;

private:
    std::string _path;
    engine::RunRecorder _recorder;
};

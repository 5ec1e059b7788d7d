/*
 * Connects the command line's recording and replay to the engine. For a replay, ReadRecording
 * parses the file and StartAsRecorded puts its preferences and analytics session into the world.
 * For a recording, RecordingFile is built before the start scene loads, is told each frame's
 * delta, and writes its text once the run ends.
 */
#include "app/Replay.h"

#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

#include "engine/core/Files.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/AnalyticsSink.h"

using namespace engine;

namespace {

class DroppedAnalytics final : public AnalyticsSink {
public:
    void Write(const AnalyticsEvent&) override {}
};

}  // namespace

std::optional<InputScript> ReadRecording(const std::string& path) {
    std::string text;
    if (std::string problem = ReadWholeFile(path, text); !problem.empty()) {
        std::fprintf(stderr, "chargeline: --replay: \"%s\" %s\n", path.c_str(), problem.c_str());
        return std::nullopt;
    }
    try {
        return InputScript::ParseRecording(text, path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "chargeline: --replay: %s\n", e.what());
        return std::nullopt;
    }
}

void StartAsRecorded(World& world, const RecordedRun& run,
                     const std::optional<std::string>& prefsPath,
                     const std::string& analyticsPath) {
    Preferences& prefs = world.prefs();
    for (const auto& [key, value] : run.prefs)
        prefs.SetInt(key, value);
    if (prefsPath) prefs.SaveTo(*prefsPath);
    Analytics& analytics = world.Service<Analytics>();
    // A recording without a session leaves the world the one it has.
    if (!run.session.empty()) analytics.ContinueSession(run.session);
    // A given path is not opened here: OpenWorld does that afterwards, so here it only keeps the
    // events from being dropped.
    if (analyticsPath.empty()) DropAnalytics(world);
}

void DropAnalytics(World& world) {
    world.Service<Analytics>().UseSink<DroppedAnalytics>();
}

// The session id and preferences are read here, once; they are what StartAsRecorded later puts
// back in a replay.
RecordingFile::RecordingFile(std::string path, World& world, uint64_t seed, std::string_view scene)
    : _path(std::move(path)),
      _recorder(world.pointer(), seed, scene, world.Service<Analytics>().SessionId(),
                {world.prefs().AllValues().begin(), world.prefs().AllValues().end()}) {}

bool RecordingFile::Write() const {
    // Into a temporary renamed over the target: a recording is there whole or not at all.
    if (std::string problem = ReplaceFile(_path, _recorder.Text()); !problem.empty()) {
        std::fprintf(stderr, "chargeline: --record: \"%s\" %s\n", _path.c_str(), problem.c_str());
        // Finish then starts from exit status 1 instead of 0.
        return false;
    }
    std::printf("Recorded %ld frames to %s\n", _recorder.Frames(), _path.c_str());
    return true;
}

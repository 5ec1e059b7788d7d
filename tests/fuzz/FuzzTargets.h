// The loaders as the fuzz targets and their regression test meet them: each target takes
// the bytes of one file, loads them the way the game would and, when they load, uses what
// was built for a few frames. Bad bytes must give a clean error (a DataError or a logged
// error naming the file); anything else (a crash, a sanitizer report, an exception of the
// wrong kind, a saved scene that does not load back) is a fault, and the harness aborts so
// the fuzzer keeps the input.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

struct Target {
    const char* name;  // "scene", "scene-roundtrip", ... (also the folder of its seeds)
    /// Runs one input; returns the clean errors it gave, empty when it was accepted.
    std::string (*run)(std::string_view bytes);
};

/// Adds every type the game's files may name (the engine's, framework's, game's and the
/// showcase's) to the type registry, as the game's main does; the fuzz programs call it first.
void RegisterTypes();

const std::vector<Target>& Targets();

/// Whether two saved forms of a scene say the same: numbers agree closely (a rotation written
/// as Euler angles and read back may differ in its last digits; near the poles the angles may
/// trade places, so those are compared through the loads instead).
bool SavedScenesAgree(const std::string& first, const std::string& second);
/// nullptr when there is no target of that name.
const Target* FindTarget(std::string_view name);

}  // namespace fuzzing

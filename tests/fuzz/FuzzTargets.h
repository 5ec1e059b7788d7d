// The loaders as the fuzz targets and their regression test meet them: each target takes
// the bytes of one file, loads them the way the game would and, when they load, uses what
// was built for a few frames. Bad bytes must give a clean error (a DataError or a logged
// error naming the file); anything else (a crash, a sanitizer report, an exception of the
// wrong kind, a saved scene that does not load back) is a fault, and the harness aborts so
// the fuzzer keeps the input. Three targets play the shipped game with what they load, from
// a copy of the shipped files: "level" (level 1's scene, on the shipped Main),
// "level-template" (a shipped template replaced while level 1 plays) and "recording" (a
// --replay recording, played and recorded again, which must record what it was given).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

struct Target {
    const char* name;  // "scene", "scene-roundtrip", ... (also the folder of its seeds)
    /// Runs one input; returns the clean errors it gave, empty when it was accepted.
    std::string (*run)(std::string_view bytes);
    /// Whether it plays the game with what it loaded: then an input it crashed on may well be
    /// a good file, which is accepted once the crash is mended.
    bool plays = false;
};

/// Adds every type the game's files may name (the engine's, framework's, game's and the
/// showcase's) to the type registry, as the game's main does; the fuzz programs call it first.
void RegisterTypes();

const std::vector<Target>& Targets();

/// Whether two saved forms of a scene say the same: numbers agree closely (a rotation written
/// as Euler angles and read back may differ in its last digits; near the poles the angles may
/// trade places, so those are compared through the loads instead).
bool SavedScenesAgree(const std::string& first, const std::string& second);
/// A level scene made quick to play through: the plug carried four times as fast, a cable of
/// six fragments and phones two charges short of full, so that within the frames a target
/// plays the plug takes coils, fills a phone and reaches the end (or runs out of cable). The
/// road and what stands on it are kept. Compact JSON.
std::string QuickToPlay(const std::string& sceneText);
/// nullptr when there is no target of that name.
const Target* FindTarget(std::string_view name);

}  // namespace fuzzing

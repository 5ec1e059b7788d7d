// Reading a whole file and replacing one whole, for every file the runtime reads or writes by
// a path it was given (preferences, screenshots, data files, input scripts, recordings). Both
// take only a regular file: symbolic links are followed to the file they name, so a linked
// file stays linked, and a folder, device, pipe or socket at the path is refused rather than
// read (a zero device never ends, a pipe may never be written) or renamed over. Problems come
// back as a short phrase ("is a folder, not a file") that the caller puts after the name it
// knows the path by.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

/// The largest file ReadWholeFile takes, in bytes: far above any data file or recording of
/// hours of play, far below what would exhaust memory.
constexpr std::uintmax_t MAX_WHOLE_FILE_BYTES = std::uintmax_t(256) << 20;

/// Reads all of `path` into `text`; empty when it worked, else why not. Only a regular file
/// of at most MAX_WHOLE_FILE_BYTES is read; anything else is refused without waiting.
std::string ReadWholeFile(const std::filesystem::path& path, std::string& text);

/// Empty when the open file `fd` is a regular file, else why it is not one ("is a pipe, not a
/// file"), for a caller that opens a file itself.
std::string RegularFileProblem(int fd);

/// The name a write to `path` lands on: symbolic links followed to the name they give,
/// which need not exist yet. Empty and `target` set when that is a regular file or nothing;
/// else why it cannot be written ("is a device, not a file", a loop of links, ...).
std::string WriteTarget(const std::filesystem::path& path, std::filesystem::path& target);

/// Replaces the file at `path` (see WriteTarget) with `bytes`, or creates it; its folder must
/// exist. The bytes go to a temporary file of a unique name beside the target
/// ("<name>.tmp-<process>-<count>"), are flushed to disk, and the temporary is renamed over
/// the target, so the file holds the old bytes or the new ones whole, whoever else writes it
/// at the same time. On failure (a full disk, a file-size limit) the old file stands, no
/// temporary is left behind, and the reason is returned; empty when it worked. Writers take
/// turns through a lock on the folder, which lets each remove the temporaries of the target
/// that a process killed mid-write left there.
std::string ReplaceFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace engine

// Tells which files under a folder changed: the live reload of a windowed run asks it each
// frame. On Linux the kernel's file notification (inotify) reports each save as it closes;
// elsewhere, or when asked, the folder is scanned for changed times and sizes at most every
// POLL_SECONDS. It watches the folder and the folders directly in it (the asset root's
// scenes/, templates/, data/), which is how deep the game's files go.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace engine {

class FileWatcher {
public:
    enum class Method { Notify, Poll };
    /// How often a polling watcher scans the folder, in seconds.
    static constexpr double POLL_SECONDS = 0.25;

    /// Notify falls back to polling where the platform has no notification.
    FileWatcher(std::filesystem::path root, Method method = Method::Notify);
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    /// The method in use (Poll when notification could not be set up).
    Method InUse() const { return _method; }
    /// Files written, replaced, made or removed since the last call, relative to the root
    /// with '/' between folders ("scenes/Level01.json"), each once, in name order. Never waits.
    std::vector<std::string> Changes();

private:
    struct Stamp {
        std::filesystem::file_time_type time;
        uintmax_t size;
        bool operator==(const Stamp&) const = default;
    };
    std::map<std::string, Stamp> Scan() const;
    std::vector<std::string> PollChanges();
    std::vector<std::string> NotifyChanges();

    std::filesystem::path _root;
    Method _method;
    int _notify = -1;                     // inotify descriptor
    std::map<int, std::string> _watches;  // watch descriptor -> folder relative to the root
    std::map<std::string, Stamp> _stamps;
    std::chrono::steady_clock::time_point _lastScan;
};

}  // namespace engine

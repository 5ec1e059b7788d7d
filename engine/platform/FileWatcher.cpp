/*
 * Collects the names of changed files through either inotify or repeated scans. The constructor
 * settles which: if inotify cannot start or no folder can be watched, it takes a first scan as the
 * baseline and polls from then on. Changes() then drains the kernel's queue or compares a new scan
 * with the stored one. Both paths gather names in a set, which makes each come out once and in
 * order.
 */
#include "engine/platform/FileWatcher.h"

#include <set>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#define CHARGELINE_INOTIFY 1
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace engine {

namespace fs = std::filesystem;

namespace {

// The folders watched: the root ("") and the folders directly in it.
std::vector<std::string> Folders(const fs::path& root) {
    // The root's entry is there even when the folder cannot be read: the iterator then starts at
    // its end and adds nothing.
    std::vector<std::string> folders{""};
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, error))
        if (entry.is_directory(error)) folders.push_back(entry.path().filename().string());
    return folders;
}

// The root's empty name adds no slash: "" and "a.json" give "a.json", "data" and "a.json" give
// "data/a.json".
std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

}  // namespace

FileWatcher::FileWatcher(fs::path root, Method method) : _root(std::move(root)), _method(method) {
#ifdef CHARGELINE_INOTIFY
    if (_method == Method::Notify) {
        // Non-blocking, because NotifyChanges() reads until the queue is empty and would otherwise
        // wait there for the next save.
        _notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // A save is a write closed, or a file renamed into place (editors that write a copy
        // first), or one made or removed.
        constexpr uint32_t EVENTS = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;
        for (const std::string& folder : _notify >= 0 ? Folders(_root) : std::vector<std::string>{})
            if (int watch = inotify_add_watch(_notify, (_root / folder).c_str(), EVENTS);
                watch >= 0)
                _watches[watch] = folder;
        // With no watch the descriptor would never report anything, so it is given up and the
        // polling branch below takes over.
        if (_notify >= 0 && _watches.empty()) {
            close(_notify);
            _notify = -1;
        }
    }
#endif
    // Also reached when polling was asked for or inotify is not compiled in, as _notify is still
    // -1. The scan is the baseline that keeps files already present from being reported as new.
    if (_notify < 0) {
        _method = Method::Poll;
        _stamps = Scan();
        _lastScan = std::chrono::steady_clock::now();
    }
}

FileWatcher::~FileWatcher() {
#ifdef CHARGELINE_INOTIFY
    if (_notify >= 0) close(_notify);
#endif
}

std::vector<std::string> FileWatcher::Changes() {
    return _method == Method::Notify ? NotifyChanges() : PollChanges();
}

std::map<std::string, FileWatcher::Stamp> FileWatcher::Scan() const {
    std::map<std::string, Stamp> stamps;
    std::error_code error;
    for (const std::string& folder : Folders(_root))
        for (const fs::directory_entry& entry : fs::directory_iterator(_root / folder, error)) {
            if (!entry.is_regular_file(error)) continue;
            Stamp stamp{entry.last_write_time(error), entry.file_size(error)};
            if (!error) stamps[Join(folder, entry.path().filename().string())] = stamp;
        }
    return stamps;
}

std::vector<std::string> FileWatcher::PollChanges() {
    auto now = std::chrono::steady_clock::now();
    // A call that comes too soon loses nothing: _stamps is untouched, so the next scan still finds
    // the difference. After a scan at 0 s, calls at 0.1 and 0.2 s return empty and one at 0.3 s
    // scans.
    if (std::chrono::duration<double>(now - _lastScan).count() < POLL_SECONDS) return {};
    _lastScan = now;
    std::map<std::string, Stamp> stamps = Scan();
    std::set<std::string> changed;
    for (const auto& [name, stamp] : stamps)
        if (auto it = _stamps.find(name); it == _stamps.end() || !(it->second == stamp))
            changed.insert(name);
    // Names only in the old scan are files that have gone.
    for (const auto& [name, stamp] : _stamps)
        if (!stamps.count(name)) changed.insert(name);
    _stamps = std::move(stamps);
    return {changed.begin(), changed.end()};
}

std::vector<std::string> FileWatcher::NotifyChanges() {
    std::set<std::string> changed;
#ifdef CHARGELINE_INOTIFY
    // Aligned because the bytes are read in place as inotify_event.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t got = read(_notify, buffer, sizeof buffer);
        if (got <= 0) break;  // EAGAIN: nothing more for now
        for (char* at = buffer; at < buffer + got;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            // Events vary in length, the name following the fixed part. Stepping on before the
            // checks lets a skipped event be passed over too.
            at += sizeof(inotify_event) + event->len;
            auto folder = _watches.find(event->wd);
            if (folder == _watches.end() || event->len == 0 || (event->mask & IN_ISDIR)) continue;
            changed.insert(Join(folder->second, event->name));
        }
    }
#endif
    return {changed.begin(), changed.end()};
}

}  // namespace engine

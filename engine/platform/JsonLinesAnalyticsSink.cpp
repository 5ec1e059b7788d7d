/*
 * Turns analytics events into JSON lines and appends them through a POSIX file descriptor. Write()
 * opens the file if needed, formats the event and loops until every byte is out; an error while
 * writing closes the descriptor, so the next event goes through Open() again. Open() also works
 * out _needsBreak, which tells Write() to begin on a fresh line. Failures of either go to
 * Failed(), which stays quiet after the first until a write succeeds.
 */
#include "engine/platform/JsonLinesAnalyticsSink.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// HOME comes first, then the user database's entry for the current user, and an empty path if
// neither gives one. getpwuid_r returns 0 with `found` null when there is no such user, hence both
// checks. pw_dir points into `buffer`, and the returned path copies it before the buffer goes.
fs::path HomeFolder() {
    fs::path home = Env("HOME");
    if (!home.empty()) return home;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return {};
}

nlohmann::ordered_json ToJson(const AnalyticsValue& value) {
    return std::visit([](const auto& v) { return nlohmann::ordered_json(v); }, value);
}

}  // namespace

JsonLinesAnalyticsSink::JsonLinesAnalyticsSink(fs::path path, Log& log)
    : _path(std::move(path)), _log(log) {}

JsonLinesAnalyticsSink::~JsonLinesAnalyticsSink() {
    Close();
}

fs::path JsonLinesAnalyticsSink::DefaultPath() {
    // The XDG base directory rules say relative values are to be ignored.
    if (fs::path data = Env("XDG_DATA_HOME"); data.is_absolute())
        return data / "chargeline" / "analytics.jsonl";
    fs::path home = HomeFolder();
    // Joining onto an empty home would give a relative path under the working directory; an empty
    // path makes Open() refuse instead.
    if (home.empty()) return {};
    return home / ".local" / "share" / "chargeline" / "analytics.jsonl";
}

std::string JsonLinesAnalyticsSink::FormatTimestamp(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    auto milliseconds = floor<std::chrono::milliseconds>(time).time_since_epoch().count();
    // Rounds down for times before 1970 as well, which keeps the fraction in 0..999: -1 ms gives
    // (-1 - 999) / 1000 = -1 s and a fraction of -1 + 1000 = 999. Plain division would give second
    // 0 and a fraction of -1.
    auto seconds =
        std::time_t(milliseconds >= 0 ? milliseconds / 1000 : (milliseconds - 999) / 1000);
    int fraction = int(milliseconds - int64_t(seconds) * 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[40];
    size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03dZ", fraction);
    return text;
}

std::string JsonLinesAnalyticsSink::FormatLine(const AnalyticsEvent& event) {
    nlohmann::ordered_json properties = nlohmann::ordered_json::object();
    for (const auto& [key, value] : event.properties)
        properties[key] = ToJson(value);
    // ordered_json keeps the keys in the order written here, where the plain json type would sort
    // them by name.
    nlohmann::ordered_json line = {
        {"timestamp", FormatTimestamp(event.timestamp)},
        {"sessionId", event.sessionId},
        {"event", ToString(event.kind)},
        {"level", event.level},
        {"completed", event.completed ? nlohmann::ordered_json(*event.completed) : nullptr},
        {"score", event.score ? nlohmann::ordered_json(*event.score) : nullptr},
        {"properties", properties}};
    // A non-finite score is written as null: JSON has no such numbers.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void JsonLinesAnalyticsSink::Write(const AnalyticsEvent& event) {
    std::string error;
    if (_fd < 0 && !Open(error)) return Failed(error);
    std::string bytes = (_needsBreak ? "\n" : "") + FormatLine(event) + "\n";
    const char* data = bytes.data();
    size_t left = bytes.size();
    // write() may take fewer bytes than asked, so the loop goes on with the rest, and a call
    // interrupted by a signal is repeated. A result of 0 counts as a failure, or the loop could
    // spin without progress.
    while (left > 0) {
        ssize_t written = ::write(_fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // Part of the line may be in the file: reopening checks its last byte again.
            Close();
            return Failed(std::strerror(written < 0 ? errno : EIO));
        }
        data += written;
        left -= size_t(written);
    }
    // Cleared only once the whole line is out: the file now ends with a break, and the next
    // failure is news again.
    _needsBreak = false;
    _failureLogged = false;
}

std::string JsonLinesAnalyticsSink::OpenNow() {
    std::string error;
    // The descriptor stays open, so the first Write() goes straight to writing.
    if (_fd < 0) Open(error);
    return error;
}

bool JsonLinesAnalyticsSink::Open(std::string& error) {
    if (_path.empty()) {
        error = "no data folder (HOME is not set)";
        return false;
    }
    std::error_code made;
    // A bare file name has no parent folder to make; a folder that already exists is no error.
    if (_path.has_parent_path()) fs::create_directories(_path.parent_path(), made);
    if (made) {
        error = "cannot make its folder: " + made.message();
        return false;
    }
    // Only a regular file: a write to a pipe nobody reads, or to a device, can wait for good,
    // and the frame waits with it. Non-blocking so that the open itself never waits either (a
    // regular file ignores the flag afterwards).
    _fd = ::open(_path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                 0644);
    if (_fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // Checks the open descriptor rather than the path, so the file judged is the very one that
    // will be written.
    error = RegularFileProblem(_fd);
    if (!error.empty()) {
        Close();
        return false;
    }
    struct stat status {};
    char last = '\n';
    // Reads the last byte, which is why the file is opened for reading too: at size 120 that is
    // offset 119. An empty file, or one whose last byte cannot be read, gets no break.
    _needsBreak = ::fstat(_fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
                  ::pread(_fd, &last, 1, status.st_size - 1) == 1 && last != '\n';
    return true;
}

void JsonLinesAnalyticsSink::Close() {
    if (_fd >= 0) ::close(_fd);
    // -1 makes a second Close() harmless and sends the next Write() back to Open().
    _fd = -1;
}

void JsonLinesAnalyticsSink::Failed(const std::string& error) {
    if (_failureLogged) return;
    _failureLogged = true;
    _log.Error("Analytics: cannot write '" + _path.string() + "': " + error +
               "; events are dropped until a write succeeds");
}

}  // namespace engine

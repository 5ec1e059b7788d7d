#include "engine/prefs/Preferences.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
    fs::path result = path;
    result += std::string(suffix);
    return result;
}

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

bool FitsInt(const nlohmann::json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= std::uint64_t(INT_MAX);
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        return number >= INT_MIN && number <= INT_MAX;
    }
    return false;  // floats, booleans and the rest: get<int>() would silently convert them
}

// Returns an empty string on success, otherwise why the contents are unusable.
std::string ParseValues(const std::string& text, std::map<std::string, int, std::less<>>& out) {
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {  // also a number past double range
        return std::string("not valid JSON: ") + error.what();
    }
    if (!document.is_object()) return "not a JSON object";
    for (const auto& [key, value] : document.items()) {
        if (!FitsInt(value)) return "the value of \"" + key + "\" is not an integer in int range";
        out[key] = value.get<int>();
    }
    return {};
}

// POSIX calls rather than ofstream so the bytes can be fsynced before the rename.
std::error_code WriteFileDurably(const fs::path& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return {errno, std::generic_category()};
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            return {error, std::generic_category()};
        }
        data += written;
        left -= size_t(written);
    }
    if (::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        return {error, std::generic_category()};
    }
    if (::close(fd) != 0) return {errno, std::generic_category()};
    return {};
}

// Makes the rename itself survive a power loss; a failure here does not undo the save.
void SyncDirectory(const fs::path& directory) {
    int fd =
        ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void Preferences::Open(const fs::path& path) {
    _path = path;
    _values.clear();
    _changed = false;
    _writeFailureLogged = false;

    std::error_code ec;
    if (fs::status(path, ec).type() == fs::file_type::not_found) return;

    std::string reason;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = "it could not be opened";
    } else {
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad()) {
            reason = "it could not be read";
        } else {
            reason = ParseValues(text, _values);
        }
    }
    if (reason.empty()) return;
    _values.clear();
    in.close();

    fs::path aside;
    for (int n = 1;; ++n) {
        aside = WithSuffix(path, ".corrupt-" + std::to_string(n));
        if (fs::symlink_status(aside, ec).type() == fs::file_type::not_found) break;
    }
    fs::rename(path, aside, ec);
    if (ec) {
        // Saving would replace the only copy of the unreadable file, so stay in memory.
        _log.Error("Preferences: " + Quoted(path) + " could not be read (" + reason +
                   ") nor moved to " + Quoted(aside) + " (" + ec.message() +
                   "); preferences will not be saved");
        _path.clear();
        return;
    }
    _log.Warning("Preferences: " + Quoted(path) + " could not be read (" + reason +
                 "); kept it as " + Quoted(aside) + " and started empty");
}

int Preferences::GetInt(std::string_view key, int defaultValue) const {
    auto it = _values.find(key);
    return it == _values.end() ? defaultValue : it->second;
}

void Preferences::SetInt(std::string_view key, int value) {
    auto it = _values.find(key);
    if (it == _values.end()) {
        _values.emplace(std::string(key), value);
    } else if (it->second != value) {
        it->second = value;
    } else {
        return;
    }
    _changed = true;
}

bool Preferences::HasKey(std::string_view key) const {
    return _values.find(key) != _values.end();
}

void Preferences::DeleteKey(std::string_view key) {
    auto it = _values.find(key);
    if (it == _values.end()) return;
    _values.erase(it);
    _changed = true;
}

void Preferences::DeleteAll() {
    if (_values.empty()) return;
    _values.clear();
    _changed = true;
}

bool Preferences::Save() {
    if (_path.empty()) return false;

    std::string failure;
    std::string bytes;
    try {
        nlohmann::json document = nlohmann::json::object();
        for (const auto& [key, value] : _values)
            document[key] = value;
        bytes = document.dump(4) + "\n";
    } catch (const nlohmann::json::exception& error) {
        // A key that is not UTF-8 cannot be written as JSON.
        failure = error.what();
    }

    fs::path tmp = WithSuffix(_path, ".tmp");
    std::error_code ec;
    if (failure.empty() && _path.has_parent_path()) {
        fs::create_directories(_path.parent_path(), ec);
        if (ec) failure = "cannot create " + Quoted(_path.parent_path()) + ": " + ec.message();
    }
    if (failure.empty()) {
        ec = WriteFileDurably(tmp, bytes);
        if (ec) failure = "cannot write " + Quoted(tmp) + ": " + ec.message();
    }
    if (failure.empty()) {
        fs::rename(tmp, _path, ec);
        if (ec) {
            failure = "cannot rename " + Quoted(tmp) + " to " + Quoted(_path) + ": " + ec.message();
            fs::remove(tmp, ec);
        }
    }

    if (!failure.empty()) {
        if (!_writeFailureLogged) {
            _log.Error("Preferences: saving " + Quoted(_path) +
                       " failed, values are kept in memory (" + failure + ")");
            _writeFailureLogged = true;
        }
        return false;
    }
    SyncDirectory(_path.parent_path());
    _changed = false;
    _writeFailureLogged = false;
    return true;
}

void Preferences::SaveIfChanged() {
    if (_changed) Save();
}

fs::path Preferences::DefaultPath() {
    auto env = [](const char* name) -> std::string {
        const char* value = std::getenv(name);
        return value ? value : "";
    };
    if (std::string explicitPath = env("CHARGELINE_PREFS"); !explicitPath.empty()) {
        return explicitPath;
    }
    // The XDG base directory rules say relative values are to be ignored.
    if (fs::path config = env("XDG_CONFIG_HOME"); config.is_absolute()) {
        return config / "chargeline" / "prefs.json";
    }
    fs::path home = env("HOME");
    if (home.empty()) {
        passwd entry{};
        passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir) {
            home = found->pw_dir;
        }
    }
    // No home at all leaves an empty path, which keeps the store in memory.
    if (home.empty()) return {};
    return home / ".config" / "chargeline" / "prefs.json";
}

}  // namespace engine

#include "engine/prefs/Preferences.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "engine/core/Files.h"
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
    } catch (const nlohmann::json::exception& error) {
        // Not only syntax: a number too large for a double is an out_of_range error.
        return std::string("not valid JSON: ") + error.what();
    }
    if (!document.is_object()) return "not a JSON object";
    for (const auto& [key, value] : document.items()) {
        if (!FitsInt(value)) return "the value of \"" + key + "\" is not an integer in int range";
        out[key] = value.get<int>();
    }
    return {};
}

}  // namespace

Preferences::~Preferences() {
    LeaveItems();
}

void Preferences::LeaveItems() {
    if (_items) _items->WhenLeaving(nullptr);
    _items.reset();
}

void Preferences::Reset() {
    _path.clear();
    LeaveItems();
    _itemName.clear();
    _values.clear();
    _changed = false;
    _writeFailureLogged = false;
}

void Preferences::Open(const fs::path& path) {
    Reset();
    _path = path;
    if (path.empty()) return;

    // Through a symbolic link, the file it names is the one read, kept aside and replaced.
    fs::path target;
    if (std::string problem = WriteTarget(path, target); !problem.empty()) {
        _log.Error("Preferences: " + Quoted(path) + " " + problem +
                   "; preferences will not be saved");
        _path.clear();
        return;
    }
    std::error_code ec;
    if (fs::symlink_status(target, ec).type() == fs::file_type::not_found) return;

    std::string text;
    std::string reason = ReadWholeFile(target, text);
    if (reason.empty()) reason = ParseValues(text, _values);
    if (reason.empty()) return;
    _values.clear();

    fs::path aside;
    for (int n = 1;; ++n) {
        aside = WithSuffix(target, ".corrupt-" + std::to_string(n));
        if (fs::symlink_status(aside, ec).type() == fs::file_type::not_found) break;
    }
    fs::rename(target, aside, ec);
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

void Preferences::OpenItem(std::shared_ptr<PreferencesItemStore> items, std::string name) {
    Reset();
    std::optional<std::string> text = items->Read(name);
    _items = std::move(items);
    _itemName = std::move(name);
    _items->WhenLeaving([this] { SaveIfChanged(); });
    if (!text) return;
    std::string reason = ParseValues(*text, _values);
    if (reason.empty()) return;
    _values.clear();

    std::string aside;
    for (int n = 1;; ++n) {
        aside = _itemName + ".corrupt-" + std::to_string(n);
        if (!_items->Read(aside)) break;
    }
    std::string problem = _items->Write(aside, *text);
    if (problem.empty()) {
        _log.Warning("Preferences: " + Quoted(_itemName) + " could not be read (" + reason +
                     "); kept it as " + Quoted(aside) + " and started empty");
        return;
    }
    // A store with a quota (the browser's, a few megabytes) may hold a huge item but not a
    // second copy of it. Keeping the only copy would block every save for good, so as much of
    // the copy as fits is kept, or none, and the fresh preferences replace the item.
    size_t kept = KeepPrefix(aside, *text);
    if (kept > 0)
        _log.Warning("Preferences: " + Quoted(_itemName) + " could not be read (" + reason +
                     "); kept its first " + std::to_string(kept) + " of " +
                     std::to_string(text->size()) + " bytes as " + Quoted(aside) +
                     " (the whole did not fit: " + problem + ") and started empty");
    else
        _log.Warning("Preferences: " + Quoted(_itemName) + " could not be read (" + reason +
                     ") nor copied to " + Quoted(aside) + " (" + problem +
                     "); dropped it and started empty");
}

size_t Preferences::KeepPrefix(const std::string& aside, const std::string& text) {
    for (size_t size = text.size() / 2; size >= MIN_KEPT_PREFIX; size /= 2) {
        size_t cut = size;
        // Cut before a UTF-8 continuation byte's character, so the copy stays text.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        if (_items->Write(aside, text.substr(0, cut)).empty()) return cut;
    }
    return 0;
}

void Preferences::SaveTo(const fs::path& path) {
    LeaveItems();
    _itemName.clear();
    _path = path;
    _changed = true;
    _writeFailureLogged = false;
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
    if (_path.empty() && !_items) return false;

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

    if (failure.empty()) failure = _items ? _items->Write(_itemName, bytes) : WriteFile(bytes);

    if (!failure.empty()) {
        if (!_writeFailureLogged) {
            _log.Error("Preferences: saving " + Quoted(_items ? fs::path(_itemName) : _path) +
                       " failed, values are kept in memory (" + failure + ")");
            _writeFailureLogged = true;
        }
        return false;
    }
    _changed = false;
    _writeFailureLogged = false;
    return true;
}

std::string Preferences::WriteFile(const std::string& bytes) {
    fs::path target;
    if (std::string problem = WriteTarget(_path, target); !problem.empty())
        return Quoted(_path) + " " + problem;
    std::error_code ec;
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) return "cannot create " + Quoted(target.parent_path()) + ": " + ec.message();
    }
    // The temporary an older build wrote under one fixed name (ReplaceFile clears its own).
    fs::path older = WithSuffix(target, ".tmp");
    if (fs::symlink_status(older, ec).type() == fs::file_type::regular) fs::remove(older, ec);
    return ReplaceFile(target, bytes);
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

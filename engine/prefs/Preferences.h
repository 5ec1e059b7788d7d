// The preferences store: integer values by text key in one JSON file ({"key": 3, ...}).
// Changes are written by the end of the frame in which they happened (the world calls
// SaveIfChanged) and at quit, by writing a new file and renaming it over the old one, so a
// crash leaves the old file or the new one, never a broken one; processes saving one file at
// the same time take turns, and each one's values land whole or not at all. A symbolic link
// is followed to the file it names, which is the one read and replaced. A file that cannot be
// read is kept aside under a new name, a warning is logged and the store starts empty.
//
// Where there is no file system to keep it in (the browser), the same JSON lives in one
// named item of a PreferencesItemStore (its local storage), read and set aside the same way
// and written whole by each save. Such a store can be left without a quit (the page hidden,
// or closed with no chance to run one): the store says when, and what changed is saved then.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Log;

/// Named texts read and replaced whole: the browser's local storage, or memory in tests.
class PreferencesItemStore {
public:
    virtual ~PreferencesItemStore() = default;
    /// The item's text; nothing when there is no item of that name.
    virtual std::optional<std::string> Read(const std::string& name) = 0;
    /// Replaces the item whole. Empty on success, otherwise why it failed.
    virtual std::string Write(const std::string& name, const std::string& text) = 0;
    /// From now on calls `leaving` whenever what is in memory may be lost without a quit (the
    /// page hidden or closed); an empty function stops the calls. A store that has no such
    /// moment never calls it.
    virtual void WhenLeaving(std::function<void()> leaving) { (void)leaving; }
};

class Preferences {
public:
    /// A store that lives in memory only until Open() gives it a file.
    explicit Preferences(Log& log) : _log(log) {}
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    /// Reads `path` (a missing file is an empty store). A file that is not a JSON object of
    /// integers is renamed to "<path>.corrupt-N" (the first free N from 1), a warning naming
    /// both paths is logged, and the store starts empty. A folder, device or other non-regular
    /// file at `path` is left alone: an error is logged and the store stays in memory.
    void Open(const std::filesystem::path& path);
    const std::filesystem::path& Path() const { return _path; }
    /// Keeps the store in the item `name` of `items` instead of a file (see the top). An item
    /// that is not a JSON object of integers is copied to "<name>.corrupt-N" (the first free N
    /// from 1) with a warning, and the store starts empty. When the whole copy cannot be
    /// written (a quota that holds the item but not a second copy of it), the longest half,
    /// quarter, ... of it that can be is kept, or none, with a warning that says which; the
    /// next save replaces the item. When `items` says the page is being left, what changed is
    /// saved at once.
    void OpenItem(std::shared_ptr<PreferencesItemStore> items, std::string name);
    /// Saves to `path` from now on without reading it: the values stay the ones in memory, and
    /// the file gets them by the end of the frame (a replay starts from the values its
    /// recording began with, whatever the file holds).
    void SaveTo(const std::filesystem::path& path);

    using Values = std::map<std::string, int, std::less<>>;
    const Values& AllValues() const { return _values; }

    int GetInt(std::string_view key, int defaultValue = 0) const;
    void SetInt(std::string_view key, int value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    /// Writes the file now (a uniquely named temporary beside it, flushed, renamed over it),
    /// holding a lock on its folder that other savers of the file wait for. A failure is
    /// logged as an error and the values stay in memory; returns whether the file was written.
    bool Save();
    /// Saves when something changed since the last save; called at the end of every frame.
    void SaveIfChanged();
    bool Changed() const { return _changed; }

    /// The default location: $CHARGELINE_PREFS when set, else
    /// $XDG_CONFIG_HOME/chargeline/prefs.json, else ~/.config/chargeline/prefs.json.
    static std::filesystem::path DefaultPath();

private:
    void Reset();
    void LeaveItems();
    /// Writes the longest of text's halvings (down to MIN_KEPT_PREFIX bytes) that `_items`
    /// takes as `aside`; its size, or 0 when none was taken.
    size_t KeepPrefix(const std::string& aside, const std::string& text);
    static constexpr size_t MIN_KEPT_PREFIX = 1024;
    std::string WriteFile(const std::string& bytes);

    Log& _log;
    std::filesystem::path _path;
    std::shared_ptr<PreferencesItemStore> _items;  // with _itemName, instead of _path
    std::string _itemName;
    Values _values;
    bool _changed = false;
    bool _writeFailureLogged = false;  // one error per run of failures, not one per frame
};

}  // namespace engine

/*
 * Drives the int store through opening, changing and saving, then compares what it left behind
 * with what was expected. Most tests share a fixture that gives each of them a temporary directory
 * and a log whose lines are captured; they prepare a file, let the store work on it and read the
 * bytes back through helpers that do not go through the store. A derived fixture adds an in-memory
 * item store for the browser side, and a separate one checks how environment variables choose the
 * default path. Log output is part of what is tested: ordinary use stays silent, a broken file
 * gives a warning, and a run of failed saves gives one error. Environment variables, the file size
 * limit and the signal handler belong to the whole process, so whatever changes them also puts
 * them back.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/Preferences.h"

namespace {

namespace fs = std::filesystem;
using engine::CaptureLogSink;
using engine::Log;
using engine::LogLevel;
using engine::Preferences;
using nlohmann::json;

// A file that cannot be opened gives an empty string, the same as an empty file, so a test that
// must tell the two apart checks for existence as well.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates and rewrites in place, following a link and keeping the inode. The flush comes before
// the check so that a write error shows here and not in the destructor, which would swallow it. A
// failed ASSERT leaves this helper alone; the calling test is marked failed but runs on.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.flush()) << path;
}

// Malformed text, and the empty text of a missing file, make the parser throw, which fails the
// calling test.
json ParseFile(const fs::path& path) {
    return json::parse(ReadBytes(path));
}

// Tests compare the whole set, so a leftover file shows up whatever name it has. Subdirectories
// are listed by name but not entered.
std::set<std::string> FileNames(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Appending with += adds no separator, unlike /, so prefs.json becomes prefs.json.tmp and not
// prefs.json/.tmp. The path is taken by value, which leaves the caller's unchanged.
fs::path WithSuffix(fs::path path, const std::string& suffix) {
    path += suffix;
    return path;
}

// A plain substring search: prefs.json is also found within prefs.json.corrupt-1.
bool Mentions(const std::string& message, const fs::path& path) {
    return message.find(path.string()) != std::string::npos;
}

// GoogleTest builds a new fixture object for each test, so neither files nor captured log lines
// carry over from one test to the next.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in the buffer it is given, so the pattern has to be a writable
        // string, and the directory's real name can be read from it only after the call.
        std::string pattern = (fs::temp_directory_path() / "prefs-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        prefsPath = dir / "prefs.json";
        log.AddSink(capture);
    }

    void TearDown() override {
        // TearDown runs even when SetUp failed. The error_code overload reports trouble through
        // ec, so a directory that cannot be removed raises no exception.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Copies the texts of one level in the order they were logged; lines of higher or lower levels
    // are left out.
    std::vector<std::string> Messages(LogLevel level) const {
        std::vector<std::string> messages;
        for (const auto& line : capture->Lines()) {
            if (line.level == level) messages.push_back(line.message);
        }
        return messages;
    }

    fs::path dir;
    fs::path prefsPath;
    Log log;
    std::shared_ptr<CaptureLogSink> capture = std::make_shared<CaptureLogSink>();
};

TEST_F(PreferencesTest, ValuesSurviveSaveAndReopen) {
    // The keys stress JSON escaping (quote, backslash, text beyond ASCII, the empty name) and the
    // values cover both ends of the int range. Zero is there because it is also what GetInt
    // returns for a missing key by default.
    const std::vector<std::pair<std::string, int>> values = {
        {"LastSavedLevelNumber", 3},
        {"", 1},
        {"with space", -5},
        {"quote\"back\\slash", 42},
        {"ünïcödé ✓", 7},
        {"max", INT_MAX},
        {"min", INT_MIN},
        {"zero", 0},
    };
    {
        // The inner scope ends the first store before the file is read back, so what the second
        // store knows can have come from the file alone.
        Preferences prefs(log);
        prefs.Open(prefsPath);
        for (const auto& [key, value] : values)
            prefs.SetInt(key, value);
        EXPECT_TRUE(prefs.Changed());
        ASSERT_TRUE(prefs.Save());
        EXPECT_FALSE(prefs.Changed());
    }

    // Comparing parsed objects leaves the order of keys and the white space in the file free to
    // change.
    json expected = json::object();
    for (const auto& [key, value] : values)
        expected[key] = value;
    EXPECT_EQ(ParseFile(prefsPath), expected);

    Preferences reopened(log);
    reopened.Open(prefsPath);
    EXPECT_EQ(reopened.Path(), prefsPath);
    for (const auto& [key, value] : values) {
        EXPECT_TRUE(reopened.HasKey(key)) << key;
        // 999 is none of the stored values, so a lookup that fell back to its default would show.
        EXPECT_EQ(reopened.GetInt(key, 999), value) << key;
    }
    EXPECT_FALSE(reopened.Changed());
    EXPECT_TRUE(capture->Lines().empty());
}

TEST_F(PreferencesTest, ReadsHandWrittenFileIncludingIntLimits) {
    // Text the store would not write itself: odd white space and both int limits. -2147483648 has
    // no positive counterpart in an int, so reading the digits first and negating them afterwards
    // would overflow.
    WriteBytes(prefsPath, "\n  {\"max\" : 2147483647,\n\t\"min\": -2147483648, \"a\": 0}  \n");
    Preferences prefs(log);
    prefs.Open(prefsPath);
    EXPECT_EQ(prefs.GetInt("max"), INT_MAX);
    EXPECT_EQ(prefs.GetInt("min"), INT_MIN);
    EXPECT_TRUE(prefs.HasKey("a"));
    EXPECT_TRUE(capture->Lines().empty());
    // A good file stays where it is; moving it away is kept for files that cannot be read.
    EXPECT_TRUE(fs::exists(prefsPath));
}

TEST_F(PreferencesTest, OpenReplacesWhatTheStoreHeldBefore) {
    const fs::path other = dir / "other.json";
    WriteBytes(other, R"({"b": 2})");
    Preferences prefs(log);
    // Set before any file is open: opening one discards this value and the pending change with it.
    prefs.SetInt("a", 1);
    prefs.Open(other);
    EXPECT_FALSE(prefs.HasKey("a"));
    EXPECT_EQ(prefs.GetInt("b"), 2);
    EXPECT_FALSE(prefs.Changed());

    // This path has no file, yet opening it must still clear the values of the previous one.
    prefs.Open(prefsPath);
    EXPECT_FALSE(prefs.HasKey("b"));
    EXPECT_EQ(prefs.Path(), prefsPath);
}

TEST_F(PreferencesTest, SaveToWritesTheValuesInMemoryOverTheFileWithoutReadingIt) {
    // A replay starts from its recording's values: the file's own, even a broken one, are
    // neither read nor kept aside.
    WriteBytes(prefsPath, "{\"old\": 9, broken");
    // The broken text makes an accidental read visible: it would leave a .corrupt-1 file and a log
    // line, both ruled out below.
    Preferences prefs(log);
    prefs.SetInt("a", 1);
    prefs.SaveTo(prefsPath);
    EXPECT_EQ(prefs.Path(), prefsPath);
    EXPECT_FALSE(prefs.HasKey("old"));
    prefs.SaveIfChanged();
    EXPECT_EQ(ParseFile(prefsPath), json({{"a", 1}}));
    EXPECT_FALSE(fs::exists(dir / "prefs.json.corrupt-1"));
    EXPECT_TRUE(capture->Lines().empty());
}

TEST_F(PreferencesTest, GetIntFallsBackToDefaultWithoutStoringIt) {
    Preferences prefs(log);
    prefs.Open(prefsPath);
    EXPECT_EQ(prefs.GetInt("missing"), 0);
    // Asking twice with different defaults shows that the first lookup did not store its 0 under
    // the key.
    EXPECT_EQ(prefs.GetInt("missing", -7), -7);
    EXPECT_FALSE(prefs.HasKey("missing"));
    EXPECT_FALSE(prefs.Changed());

    prefs.SetInt("present", 4);
    EXPECT_EQ(prefs.GetInt("present", -7), 4);
}

TEST_F(PreferencesTest, DeletionsArePersisted) {
    WriteBytes(prefsPath, R"({"a": 1, "b": 2, "c": 3})");
    Preferences prefs(log);
    prefs.Open(prefsPath);
    prefs.DeleteKey("a");
    EXPECT_FALSE(prefs.HasKey("a"));
    EXPECT_EQ(prefs.GetInt("a", -1), -1);
    EXPECT_TRUE(prefs.HasKey("b"));
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(ParseFile(prefsPath), json({{"b", 2}, {"c", 3}}));

    prefs.DeleteAll();
    EXPECT_FALSE(prefs.HasKey("b"));
    EXPECT_FALSE(prefs.HasKey("c"));
    ASSERT_TRUE(prefs.Save());
    // An emptied store is saved as an empty JSON object; the file is not removed.
    EXPECT_EQ(ParseFile(prefsPath), json::object());

    Preferences reopened(log);
    reopened.Open(prefsPath);
    EXPECT_FALSE(reopened.HasKey("b"));
    EXPECT_FALSE(reopened.HasKey("c"));
}

// The change mark is raised by operations that alter the values in memory, and it is not worked
// out by comparing them with the file. That is why setting "a" to 5 and back to 1 still counts as
// a change, while setting it to the 1 it already holds does not.
TEST_F(PreferencesTest, OnlyRealChangesMarkTheStoreChanged) {
    struct Case {
        const char* name;
        std::function<void(Preferences&)> act;
        bool changed;
    };
    const Case cases[] = {
        {"set same value", [](Preferences& p) { p.SetInt("a", 1); }, false},
        {"set new value", [](Preferences& p) { p.SetInt("a", 2); }, true},
        {"add key holding the default", [](Preferences& p) { p.SetInt("b", 0); }, true},
        {"delete missing key", [](Preferences& p) { p.DeleteKey("missing"); }, false},
        {"delete present key", [](Preferences& p) { p.DeleteKey("a"); }, true},
        {"delete all", [](Preferences& p) { p.DeleteAll(); }, true},
        {"delete all when empty",
         [](Preferences& p) {
             p.DeleteKey("a");
             // Deleting "a" raised the mark, and this save lowers it again. Without it the
             // DeleteAll on the empty store would be blamed for the earlier change.
             ASSERT_TRUE(p.Save());
             p.DeleteAll();
         },
         false},
        {"change and change back",
         [](Preferences& p) {
             p.SetInt("a", 5);
             p.SetInt("a", 1);
         },
         true},
    };
    // Each case starts from a rewritten file and a new store, so a case that saves, as one does,
    // cannot affect those after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(prefsPath, R"({"a": 1})");
        Preferences prefs(log);
        prefs.Open(prefsPath);
        ASSERT_FALSE(prefs.Changed());
        c.act(prefs);
        EXPECT_EQ(prefs.Changed(), c.changed);
    }
}

TEST_F(PreferencesTest, MissingFileStartsEmptyAndSaveCreatesParentDirectories) {
    const fs::path nested = dir / "a" / "b" / "prefs.json";
    Preferences prefs(log);
    prefs.Open(nested);
    EXPECT_FALSE(prefs.HasKey("anything"));
    EXPECT_FALSE(prefs.Changed());
    // Directories are made when saving, so a player who changes nothing gets no empty folders.
    EXPECT_FALSE(fs::exists(dir / "a")) << "opening must not create anything";

    prefs.SetInt("k", 9);
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(ParseFile(nested), json({{"k", 9}}));
    EXPECT_TRUE(capture->Lines().empty());
}

TEST_F(PreferencesTest, SaveReplacesTheOldFileWholeWithoutLeftovers) {
    // Longer than what gets written, so an in-place write would leave a tail behind.
    std::string old = R"({"old": 1, "a": 5, "padding": 123456789})" + std::string(4096, ' ');
    WriteBytes(prefsPath, old);
    // The link keeps the old inode reachable: a file rewritten in place would change it too.
    fs::create_hard_link(prefsPath, dir / "old-link");

    Preferences prefs(log);
    prefs.Open(prefsPath);
    prefs.DeleteKey("old");
    prefs.DeleteKey("padding");
    prefs.SetInt("a", 6);
    ASSERT_TRUE(prefs.Save());

    EXPECT_EQ(ParseFile(prefsPath), json({{"a", 6}}));
    EXPECT_EQ(ReadBytes(dir / "old-link"), old);
    // The exact set also proves that no temporary file is left after the replacement.
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"prefs.json", "old-link"}));
}

TEST_F(PreferencesTest, StaleTempFileFromACrashIsIgnoredAndReplaced) {
    const fs::path tmp = WithSuffix(prefsPath, ".tmp");
    WriteBytes(prefsPath, R"({"a": 1})");
    // The temporary file holds 2 where the real one holds 1, so the value read next tells which of
    // them was opened.
    WriteBytes(tmp, R"({"a": 2, "half-written)");

    Preferences prefs(log);
    prefs.Open(prefsPath);
    EXPECT_EQ(prefs.GetInt("a"), 1);
    prefs.SetInt("b", 2);
    ASSERT_TRUE(prefs.Save());

    EXPECT_EQ(ParseFile(prefsPath), json({{"a", 1}, {"b", 2}}));
    EXPECT_FALSE(fs::exists(tmp));
    EXPECT_TRUE(capture->Lines().empty());
}

TEST_F(PreferencesTest, SaveIfChangedWritesOnlyAfterAChange) {
    WriteBytes(prefsPath, R"({"a": 1})");
    Preferences prefs(log);
    prefs.Open(prefsPath);

    // Anything written over this marker shows that a save happened.
    const std::string marker = R"({"written by": 0})";
    // Written behind the store's back. The store keeps its values in memory and does not look at
    // the file again, so it still holds a = 1 in the steps below.
    WriteBytes(prefsPath, marker);
    prefs.SaveIfChanged();
    EXPECT_EQ(ReadBytes(prefsPath), marker);

    prefs.SetInt("a", 1);
    prefs.SaveIfChanged();
    EXPECT_EQ(ReadBytes(prefsPath), marker) << "setting the same value is no change";

    prefs.SetInt("a", 2);
    prefs.SaveIfChanged();
    EXPECT_EQ(ParseFile(prefsPath), json({{"a", 2}}));
    EXPECT_FALSE(prefs.Changed());

    // The marker goes back in place because the save above replaced it; a second write would show
    // once more.
    WriteBytes(prefsPath, marker);
    prefs.SaveIfChanged();
    EXPECT_EQ(ReadBytes(prefsPath), marker) << "a save clears the change";
}

// Having no file is a mode of its own and not a failure: Save returns false but logs nothing, and
// the values stay usable and marked as changed.
TEST_F(PreferencesTest, StoreWithoutFileKeepsValuesAndSavesNothing) {
    Preferences prefs(log);
    EXPECT_TRUE(prefs.Path().empty());
    prefs.SetInt("a", 3);
    EXPECT_FALSE(prefs.Save());
    prefs.SaveIfChanged();
    EXPECT_EQ(prefs.GetInt("a"), 3);
    EXPECT_TRUE(prefs.Changed());
    EXPECT_TRUE(capture->Lines().empty());
}

TEST_F(PreferencesTest, WriteFailureLogsOneErrorPerRunOfFailures) {
    // A regular file where a directory should be fails even for root.
    const fs::path blocker = dir / "blocker";
    const fs::path path = blocker / "prefs.json";
    WriteBytes(blocker, "not a directory");

    Preferences prefs(log);
    prefs.Open(path);
    // A path below a regular file cannot exist, and opening it is treated like any missing file.
    // The trouble is reported when a save needs the directory.
    EXPECT_TRUE(capture->Lines().empty());
    prefs.SetInt("a", 1);
    // Both calls fail in each round, and since a failed save keeps the change mark, SaveIfChanged
    // has a reason to try again every time. A game saving at each frame's end would flood the log
    // if each failure were reported.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_FALSE(prefs.Save());
        prefs.SaveIfChanged();
    }
    auto errors = Messages(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(Mentions(errors[0], path)) << errors[0];
    EXPECT_EQ(prefs.GetInt("a"), 1);
    EXPECT_TRUE(prefs.Changed());
    EXPECT_EQ(ReadBytes(blocker), "not a directory");

    // With the blocker gone the same path can be created, and the value still pending from the
    // failures is saved without being set again.
    fs::remove(blocker);
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(ParseFile(path), json({{"a", 1}}));
    EXPECT_FALSE(prefs.Changed());

    // After a success, the next failure is news again.
    fs::remove_all(blocker);
    WriteBytes(blocker, "not a directory");
    prefs.SetInt("a", 2);
    EXPECT_FALSE(prefs.Save());
    EXPECT_FALSE(prefs.Save());
    // Counts the whole test, as the capture is not cleared in between: one error for the first run
    // of failures and one for the second.
    EXPECT_EQ(capture->Count(LogLevel::Error), 2u);
    EXPECT_EQ(prefs.GetInt("a"), 2);
}

TEST_F(PreferencesTest, KeyThatIsNotUtf8FailsTheSaveAndKeepsTheOldFile) {
    WriteBytes(prefsPath, R"({"a": 1})");
    Preferences prefs(log);
    prefs.Open(prefsPath);
    // The byte 0xFF occurs in no valid UTF-8 text, so this key has no JSON form. The store accepts
    // it in memory, and the save is where it fails. The space after it also ends the hex escape,
    // which would otherwise take in further hex digits.
    prefs.SetInt("bad \xff key", 2);
    EXPECT_FALSE(prefs.Save());
    EXPECT_EQ(capture->Count(LogLevel::Error), 1u);
    EXPECT_EQ(ParseFile(prefsPath), json({{"a", 1}}));
    EXPECT_EQ(FileNames(dir), std::set<std::string>{"prefs.json"});
    EXPECT_EQ(prefs.GetInt("bad \xff key"), 2);
}

// Numbers are reused, not counted upwards: "first" goes to 1 and "second" to 2, and once 1 has
// been removed "third" takes 1, not 3. An occupied number is skipped, so an older copy is not
// overwritten.
TEST_F(PreferencesTest, EachCorruptFileGetsTheFirstFreeNumber) {
    auto openCorrupt = [&](const std::string& bytes) {
        WriteBytes(prefsPath, bytes);
        Preferences prefs(log);
        prefs.Open(prefsPath);
    };
    openCorrupt("first");
    openCorrupt("second");
    EXPECT_EQ(ReadBytes(WithSuffix(prefsPath, ".corrupt-1")), "first");
    EXPECT_EQ(ReadBytes(WithSuffix(prefsPath, ".corrupt-2")), "second");
    auto warnings = Messages(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_TRUE(Mentions(warnings[1], WithSuffix(prefsPath, ".corrupt-2"))) << warnings[1];

    fs::remove(WithSuffix(prefsPath, ".corrupt-1"));
    openCorrupt("third");
    EXPECT_EQ(ReadBytes(WithSuffix(prefsPath, ".corrupt-1")), "third");
    EXPECT_EQ(ReadBytes(WithSuffix(prefsPath, ".corrupt-2")), "second");
    // No prefs.json is left: the broken file was moved, and a store that goes without having
    // changed anything writes no new one.
    EXPECT_EQ(FileNames(dir),
              (std::set<std::string>{"prefs.json.corrupt-1", "prefs.json.corrupt-2"}));
}

// Opening a pipe for reading waits for a writer, so a store that opened the path before looking at
// its type would hang here instead of failing.
TEST_F(PreferencesTest, WhatIsNotARegularFileIsLeftAloneAndTheStoreStaysInMemory) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        fs::file_type type;  // what must still stand there afterwards
        const char* problem;
    };
    const Case cases[] = {
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, fs::file_type::directory,
         "is a folder, not a file"},
        {"pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         fs::file_type::fifo, "is a pipe, not a file"},
        {"link to a folder",
         [&](const fs::path& p) {
             fs::create_directory(dir / "elsewhere");
             // A relative target is resolved from the folder that holds the link, so this points
             // at the folder made just above.
             fs::create_symlink("elsewhere", p);
         },
         fs::file_type::directory, "is a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away what the previous case made. On a link it removes the link and not its
        // target.
        fs::remove_all(prefsPath);
        capture->Clear();
        c.make(prefsPath);

        Preferences prefs(log);
        prefs.Open(prefsPath);
        auto errors = Messages(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(Mentions(errors[0], prefsPath)) << errors[0];
        EXPECT_NE(errors[0].find(c.problem), std::string::npos) << errors[0];
        prefs.SetInt("a", 1);
        EXPECT_FALSE(prefs.Save());
        EXPECT_EQ(prefs.GetInt("a"), 1);
        // status follows links, so the linked case expects the type of the target, a directory.
        EXPECT_EQ(fs::status(prefsPath).type(), c.type);
        EXPECT_FALSE(fs::exists(WithSuffix(prefsPath, ".corrupt-1")));
    }
}

TEST_F(PreferencesTest, SaveRefusesWhatAppearedAtThePathSinceOpen) {
    Preferences prefs(log);
    prefs.Open(prefsPath);
    // The pipe appears after a clean open, so the type must be checked again when saving. Renaming
    // a finished file over the path would otherwise replace the pipe without a word.
    ASSERT_EQ(::mkfifo(prefsPath.c_str(), 0644), 0);
    prefs.SetInt("a", 1);
    EXPECT_FALSE(prefs.Save());
    EXPECT_EQ(fs::symlink_status(prefsPath).type(), fs::file_type::fifo);
    auto errors = Messages(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("is a pipe, not a file"), std::string::npos) << errors[0];
    EXPECT_EQ(FileNames(dir), std::set<std::string>{"prefs.json"});
}

TEST_F(PreferencesTest, ALinkedFileIsReadReplacedAndKeptAsideWhereItIs) {
    const fs::path real = dir / "real" / "settings.json";
    fs::create_directory(dir / "real");
    WriteBytes(real, R"({"a": 1})");
    fs::create_symlink("real/settings.json", prefsPath);  // relative, as users often link

    Preferences prefs(log);
    prefs.Open(prefsPath);
    EXPECT_EQ(prefs.GetInt("a"), 1);
    prefs.SetInt("a", 2);
    ASSERT_TRUE(prefs.Save());
    // A rename onto the link's own path would have put a regular file in its place and left the
    // real file old. The store has to replace the link's target instead.
    EXPECT_TRUE(fs::is_symlink(prefsPath));
    EXPECT_EQ(ParseFile(real), json({{"a", 2}}));
    // Nothing else remains in the target's folder, so whatever the save used there on its way is
    // gone.
    EXPECT_EQ(FileNames(dir / "real"), std::set<std::string>{"settings.json"});

    // A broken file behind the link is kept aside beside itself; the link stays and is saved
    // through again.
    WriteBytes(real, "broken");
    // A second store reads the broken file, as a new start of the program would.
    Preferences again(log);
    again.Open(prefsPath);
    EXPECT_EQ(ReadBytes(WithSuffix(real, ".corrupt-1")), "broken");
    EXPECT_TRUE(fs::is_symlink(prefsPath));
    again.SetInt("b", 3);
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(ParseFile(real), json({{"b", 3}}));
    EXPECT_TRUE(fs::is_symlink(prefsPath));
    EXPECT_EQ(Messages(LogLevel::Warning).size(), 1u);
    EXPECT_EQ(capture->Count(LogLevel::Error), 0u);
}

// Every write past `bytes` fails with EFBIG, as on a full disk, until the guard goes.
class FileSizeLimit {
public:
    // Lowers the limit for the whole process, so anything else that writes to a regular file
    // meanwhile is hit too, a redirected test log included. Keep the guard's scope as small as
    // possible.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &_saved);
        // Passing the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored the write returns an error that the store can handle. It must be ignored before
        // the limit drops.
        _oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = _saved;
        // Only the soft limit goes down. An unprivileged process may raise it again up to the hard
        // limit but could not raise a lowered hard limit, and the destructor would then fail to
        // restore it.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &_saved);
        // Last, in reverse order of the constructor, so that the signal is still ignored for as
        // long as the low limit holds.
        std::signal(SIGXFSZ, _oldHandler);
    }

private:
    rlimit _saved{};
    void (*_oldHandler)(int) = nullptr;
};

TEST_F(PreferencesTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    WriteBytes(prefsPath, R"({"a": 1})");
    Preferences prefs(log);
    prefs.Open(prefsPath);
    prefs.SetInt("a", 2);
    {
        // With a limit of 0 a file can still be created but takes no byte, so the save fails in
        // the middle of its work, when there may be a temporary file to clean up.
        FileSizeLimit full(0);
        EXPECT_FALSE(prefs.Save());
    }
    EXPECT_EQ(capture->Count(LogLevel::Error), 1u);
    EXPECT_EQ(ParseFile(prefsPath), json({{"a", 1}}));
    EXPECT_EQ(FileNames(dir), std::set<std::string>{"prefs.json"});
    EXPECT_EQ(prefs.GetInt("a"), 2);
    // No value was set since the failure: the change that could not be written is still there to
    // save.
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(ParseFile(prefsPath), json({{"a", 2}}));
}

TEST_F(PreferencesTest, AReplacedFileKeepsItsPermissions) {
    WriteBytes(prefsPath, R"({"a": 1})");
    // Owner-only access differs from the mode a new file gets under the usual umask, so a
    // replacement that did not take over the old mode would show, and would open the file to other
    // users.
    fs::permissions(prefsPath, fs::perms::owner_read | fs::perms::owner_write);
    Preferences prefs(log);
    prefs.Open(prefsPath);
    prefs.SetInt("a", 2);
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(fs::status(prefsPath).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique in the list. The bytes are a std::string because one case contains a zero
// byte, which would end a C string.
struct CorruptCase {
    const char* name;
    std::string bytes;
};

class PreferencesCorruptTest : public PreferencesTest,
                               public ::testing::WithParamInterface<CorruptCase> {};

// Runs once for each broken content. A file is taken whole or not at all: where a valid "good"
// stands before the bad entry, it must not be kept either.
TEST_P(PreferencesCorruptTest, FileIsKeptAsideAndStoreStartsEmpty) {
    const std::string& bytes = GetParam().bytes;
    const fs::path aside = WithSuffix(prefsPath, ".corrupt-1");
    WriteBytes(prefsPath, bytes);

    Preferences prefs(log);
    prefs.Open(prefsPath);
    EXPECT_FALSE(prefs.HasKey("a"));
    EXPECT_FALSE(prefs.HasKey("good"));
    EXPECT_FALSE(prefs.Changed());
    // The file was moved and not copied, so the name is free for the save below.
    EXPECT_FALSE(fs::exists(prefsPath));
    EXPECT_EQ(ReadBytes(aside), bytes);

    auto warnings = Messages(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(Mentions(warnings[0], prefsPath)) << warnings[0];
    EXPECT_TRUE(Mentions(warnings[0], aside)) << warnings[0];
    EXPECT_EQ(capture->Count(LogLevel::Error), 0u);

    prefs.SetInt("fresh", 7);
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(ParseFile(prefsPath), json({{"fresh", 7}}));
    // The new save leaves the copy alone; it is the user's one chance to recover the old contents.
    EXPECT_EQ(ReadBytes(aside), bytes);

    capture->Clear();
    Preferences reopened(log);
    reopened.Open(prefsPath);
    EXPECT_EQ(reopened.GetInt("fresh"), 7);
    EXPECT_TRUE(capture->Lines().empty());
}

// Several cases are valid JSON that a careless conversion would accept: get<int>() turns 1.5 and
// true into 1, and 2147483648, one above INT_MAX, into a wrong number. The longest integer exceeds
// 64 bits and is parsed as floating point, while 1e400 exceeds a double and is a parse error. The
// last case gives its length, 4, because its first byte is zero.
INSTANTIATE_TEST_SUITE_P(
    BadContents, PreferencesCorruptTest,
    ::testing::Values(CorruptCase{"Empty", ""}, CorruptCase{"Garbage", "not json at all"},
                      CorruptCase{"Truncated", R"({"a": 1, "good": )"},
                      CorruptCase{"TrailingGarbage", R"({"a": 1} junk)"},
                      CorruptCase{"Array", "[1, 2, 3]"}, CorruptCase{"TopLevelNumber", "3"},
                      CorruptCase{"StringValue", R"({"a": "3"})"},
                      CorruptCase{"FloatValue", R"({"a": 1.5})"},
                      CorruptCase{"BoolValue", R"({"a": true})"},
                      CorruptCase{"NullValue", R"({"a": null})"},
                      CorruptCase{"ObjectValue", R"({"a": {"b": 1}})"},
                      CorruptCase{"AboveIntMax", R"({"a": 2147483648})"},
                      CorruptCase{"BelowIntMin", R"({"a": -2147483649})"},
                      CorruptCase{"BeyondUint64", R"({"a": 99999999999999999999999})"},
                      CorruptCase{"BeyondDouble", R"({"good": 1, "a": 1e400})"},
                      CorruptCase{"BelowDouble", R"({"a": -1e400})"},
                      CorruptCase{"OneBadAfterGood", R"({"good": 1, "z": "x"})"},
                      CorruptCase{"BinaryNoise", std::string("\x00\xff{\x01", 4)}),
    [](const ::testing::TestParamInfo<CorruptCase>& info) { return info.param.name; });

// Restores the variables it touches so other tests see the real environment.
class PreferencesDefaultPathTest : public ::testing::Test {
protected:
    // The position in this list ties each name to its saved value, so TearDown must walk it in the
    // same order as SetUp.
    static constexpr const char* kNames[] = {"CHARGELINE_PREFS", "XDG_CONFIG_HOME", "HOME"};

    void SetUp() override {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // The text is copied because a later setenv may invalidate the pointer from getenv. An
            // unset variable is kept as nullopt, apart from one set to an empty text, so that each
            // can be restored as it was.
            saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }

    void TearDown() override {
        for (size_t i = 0; i < saved.size(); ++i)
            Set(kNames[i], saved[i]);
    }

    static void Set(const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

    std::vector<std::optional<std::string>> saved;
};

// The first variable names the file itself; the other two name folders to which the rest of the
// path is added. An empty first variable or a relative second one is passed over and the next is
// asked, so "rel" with /home/u gives /home/u/.config/chargeline/prefs.json.
TEST_F(PreferencesDefaultPathTest, FollowsTheEnvironmentInOrder) {
    using Env = std::optional<std::string>;
    struct Case {
        const char* name;
        Env chargeline, xdg, home;
        fs::path expected;
    };
    const Case cases[] = {
        {"explicit file wins", "/x/p.json", "/xdg", "/home/u", "/x/p.json"},
        {"empty explicit file is unset", "", "/xdg", "/home/u", "/xdg/chargeline/prefs.json"},
        {"config home", std::nullopt, "/xdg", "/home/u", "/xdg/chargeline/prefs.json"},
        {"relative config home is ignored", std::nullopt, "rel", "/home/u",
         "/home/u/.config/chargeline/prefs.json"},
        {"home", std::nullopt, std::nullopt, "/home/u", "/home/u/.config/chargeline/prefs.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All three are set or unset in each case, so neither the previous case nor the
        // developer's own environment decides the result.
        Set("CHARGELINE_PREFS", c.chargeline);
        Set("XDG_CONFIG_HOME", c.xdg);
        Set("HOME", c.home);
        EXPECT_EQ(Preferences::DefaultPath(), c.expected);
    }
}

// The browser build keeps the store in one item of its local storage; a map stands in for it.
class MemoryItems final : public engine::PreferencesItemStore {
public:
    // Tells an absent item (nullopt) from one that holds an empty text.
    std::optional<std::string> Read(const std::string& name) override {
        auto found = items.find(name);
        if (found == items.end()) return std::nullopt;
        return found->second;
    }
    // Returns an empty string on success and otherwise the reason, which the store is expected to
    // put in its error message. A refused attempt still counts in writes but leaves the items as
    // they were.
    std::string Write(const std::string& name, const std::string& text) override {
        ++writes;
        if (!refusal.empty()) return refusal;
        // As a browser counts its quota: names and texts of all items, the replaced one not.
        size_t used = name.size() + text.size();
        for (const auto& [other, held] : items)
            if (other != name) used += other.size() + held.size();
        if (used > quota) return "quota exceeded";
        items[name] = text;
        return {};
    }
    // One callback is held at a time, and an empty function takes it away again. The parameter
    // hides the member of the same name, hence this->.
    void WhenLeaving(std::function<void()> leaving) override { this->leaving = std::move(leaving); }
    std::map<std::string, std::string> items;
    std::string refusal;      // when set, every write fails with it
    size_t quota = SIZE_MAX;  // bytes of names and texts the items may hold together
    int writes = 0;
    std::function<void()> leaving;  // the page is hidden or closed
};

class PreferencesItemTest : public PreferencesTest {
protected:
    // Owned by the test as well as by the stores, so the items outlive a store and a second one
    // can read what the first wrote.
    std::shared_ptr<MemoryItems> items = std::make_shared<MemoryItems>();
};

TEST_F(PreferencesItemTest, ValuesSurviveInTheItemAsTheFileWouldHoldThem) {
    Preferences prefs(log);
    prefs.OpenItem(items, "game.prefs");
    prefs.SetInt("LastSavedLevelNumber", 2);
    prefs.SetInt("Sound", -1);
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(json::parse(items->items.at("game.prefs")),
              json({{"LastSavedLevelNumber", 2}, {"Sound", -1}}));

    // The same text as a file of the same values.
    Preferences file(log);
    file.Open(prefsPath);
    file.SetInt("LastSavedLevelNumber", 2);
    file.SetInt("Sound", -1);
    ASSERT_TRUE(file.Save());
    // Byte for byte, not merely as parsed JSON: both kinds of storage must produce the same text.
    EXPECT_EQ(items->items.at("game.prefs"), ReadBytes(prefsPath));

    Preferences reopened(log);
    reopened.OpenItem(items, "game.prefs");
    EXPECT_EQ(reopened.GetInt("LastSavedLevelNumber"), 2);
    EXPECT_EQ(reopened.GetInt("Sound"), -1);
    EXPECT_TRUE(reopened.Path().empty());
    EXPECT_TRUE(Messages(LogLevel::Warning).empty());
    EXPECT_TRUE(Messages(LogLevel::Error).empty());
}

TEST_F(PreferencesItemTest, AnUnreadableItemIsCopiedToTheFirstFreeNameAndTheStoreStartsEmpty) {
    items->items["game.prefs"] = "{\"a\": 1.5}";
    // The first number is taken, so the copy has to go to the second and leave this one untouched.
    items->items["game.prefs.corrupt-1"] = "older";
    Preferences prefs(log);
    prefs.OpenItem(items, "game.prefs");
    EXPECT_FALSE(prefs.HasKey("a"));
    EXPECT_EQ(items->items.at("game.prefs.corrupt-2"), "{\"a\": 1.5}");
    EXPECT_EQ(items->items.at("game.prefs.corrupt-1"), "older");
    ASSERT_EQ(Messages(LogLevel::Warning).size(), 1u);
    EXPECT_NE(Messages(LogLevel::Warning)[0].find("kept it as 'game.prefs.corrupt-2'"),
              std::string::npos);

    prefs.SetInt("b", 3);
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(json::parse(items->items.at("game.prefs")), json({{"b", 3}}));
}

TEST_F(PreferencesItemTest, AnUnreadableItemThatCannotBeCopiedIsNeverOverwritten) {
    items->items["game.prefs"] = "not json";
    // Set before opening, so the attempt to copy the unreadable item is refused already.
    items->refusal = "quota exceeded";
    Preferences prefs(log);
    prefs.OpenItem(items, "game.prefs");
    prefs.SetInt("b", 3);
    EXPECT_FALSE(prefs.Save());
    EXPECT_EQ(items->items.at("game.prefs"), "not json");
    EXPECT_EQ(prefs.GetInt("b"), 3);
    // The refused copy at opening and the failed save after it add up to one error.
    ASSERT_EQ(Messages(LogLevel::Error).size(), 1u);
    EXPECT_NE(Messages(LogLevel::Error)[0].find("quota exceeded"), std::string::npos);
}

// A quota that holds a huge unreadable item but not a second copy of it: as much of the copy
// as fits is kept (cut between characters), or none, and saving goes on, replacing the item.
TEST_F(PreferencesItemTest, AnUnreadableItemTooBigToCopyKeepsWhatFitsAndSavingGoesOn) {
    struct Case {
        const char* name;
        std::string text;
        size_t quota;
        size_t kept;  // bytes of the copy; 0: dropped
        const char* warning;
    };
    const std::string e = "\xC3\xA9";  // a two-byte character
    std::string accents;
    for (int i = 0; i < 2501; ++i)
        accents += e;
    // The held item takes 10 + 5000 bytes and the copy's name 20. At a quota of 8000 there is room
    // for 2970 more and at 6900 for 1870, yet 2500 and 1250 are kept: the copy is halved until it
    // fits, not cut to the exact room. At 5500 even 312 bytes would fit, but so small a rest is
    // not kept. Half of the 5002 accented bytes is 2501, which would split a character, so 2500
    // remain.
    const Case cases[] = {
        {"half fits", std::string(5000, 'x'), 8000, 2500, "kept its first 2500 of 5000 bytes"},
        {"a quarter fits", std::string(5000, 'x'), 6900, 1250, "kept its first 1250 of 5000"},
        {"nothing fits", std::string(5000, 'x'), 5500, 0, "dropped it and started empty"},
        {"cut between characters", accents, 8000, 2500, "kept its first 2500 of 5002 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture->Clear();
        // New items for each case, since a copy left by the previous one would take up quota and
        // the first number.
        items = std::make_shared<MemoryItems>();
        items->items["game.prefs"] = c.text;
        items->quota = c.quota;
        Preferences prefs(log);
        prefs.OpenItem(items, "game.prefs");
        ASSERT_EQ(Messages(LogLevel::Warning).size(), 1u);
        EXPECT_NE(Messages(LogLevel::Warning)[0].find(c.warning), std::string::npos)
            << Messages(LogLevel::Warning)[0];
        if (c.kept > 0)
            EXPECT_EQ(items->items.at("game.prefs.corrupt-1"), c.text.substr(0, c.kept));
        else
            EXPECT_EQ(items->items.count("game.prefs.corrupt-1"), 0u);

        prefs.SetInt("LastSavedLevelNumber", 2);
        // The small new text replaces the huge item, whose size no longer counts, so this fits the
        // quota even beside the copy.
        ASSERT_TRUE(prefs.Save());
        EXPECT_EQ(json::parse(items->items.at("game.prefs")), json({{"LastSavedLevelNumber", 2}}));
        EXPECT_TRUE(Messages(LogLevel::Error).empty());
    }
}

TEST_F(PreferencesItemTest, ARefusedWriteKeepsTheValuesAndLogsOncePerRunOfFailures) {
    Preferences prefs(log);
    prefs.OpenItem(items, "game.prefs");
    items->refusal = "quota exceeded";
    prefs.SetInt("a", 1);
    prefs.SaveIfChanged();
    // The second refusal belongs to the same run as the first and adds no further error.
    prefs.SaveIfChanged();
    EXPECT_TRUE(prefs.Changed());
    EXPECT_EQ(Messages(LogLevel::Error).size(), 1u);

    items->refusal.clear();
    prefs.SaveIfChanged();
    EXPECT_FALSE(prefs.Changed());
    EXPECT_EQ(json::parse(items->items.at("game.prefs")), json({{"a", 1}}));

    // Opening a file afterwards leaves the item alone.
    prefs.Open(prefsPath);
    // From here on changes go to the file; the item must keep the last text saved to it.
    prefs.SetInt("c", 4);
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(json::parse(items->items.at("game.prefs")), json({{"a", 1}}));
    EXPECT_EQ(ParseFile(prefsPath), json({{"c", 4}}));
}

// A page that is hidden or closed gets no frame end and no quit: what changed since the last
// save is saved then, a failed save is tried again, and a store no longer in use is not called.
TEST_F(PreferencesItemTest, LeavingThePageSavesWhatChanged) {
    {
        Preferences prefs(log);
        prefs.OpenItem(items, "game.prefs");
        // OpenItem registered this callback. The test calls it by hand, as the page would on being
        // hidden.
        ASSERT_TRUE(items->leaving);
        items->leaving();
        EXPECT_EQ(items->writes, 0);  // nothing to save

        prefs.SetInt("LastSavedLevelNumber", 2);
        items->refusal = "quota exceeded";
        // Refused, so the change stays pending and the next call can try again.
        items->leaving();
        EXPECT_TRUE(prefs.Changed());
        items->refusal.clear();
        items->leaving();
        EXPECT_FALSE(prefs.Changed());
        EXPECT_EQ(json::parse(items->items.at("game.prefs")), json({{"LastSavedLevelNumber", 2}}));

        prefs.Open(prefsPath);  // a file from now on: the page's leaving is no longer its business
        EXPECT_FALSE(items->leaving);
        // Going back to an item must register the callback anew, or leaving the page would lose
        // changes from then on.
        prefs.OpenItem(items, "game.prefs");
        EXPECT_TRUE(items->leaving);
    }
    // The items outlive the store, so a callback left behind would call into a destroyed object.
    EXPECT_FALSE(items->leaving);  // the store has gone
}

}  // namespace

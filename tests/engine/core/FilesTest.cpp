/*
 * Checks whole-file reading, replacing a file through links, and the clearing of leftover
 * temporary files, all on a real file system. Each test works in its own new folder, made in SetUp
 * and deleted in TearDown. The functions under test report a problem as text, and an empty text
 * means success.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "engine/core/Files.h"

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a string that
        // can be changed. The finished name is then read back from it.
        std::string pattern = (fs::temp_directory_path() / "files-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw for a file system error, so trouble in
        // clearing up does not fail a test that passed.
        fs::remove_all(dir, ec);
    }
    // The stream is a temporary that closes at the end of the statement, so the bytes are written
    // out before the caller goes on.
    void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    std::string Read(const fs::path& path) {
        std::string text;
        EXPECT_EQ(engine::ReadWholeFile(path, text), "") << path;
        return text;
    }

    fs::path dir;
};

TEST_F(FilesTest, AWriteLandsOnTheRegularFileALinkNamesOrIsRefused) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir)> make;  // makes "at"
        const char* problem;                            // empty: written
        const char* written;                            // where the bytes land
    };
    // A relative link is resolved from the folder that holds it. In the chain, at leads to
    // sub/link, and that link's "real" means sub/real, so the new bytes must land there. Refused
    // cases give nullptr for the place, which also skips the reads: opening the pipe could block.
    const Case cases[] = {
        {"nothing there", [](const fs::path&) {}, "", "at"},
        {"a regular file", [&](const fs::path& d) { Write(d / "at", "old"); }, "", "at"},
        {"a chain of links",
         [&](const fs::path& d) {
             fs::create_directory(d / "sub");
             Write(d / "sub" / "real", "old");
             fs::create_symlink("sub/link", d / "at");
             fs::create_symlink("real", d / "sub" / "link");
         },
         "", "sub/real"},
        {"a link to nothing yet", [](const fs::path& d) { fs::create_symlink("later", d / "at"); },
         "", "later"},
        {"a folder", [](const fs::path& d) { fs::create_directory(d / "at"); },
         "is a folder, not a file", nullptr},
        {"a pipe", [](const fs::path& d) { ::mkfifo((d / "at").c_str(), 0644); },
         "is a pipe, not a file", nullptr},
        {"a link loop", [](const fs::path& d) { fs::create_symlink("at", d / "at"); },
         "is a symbolic link in a loop of links", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path here = dir / c.name;
        fs::create_directory(here);
        c.make(here);
        EXPECT_EQ(engine::ReplaceFile(here / "at", "new"), c.problem);
        if (c.written) {
            // Reads the final target first. If the write had replaced the link itself, at would
            // hold the new text but the target would still be old or missing.
            EXPECT_EQ(Read(here / c.written), "new");
            EXPECT_EQ(Read(here / "at"), "new");
        }
    }
}

TEST_F(FilesTest, ReadingRefusesAFolderAndNamesWhatFailed) {
    std::string text = "stale";
    EXPECT_EQ(engine::ReadWholeFile(dir, text), "is a folder, not a file");
    // The output is emptied even when reading fails, so a caller cannot take its earlier contents
    // for the file's.
    EXPECT_EQ(text, "");
    EXPECT_EQ(engine::ReadWholeFile(dir / "missing", text),
              "cannot be read (No such file or directory)");
    Write(dir / "file", std::string(100000, 'x'));
    EXPECT_EQ(Read(dir / "file"), std::string(100000, 'x'));
}

TEST_F(FilesTest, StaleTemporariesOfOneFileAreRemovedAndOthersKept) {
    // Both forms of leftover are covered, with and without a suffix after .tmp. The other names
    // differ in the base file or in the ending, and those must survive.
    for (const char* name : {"prefs.json.tmp", "prefs.json.tmp-123-4", "other.json.tmp-1-1",
                             "prefs.json.corrupt-1", "prefs.json"})
        Write(dir / name, "x");
    engine::RemoveStaleTemporaries(dir / "prefs.json");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names,
              (std::set<std::string>{"other.json.tmp-1-1", "prefs.json.corrupt-1", "prefs.json"}));
}

}  // namespace

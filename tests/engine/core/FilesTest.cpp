/*
 * Drives ReplaceFile and ReadWholeFile against real files, links, folders, pipes and devices in a
 * temporary folder made fresh for each test. Both functions report through their returned text:
 * empty means success, anything else says why the path was refused. The tests are tables of cases
 * whose make function builds the path just before the call. What a write did is then checked by
 * reading the bytes back or by listing the folder.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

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
        std::string pattern = (fs::temp_directory_path() / "files-test-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so the pattern has to be a
        // writable string and is copied to dir only after the call succeeded.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(dir, ec);
    }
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
        // Null for a refused path, which skips the content checks below.
        const char* written;                            // where the bytes land
    };
    const Case cases[] = {
        {"nothing there", [](const fs::path&) {}, "", "at"},
        {"a regular file", [&](const fs::path& d) { Write(d / "at", "old"); }, "", "at"},
        {"a chain of links",
         [&](const fs::path& d) {
             // Link targets resolve from the folder holding the link: at leads to sub/link, and
             // its target "real" means sub/real, not a file beside at.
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
        // A folder per case, so the "at" of one case cannot meet the next.
        const fs::path here = dir / c.name;
        fs::create_directory(here);
        c.make(here);
        EXPECT_EQ(engine::ReplaceFile(here / "at", "new"), c.problem);
        if (c.written) {
            // Had the write replaced the link itself, the file at its end would still hold "old".
            // Reading through "at" as well shows that the link still leads there.
            EXPECT_EQ(Read(here / c.written), "new");
            EXPECT_EQ(Read(here / "at"), "new");
        }
    }
}

// Only a regular file is read, and only up to the cap: a zero device would fill memory, a
// pipe whose writer writes nothing would wait for good.
TEST_F(FilesTest, ReadingTakesOnlyARegularFileUpToTheCapAndNeverWaits) {
    int writer = -1;  // keeps the pipe's write end open for the whole test
    struct Case {
        const char* name;
        std::function<fs::path()> make;
        std::string problem;
    };
    const Case cases[] = {
        {"a folder", [&] { return dir; }, "is a folder, not a file"},
        {"nothing there", [&] { return dir / "missing"; },
         "cannot be read (No such file or directory)"},
        {"a pipe with no writer",
         [&] {
             ::mkfifo((dir / "idle").c_str(), 0644);
             return dir / "idle";
         },
         "is a pipe, not a file"},
        {"a pipe whose writer writes nothing",
         [&] {
             ::mkfifo((dir / "silent").c_str(), 0644);
             // On Linux, opening a pipe for reading and writing returns at once; a write-only
             // nonblocking open would fail while there is no reader.
             writer = ::open((dir / "silent").c_str(), O_RDWR | O_NONBLOCK);
             return dir / "silent";
         },
         "is a pipe, not a file"},
        {"a device that never ends", [] { return fs::path("/dev/zero"); },
         "is a device, not a file"},
        {"a link to a device",
         [&] {
             fs::create_symlink("/dev/null", dir / "null");
             return dir / "null";
         },
         "is a device, not a file"},
        {"a file over the cap",
         [&] {
             Write(dir / "huge", "");
             // One byte past the cap, the smallest size that is refused.
             fs::resize_file(dir / "huge", engine::MAX_WHOLE_FILE_BYTES + 1);  // sparse
             return dir / "huge";
         },
         "is larger than 256 MiB, the most that is read of a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand so that a refusal which left the old text in place would show.
        std::string text = "stale";
        EXPECT_EQ(engine::ReadWholeFile(c.make(), text), c.problem);
        EXPECT_EQ(text, "");
    }
    ::close(writer);
    Write(dir / "file", std::string(100000, 'x'));
    EXPECT_EQ(Read(dir / "file"), std::string(100000, 'x'));
}

// Whatever the file (a screenshot, a recording, preferences), a write clears the temporaries
// of it that a process killed mid-write left, and only those.
TEST_F(FilesTest, AWriteRemovesStaleTemporariesOfItsFileAndKeepsTheRest) {
    // Of these, the two names ending in number-number after "shot.png.tmp-" go; "tmp-12-x" stays
    // because its last part is no number.
    for (const char* name :
         {"shot.png.tmp-123-4", "shot.png.tmp-1-0", "shot.png.tmp", "shot.png.tmp-mine",
          "shot.png.tmp-12-x", "other.png.tmp-1-1", "shot.png.corrupt-1", "shot.png"})
        Write(dir / name, "x");
    fs::create_directory(dir / "shot.png.tmp-7-7");  // not a file we made either
    EXPECT_EQ(engine::ReplaceFile(dir / "shot.png", "new"), "");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    // Comparing the whole listing also shows that the write left no temporary of its own.
    EXPECT_EQ(names, (std::set<std::string>{"shot.png.tmp", "shot.png.tmp-mine",
                                            "shot.png.tmp-12-x", "other.png.tmp-1-1",
                                            "shot.png.corrupt-1", "shot.png", "shot.png.tmp-7-7"}));
    EXPECT_EQ(Read(dir / "shot.png"), "new");
}

}  // namespace

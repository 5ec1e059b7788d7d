// The watcher under both methods: each way a file changes in the root or in a folder in it
// (written, replaced by a rename as editors save, made, removed) is reported once by its name
// relative to the root; files left alone are not.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/platform/FileWatcher.h"
#include "support/WorldFixture.h"

namespace {

namespace fs = std::filesystem;
using engine::FileWatcher;

class FileWatching : public testing_support::WorldFixture,
                     public testing::WithParamInterface<FileWatcher::Method> {
protected:
    // Makes missing folders and replaces the whole content. The stream closes before this returns,
    // so the change is complete when a test starts to wait.
    void Write(const std::string& file, const std::string& text) {
        fs::create_directories((root() / file).parent_path());
        std::ofstream(root() / file) << text;
    }
    fs::path root() const { return tempDir() / "assets"; }

    // Every change reported until `wanted` is among them, or a few seconds have gone.
    static std::vector<std::string> WaitFor(FileWatcher& watcher, const std::string& wanted) {
        // Repeats are kept, so the caller can count them. On a timeout the list lacks the wanted
        // name and the caller's count fails.
        std::vector<std::string> seen;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::find(seen.begin(), seen.end(), wanted) == seen.end() &&
               std::chrono::steady_clock::now() < end) {
            for (std::string& name : watcher.Changes())
                seen.push_back(std::move(name));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return seen;
    }
};

TEST_P(FileWatching, ReportsEachWayAFileChangesByItsName) {
    Write("build.json", "{}");
    Write("scenes/Level01.json", "{}");
    Write("scenes/Level02.json", "{}");
    Write("data/Level01.json", "{}");
    // Made after the first files, which are therefore its starting state and not changes to
    // report.
    FileWatcher watcher(root(), GetParam());
    if (GetParam() == FileWatcher::Method::Notify) {
#ifdef __linux__
        EXPECT_EQ(watcher.InUse(), FileWatcher::Method::Notify);
#endif
    }
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* reported;
    };
    // The rewrites also change the length, from 2 bytes to 3 or more, so they can be told apart
    // even where file times are coarse. The cases share one watcher and run in order.
    const Case cases[] = {
        {"rewritten in a folder", [&] { Write("scenes/Level01.json", R"({ "objects": [] })"); },
         "scenes/Level01.json"},
        {"rewritten in the root", [&] { Write("build.json", R"({ "scenes": [] })"); },
         "build.json"},
        {"replaced by a rename",
         [&] {
             Write("data/Level01.json.tmp", "{ }");
             fs::rename(root() / "data/Level01.json.tmp", root() / "data/Level01.json");
         },
         "data/Level01.json"},
        {"made", [&] { Write("scenes/Level03.json", "{}"); }, "scenes/Level03.json"},
        {"removed", [&] { fs::remove(root() / "scenes/Level02.json"); }, "scenes/Level02.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        std::vector<std::string> seen = WaitFor(watcher, c.reported);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), c.reported), 1);
        // The temporary file of the rename case may be reported or not, depending on when the
        // watcher looks. Any other name is a false report, or a late repeat from an earlier case.
        for (const std::string& name : seen)
            EXPECT_TRUE(name == c.reported || name.ends_with(".tmp")) << name;
    }
    // WaitFor stops at the first sight of a name, so this catches a repeat of the last change that
    // is waiting by now.
    EXPECT_TRUE(watcher.Changes().empty());
}

INSTANTIATE_TEST_SUITE_P(BothMethods, FileWatching,
                         testing::Values(FileWatcher::Method::Notify, FileWatcher::Method::Poll),
                         [](const testing::TestParamInfo<FileWatcher::Method>& info) {
                             // The suffix sets the test's name and may hold only letters, digits
                             // and underscores.
                             return info.param == FileWatcher::Method::Notify ? "Notify" : "Poll";
                         });

}  // namespace

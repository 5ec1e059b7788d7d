// Processes saving one preferences file: one killed with SIGKILL at random moments while it
// saves, and two saving at the same time. Every save writes one value into every key, so a
// file that holds one save whole shows the same value everywhere. CHARGELINE_LONG_RUN set
// (the "long" ctest label) runs many more rounds.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/Preferences.h"

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::Preferences;

constexpr int KEYS = 16;

int Rounds(int normal, int longRun) {
    return std::getenv("CHARGELINE_LONG_RUN") ? longRun : normal;
}

void SaveRound(Preferences& prefs, int value) {
    for (int key = 0; key < KEYS; ++key)
        prefs.SetInt("key" + std::to_string(key), value);
    prefs.Save();
}

// Runs in a forked child: saves `count` rounds from `first` on (forever when count < 0).
[[noreturn]] void Saver(const fs::path& path, int first, int count) {
    Log log;
    Preferences prefs(log);
    prefs.Open(path);
    for (int round = 0; count < 0 || round < count; ++round)
        SaveRound(prefs, first + round);
    ::_exit(0);
}

struct Seen {
    bool present = false;
    bool whole = false;  // parses, and holds one value in all its keys
    int value = 0;
};

Seen Look(const fs::path& path) {
    Seen seen;
    std::ifstream in(path, std::ios::binary);
    if (!in) return seen;
    seen.present = true;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object() || document.size() != size_t(KEYS)) return seen;
    const nlohmann::json& first = document["key0"];
    if (!first.is_number_integer()) return seen;
    for (const auto& [key, value] : document.items())
        if (value != first) return seen;
    seen.whole = true;
    seen.value = first.get<int>();
    return seen;
}

std::set<std::string> FileNames(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

class PreferencesCrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "prefs-crash-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        path = dir / "prefs.json";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path dir;
    fs::path path;
};

TEST_F(PreferencesCrashTest, ASaverKilledAtAnyMomentLeavesTheOldOrTheNewValuesWhole) {
    const int kills = Rounds(300, 4000);
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> pause(0, 6000);  // microseconds
    int intact = 0, renewed = 0;
    int last = -1;  // the value the file held before this round; -1: no file yet
    for (int round = 0; round < kills; ++round) {
        // Each saver counts from its own range, so the new values tell themselves from the old.
        const int first = (round + 1) * 100000;
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) Saver(path, first, -1);
        ::usleep(useconds_t(pause(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        Seen seen = Look(path);
        bool old = seen.present ? seen.whole && seen.value == last : last == -1;
        bool fresh = seen.whole && seen.value >= first;
        EXPECT_TRUE(old || fresh) << "round " << round << ": the file holds neither whole";
        if (!(old || fresh)) break;
        ++intact;
        if (fresh) ++renewed;
        if (seen.present) last = seen.value;
    }
    std::printf("kill -9: %d kills, %d files intact (%d with new values)\n", kills, intact,
                renewed);
    EXPECT_EQ(intact, kills);

    // What killed savers left beside the file goes with the next save.
    Log log;
    Preferences prefs(log);
    prefs.Open(path);
    SaveRound(prefs, 1);
    EXPECT_EQ(FileNames(dir), std::set<std::string>{"prefs.json"});
}

TEST_F(PreferencesCrashTest, TwoSaversOfOneFileLandWholeOrNotAtAll) {
    const int saves = Rounds(300, 3000);
    const int firstA = 1000000, firstB = 2000000;
    pid_t a = ::fork();
    ASSERT_GE(a, 0);
    if (a == 0) Saver(path, firstA, saves);
    pid_t b = ::fork();
    ASSERT_GE(b, 0);
    if (b == 0) Saver(path, firstB, saves);

    int checks = 0, corrupt = 0;
    int running = 2;
    while (running > 0) {
        Seen seen = Look(path);
        if (seen.present) {
            ++checks;
            if (!seen.whole) ++corrupt;
        }
        for (pid_t* child : {&a, &b}) {
            int status = 0;
            if (*child > 0 && ::waitpid(*child, &status, WNOHANG) == *child) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                *child = 0;
                --running;
            }
        }
        ::usleep(100);
    }
    std::printf("two savers: %d saves each, %d checks, %d corrupt reads\n", saves, checks, corrupt);
    EXPECT_GT(checks, 0);
    EXPECT_EQ(corrupt, 0);
    Seen final = Look(path);
    ASSERT_TRUE(final.whole);
    EXPECT_TRUE(final.value == firstA + saves - 1 || final.value == firstB + saves - 1)
        << final.value;
    EXPECT_EQ(FileNames(dir), std::set<std::string>{"prefs.json"});
}

}  // namespace

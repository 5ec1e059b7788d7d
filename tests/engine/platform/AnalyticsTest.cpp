/*
 * Tests that game reports become stamped events in a sink, that a sink can turn each event into
 * one line of JSON, and that a failed write costs one log line and nothing else. The fixture's
 * world starts with a sink whose events can be read back through analytics(); WriteTo and UseSink
 * put another in its place, so a test calls them before the reports it wants to find in a file or
 * the log. The format tests at the end need no world and call static functions directly.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "engine/platform/Analytics.h"
#include "engine/platform/JsonLinesAnalyticsSink.h"
#include "engine/platform/LogAnalyticsSink.h"
#include "support/WorldFixture.h"

using namespace engine;
using nlohmann::json;

namespace {

// An unfinished last line counts as a line, while a final newline adds no empty one. A file that
// cannot be opened gives an empty list, so callers check the size before they index.
std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

class AnalyticsService : public testing_support::WorldFixture {
protected:
    // Looked up on each call, so a test that restarts the world does not keep a reference from
    // before the restart.
    Analytics& service() { return world().Service<Analytics>(); }
    std::filesystem::path File() const {
        return tempDir() / "data" / "chargeline" / "analytics.jsonl";
    }
};

TEST_F(AnalyticsService, ReportsReachTheSinkWithTimeAndSession) {
    // These two readings bracket the reports, so the timestamps can be checked without a fake
    // clock.
    auto before = std::chrono::system_clock::now();
    service().GameStarted("12");
    service().GameFinished(true, 0.0f, "12", {{"mode", "daily"}});
    service().GameFinished(false, 2.5f, "13");
    auto after = std::chrono::system_clock::now();

    const auto& events = analytics().Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, AnalyticsEventKind::GameStarted);
    EXPECT_EQ(events[0].level, "12");
    EXPECT_FALSE(events[0].completed.has_value());
    EXPECT_FALSE(events[0].score.has_value());
    EXPECT_EQ(events[1].kind, AnalyticsEventKind::GameFinished);
    EXPECT_EQ(events[1].completed, true);
    // A score of zero is a real score and must stay distinct from the missing one of a started
    // game.
    EXPECT_EQ(events[1].score, 0.0f);
    EXPECT_EQ(std::get<std::string>(events[1].properties.at("mode")), "daily");
    EXPECT_EQ(events[2].completed, false);
    EXPECT_EQ(events[2].score, 2.5f);
    for (const AnalyticsEvent& event : events) {
        EXPECT_EQ(event.sessionId, service().SessionId());
        EXPECT_TRUE(event.timestamp >= before && event.timestamp <= after);
    }
}

TEST_F(AnalyticsService, SessionIdsAreRandomUuidsPerRun) {
    // The fixed 4 is the UUID version for random ids, and 8, 9, a or b carries the variant bits.
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    // A copy, because it is compared after the world that gave it has been restarted.
    std::string first = service().SessionId();
    EXPECT_TRUE(std::regex_match(first, uuid)) << first;
    world().random().Seed(1);
    RestartWorld();
    world().random().Seed(1);  // the same seed must not give the same session
    EXPECT_NE(service().SessionId(), first);
}

TEST_F(AnalyticsService, FileLinesAreJsonObjectsWithEveryField) {
    service().WriteTo(File());
    service().GameStarted("7");
    service().GameFinished(true, 1.5f, "7",
                           {{"text", "a\"b"}, {"count", 3}, {"ratio", 0.25}, {"hard", true}});
    std::vector<std::string> lines = ReadLines(File());
    ASSERT_EQ(lines.size(), 2u);
    const std::regex iso(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)");
    json started = json::parse(lines[0]);
    json finished = json::parse(lines[1]);
    for (const json* line : {&started, &finished}) {
        for (const char* key :
             {"timestamp", "sessionId", "event", "level", "completed", "score", "properties"})
            EXPECT_TRUE(line->contains(key)) << key << " in " << line->dump();
        // With the seven keys found above, a size of seven means that no other key is written.
        EXPECT_EQ(line->size(), 7u);
        EXPECT_TRUE(std::regex_match((*line)["timestamp"].get<std::string>(), iso))
            << (*line)["timestamp"];
        EXPECT_EQ((*line)["sessionId"], service().SessionId());
        EXPECT_EQ((*line)["level"], "7");
    }
    EXPECT_EQ(started["event"], "game_started");
    // Values the event lacks are written as null, not left out, so readers find the same keys on
    // each line.
    EXPECT_TRUE(started["completed"].is_null());
    EXPECT_TRUE(started["score"].is_null());
    EXPECT_EQ(started["properties"], json::object());
    EXPECT_EQ(finished["event"], "game_finished");
    EXPECT_EQ(finished["completed"], true);
    // 1.5 and 0.25 are exact in binary, so the trip from float through text to double can be
    // compared for equality.
    EXPECT_EQ(finished["score"], 1.5);
    EXPECT_EQ(finished["properties"],
              json({{"text", "a\"b"}, {"count", 3}, {"ratio", 0.25}, {"hard", true}}));
}

TEST_F(AnalyticsService, TextThatIsNotUtf8StillMakesAValidLine) {
    service().WriteTo(File());
    // The bytes ff and fe never occur in UTF-8, c3 starts a sequence that is cut off, and 80
    // continues one that never began. The level, a property's key and its value each get bad
    // bytes, since any of them could spoil the line.
    service().GameStarted(std::string("lev\xff\xfe") + "l", {{"k\xc3", std::string("\x80")}});
    std::vector<std::string> lines = ReadLines(File());
    ASSERT_EQ(lines.size(), 1u);
    json line = json::parse(lines[0]);
    EXPECT_EQ(line["level"], "lev\xef\xbf\xbd\xef\xbf\xbdl");  // U+FFFD for each bad byte
    EXPECT_TRUE(log().Lines().empty());
}

TEST_F(AnalyticsService, ATornLastLineIsClosedBeforeTheNextOne) {
    std::filesystem::create_directories(File().parent_path());
    // The temporary stream closes at the end of this statement, so the torn text is on disk before
    // the sink opens the file.
    std::ofstream(File()) << R"({"event":"game_started"})"
                          << "\n"
                          << R"({"event":"game_fin)";
    service().WriteTo(File());
    service().GameStarted("3");
    std::vector<std::string> lines = ReadLines(File());
    // One whole line, the torn one and the new event. Without a newline put in first, the event
    // would join the torn text, leaving two lines and the second unreadable as JSON.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], R"({"event":"game_fin)");  // left as it was, on its own line
    EXPECT_EQ(json::parse(lines[2])["level"], "3");
}

TEST_F(AnalyticsService, WriteFailuresAreLoggedOnceAndTheGameGoesOn) {
    // A plain file where a folder is needed makes creating that folder fail, whatever rights the
    // test runs with.
    std::ofstream(tempDir() / "plain-file") << "not a folder";
    ASSERT_EQ(::mkfifo((tempDir() / "pipe").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/null", tempDir() / "null");
    struct Case {
        const char* name;
        std::filesystem::path path;
        const char* reason;
    };
    // A pipe nobody reads or a device could block the write, and the frame with it.
    const Case cases[] = {
        {"folder cannot be made", tempDir() / "plain-file" / "analytics.jsonl",
         "cannot make its folder"},
        {"a pipe", tempDir() / "pipe", "is a pipe, not a file"},
        {"a link to a device", tempDir() / "null", "is a device, not a file"},
        {"a full device", "/dev/full", "is a device, not a file"},
        {"no home folder", "", "no data folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the counts below belong to this path alone.
        log().Clear();
        // OpenNow gives the reason as text at once. The three reports that follow meet the same
        // failure, yet the log may hold just one line for all of it.
        EXPECT_NE(service().WriteTo(c.path).OpenNow().find(c.reason), std::string::npos);
        for (int i = 0; i < 3; ++i)
            service().GameFinished(false, 0.0f, "1");
        ASSERT_EQ(log().Count(LogLevel::Error), 1u);
        EXPECT_EQ(log().Lines().size(), 1u);
        const std::string& message = log().Lines()[0].message;
        // For the full device this looks for "Analytics: cannot write '/dev/full': is a device,
        // not a file".
        EXPECT_NE(message.find("Analytics: cannot write '" + c.path.string() + "': " + c.reason),
                  std::string::npos)
            << message;
    }
    // The refused pipe must still be a pipe, not replaced by a regular file.
    EXPECT_EQ(std::filesystem::status(tempDir() / "pipe").type(), std::filesystem::file_type::fifo);
    // A sink that can write again says nothing more and writes.
    service().WriteTo(File());
    service().GameStarted("2");
    EXPECT_EQ(ReadLines(File()).size(), 1u);
    // The log was not cleared after the last case, so the single line is that case's error and the
    // working sink added none.
    EXPECT_EQ(log().Lines().size(), 1u);
}

// A write that fails part way, as on a full disk (here past a file-size limit, in a child
// process that the limit goes with), is one error; the next event tries again.
TEST_F(AnalyticsService, AWriteThatFailsIsLoggedOnceAndTheNextTriesAgain) {
    std::filesystem::create_directories(File().parent_path());
    std::ofstream(File()) << "{\"event\":\"game_started\"}\n";
    // The soft limit is set to the file's present size, so even one more byte fails, and ignoring
    // SIGXFSZ turns that into an error the sink can log. The hard limit is untouched, which lets
    // the child raise the soft one again. The checks are gathered in two bools because only the
    // exit code reaches the parent: 0 means one error and no partial line, then a second line
    // without another log entry.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = std::filesystem::file_size(File());
            ::setrlimit(RLIMIT_FSIZE, &limit);
            service().WriteTo(File());
            for (int i = 0; i < 3; ++i)
                service().GameFinished(false, 0.0f, "1");
            bool once = log().Count(LogLevel::Error) == 1 &&
                        log().Lines()[0].message.find("File too large") != std::string::npos &&
                        ReadLines(File()).size() == 1;
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            service().GameStarted("2");
            bool again = ReadLines(File()).size() == 2 && log().Lines().size() == 1;
            std::exit(once && again ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The browser build's sink: each event is one info line holding the file sink's JSON line.
TEST_F(AnalyticsService, TheLogSinkWritesEachEventAsItsJsonLine) {
    service().UseSink<LogAnalyticsSink>(world().log());
    // Cleared after the swap, so the two lines counted below can only come from the two reports.
    log().Clear();
    service().GameStarted("3");
    service().GameFinished(true, 1.5f, "3");
    ASSERT_EQ(log().Lines().size(), 2u);
    for (const auto& line : log().Lines()) {
        EXPECT_EQ(line.level, LogLevel::Info);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        ASSERT_EQ(line.message.rfind("Analytics: {", 0), 0u) << line.message;
    }
    json finished = json::parse(log().Lines()[1].message.substr(std::string("Analytics: ").size()));
    EXPECT_EQ(finished["event"], "game_finished");
    EXPECT_EQ(finished["level"], "3");
    EXPECT_EQ(finished["completed"], true);
    EXPECT_EQ(finished["sessionId"], service().SessionId());
}

TEST(AnalyticsFormat, TimestampsAreIsoUtcWithMilliseconds) {
    using namespace std::chrono;
    struct Case {
        int64_t millisecondsSinceEpoch;
        const char* expected;
    };
    // The case of -1 needs rounding down: cutting towards zero would give second 0 with a negative
    // fraction instead of 23:59:59.999 on the day before. The one before it is the last
    // millisecond of a leap day.
    const Case cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {1234, "1970-01-01T00:00:01.234Z"},
        {1709251199999, "2024-02-29T23:59:59.999Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
    };
    for (const Case& c : cases) {
        system_clock::time_point time{milliseconds(c.millisecondsSinceEpoch)};
        EXPECT_EQ(JsonLinesAnalyticsSink::FormatTimestamp(time), c.expected);
    }
}

TEST(AnalyticsFormat, DefaultFileIsInTheUsersDataFolder) {
    // Copies the value, since the pointer from getenv may not survive the setenv calls below.
    // Unset is kept apart from empty, so that restore can unset the variable again.
    auto keep = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    };
    auto data = keep("XDG_DATA_HOME"), home = keep("HOME");
    ::setenv("HOME", "/home/player", 1);
    ::setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(JsonLinesAnalyticsSink::DefaultPath(), "/data/xdg/chargeline/analytics.jsonl");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    // A relative XDG_DATA_HOME counts as unset, so the path falls back to the one under HOME.
    EXPECT_EQ(JsonLinesAnalyticsSink::DefaultPath(),
              "/home/player/.local/share/chargeline/analytics.jsonl");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(JsonLinesAnalyticsSink::DefaultPath(),
              "/home/player/.local/share/chargeline/analytics.jsonl");
    // The checks above are EXPECT, not ASSERT, so a failure still gets here and later tests in the
    // process see the real environment.
    restore("XDG_DATA_HOME", data);
    restore("HOME", home);
}

}  // namespace

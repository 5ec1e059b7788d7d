/*
 * Checks that the sink keeps just its newest lines, oldest first, and that a capacity of zero
 * keeps nothing.
 */
#include <gtest/gtest.h>

#include "engine/core/RingLogSink.h"

using namespace engine;

TEST(RingLogSinkTest, KeepsTheLastLinesInOrderWithinItsCapacity) {
    RingLogSink sink(3);
    for (int i = 1; i <= 5; ++i)
        sink.Write(i == 4 ? LogLevel::Error : LogLevel::Info, "line " + std::to_string(i));
    ASSERT_EQ(sink.Lines().size(), 3u);
    EXPECT_EQ(sink.Lines()[0].message, "line 3");
    EXPECT_EQ(sink.Lines()[1].level, LogLevel::Error);
    EXPECT_EQ(sink.Lines()[2].message, "line 5");

    RingLogSink none(0);
    none.Write(LogLevel::Info, "dropped");
    EXPECT_TRUE(none.Lines().empty());
}

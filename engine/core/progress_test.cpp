// Tests of the progress line.
#include "engine/core/progress.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressLine, FiguresAndUnknowns)
{
    constexpr uint64_t MB = 1024 * 1024;
    // 7.5 MB remain at 2 MB/s, which is 3.75 seconds, rounded to 00:04.
    EXPECT_EQ(ProgressLine({MB * 25 / 10, 10 * MB, 2.0 * MB}),
              "下载中   25.0%  2.5/10.0 MB  2.0 MB/s  剩余 00:04");
    EXPECT_EQ(ProgressLine({0, 0, 0}), "下载中    --%  0.0/-- MB  -- MB/s  剩余 --:--");
    // 7200 MB left at 1 MB/s is exactly two hours, which switches to the h:mm:ss form.
    EXPECT_EQ(ProgressLine({MB, 7200 * MB + MB, 1.0 * MB}),
              "下载中    0.0%  1.0/7201.0 MB  1.0 MB/s  剩余 2:00:00");
    EXPECT_EQ(PercentDone({1, 3, 0}), 33);
    // done past total is clamped to 100.
    EXPECT_EQ(PercentDone({5, 3, 0}), 100);
    EXPECT_EQ(PercentDone({5, 0, 0}), 0);
}

}  // namespace

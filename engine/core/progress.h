// The download's live progress line and the console title's percent.
#pragma once

#include <cstdint>
#include <string>

struct ProgressFigures {
    uint64_t done = 0;          // bytes
    uint64_t total = 0;         // bytes; 0 while unknown
    double bytesPerSecond = 0;  // recent speed; 0 while unknown
};

// "下载中  45.2%  12.3/27.2 MB  2.1 MB/s  剩余 00:07", UTF-8; unknown parts
// show as "--".
std::string ProgressLine(const ProgressFigures& figures);

// Whole percent done, 0..100 (0 while the total is unknown).
int PercentDone(const ProgressFigures& figures);

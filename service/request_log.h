// One log line per request: when, who, which id, what came of it.
#pragma once

#include <chrono>
#include <string>

struct RequestRecord {
    std::chrono::system_clock::time_point time;
    std::string client = "-";
    std::string id = "-";       // made fit for the log by LogSafe
    std::string outcome = "-";  // OutcomeText, or the front's own (bad-id, limited ...)
    std::string cache = "-";    // hit, miss, or - when the cache was not asked
    int status = 0;
    long long latencyMs = -1;  // -1: the request never reached the service's routes
};

// "2026-12-15T09:33:14.123Z client=1.2.3.4 id=BV1xx411c7mD outcome=found cache=hit status=200 ms=0"
std::string FormatLogLine(const RequestRecord& record);

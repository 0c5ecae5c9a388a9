// Formatting of the request log.
#include "service/request_log.h"

#include <cstdio>
#include <ctime>

std::string FormatLogLine(const RequestRecord& record)
{
    using namespace std::chrono;
    auto sinceEpoch = record.time.time_since_epoch();
    std::time_t seconds = duration_cast<std::chrono::seconds>(sinceEpoch).count();
    int millis = static_cast<int>(duration_cast<milliseconds>(sinceEpoch).count() % 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    char line[64];
    std::snprintf(line, sizeof line, "%s.%03dZ", stamp, millis);
    std::string text = line;
    text += " client=" + record.client + " id=" + record.id + " outcome=" + record.outcome +
            " cache=" + record.cache + " status=" + std::to_string(record.status) + " ms=";
    text += record.latencyMs < 0 ? "-" : std::to_string(record.latencyMs);
    return text;
}

// Formatting the progress line.
#include "engine/core/progress.h"

#include <cstdio>

namespace {

// Formats one or two doubles into a 64-byte buffer; snprintf cuts anything longer, and a one-value
// format ignores b.
std::string Format(const char* format, double a, double b = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string TimeLeft(const ProgressFigures& f)
{
    // An unknown total, a speed under one byte a second, or done past total all show as "--:--".
    if (f.total == 0 || f.bytesPerSecond < 1 || f.done > f.total) return "--:--";
    const double seconds = static_cast<double>(f.total - f.done) / f.bytesPerSecond;
    // Estimates over 99 hours also show as unknown.
    if (seconds > 99 * 3600.0) return "--:--";
    // Rounded to whole seconds. 7 seconds gives "00:07"; 7200 reaches an hour and takes the
    // "2:00:00" form.
    const auto s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%02ld:%02ld", s / 60, s % 60);
    return text;
}

}  // namespace

int PercentDone(const ProgressFigures& f)
{
    if (f.total == 0) return 0;
    if (f.done >= f.total) return 100;
    // Integer division truncates: 1 of 3 gives 33.
    return static_cast<int>(f.done * 100 / f.total);
}

std::string ProgressLine(const ProgressFigures& f)
{
    constexpr double kMB = 1024.0 * 1024.0;
    // done at or past total is clamped to 100.0, so the line never shows more than 100%.
    const std::string percent =
        f.total ? Format("%5.1f%%", f.done >= f.total ? 100.0 : f.done * 100.0 / f.total) : "  --%";
    const std::string size =
        f.total ? Format("%.1f/%.1f MB", f.done / kMB, f.total / kMB) : Format("%.1f/-- MB", f.done / kMB);
    const std::string speed = f.bytesPerSecond > 0 ? Format("%.1f MB/s", f.bytesPerSecond / kMB) : "-- MB/s";
    return "下载中  " + percent + "  " + size + "  " + speed + "  剩余 " + TimeLeft(f);
}

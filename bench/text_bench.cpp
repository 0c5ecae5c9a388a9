// Speed of TextFind, TextReplace and TextSplit beside plain std::string::find on the same data.
//
// Each case runs twice in one process: once through the text model, which must
// respect two-byte characters, and once through a std::string::find loop that
// ignores them. The summary at the end prints text model time / baseline time.
// Build it without sanitizers (see CMakeLists.txt).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "text/text.h"

namespace {

constexpr size_t kTextSize = 10 * 1024 * 1024;

// A fixed generator, so every run measures the same bytes.
class Lcg {
public:
    explicit Lcg(uint64_t seed) : state_(seed) {}
    uint32_t Next()
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state_ >> 33);
    }
    uint32_t Below(uint32_t n) { return Next() % n; }

private:
    uint64_t state_;
};

// Mixed text: ASCII words, runs of GBK characters (common ones, lead B0-F7 with
// trail A1-FE, and some of the extension area, lead 81-A0 with trail 80-FE),
// full-width commas and CR LF line ends. Second bytes are never ASCII here, so
// a byte-wise baseline finds exactly what the text model finds.
void AppendMixed(std::string& text, size_t size, Lcg& rng)
{
    static const char* const kWords[] = {"the",  "video",  "cover",    "quality", "link",
                                         "page", "engine", "download", "file",    "id"};
    while (text.size() < size) {
        const uint32_t kind = rng.Below(12);
        if (kind < 5) {
            text += kWords[rng.Below(10)];
            text += ' ';
        } else if (kind < 10) {
            const uint32_t count = 1 + rng.Below(24);
            for (uint32_t i = 0; i < count; ++i) {
                if (rng.Below(8) == 0) {
                    text += static_cast<char>(0x81 + rng.Below(0xA0 - 0x81 + 1));
                    text += static_cast<char>(0x80 + rng.Below(0xFE - 0x80 + 1));
                } else {
                    text += static_cast<char>(0xB0 + rng.Below(0xF7 - 0xB0 + 1));
                    text += static_cast<char>(0xA1 + rng.Below(0xFE - 0xA1 + 1));
                }
            }
        } else if (kind == 10) {
            text += "\xA3\xAC";  // full-width comma
        } else {
            text += "\r\n";
        }
    }
}

const std::string kAsciiNeedle = "needle-Vantrel";
const std::string kGbkNeedle =
    "\xD5\xD2\xB5\xBD"
    "Vantrel";  // 找到 + Vantrel

// 10 MB of mixed text with both needles planted at about 95 %.
const std::string& MixedText()
{
    static const std::string text = [] {
        Lcg rng(20240607);
        std::string t;
        t.reserve(kTextSize + 256);
        AppendMixed(t, kTextSize * 95 / 100, rng);
        t += " " + kAsciiNeedle + " " + kGbkNeedle + " ";
        AppendMixed(t, kTextSize, rng);
        t += '.';
        return t;
    }();
    return text;
}

// 10 MB of one two-byte character repeated: "\xA1\xB0" occurs at every odd
// offset and never where a character begins.
const std::string& AllTwoByteText()
{
    static const std::string text = [] {
        std::string t;
        t.reserve(kTextSize);
        while (t.size() < kTextSize) t += "\xB0\xA1";
        return t;
    }();
    return text;
}

size_t StdFind(const std::string& text, const std::string& what) { return text.find(what); }

size_t StdCountAll(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++count;
    return count;
}

std::string StdReplace(const std::string& text, const std::string& what, const std::string& with)
{
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) {
        out.append(text, copied, p - copied);
        out.append(with);
        copied = p + what.size();
    }
    out.append(text, copied);
    return out;
}

TextList StdSplit(const std::string& text, const std::string& separator)
{
    TextList pieces;
    size_t start = 0;
    for (size_t p = text.find(separator); p != std::string::npos; p = text.find(separator, start)) {
        pieces.emplace_back(text, start, p - start);
        start = p + separator.size();
    }
    if (start < text.size()) pieces.emplace_back(text, start);
    return pieces;
}

// One compared case: both sides must agree on the data before they are timed.
struct Pair {
    std::string label;
    std::function<void()> vantrel;
    std::function<void()> baseline;
    bool agree;
};

std::vector<Pair> MakePairs()
{
    const std::string& mixed = MixedText();
    const std::string& run = AllTwoByteText();
    std::vector<Pair> pairs;

    for (const std::string* needle : {&kAsciiNeedle, &kGbkNeedle}) {
        const std::string label = needle == &kAsciiNeedle ? "find_ascii_near_end" : "find_gbk_near_end";
        const int pos = TextFind(mixed, *needle);
        const size_t std = StdFind(mixed, *needle);
        pairs.push_back({label, [&mixed, needle] { benchmark::DoNotOptimize(TextFind(mixed, *needle)); },
                         [&mixed, needle] { benchmark::DoNotOptimize(StdFind(mixed, *needle)); },
                         pos > 0 && static_cast<size_t>(pos - 1) == std && pos > int(kTextSize * 9 / 10)});
    }

    pairs.push_back({"find_every_odd_offset_rejected",
                     [&run] { benchmark::DoNotOptimize(TextFind(run, "\xA1\xB0")); },
                     [&run] { benchmark::DoNotOptimize(StdCountAll(run, "\xA1\xB0")); },
                     TextFind(run, "\xA1\xB0") == -1 && StdCountAll(run, "\xA1\xB0") > 1000000});

    {
        const std::string replaced = TextReplace(mixed, "cover", "picture", true);
        pairs.push_back({"replace_ascii_word",
                         [&mixed] { benchmark::DoNotOptimize(TextReplace(mixed, "cover", "picture", true)); },
                         [&mixed] { benchmark::DoNotOptimize(StdReplace(mixed, "cover", "picture")); },
                         replaced == StdReplace(mixed, "cover", "picture") && replaced != mixed});
    }

    for (const char* separator : {"\r\n", "\xA3\xAC"}) {
        const std::string sep = separator;
        const std::string label = sep == "\r\n" ? "split_crlf" : "split_gbk_comma";
        const TextList pieces = TextSplit(mixed, sep);
        pairs.push_back({label, [&mixed, sep] { benchmark::DoNotOptimize(TextSplit(mixed, sep)); },
                         [&mixed, sep] { benchmark::DoNotOptimize(StdSplit(mixed, sep)); },
                         pieces == StdSplit(mixed, sep) && pieces.size() > 1000});
    }
    return pairs;
}

// Keeps each run's times per iteration so that the pairs can be compared at the
// end: the median of the repetitions, real and CPU time. The machine may be
// shared, so CPU time is the steadier of the two.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal; this reporter replaces the library's own, which
    // would have decided that from --benchmark_color.
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    struct Times {
        double real = -1;
        double cpu = -1;
    };

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_[name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            else if (run.run_type == Run::RT_Iteration)
                samples_[name].push_back({run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()});
        }
        ConsoleReporter::ReportRuns(runs);
    }

    Times Median(const std::string& name) const
    {
        if (const auto it = medians_.find(name); it != medians_.end()) return it->second;
        const auto it = samples_.find(name);
        if (it == samples_.end() || it->second.empty()) return {};
        std::vector<double> real, cpu;
        for (const Times& t : it->second) {
            real.push_back(t.real);
            cpu.push_back(t.cpu);
        }
        return {MedianOf(real), MedianOf(cpu)};
    }

private:
    static double MedianOf(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    std::map<std::string, Times> medians_;
    std::map<std::string, std::vector<Times>> samples_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const std::vector<Pair> pairs = MakePairs();
    bool allAgree = true;
    for (const Pair& pair : pairs) {
        if (!pair.agree) {
            std::fprintf(stderr, "%s: text model and baseline disagree on the data\n", pair.label.c_str());
            allAgree = false;
        }
    }
    if (!allAgree) return 1;

    for (const Pair& pair : pairs) {
        const std::string& bytes =
            pair.label == "find_every_odd_offset_rejected" ? AllTwoByteText() : MixedText();
        const int64_t size = static_cast<int64_t>(bytes.size());
        for (const auto& [side, fn] :
             {std::pair{"vantrel", &pair.vantrel}, std::pair{"std_find", &pair.baseline}}) {
            const std::function<void()>* work = fn;
            benchmark::RegisterBenchmark((pair.label + "/" + side).c_str(),
                                         [work, size](benchmark::State& state) {
                                             for (auto _ : state) (*work)();
                                             state.SetBytesProcessed(state.iterations() * size);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->DisplayAggregatesOnly(true);
        }
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nText model time / std::string::find baseline time, medians (goal: at most 2.00)\n");
    std::printf("  %-32s %8s %8s\n", "case", "cpu", "real");
    for (const Pair& pair : pairs) {
        const RatioReporter::Times mine = reporter.Median(pair.label + "/vantrel");
        const RatioReporter::Times base = reporter.Median(pair.label + "/std_find");
        if (mine.cpu < 0 || base.cpu <= 0 || base.real <= 0) continue;
        const double cpu = mine.cpu / base.cpu;
        std::printf("  %-32s %8.2f %8.2f%s\n", pair.label.c_str(), cpu, mine.real / base.real,
                    cpu <= 2.0 ? "" : "  over the goal");
    }
    benchmark::Shutdown();
    return 0;
}

// Start-up benchmark launcher: time to an idle window and private memory, program against baseline.
//
// startup_launcher [rounds] <baseline.exe> <program.exe>
// Each round starts both programs in turn (in their own folder), measures the
// time from CreateProcess until WaitForInputIdle returns and then the
// process's private memory, and closes the program through its windows.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/handles.h"

namespace {

// One start of one program: the time to idle and the memory read right after it.
struct Sample {
    double milliseconds = 0;
    SIZE_T privateBytes = 0;
    SIZE_T workingSetBytes = 0;
};

// Committed private memory, counted region by region. Wine leaves
// PrivateUsage at 0 for other processes, so this stands in for it there.
SIZE_T CommittedPrivateBytes(HANDLE process)
{
    // The loop walks the address space region by region from address 0 and adds up only committed
    // private regions.
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION region;
    const char* address = nullptr;
    while (VirtualQueryEx(process, address, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        // When a region reaches the top of the address space, the next address wraps to at or
        // below the current one; this stops the walk there.
        if (next <= address) break;
        address = next;
    }
    return total;
}

// EnumWindows calls this for each top-level window. Returning TRUE keeps the enumeration going, so
// every visible window of the process gets WM_CLOSE, not just the first.
BOOL CALLBACK CloseWindowOf(HWND window, LPARAM processId)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(processId) && IsWindowVisible(window))
        PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool RunOnce(const std::string& exe, Sample& sample)
{
    // The child runs with the executable's own folder as its working directory: the path up to the
    // last slash or backslash.
    std::string folder = exe.substr(0, exe.find_last_of("\\/"));
    // The path is quoted so that spaces in it stay inside the child's argv[0]. CreateProcessA may
    // write to this buffer, which is why the non-const data() is passed.
    std::string commandLine = "\"" + exe + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};

    LARGE_INTEGER start, idle;
    // The clock starts before CreateProcessA, so process creation itself is part of the measured
    // time.
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &info)) {
        std::fprintf(stderr, "cannot start %s (error %lu)\n", exe.c_str(), GetLastError());
        return false;
    }
    const ProcessHandles process(info);
    // A result of 0 means the child is waiting for input. A timeout after 30 s, or a failure, ends
    // the child and drops the round.
    const DWORD waited = WaitForInputIdle(process.process.Get(), 30000);
    QueryPerformanceCounter(&idle);
    if (waited != 0) {
        std::fprintf(stderr, "%s did not become idle (%lu)\n", exe.c_str(), waited);
        TerminateProcess(process.process.Get(), 1);
        return false;
    }
    sample.milliseconds = Seconds(start, idle) * 1000;

    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(process.process.Get(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                         sizeof memory);
    // PrivateUsage is preferred; the region walk is used only when it reads 0.
    sample.privateBytes =
        memory.PrivateUsage ? memory.PrivateUsage : CommittedPrivateBytes(process.process.Get());
    sample.workingSetBytes = memory.WorkingSetSize;

    // After the windows are asked to close, the child has 10 s to exit. Otherwise it is
    // terminated, so the next round does not start beside it.
    EnumWindows(CloseWindowOf, static_cast<LPARAM>(process.processId));
    if (WaitForSingleObject(process.process.Get(), 10000) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "%s did not close; ended it\n", exe.c_str());
        TerminateProcess(process.process.Get(), 1);
        WaitForSingleObject(process.process.Get(), 5000);
    }
    return true;
}

// For an odd count this is the middle value. For an even count it is the mean of the two middle
// values: 1, 2, 3, 4 gives (2 + 3) / 2 = 2.5.
template <typename T>
double Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? static_cast<double>(values[n / 2])
                 : (static_cast<double>(values[n / 2 - 1]) + static_cast<double>(values[n / 2])) / 2;
}

struct Summary {
    double medianMs, minMs, maxMs, privateKiB, workingSetKiB;
};

Summary Summarise(const std::vector<Sample>& samples)
{
    std::vector<double> ms;
    std::vector<SIZE_T> privateBytes, workingSet;
    for (const Sample& s : samples) {
        ms.push_back(s.milliseconds);
        privateBytes.push_back(s.privateBytes);
        workingSet.push_back(s.workingSetBytes);
    }
    // min_element and max_element need at least one sample, which main guarantees by requiring
    // rounds >= 1.
    return {Median(ms), *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
            Median(privateBytes) / 1024, Median(workingSet) / 1024};
}

void Print(const char* name, const Summary& s)
{
    std::printf("%-10s %9.1f %9.1f %9.1f %12.0f %12.0f\n", name, s.medianMs, s.minMs, s.maxMs, s.privateKiB,
                s.workingSetKiB);
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 30;
    int first = 1;
    // Four arguments mean the round count comes first: "startup_launcher 10 a.exe b.exe" gives
    // rounds 10 and first 2. With three arguments, first stays 1 and rounds stays 30.
    if (argc == 4) {
        rounds = std::atoi(argv[1]);
        first = 2;
    }
    if (argc - first != 2 || rounds < 1) {
        std::fprintf(stderr, "usage: startup_launcher [rounds] <baseline.exe> <program.exe>\n");
        return 2;
    }
    const std::string baseline = argv[first];
    const std::string program = argv[first + 1];

    // Unmeasured warm-up: the first start of each pays for loading from disk.
    Sample ignored;
    if (!RunOnce(baseline, ignored) || !RunOnce(program, ignored)) return 1;

    std::vector<Sample> baselineSamples, programSamples;
    for (int round = 0; round < rounds; ++round) {
        // Alternating, so that drift of the machine touches both alike.
        Sample a, b;
        if (!RunOnce(baseline, a) || !RunOnce(program, b)) return 1;
        baselineSamples.push_back(a);
        programSamples.push_back(b);
    }

    const Summary base = Summarise(baselineSamples);
    const Summary prog = Summarise(programSamples);
    std::printf("%d rounds; start = CreateProcess to WaitForInputIdle; memory after idle\n", rounds);
    std::printf("%-10s %9s %9s %9s %12s %12s\n", "", "median ms", "min ms", "max ms", "private KiB",
                "working KiB");
    Print("bare", base);
    Print("program", prog);
    // A ratio above 1 means the program is slower or uses more private memory than the bare
    // window.
    const double startRatio = prog.medianMs / base.medianMs;
    const double memoryRatio = prog.privateKiB / base.privateKiB;
    std::printf("start ratio  %.2f (goal <= 1.30) %s\n", startRatio, startRatio <= 1.3 ? "met" : "NOT met");
    // The fastest starts are the least disturbed by other work on the machine.
    std::printf("start ratio of the fastest starts %.2f\n", prog.minMs / base.minMs);
    std::printf("memory ratio %.2f (goal <= 1.50) %s\n", memoryRatio, memoryRatio <= 1.5 ? "met" : "NOT met");
    return 0;
}

// Parse benchmark: 解析视频 from the click to the outcome message, beside the engine's own run through cmd.
//
// parse_bench [rounds]    (run by bench/e2e/run-parse-bench)
// The program's end-to-end test build runs in a run directory of its own
// with the stand-in engine (printing at once) and the local test server as
// its cover service, which serves a cover of a common size (a 1280 x 720
// JPEG of a few hundred KB). Each round times, one after the other:
//   engine  the batch line the probe writes, shell-opened hidden as the
//           probe does, until its command interpreter ends;
//   parse   a press of 解析视频 until the outcome message shows;
// and the program's CPU time during the parse. Then a few parses with an
// engine that takes 2 s show the CPU time the program spends while it waits.
#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/ansi_code_page.h"
#include "platform/handles.h"
#include "tests/e2e/program_driver.h"
#include "tests/support/test_server_client.h"
#include "ui/control_ids.h"
#include "video/engine_command.h"

namespace {

const wchar_t kLink[] = L"https://www.bilibili.com/video/BV1xx411c7mD/?spm_id_from=333.1007";
const wchar_t kDone[] = L"解析完成";
constexpr DWORD kWaitingEngineMs = 2000;
constexpr int kWaitingRounds = 5;

// A photo-like cover: gradients under noise, so that it neither compresses
// to nothing nor decodes faster than a real one.
std::string CoverJpeg(int width, int height)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    std::uint32_t noise = 12345;
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int n = static_cast<int>(noise >> 27);  // 0..31
            row[x * 3] = static_cast<unsigned char>((x * 255 / width + n) & 0xFF);
            row[x * 3 + 1] = static_cast<unsigned char>((y * 255 / height + n) & 0xFF);
            row[x * 3 + 2] = static_cast<unsigned char>(((x + y) * 127 / (width + height) + 2 * n) & 0xFF);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    jpeg_destroy_compress(&info);
    return out;
}

double Now()
{
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The probe's batch file, run as the probe runs it; milliseconds until its
// command interpreter has ended, or a negative number when it did not start.
double EngineThroughCmd(const e2e::RunDirectory& run, const std::wstring& batch)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = batch.c_str();
    info.lpDirectory = run.Path().c_str();
    info.nShow = SW_HIDE;
    const double start = Now();
    if (!ShellExecuteExW(&info) || !info.hProcess) return -1;
    const Handle process(info.hProcess);
    WaitForSingleObject(process.Get(), 30000);
    return Now() - start;
}

struct ParseSample {
    double ms = 0;
    double cpuMs = 0;
};

// One press of 解析视频, timed to its outcome message, which is answered.
std::optional<ParseSample> TimedParse(const e2e::RunningProgram& program)
{
    const ULONGLONG cpuBefore = program.CpuTime();
    const double start = Now();
    if (!program.Click(IDC_解析按钮)) return std::nullopt;
    const std::optional<e2e::MessageBoxSeen> box = program.WaitForMessageBox(90000, 1);
    const double took = Now() - start;
    const ULONGLONG cpuAfter = program.CpuTime();
    if (!box) return std::nullopt;
    const bool done = box->title == kDone;
    program.AnswerMessageBox(*box);
    program.Settle();
    if (!done) {
        std::fwprintf(stderr, L"parse_bench: the parse ended with \"%ls\"\n", box->title.c_str());
        return std::nullopt;
    }
    return ParseSample{took, static_cast<double>(cpuAfter - cpuBefore) / 10000.0};
}

int Fail(const char* what)
{
    std::fprintf(stderr, "parse_bench: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const int port = test_server::PortFromEnvironment("VANTREL_HTTP_PORT");
    if (port != E2E_COVER_PORT)
        return Fail("run it inside tests/http_server.py --http-port <the build's port> --exec");

    const std::string picture = CoverJpeg(1280, 720);
    const std::string service = "http://127.0.0.1:" + std::to_string(port);
    test_server::ResetServer(port);
    test_server::ScriptReply(
        port, "/t.php?aid=BV1xx411c7mD",
        test_server::Ok("{\"code\":0,\"url\":\"" + service + "/bfs/archive/cover.jpg\"}"));
    test_server::ScriptReply(port, "/bfs/archive/cover.jpg", test_server::Ok(picture));

    e2e::RunDirectory run(e2e::BuildFilePath(E2E_PROGRAM), e2e::BuildFilePath(TEST_ENGINE));
    if (!run.Ready()) return Fail("could not make the run directory");
    run.WriteEngineScript("print=1080P\\r\\n720P\\r\\n480P\\r\\n360P\\r\\n");
    // The same line the probe writes, into a batch file of the benchmark's own.
    const std::wstring batch = run / L"cmd\\bench.bat";
    e2e::WriteFileBytes(
        batch, ProbeBatchLine(e2e::AnsiFromWide(run.Path()), e2e::AnsiFromWide(kLink), AnsiCodePage()));

    e2e::RunningProgram program(run.Path());
    if (!program.Started()) return Fail("the program showed no main window");
    program.SetLink(kLink);
    if (program.CpuTime() == 0) return Fail("the program's CPU time cannot be read");

    // One round of each first, unmeasured: Wine loads cmd and the decoders once.
    EngineThroughCmd(run, batch);
    if (!TimedParse(program)) return Fail("the warm-up parse failed");

    std::vector<double> engine, parse, above;
    double cpuTotal = 0;
    for (int i = 0; i < rounds; ++i) {
        const double e = EngineThroughCmd(run, batch);
        const std::optional<ParseSample> p = TimedParse(program);
        if (e < 0 || !p) return Fail("a round failed");
        engine.push_back(e);
        parse.push_back(p->ms);
        above.push_back(p->ms - e);
        cpuTotal += p->cpuMs;
    }

    // The program idle, for comparison: what Wine's own threads cost.
    const ULONGLONG idleBefore = program.CpuTime();
    Sleep(kWaitingEngineMs);
    const double idleCpu = static_cast<double>(program.CpuTime() - idleBefore) / 10000.0;

    // While the engine takes its time, the program should only wait.
    run.WriteEngineScript("print=720P\ndelay_ms=" + std::to_string(kWaitingEngineMs) + "\n");
    std::vector<double> waitingParse;
    double waitingCpuTotal = 0;
    for (int i = 0; i < kWaitingRounds; ++i) {
        const std::optional<ParseSample> p = TimedParse(program);
        if (!p) return Fail("a parse with the slow engine failed");
        waitingParse.push_back(p->ms);
        waitingCpuTotal += p->cpuMs;
    }
    program.Close();

    std::printf(
        "parse benchmark: %d rounds, medians (instant test engine, local cover service, "
        "1280 x 720 JPEG cover of %zu bytes)\n",
        rounds, picture.size());
    std::printf("  engine through cmd (batch shell-opened hidden, to its end)  %8.1f ms\n", Median(engine));
    std::printf("  parse, click to outcome message                           %8.1f ms\n", Median(parse));
    std::printf("  parse above the engine (per round)                        %8.1f ms   goal <= 250 ms: %s\n",
                Median(above), Median(above) <= 250 ? "met" : "NOT met");
    std::printf("  program CPU time during the parse (mean)                  %8.1f ms\n", cpuTotal / rounds);
    std::printf("  range: parse %.1f..%.1f ms, engine %.1f..%.1f ms\n",
                *std::min_element(parse.begin(), parse.end()), *std::max_element(parse.begin(), parse.end()),
                *std::min_element(engine.begin(), engine.end()),
                *std::max_element(engine.begin(), engine.end()));
    const double waitingCpu = waitingCpuTotal / kWaitingRounds;
    std::printf("with an engine that takes %lu ms (%d parses):\n", kWaitingEngineMs, kWaitingRounds);
    std::printf("  parse, click to outcome message (median)                  %8.1f ms\n",
                Median(waitingParse));
    std::printf(
        "  program CPU time during the parse (mean)                  %8.1f ms  (%.2f%% of one core)\n",
        waitingCpu, 100.0 * waitingCpu / Median(waitingParse));
    std::printf("  of which while the engine ran (less the instant parse's)  %8.1f ms\n",
                std::max(0.0, waitingCpu - cpuTotal / rounds));
    std::printf("  program CPU time idle for as long, no parse               %8.1f ms\n", idleCpu);
    WSACleanup();
    return 0;
}

// The engine benchmark's Windows half (bench/engine/run-engine-bench runs it): one
// measurement per run, printed as "seconds=<s> bytes=<n>".
//
//   engine_bench bare <url> [buffer KiB]
//       a bare WinHTTP read loop of the whole file: the baseline; the bytes are dropped
//   engine_bench bare-write <url> <folder>
//       the same loop with 256 KiB reads, writing the file to <folder>\bare.part as it reads
//   engine_bench engine <url> <connections> <folder>
//       the engine's own transfer (StreamTransfer, as download mode runs it) with at
//       most that many connections, into <folder>\bench.part
//   engine_bench replay <proxy host:port> <requests file>
//       the requests of the file (lines "<url>\t<Cookie value>") one after the other
//       through the proxy on one WinHTTP session, each read to its end: the round trips
//       an engine run made, without the engine around them; also prints each request's
//       milliseconds
// The time runs from opening WinHTTP to the last byte; the program's start is not in it.
#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/win/http_win.h"
#include "engine/win/transfer_win.h"
#include "engine/win/wide.h"
#include "platform/handles.h"

namespace {

// The engine's agent text, so the servers see the same requests.
constexpr wchar_t kAgent[] =
    L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    L"Chrome/124.0.0.0 Safari/537.36";

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// This process's processor time so far (user and kernel), in seconds: on a busy
// machine it varies less than the wall time.
double CpuSeconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    const auto value = [](const FILETIME& t) {
        return (static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e7;
    };
    return value(kernel) + value(user);
}

struct UrlPieces {
    std::wstring host;
    std::wstring path;
    INTERNET_PORT port = 0;
    bool https = false;
};

bool CrackUrl(const std::string& url, UrlPieces& pieces)
{
    const std::wstring wide = Wide(url);
    wchar_t host[256] = {}, path[4096] = {};
    URL_COMPONENTS parts = {};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 4096;
    if (!WinHttpCrackUrl(wide.c_str(), 0, 0, &parts)) return false;
    pieces.host = host;
    pieces.path = path;
    if (parts.dwExtraInfoLength > 0) pieces.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    pieces.port = parts.nPort;
    pieces.https = parts.nScheme == INTERNET_SCHEME_HTTPS;
    return true;
}

// Where a read loop puts what it read: nowhere, or at the end of a file.
struct ReadSink {
    HANDLE file = INVALID_HANDLE_VALUE;
    int64_t reads = 0;
};

// One GET on `connection`, read to its end; the body's size, or -1.
int64_t GetWhole(HINTERNET connection, const UrlPieces& url, const std::wstring& headers,
                 std::vector<char>& buffer, ReadSink* sink = nullptr)
{
    WinHttpHandle request(WinHttpOpenRequest(connection, L"GET", url.path.c_str(), nullptr,
                                             WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                             url.https ? WINHTTP_FLAG_SECURE : 0));
    if (!request) return -1;
    DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
    if (!WinHttpSendRequest(request.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                            headers.empty() ? 0 : static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0,
                            0) ||
        !WinHttpReceiveResponse(request.get(), nullptr))
        return -1;
    DWORD status = 0, size = sizeof status;
    WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    if (status != 200) {
        std::fprintf(stderr, "engine_bench: HTTP %lu\n", static_cast<unsigned long>(status));
        return -1;
    }
    int64_t total = 0;
    for (;;) {
        DWORD read = 0;
        if (!WinHttpReadData(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read))
            return -1;
        if (read == 0) return total;
        total += read;
        if (!sink) continue;
        ++sink->reads;
        DWORD written = 0;
        if (sink->file != INVALID_HANDLE_VALUE &&
            (!WriteFile(sink->file, buffer.data(), read, &written, nullptr) || written != read))
            return -1;
    }
}

int Bare(const std::string& url, size_t bufferKiB, const std::wstring& folder)
{
    UrlPieces pieces;
    if (!CrackUrl(url, pieces)) return 2;
    std::vector<char> buffer(bufferKiB << 10);
    ReadSink sink;
    const std::wstring path = folder + L"\\bare.part";
    if (!folder.empty()) DeleteFileW(path.c_str());
    const auto start = Clock::now();
    Handle file(folder.empty() ? INVALID_HANDLE_VALUE
                               : CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!folder.empty() && !file) return 1;
    const double cpu = CpuSeconds();
    sink.file = folder.empty() ? INVALID_HANDLE_VALUE : file.Get();
    WinHttpHandle session(WinHttpOpen(kAgent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                      WINHTTP_NO_PROXY_BYPASS, 0));
    WinHttpHandle connection(session ? WinHttpConnect(session.get(), pieces.host.c_str(), pieces.port, 0)
                                     : nullptr);
    const int64_t bytes = connection ? GetWhole(connection.get(), pieces, L"", buffer, &sink) : -1;
    if (bytes < 0) {
        std::fprintf(stderr, "engine_bench: the bare read failed (error %lu)\n", GetLastError());
        return 1;
    }
    file.Reset();
    std::printf("seconds=%.4f cpu=%.4f bytes=%lld reads=%lld\n", SecondsSince(start), CpuSeconds() - cpu,
                static_cast<long long>(bytes), static_cast<long long>(sink.reads));
    return 0;
}

int Engine(const std::string& url, int connections, const std::wstring& folder)
{
    const std::wstring part = folder + L"\\bench.part", state = folder + L"\\bench.state";
    DeleteFileW(part.c_str());
    DeleteFileW(state.c_str());
    const auto start = Clock::now();
    const double cpu = CpuSeconds();
    HttpSession session;
    std::string error;
    if (!session.Open(error)) {
        std::fprintf(stderr, "engine_bench: %s\n", error.c_str());
        return 1;
    }
    TransferOptions options;
    options.connections = connections;
    const RefreshUrls noRefresh = [](std::vector<std::string>&) {
        return Fail(ExitCode::SiteRefused, "", "no fresh addresses in the benchmark");
    };
    uint64_t size = 0;
    {
        StreamTransfer transfer(session, {url}, noRefresh, part, state, "bench", options);
        TransferProgress progress;
        Failure failure = transfer.Prepare();
        if (!failure) failure = transfer.Run(progress);
        if (failure) {
            std::fprintf(stderr, "engine_bench: the transfer failed: %s\n", failure.ascii.c_str());
            return 1;
        }
        size = transfer.Size();
    }
    std::printf("seconds=%.4f cpu=%.4f bytes=%llu\n", SecondsSince(start), CpuSeconds() - cpu,
                static_cast<unsigned long long>(size));
    return 0;
}

int Replay(const std::string& proxy, const char* listPath)
{
    std::ifstream list(listPath);
    std::vector<std::pair<std::string, std::string>> requests;
    for (std::string line; std::getline(list, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t tab = line.find('\t');
        if (!line.empty())
            requests.emplace_back(line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
    }
    std::vector<char> buffer(16 << 10);
    std::vector<double> each;
    int64_t bytes = 0;
    const auto start = Clock::now();
    const std::wstring proxyName = Wide(proxy);
    WinHttpHandle session(
        WinHttpOpen(kAgent, WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxyName.c_str(), WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return 1;
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_1 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
    for (const auto& [url, cookie] : requests) {
        const auto begun = Clock::now();
        UrlPieces pieces;
        if (!CrackUrl(url, pieces)) return 2;
        std::wstring headers = L"Referer: https://www.bilibili.com/\r\nAccept: */*\r\n";
        if (!cookie.empty()) headers += L"Cookie: " + Wide(cookie) + L"\r\n";
        WinHttpHandle connection(WinHttpConnect(session.get(), pieces.host.c_str(), pieces.port, 0));
        const int64_t n = connection ? GetWhole(connection.get(), pieces, headers, buffer) : -1;
        if (n < 0) {
            std::fprintf(stderr, "engine_bench: replaying %s failed (error %lu)\n", url.c_str(),
                         GetLastError());
            return 1;
        }
        bytes += n;
        each.push_back(SecondsSince(begun) * 1000);
    }
    std::printf("seconds=%.4f bytes=%lld requests=%zu each_ms=", SecondsSince(start),
                static_cast<long long>(bytes), requests.size());
    for (size_t i = 0; i < each.size(); ++i) std::printf("%s%.1f", i ? "," : "", each[i]);
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "bare" && (argc == 3 || argc == 4))
        return Bare(argv[2], argc == 4 ? std::atoi(argv[3]) : 1024, L"");
    if (mode == "bare-write" && argc == 4) return Bare(argv[2], 256, Wide(argv[3]));
    if (mode == "engine" && argc == 5) return Engine(argv[2], std::atoi(argv[3]), Wide(argv[4]));
    if (mode == "replay" && argc == 4) return Replay(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: engine_bench bare <url> [buffer KiB] | bare-write <url> <folder> | engine <url> "
                 "<connections> <folder> | "
                 "replay <proxy> <requests file>\n");
    return 2;
}

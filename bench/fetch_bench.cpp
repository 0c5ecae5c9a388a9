// Benchmark: FetchPage's 1024-byte read loop against a plain WinInet loop with 64 KB reads.
//
// All fetch the same 64 MB body from the local test server with the same
// handles, flags and header block; only the read loop differs. A plain loop
// with 1 KB reads runs beside them as a control: it tells the platform's cost
// per read call apart from what FetchPage's own loop adds. Run it under wine64
// with the server up:
//   python3 tests/http_server.py --exec -- scripts/wine-run build/x86_64/bench/fetch_bench.exe
// It prints the median time of each and FetchPage's speed as a share of each
// plain loop's (the goal against the 64 KB loop is 0.9 or more).
#include <winsock2.h>
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "web/fetch_page.h"

namespace {

constexpr size_t kBodySize = 64u << 20;
constexpr int kRounds = 7;

// Scripts the server's reply for "/big" over plain Winsock.
bool ScriptBigBody(int port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = false;
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string body = "{\"body_size\": " + std::to_string(kBodySize) + "}";
        const std::string request =
            "POST /_control/reply-json/big HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\n\r\n" + body;
        send(s, request.data(), static_cast<int>(request.size()), 0);
        char reply[256] = {};
        ok =
            recv(s, reply, sizeof reply - 1, 0) > 12 && std::string(reply).find(" 200 ") != std::string::npos;
    }
    closesocket(s);
    return ok;
}

// The same request FetchPage makes for a bare URL, read `chunkSize` bytes at a time.
ByteBlock PlainLoop(int port, const std::string& url, size_t chunkSize)
{
    InternetHandle root(InternetOpenA(DefaultUserAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    InternetHandle connection(InternetConnectA(root.get(), "127.0.0.1", static_cast<INTERNET_PORT>(port),
                                               nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    InternetHandle request(HttpOpenRequestA(
        connection.get(), "GET", "/big", "HTTP/1.1", nullptr, nullptr,
        INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS, 0));
    const std::string headers = "Accept: */*\r\nReferer: " + url + "\r\nAccept-Language: zh-cn";
    HttpSendRequestA(request.get(), headers.c_str(), static_cast<DWORD>(headers.size()), nullptr, 0);
    ByteBlock body;
    std::vector<unsigned char> chunk(chunkSize);
    for (DWORD read = 0;
         InternetReadFile(request.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read) && read > 0;
         read = 0)
        body.insert(body.end(), chunk.begin(), chunk.begin() + read);
    return body;
}

// <chrono> does not compile with a GBK execution character set; the
// performance counter does the same job.
template <typename Fetch>
double Seconds(Fetch fetch)
{
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const ByteBlock body = fetch();
    QueryPerformanceCounter(&end);
    const double seconds =
        static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    if (body.size() != kBodySize) {
        std::fprintf(stderr, "got %zu bytes instead of %zu\n", body.size(), kBodySize);
        std::exit(1);
    }
    return seconds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main()
{
    const char* portText = std::getenv("VANTREL_HTTP_PORT");
    if (!portText) {
        std::fprintf(stderr, "run through: python3 tests/http_server.py --exec -- ...\n");
        return 2;
    }
    const int port = std::atoi(portText);
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    if (!ScriptBigBody(port)) {
        std::fprintf(stderr, "could not script the test server\n");
        return 2;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/big";
    const auto fetchPage = [&] { return FetchPage(url); };
    const auto plainLoop = [&] { return PlainLoop(port, url, 64 * 1024); };
    const auto plainSmallReads = [&] { return PlainLoop(port, url, 1024); };

    Seconds(fetchPage);  // warm-up: connection set-up, first allocation
    Seconds(plainLoop);
    std::vector<double> fetchTimes, plainTimes, smallTimes;
    for (int i = 0; i < kRounds; ++i) {  // interleaved, so drift hits all alike
        fetchTimes.push_back(Seconds(fetchPage));
        plainTimes.push_back(Seconds(plainLoop));
        smallTimes.push_back(Seconds(plainSmallReads));
    }
    const double fetch = Median(fetchTimes);
    const double plain = Median(plainTimes);
    const double small = Median(smallTimes);
    const double megabytes = kBodySize / 1048576.0;
    std::printf("body %.0f MB, median of %d rounds\n", megabytes, kRounds);
    std::printf("FetchPage (1 KB reads)   %7.3f s  %7.1f MB/s\n", fetch, megabytes / fetch);
    std::printf("plain loop (64 KB reads) %7.3f s  %7.1f MB/s\n", plain, megabytes / plain);
    std::printf("plain loop (1 KB reads)  %7.3f s  %7.1f MB/s\n", small, megabytes / small);
    std::printf("FetchPage speed / plain 64 KB loop speed = %.2f (goal >= 0.90)\n", plain / fetch);
    std::printf("FetchPage speed / plain 1 KB loop speed  = %.2f\n", small / fetch);
    WSACleanup();
    return 0;
}

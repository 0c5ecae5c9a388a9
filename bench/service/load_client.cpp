// The cover service's load run: a fixed number of requests, a fixed number at
// once, over a pool of ids (the first request for an id is a cache miss, the
// rest hits). Every answer is checked byte for byte against the fake site's
// picture for the id. Prints requests per second and latency percentiles;
// exits 1 when any request failed.
//   cover_load_client --port N [--requests 10000] [--concurrency 50] [--ids 2000] [--first-id 0]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "service/fake_view_site.h"
#include "service/terms.h"

namespace {

using Clock = std::chrono::steady_clock;

// The id numbered `n`, in the site's alphabet: "BV1" and nine characters.
std::string IdNumber(unsigned long long n)
{
    static const char alphabet[] = "FcwAPNKTMug3GV5Lj7EJnHpWsx4tb8haYeviqBz6rkCy12mUSDQX9RdoZf";
    std::string id = "BV1";
    for (int i = 0; i < 9; ++i, n /= 58) id += alphabet[n % 58];
    return id;
}

// A fixed scramble of the request number, so hits and misses mix.
unsigned long long Scramble(unsigned long long n)
{
    n ^= n >> 33;
    n *= 0xff51afd7ed558ccdull;
    n ^= n >> 33;
    return n;
}

double Percentile(const std::vector<double>& sorted, double p)
{
    if (sorted.empty()) return 0;
    std::size_t index = static_cast<std::size_t>(p / 100 * (sorted.size() - 1) + 0.5);
    return sorted[index];
}

}  // namespace

int main(int argc, char** argv)
{
    int port = 0, requests = 10000, concurrency = 50, ids = 2000;
    unsigned long long firstId = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        long long value = std::atoll(argv[i + 1]);
        if (name == "--port") port = int(value);
        if (name == "--requests") requests = int(value);
        if (name == "--concurrency") concurrency = int(value);
        if (name == "--ids") ids = int(value);
        if (name == "--first-id") firstId = value;
    }
    if (port <= 0 || requests <= 0 || concurrency <= 0 || ids <= 0) {
        std::fprintf(stderr, "usage: %s --port N [--requests N] [--concurrency N] [--ids N] [--first-id N]\n",
                     argv[0]);
        return 2;
    }

    std::atomic<int> next{0}, failures{0};
    std::vector<std::vector<double>> latencies(concurrency);
    auto start = Clock::now();
    std::vector<std::thread> workers;
    for (int w = 0; w < concurrency; ++w) {
        workers.emplace_back([&, w] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_read_timeout(30, 0);
            for (int n; (n = next++) < requests;) {
                std::string id = IdNumber(firstId + Scramble(n) % ids);
                auto sent = Clock::now();
                auto result = client.Get("/t.php?aid=" + id);
                latencies[w].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                if (!result || result->status != 200 ||
                    result->body != CoverBody(FakeViewSite::PictureFor(id))) {
                    if (failures++ < 5) {
                        std::fprintf(stderr, "request %d for %s: %s\n", n, id.c_str(),
                                     result ? (std::to_string(result->status) + " " + result->body).c_str()
                                            : httplib::to_string(result.error()).c_str());
                    }
                }
            }
        });
    }
    for (auto& worker : workers) worker.join();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<double> all;
    for (const auto& list : latencies) all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    std::printf("requests %d, at once %d, ids %d (from %llu): %d failed\n", requests, concurrency, ids,
                firstId, failures.load());
    std::printf("%.0f requests/s over %.2f s; latency ms: p50 %.2f, p99 %.2f, max %.2f\n", requests / seconds,
                seconds, Percentile(all, 50), Percentile(all, 99), all.empty() ? 0 : all.back());
    return failures == 0 ? 0 : 1;
}

// The cover service's load run: a fixed number of requests, a fixed number at
// once, over the ids of a file (the first request for an id is a cache miss,
// the rest hits). Each line of the file is an id and the picture address the
// site gives for it; every answer is checked byte for byte against it. Prints
// requests per second and latency percentiles; exits 1 when any request failed.
//   cover_load_client --port N --ids FILE [--requests 10000] [--concurrency 50]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "service/terms.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Video {
    std::string id;
    std::string expected;  // the whole answer
};

std::vector<Video> ReadVideos(const char* path)
{
    std::vector<Video> videos;
    std::ifstream file(path);
    std::string id, picture;
    while (file >> id >> picture) videos.push_back({id, CoverBody(picture)});
    return videos;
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
    int port = 0, requests = 10000, concurrency = 50;
    const char* idsFile = "";
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        if (name == "--port") port = std::atoi(argv[i + 1]);
        if (name == "--ids") idsFile = argv[i + 1];
        if (name == "--requests") requests = std::atoi(argv[i + 1]);
        if (name == "--concurrency") concurrency = std::atoi(argv[i + 1]);
    }
    std::vector<Video> videos = ReadVideos(idsFile);
    if (port <= 0 || videos.empty() || requests <= 0 || concurrency <= 0) {
        std::fprintf(stderr, "usage: %s --port N --ids FILE [--requests N] [--concurrency N]\n", argv[0]);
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
                const Video& video = videos[Scramble(n) % videos.size()];
                auto sent = Clock::now();
                auto result = client.Get("/t.php?aid=" + video.id);
                latencies[w].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                if (!result || result->status != 200 || result->body != video.expected) {
                    if (failures++ < 5) {
                        std::fprintf(stderr, "request %d for %s: %s\n", n, video.id.c_str(),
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
    std::printf("requests %d, at once %d, over %zu ids: %d failed\n", requests, concurrency, videos.size(),
                failures.load());
    std::printf("%.0f requests/s over %.2f s; latency ms: p50 %.2f, p99 %.2f, max %.2f\n", requests / seconds,
                seconds, Percentile(all, 50), Percentile(all, 99), all.empty() ? 0 : all.back());
    return failures == 0 ? 0 : 1;
}

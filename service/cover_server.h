// The HTTP front of the cover service: GET /t.php?aid=<BV id> on the
// program's terms, the rate limit per client, and the request log.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "service/cover_service.h"
#include "service/options.h"
#include "service/rate_limiter.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

class CoverServer {
public:
    using Clock = std::chrono::steady_clock;
    using LogSink = std::function<void(const std::string& line)>;

    // `now` is the rate limiter's clock (tests stop it).
    CoverServer(const ServiceOptions& options, CoverService& service, LogSink log,
                std::function<Clock::time_point()> now = Clock::now);
    // Stops the server; the thread in Run must have returned before it is gone.
    ~CoverServer();
    CoverServer(const CoverServer&) = delete;
    CoverServer& operator=(const CoverServer&) = delete;

    // Binds the listening socket to the options' address and port (port 0: a
    // free one). False when that fails.
    bool Bind();
    int Port() const { return port_; }
    // Serves until Stop; call after a successful Bind. False when serving
    // broke down by itself.
    bool Run();
    // From any thread, any number of times; Run returns once the requests
    // being served are answered.
    void Stop();

private:
    class Listener;

    void Serve(const httplib::Request& request, httplib::Response& response);
    void Log(const httplib::Request& request, const httplib::Response& response);

    const ServiceOptions options_;
    CoverService& service_;
    const LogSink log_;
    const std::function<Clock::time_point()> now_;
    RateLimiter limiter_;
    std::unique_ptr<Listener> listener_;
    int port_ = -1;
};

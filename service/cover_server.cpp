// HTTP wiring of the cover service over cpp-httplib.
#include "service/cover_server.h"

#include <httplib.h>

#include <thread>
#include <vector>

#include "service/bounded_queue.h"
#include "service/client_address.h"
#include "service/http_listener.h"
#include "service/request_log.h"
#include "service/terms.h"

namespace {

// The library's own pool queues accepted connections without bound; this one
// makes the accepting thread wait instead, leaving the rest to the kernel's
// listen queue.
class BoundedThreadPool : public httplib::TaskQueue {
public:
    BoundedThreadPool(int threads, std::size_t waiting) : jobs_(waiting)
    {
        for (int i = 0; i < threads; ++i) {
            threads_.emplace_back([this] {
                while (auto job = jobs_.Pop()) (*job)();
            });
        }
    }

    void enqueue(std::function<void()> job) override { jobs_.Push(std::move(job)); }

    void shutdown() override
    {
        jobs_.Close();
        for (auto& thread : threads_) thread.join();
    }

private:
    BoundedQueue<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
};

// What the log line of the request a worker thread serves is made of; the
// route handler fills it, the library's logger hook writes and clears it.
struct RequestNote {
    bool routed = false;
    std::chrono::steady_clock::time_point start;
    std::string client;
    std::string id = "-";
    std::string outcome = "-";
    std::string cache = "-";
};
thread_local RequestNote tNote;

// The program ignores the status; it is for the logs of proxies and people.
int StatusFor(LookupOutcome outcome)
{
    switch (outcome) {
        case LookupOutcome::Found:
            return 200;
        case LookupOutcome::SiteCode:
            return 404;
        case LookupOutcome::Busy:
            return 503;
        default:
            return 502;
    }
}

void SendCover(httplib::Response& response, int status, std::string_view address)
{
    response.status = status;
    // With a parameter in it, the library never compresses this type: the
    // program reads the body's bytes as they come.
    response.set_content(CoverBody(address), "application/json; charset=utf-8");
}

std::string ForwardedFor(const httplib::Request& request)
{
    std::string joined;
    auto [first, last] = request.headers.equal_range("X-Forwarded-For");
    for (auto it = first; it != last; ++it) {
        if (!joined.empty()) joined += ',';
        joined += it->second;
    }
    return joined;
}

}  // namespace

class CoverServer::Listener : public HttpListener<httplib::Server> {};

CoverServer::CoverServer(const ServiceOptions& options, CoverService& service, LogSink log,
                         std::function<Clock::time_point()> now)
    : options_(options),
      service_(service),
      log_(std::move(log)),
      now_(std::move(now)),
      limiter_(options.ratePerMinute, options.burst, options.maxClients),
      listener_(std::make_unique<Listener>())
{
    Listener& server = *listener_;
    server.new_task_queue = [this] {
        return new BoundedThreadPool(options_.threads, options_.waitingConnections);
    };
    server.set_read_timeout(5, 0);
    server.set_write_timeout(5, 0);
    // One request per connection: a thread serves one connection at a time,
    // so kept-alive connections would hold threads while others wait. The
    // program and a reverse proxy make one request per connection anyway.
    server.set_keep_alive_max_count(1);
    server.set_payload_max_length(4096);
    server.set_tcp_nodelay(true);
    server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        tNote = RequestNote{};
        tNote.routed = true;
        tNote.start = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.Get(R"(/t\.php)", [this](const httplib::Request& request, httplib::Response& response) {
        Serve(request, response);
    });
    server.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        Log(request, response);
    });
}

CoverServer::~CoverServer() { Stop(); }

bool CoverServer::Bind()
{
    port_ = listener_->Bind(options_.listenAddress, options_.port);
    return port_ > 0;
}

bool CoverServer::Run() { return listener_->listen_after_bind(); }

void CoverServer::Stop() { listener_->Close(); }

void CoverServer::Serve(const httplib::Request& request, httplib::Response& response)
{
    try {
        tNote.client = ClientAddress(request.remote_addr, ForwardedFor(request), options_.trustedProxies);
        auto aid = AidFromTarget(request.target);
        tNote.id = aid ? LogSafe(*aid) : "-";
        auto verdict = limiter_.Take(RateKey(tNote.client), now_());
        if (!verdict.allowed) {
            tNote.outcome = "limited";
            response.set_header("Retry-After", std::to_string(verdict.retryAfterSeconds));
            SendCover(response, 429, "");
            return;
        }
        if (!aid || !IsBvId(*aid)) {
            tNote.outcome = "bad-id";
            SendCover(response, 400, "");
            return;
        }
        auto answer = service_.Find(std::string(*aid));
        tNote.outcome = OutcomeText(answer.lookup);
        tNote.cache = answer.cacheHit ? "hit" : "miss";
        SendCover(response, StatusFor(answer.lookup.outcome), answer.lookup.url);
    } catch (...) {
        tNote.outcome = "error";
        response.headers.clear();
        SendCover(response, 500, "");
    }
}

void CoverServer::Log(const httplib::Request& request, const httplib::Response& response)
{
    try {
        RequestRecord record;
        record.time = std::chrono::system_clock::now();
        if (!tNote.client.empty()) {
            record.client = tNote.client;
        } else if (!request.remote_addr.empty()) {
            record.client = request.remote_addr;
        }
        record.id = tNote.id;
        record.outcome = tNote.outcome;
        record.cache = tNote.cache;
        record.status = response.status;
        if (tNote.routed) {
            auto latency = std::chrono::steady_clock::now() - tNote.start;
            record.latencyMs = std::chrono::duration_cast<std::chrono::milliseconds>(latency).count();
        }
        tNote = RequestNote{};
        log_(FormatLogLine(record));
    } catch (...) {
        // A line that cannot be written must not take the request with it.
        tNote = RequestNote{};
    }
}

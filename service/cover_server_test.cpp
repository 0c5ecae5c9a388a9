// Tests of the cover service over HTTP, against a fake of the site's
// video-info endpoint on 127.0.0.1: the answer's bytes, refused ids, every way
// the site can fail, the cache, the bounds on waiting and the rate limit.
#include "service/cover_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/cover_service.h"
#include "service/fake_view_site.h"
#include "service/terms.h"
#include "video/cover.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Content-Type expected on every answer, refusals and failures included, since each one is sent
// the same way.
const char kJson[] = "application/json; charset=utf-8";

// A clock that stands still until a test moves it.
class ManualClock {
public:
    // Ticks are steady_clock units counted from its epoch; the atomic lets the test thread move
    // the clock while server and site threads read it.
    Clock::time_point Now() const { return Clock::time_point(Clock::duration(ticks_.load())); }
    // A coarser duration such as 61s converts to Clock::duration at the call, so the count added
    // is always in the clock's own ticks.
    void Advance(Clock::duration by) { ticks_ += by.count(); }
    std::function<Clock::time_point()> Function()
    {
        // The function keeps a pointer to this clock, so the clock must outlive every service
        // built with it; the tests declare it before the service for that reason.
        return [this] { return Now(); };
    }

private:
    // Starts one hour past the clock's epoch and only ever moves forward.
    std::atomic<Clock::rep> ticks_{Clock::duration(1h).count()};
};

// Left at status -1 with an empty body when no HTTP answer arrived at all, such as a refused
// connection or the 60 s guard running out.
struct Got {
    int status = -1;
    std::string body;
    httplib::Headers headers;
};

std::string HeaderValue(const httplib::Headers& headers, const std::string& name)
{
    // Takes the first value for the name, and gives "" for an absent header, so an absent header
    // and an empty one look the same here.
    auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
}

// Log lines of concurrent or back-to-back requests may come in either order.
bool HasLine(const std::vector<std::string>& log, const std::string& fragment)
{
    // Fragments in the tests start with a space and end before the timing field, so a match is
    // tied to whole fields and never to the varying latency.
    for (const auto& line : log) {
        if (line.find(fragment) != std::string::npos) return true;
    }
    return false;
}

// The service under test: its lookups, its HTTP front on a free port, its log.
class RunningService {
public:
    // The same `now` drives both the cache lifetimes in the service and the rate limiter in the
    // server, so one ManualClock controls both.
    RunningService(const ServiceOptions& options, std::function<Clock::time_point()> now = Clock::now)
        : service_(options, now),
          server_(
              options, service_, [this](const std::string& line) { AddLog(line); }, now)
    {
        // Run is started only after a successful Bind, as the server requires; a failed bind
        // leaves no thread, and the destructor's joinable check skips the join.
        bound_ = server_.Bind();
        if (bound_) thread_ = std::thread([this] { server_.Run(); });
    }
    ~RunningService()
    {
        // Stop makes Run return, and the join then waits for that thread, so the server is never
        // destroyed while Run is still on its stack.
        server_.Stop();
        if (thread_.joinable()) thread_.join();
    }

    bool Bound() const { return bound_; }
    int Port() const { return server_.Port(); }

    Got Get(const std::string& target, const httplib::Headers& headers = {})
    {
        // A fresh client for each call, since the server closes every connection after one answer.
        httplib::Client client("127.0.0.1", server_.Port());
        // Targets such as "%4217x..." or one with a quote must reach the server exactly as
        // written, which the refused-id test relies on.
        client.set_url_encode(false);  // targets go out as the program sends them
        client.set_read_timeout(60s);  // a guard only: every answer must come long before
        auto result = client.Get(target, headers);
        if (!result) return {};
        return {result->status, result->body, result->headers};
    }

    // Log lines are written after the answer has gone out: wait for them.
    std::vector<std::string> WaitForLog(std::size_t lines)
    {
        // Returns after at least `lines` lines or 60 s, whichever comes first, so a missing line
        // shows up as a failed expectation rather than a hung test.
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 60s, [&] { return log_.size() >= lines; });
        return log_;
    }

private:
    // Runs on the server's worker threads through the log sink; notify_all wakes any WaitForLog
    // that is counting lines.
    void AddLog(const std::string& line)
    {
        std::lock_guard lock(mutex_);
        log_.push_back(line);
        changed_.notify_all();
    }

    // Members are built in declaration order and destroyed in reverse, so the log that the server
    // writes to and the service it holds a reference to exist for the server's whole life.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> log_;
    CoverService service_;
    CoverServer server_;
    bool bound_ = false;
    std::thread thread_;
};

ServiceOptions OptionsFor(const std::string& origin)
{
    ServiceOptions options;
    // Port 0 lets each service take a free port, so tests never collide.
    options.port = 0;
    options.origin = origin;
    // With 10 s per attempt, Find waits at most 2 × 10 s + 250 ms = 20.25 s, well inside the
    // client's 60 s guard.
    options.siteTimeout = 10s;
    options.ratePerMinute = 0;
    options.threads = 8;
    options.siteThreads = 2;
    return options;
}

// The id goes into the target unencoded, as the program sends it.
std::string Cover(const std::string& id) { return "/t.php?aid=" + id; }

// Body of every answer that carries no cover address.
const std::string kEmpty = R"({"url":""})";

TEST(CoverServer, AnswerOnTheProgramsTermsByteForByte)
{
    FakeViewSite site;
    ASSERT_TRUE(site.Ok());
    RunningService service(OptionsFor(site.Origin()));
    ASSERT_TRUE(service.Bound());
    const std::string id = "BV17x411w7KC";
    const std::string picture = FakeViewSite::PictureFor(id);

    // The first request is a cache miss and reaches the site.
    Got got = service.Get(Cover(id));
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, "{\"url\":\"" + picture + "\"}");
    EXPECT_EQ(HeaderValue(got.headers, "Content-Type"), kJson);
    // Cut as the program cuts it.
    EXPECT_EQ(CoverUrlFromReply(got.body), picture);
    // The file name is everything after the last slash of the picture address.
    EXPECT_EQ(CoverFileName(got.body), picture.substr(picture.rfind('/') + 1));
    ASSERT_TRUE(IsUsablePictureAddress(picture));

    // A client that accepts compression still gets the plain bytes.
    Got compressed = service.Get(Cover(id), {{"Accept-Encoding", "gzip, deflate, br"}});
    EXPECT_EQ(compressed.body, got.body);
    EXPECT_FALSE(compressed.headers.count("Content-Encoding"));

    // The site was asked once, as it expects to be asked.
    EXPECT_EQ(site.RequestCount(id), 1);
    EXPECT_EQ(site.LastTarget(id), "/x/web-interface/view?bvid=" + id);
    auto headers = site.LastHeaders(id);
    EXPECT_EQ(HeaderValue(headers, "Referer"), "https://www.bilibili.com/");
    EXPECT_NE(HeaderValue(headers, "User-Agent").find("Mozilla/5.0"), std::string::npos);

    // One line per request; the hit and the miss lines may arrive in either order.
    auto log = service.WaitForLog(2);
    EXPECT_TRUE(HasLine(log, " client=127.0.0.1 id=" + id + " outcome=found cache=miss status=200 ms="));
    EXPECT_TRUE(HasLine(log, " client=127.0.0.1 id=" + id + " outcome=found cache=hit status=200 ms="));
}

// Binds a socket as most servers do (SO_REUSEADDR) to `port` of 127.0.0.1.
bool PlainServerCanBind(int port)
{
    // The socket is closed right after the attempt, so only the success of bind is tested;
    // SO_REUSEADDR lets it succeed over connections in TIME_WAIT but not over a socket still
    // listening.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return bound;
}

TEST(CoverServer, ItsPortIsItsAloneWhileItRunsAndFreeOnceItStops)
{
    FakeViewSite site;
    ASSERT_TRUE(site.Ok());
    ServiceOptions options = OptionsFor(site.Origin());
    auto first = std::make_unique<RunningService>(options);
    ASSERT_TRUE(first->Bound());
    // The second service and the later bind check reuse the port the first one actually got.
    options.port = first->Port();
    // It closes each connection after its answer, so its end of it lingers in TIME_WAIT.
    EXPECT_EQ(first->Get(Cover("BV17x411w7KC")).status, 200);
    {
        // Destroyed before the first service stops, so its failed bind is checked against a live
        // listener.
        RunningService second(options);
        EXPECT_FALSE(second.Bound()) << "a second service listens on the same port";
    }
    first.reset();
    EXPECT_TRUE(PlainServerCanBind(options.port)) << "the stopped service still holds its port";
}

TEST(CoverServer, BadIdsRefusedWithoutAskingTheSite)
{
    FakeViewSite site;
    RunningService service(OptionsFor(site.Origin()));
    // Each target is either missing the aid parameter or has a value that differs from a
    // well-formed id by a character, length, encoding or trailing text.
    const char* targets[] = {
        "/t.php?aid=BV",  // a link without an id
        "/t.php?aid=",
        "/t.php",
        "/t.php?bvid=BV17x411w7KC",
        "/t.php?aid=%4217x411w7KC",  // encoded: the program never encodes
        "/t.php?aid=BV17x411w7K0",
        "/t.php?aid=BV17x411w7KC7",
        "/t.php?aid=BV17x411w7KC/",
        "/t.php?aid=BV1\"}x",
    };
    for (const char* target : targets) {
        SCOPED_TRACE(target);
        Got got = service.Get(target);
        EXPECT_EQ(got.status, 400);
        EXPECT_EQ(got.body, kEmpty);
    }
    // No site request at all shows each refusal happens before a lookup is started.
    EXPECT_EQ(site.TotalRequests(), 0);

    // The quote in the last id is written to the log as a backslash escape, so an id cannot break
    // the fields of its line.
    EXPECT_TRUE(
        HasLine(service.WaitForLog(std::size(targets)), " id=BV1\\x22}x outcome=bad-id cache=- status=400 "));
    // Other paths are not the service's.
    EXPECT_EQ(service.Get("/x.php?aid=BV17x411w7KC").status, 404);
}

TEST(CoverServer, SiteFailuresAnswerEmptyAndAreNotRetried)
{
    FakeViewSite site;
    RunningService service(OptionsFor(site.Origin()));
    const struct {
        const char* id;
        FakeViewSite::Reply reply;
        int status;
        const char* outcome;
    } cases[] = {
        {"BV1Ax411w7KC", {412, "<html>request blocked</html>"}, 502, "site-http:412"},
        {"BV1Bx411w7KC", {200, "<html>hello</html>"}, 502, "site-garbage"},
        {"BV1Cx411w7KC", {200, R"({"code":-404,"message":"啥都木有"})"}, 404, "site-code:-404"},
        {"BV1Dx411w7KC",
         {200, R"({"code":0,"data":{"pic":"http://i0.hdslb.com/bfs/face/x.jpg"}})"},
         502,
         "bad-picture"},
        {"BV1Ex411w7KC", {200, R"({"code":0,"data":{"pic":7}})"}, 502, "site-garbage"},
    };
    // Every reply is scripted before the first request, so no lookup can reach an unscripted id.
    for (const auto& c : cases) site.Script(c.id, {c.reply});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Got got = service.Get(Cover(c.id));
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.body, kEmpty);
        // Exactly one site request per id: a 4xx status, an unreadable body, an error code or an
        // unusable picture is not retried.
        EXPECT_EQ(site.RequestCount(c.id), 1);
    }
    auto log = service.WaitForLog(std::size(cases));
    for (const auto& c : cases) {
        EXPECT_TRUE(HasLine(log, std::string(" id=") + c.id + " outcome=" + c.outcome + " cache=miss "))
            << c.id;
    }
}

TEST(CoverServer, OneRetryAfterAServerError)
{
    FakeViewSite site;
    RunningService service(OptionsFor(site.Origin()));
    // The 500 is followed by a proper reply, so the one retry succeeds; the other id has only the
    // 503 scripted.
    site.Script("BV1Ax411w7KC", {{500, "oops"}, {200, FakeViewSite::ViewReply("BV1Ax411w7KC")}});
    site.Script("BV1Bx411w7KC", {{503, "down"}});

    EXPECT_EQ(service.Get(Cover("BV1Ax411w7KC")).body, CoverBody(FakeViewSite::PictureFor("BV1Ax411w7KC")));
    // Two site requests for one cover: the failed attempt plus its retry.
    EXPECT_EQ(site.RequestCount("BV1Ax411w7KC"), 2);

    Got got = service.Get(Cover("BV1Bx411w7KC"));
    EXPECT_EQ(got.status, 502);
    EXPECT_EQ(got.body, kEmpty);
    // Both attempts were made before the 502.
    EXPECT_EQ(site.RequestCount("BV1Bx411w7KC"), 2);
}

TEST(CoverServer, SiteDown)
{
    int closedPort;
    {
        // The fake site is gone once this scope closes, so its port has no listener and connecting
        // to it fails.
        FakeViewSite gone;
        closedPort = gone.Port();
    }
    RunningService service(OptionsFor("http://127.0.0.1:" + std::to_string(closedPort)));
    Got got = service.Get(Cover("BV17x411w7KC"));
    EXPECT_EQ(got.status, 502);
    EXPECT_EQ(got.body, kEmpty);
    EXPECT_TRUE(HasLine(service.WaitForLog(1), " outcome=site-unreachable:"));
}

// Sends the status line and then one more header line every 20 ms, never
// ending the head: a site that keeps each single wait short forever.
class StallingSite {
public:
    StallingSite()
    {
        // Binding to port 0 of loopback and then reading the address back gives the port chosen;
        // on any failure port_ stays 0, which the test checks.
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(listener_, 8) == 0 &&
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            port_ = ntohs(address.sin_port);
        }
        // The thread starts even when binding failed; it polls the socket anyway until Stop.
        thread_ = std::thread([this] { Serve(); });
    }
    ~StallingSite() { Stop(); }

    void Stop()
    {
        // The serving loop sees the flag within one 20 ms poll; the listener is closed only after
        // the thread has stopped using it, and a second Stop does nothing more.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) close(listener_);
        listener_ = -1;
    }
    int Port() const { return port_; }
    bool WaitForConnections(int count)
    {
        std::unique_lock lock(mutex_);
        // True once `count` connections have been accepted, or false after 60 s.
        return changed_.wait_for(lock, 60s, [&] { return connections_ >= count; });
    }

private:
    void Serve()
    {
        std::vector<int> peers;
        while (!stop_) {
            pollfd ready{listener_, POLLIN, 0};
            // Waits at most 20 ms for a new connection, which also sets the pace of the header
            // lines.
            if (poll(&ready, 1, 20) == 1) {
                int peer = accept(listener_, nullptr, nullptr);
                if (peer >= 0) {
                    // 17 is the length of the status line; MSG_NOSIGNAL turns a write to a peer
                    // that has gone into an error instead of a SIGPIPE that would end the test
                    // run.
                    send(peer, "HTTP/1.1 200 OK\r\n", 17, MSG_NOSIGNAL);
                    peers.push_back(peer);
                    std::lock_guard lock(mutex_);
                    ++connections_;
                    changed_.notify_all();
                }
            }
            // Every accepted peer gets one more 11-byte header line each round, so the head grows
            // but never ends.
            for (int peer : peers) send(peer, "X-Wait: 1\r\n", 11, MSG_NOSIGNAL);
        }
        // Peers are closed only at Stop, which ends any read still waiting on them.
        for (int peer : peers) close(peer);
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    int connections_ = 0;
    std::thread thread_;
};

TEST(CoverServer, SlowSiteAnswersEmptyInTime)
{
    FakeViewSite site;
    StallingSite stalling;
    ASSERT_GT(stalling.Port(), 0);
    ServiceOptions options = OptionsFor(site.Origin());
    // At 200 ms per attempt Find gives up after 2 × 200 ms + 250 ms = 650 ms.
    options.siteTimeout = 200ms;

    {
        RunningService service(options);
        // Nothing comes: each attempt ends at the time-out, and the second too.
        site.Script("BV1Ax411w7KC", {{200, FakeViewSite::ViewReply("BV1Ax411w7KC"), false, true}});
        Got held = service.Get(Cover("BV1Ax411w7KC"));
        EXPECT_EQ(held.status, 502);
        EXPECT_EQ(held.body, kEmpty);
        // Two site requests show the first attempt timed out and was tried once more.
        EXPECT_TRUE(site.WaitForRequests("BV1Ax411w7KC", 2));

        // Bytes keep coming, each soon enough, the answer never ends.
        site.Script("BV1Bx411w7KC", {{200, FakeViewSite::ViewReply("BV1Bx411w7KC"), true, false}});
        Got trickled = service.Get(Cover("BV1Bx411w7KC"));
        EXPECT_EQ(trickled.status, 502);
        EXPECT_EQ(trickled.body, kEmpty);
        EXPECT_TRUE(site.WaitForRequests("BV1Bx411w7KC", 2));  // the first attempt ended by its own deadline
        EXPECT_TRUE(HasLine(service.WaitForLog(2), " id=BV1Bx411w7KC outcome=timeout "));
    }
    {
        // A head that never ends holds the site thread; the asker is answered all the same.
        options.origin = "http://127.0.0.1:" + std::to_string(stalling.Port());
        RunningService service(options);
        Got stalled = service.Get(Cover("BV17x411w7KC"));
        EXPECT_EQ(stalled.status, 502);
        EXPECT_EQ(stalled.body, kEmpty);
        // The service did connect, so the 502 comes from its own deadline and not from a refused
        // connection.
        EXPECT_TRUE(stalling.WaitForConnections(1));
        EXPECT_TRUE(HasLine(service.WaitForLog(1), " outcome=timeout "));
        stalling.Stop();  // frees the site thread, so the service can end
    }
}

TEST(CoverServer, BusyWhenTooManyLookupsWait)
{
    FakeViewSite site;
    ServiceOptions options = OptionsFor(site.Origin());
    // One site thread and one waiting place: one lookup in progress plus one queued is the most
    // the service holds.
    options.siteThreads = 1;
    options.waitingLookups = 1;
    RunningService service(options);
    site.Script("BV1Ax411w7KC", {{200, FakeViewSite::ViewReply("BV1Ax411w7KC"), false, true}});

    auto first = std::async(std::launch::async, [&] { return service.Get(Cover("BV1Ax411w7KC")); });
    // The only site thread is now held by a reply that never comes until Release.
    ASSERT_TRUE(site.WaitForRequests("BV1Ax411w7KC", 1));  // the only site thread is held
    // One of the next two finds the one waiting place; the other is told at once.
    std::mutex mutex;
    std::condition_variable done;
    std::vector<Got> answers;
    // Answers are pushed in the order they arrive, so answers[0] is whichever request finished
    // first.
    auto ask = [&](const std::string& id) {
        Got got = service.Get(Cover(id));
        std::lock_guard lock(mutex);
        answers.push_back(got);
        done.notify_all();
    };
    std::thread second(ask, "BV1Bx411w7KC");
    std::thread third(ask, "BV1Cx411w7KC");
    {
        std::unique_lock lock(mutex);
        // The asker refused a waiting place is answered at once, long before the queued one can
        // finish.
        ASSERT_TRUE(done.wait_for(lock, 60s, [&] { return !answers.empty(); }));
        EXPECT_EQ(answers[0].status, 503);
        EXPECT_EQ(answers[0].body, kEmpty);
    }
    // The held reply now comes, freeing the site thread for the queued lookup, whose 200 becomes
    // answers[1].
    site.Release();
    second.join();
    third.join();
    EXPECT_EQ(answers[1].status, 200);
    EXPECT_EQ(first.get().body, CoverBody(FakeViewSite::PictureFor("BV1Ax411w7KC")));
}

TEST(CoverServer, CacheHitsAndLifetimes)
{
    FakeViewSite site;
    ManualClock clock;
    // The manual clock stands still, so every repeat below falls inside both lifetimes.
    RunningService service(OptionsFor(site.Origin()), clock.Function());
    const std::string found = "BV17x411w7KC", broken = "BV1y7411Q7Eq";
    site.Script(broken, {{200, "garbage"}});
    auto ask = [&](const std::string& id) { return service.Get(Cover(id)).body; };

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ask(found), CoverBody(FakeViewSite::PictureFor(found)));
        EXPECT_EQ(ask(broken), kEmpty);
    }
    // Three asks each but one site request each: the failure is cached as well as the answer.
    EXPECT_EQ(site.RequestCount(found), 1);
    EXPECT_EQ(site.RequestCount(broken), 1);

    // A failure is kept a minute, an answer a day.
    clock.Advance(61s);
    ask(found);
    ask(broken);
    EXPECT_EQ(site.RequestCount(found), 1);
    EXPECT_EQ(site.RequestCount(broken), 2);
    // Now more than a day has passed since the answer was stored, and it is fetched again.
    clock.Advance(24h);
    EXPECT_EQ(ask(found), CoverBody(FakeViewSite::PictureFor(found)));
    EXPECT_EQ(site.RequestCount(found), 2);
}

TEST(CoverServer, RateLimitPerClient)
{
    FakeViewSite site;
    ManualClock clock;
    ServiceOptions options = OptionsFor(site.Origin());
    // 60 per minute is one request per second, with room for a burst of 2.
    options.ratePerMinute = 60;
    options.burst = 2;
    // With loopback trusted, the X-Forwarded-For value becomes the client, so each header stands
    // for its own client.
    options.trustedProxies = {"127.0.0.1"};
    const std::string id = "BV17x411w7KC";
    const httplib::Headers clientA = {{"X-Forwarded-For", "203.0.113.1"}};
    const httplib::Headers clientB = {{"X-Forwarded-For", "203.0.113.2"}};

    {
        RunningService service(options, clock.Function());
        EXPECT_EQ(service.Get(Cover(id), clientA).status, 200);
        EXPECT_EQ(service.Get(Cover(id), clientA).status, 200);
        Got limited = service.Get(Cover(id), clientA);
        EXPECT_EQ(limited.status, 429);
        EXPECT_EQ(limited.body, kEmpty);
        // The bucket refills one request per second, so the third request in the same instant is
        // told to come back in 1 s.
        EXPECT_EQ(HeaderValue(limited.headers, "Retry-After"), "1");
        EXPECT_EQ(service.Get(Cover(id), clientB).status, 200);  // another client behind the same proxy
        clock.Advance(1s);
        // The clock moved 1 s, giving client A one new request.
        EXPECT_EQ(service.Get(Cover(id), clientA).status, 200);
        EXPECT_TRUE(HasLine(service.WaitForLog(5),
                            " client=203.0.113.1 id=BV17x411w7KC outcome=limited cache=- status=429 "));
    }
    {
        // A peer that is no trusted proxy cannot pose as other clients.
        options.trustedProxies.clear();
        RunningService service(options, clock.Function());
        EXPECT_EQ(service.Get(Cover(id), clientA).status, 200);
        EXPECT_EQ(service.Get(Cover(id), clientB).status, 200);
        EXPECT_EQ(service.Get(Cover(id), {{"X-Forwarded-For", "203.0.113.3"}}).status, 429);
    }
    // Each service starts with an empty cache, so each misses once; limited requests are refused
    // before the cache or the site.
    EXPECT_EQ(site.RequestCount(id), 2);  // one miss per service; limited requests never reach the site
}

TEST(CoverServer, HttpsSiteCertificateIsChecked)
{
    // The fake site serves HTTPS with a certificate from the test CA in TEST_CERTS.
    FakeViewSite site(TEST_CERTS);
    ASSERT_TRUE(site.Ok());
    ServiceOptions options = OptionsFor(site.Origin());
    const std::string id = "BV17x411w7KC";
    {
        RunningService service(options);  // the system's CAs do not know the test CA
        EXPECT_EQ(service.Get(Cover(id)).body, kEmpty);
        EXPECT_TRUE(HasLine(service.WaitForLog(1), " outcome=site-unreachable:10 "));  // certificate refused
    }
    // With the test CA given, the new service, whose cache is empty, asks the site again and this
    // time accepts its certificate.
    options.caFile = std::string(TEST_CERTS) + "/ca.pem";
    RunningService service(options);
    EXPECT_EQ(service.Get(Cover(id)).body, CoverBody(FakeViewSite::PictureFor(id)));
}

}  // namespace

// The fake video-info endpoint of the service's tests.
#include "service/fake_view_site.h"

#include "service/http_listener.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>

FakeViewSite::FakeViewSite(const std::string& certDir) : tls_(!certDir.empty())
{
    // A client that gives up closes its end before a held reply is written.
    std::signal(SIGPIPE, SIG_IGN);
    // A generic lambda, so the plain and the TLS listener share one setup; it keeps the port, a
    // closer bound to the concrete listener's Close (server_ holds only the httplib::Server base,
    // which has no Close), and then ownership of the listener.
    auto serve = [&](auto server) {
        // Idle kept-alive connections are dropped after one second, so they do not hold server
        // threads long after a test has finished with them.
        server->set_keep_alive_timeout(1);
        server->set_tcp_nodelay(true);
        server->Get("/x/web-interface/view",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        Answer(request, response);
                    });
        port_ = server->Bind("127.0.0.1", 0);
        // The raw pointer is taken before the move into server_; moving a unique_ptr keeps the
        // pointee, so close_ stays valid for as long as server_ lives.
        close_ = [raw = server.get()] { raw->Close(); };
        server_ = std::move(server);
    };
    if (tls_) {
        serve(std::make_unique<HttpListener<httplib::SSLServer>>((certDir + "/localhost.pem").c_str(),
                                                                 (certDir + "/localhost.key").c_str()));
    } else {
        serve(std::make_unique<HttpListener<httplib::Server>>());
    }
    // The serving thread starts only when binding succeeded; otherwise Ok() is false and the
    // destructor finds no thread to join.
    if (port_ > 0) thread_ = std::thread([this] { server_->listen_after_bind(); });
}

FakeViewSite::~FakeViewSite()
{
    // Release must come first: a held or trickling handler would otherwise keep its request under
    // way, closing waits for such requests, and the join would never return.
    Release();
    close_();
    if (thread_.joinable()) thread_.join();
}

std::string FakeViewSite::Origin() const
{
    // Over TLS the host is "localhost" so the name matches the test certificate; plain HTTP uses
    // the numeric address that was bound.
    return (tls_ ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(port_);
}

void FakeViewSite::Script(const std::string& id, std::vector<Reply> replies)
{
    std::lock_guard lock(mutex_);
    // Replaces any earlier script for the id as a whole, including one partly used up.
    scripts_[id] = std::move(replies);
}

void FakeViewSite::Release()
{
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
}

int FakeViewSite::RequestCount(const std::string& id) const
{
    std::lock_guard lock(mutex_);
    auto it = counts_.find(id);
    return it == counts_.end() ? 0 : it->second;
}

int FakeViewSite::TotalRequests() const
{
    std::lock_guard lock(mutex_);
    int total = 0;
    for (const auto& [id, count] : counts_) total += count;
    return total;
}

bool FakeViewSite::WaitForRequests(const std::string& id, int count)
{
    std::unique_lock lock(mutex_);
    // The wait releases mutex_ while it sleeps and is woken by Answer after each request is
    // counted; true as soon as the count is reached, false after 60 seconds.
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return counts_[id] >= count; });
}

httplib::Headers FakeViewSite::LastHeaders(const std::string& id) const
{
    std::lock_guard lock(mutex_);
    auto it = last_.find(id);
    return it == last_.end() ? httplib::Headers{} : it->second.headers;
}

std::string FakeViewSite::LastTarget(const std::string& id) const
{
    std::lock_guard lock(mutex_);
    auto it = last_.find(id);
    return it == last_.end() ? std::string() : it->second.target;
}

std::string FakeViewSite::PictureFor(const std::string& id)
{
    // FNV-1a: a stable stand-in for the site's picture hash.
    unsigned long long hash = 14695981039346656037ull;
    // Each byte of the id is folded into the hash, so the same id always gives the same address
    // and tests can compare the reply's picture with PictureFor(id).
    for (unsigned char c : id) hash = (hash ^ c) * 1099511628211ull;
    char name[32];
    // Always exactly 16 lowercase hex digits, zero-padded, which fits the 32-byte buffer with its
    // terminator.
    std::snprintf(name, sizeof name, "%016llx", hash);
    return "http://i0.hdslb.com/bfs/archive/" + std::string(name) + ".jpg";
}

std::string FakeViewSite::ViewReply(const std::string& id)
{
    nlohmann::json pages = nlohmann::json::array();
    // Three pages, with cids 1001, 1002 and 1003.
    for (int page = 1; page <= 3; ++page) {
        pages.push_back(
            {{"cid", 1000 + page}, {"page", page}, {"part", "P" + std::to_string(page)}, {"duration", 60}});
    }
    nlohmann::json reply = {
        {"code", 0},
        {"message", "0"},
        {"ttl", 1},
        {"data",
         {{"bvid", id},
          {"aid", 170001},
          {"videos", 3},
          {"title", "测试视频 \"quoted\" \\ title"},
          {"owner", {{"mid", 1}, {"name", "someone"}, {"face", "http://i0.hdslb.com/bfs/face/f.jpg"}}},
          {"pages", pages},
          {"pic", PictureFor(id)},
          {"stat", {{"view", 12345}, {"like", 67}}}}},
    };
    // dump() escapes the quote and the backslash of the title and writes its non-ASCII text as
    // UTF-8.
    return reply.dump();
}

void FakeViewSite::Answer(const httplib::Request& request, httplib::Response& response)
{
    // A request without bvid gets an empty id and is counted, recorded and scripted under that
    // empty id.
    std::string id = request.get_param_value("bvid");
    Reply reply{200, ViewReply(id)};
    {
        std::unique_lock lock(mutex_);
        ++counts_[id];
        last_[id] = request;
        auto script = scripts_.find(id);
        if (script != scripts_.end() && !script->second.empty()) {
            reply = script->second.front();
            // The front reply is removed only while others remain, so the last one answers every
            // later request: a script {A, B} gives A, then B, B, B and so on.
            if (script->second.size() > 1) script->second.erase(script->second.begin());
        }
        // Wakes WaitForRequests only after both the count and the recorded request are updated.
        changed_.notify_all();
        // The request is already counted when it starts to wait; waiting releases mutex_, so other
        // requests, Release and the queries keep working meanwhile.
        if (reply.hold) changed_.wait(lock, [&] { return released_; });
    }
    response.status = reply.status;
    if (!reply.trickle) {
        response.set_content(reply.body, "application/json");
        return;
    }
    // An empty body becomes one space, so that offset % body.size() never divides by zero.
    std::string body = reply.body.empty() ? " " : reply.body;
    // Each chunk first waits up to 20 ms for Release; once released, returning false ends the
    // answer.
    response.set_chunked_content_provider(
        "application/json", [this, body](std::size_t offset, httplib::DataSink& sink) {
            {
                std::unique_lock lock(mutex_);
                if (changed_.wait_for(lock, std::chrono::milliseconds(20), [&] { return released_; }))
                    return false;
            }
            // The same byte over and over: the answer never ends.
            return sink.write(body.data() + offset % body.size(), 1);
        });
}

// A stand-in for the site's video-info endpoint (GET /x/web-interface/view?bvid=...)
// in the test process, on 127.0.0.1: scripted replies per
// id, replies held back until released, requests recorded.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeViewSite {
public:
    struct Reply {
        int status = 200;
        std::string body;  // sent as application/json
        // Sent one byte per chunk, a chunk every 20 ms, until the client
        // gives up or the site is released: an answer that never ends.
        bool trickle = false;
        // Nothing is sent until Release().
        bool hold = false;
    };

    // Serves plain HTTP on a free port, or HTTPS with the test certificate for
    // "localhost" when `certDir` (holding localhost.pem and localhost.key) is
    // given.
    explicit FakeViewSite(const std::string& certDir = "");
    // Releases what is held, then stops.
    ~FakeViewSite();
    FakeViewSite(const FakeViewSite&) = delete;
    FakeViewSite& operator=(const FakeViewSite&) = delete;

    bool Ok() const { return port_ > 0; }
    int Port() const { return port_; }
    // "http://127.0.0.1:<port>", or "https://localhost:<port>".
    std::string Origin() const;

    // The replies to the next requests for `id`, one each, in order; the last
    // one stays. An id without a script gets ViewReply(id).
    void Script(const std::string& id, std::vector<Reply> replies);
    // Lets every held or trickling reply go, now and from now on.
    void Release();

    int RequestCount(const std::string& id) const;
    int TotalRequests() const;
    // Waits until `count` requests for `id` have come in; false after a
    // generous bound, so a broken test fails instead of hanging.
    bool WaitForRequests(const std::string& id, int count);
    // The head of the last request for `id`.
    httplib::Headers LastHeaders(const std::string& id) const;
    std::string LastTarget(const std::string& id) const;

    // The picture address the site gives for `id`, derived from it.
    static std::string PictureFor(const std::string& id);
    // A view answer of the site's shape for `id`, picture included.
    static std::string ViewReply(const std::string& id);

private:
    void Answer(const httplib::Request& request, httplib::Response& response);

    std::unique_ptr<httplib::Server> server_;
    std::function<void()> close_;  // closes the listening socket
    int port_ = -1;
    bool tls_ = false;
    std::thread thread_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    std::map<std::string, std::vector<Reply>> scripts_;
    std::map<std::string, int> counts_;
    std::map<std::string, httplib::Request> last_;
};

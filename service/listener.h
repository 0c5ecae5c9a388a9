// Binding and running a cpp-httplib server: a longer listen queue than the
// library's, and an accept loop that another thread can stop at any moment.
#pragma once

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <string>
#include <thread>

// cpp-httplib listens with a backlog of 5: a burst of new connections beyond
// that waits for the client's SYN to be sent again, a second later. Listening
// again on the bound socket lengthens the queue.
template <typename Server>
class LongBacklog : public Server {
public:
    using Server::Server;

    // Binds `port` on `host` (0: a free port) with the longest queue the
    // system allows; the bound port, or -1.
    int Bind(const std::string& host, int port)
    {
        if (port == 0) {
            port = this->bind_to_any_port(host);
        } else if (!this->bind_to_port(host, port)) {
            port = -1;
        }
        if (port > 0) ::listen(this->svr_sock_.load(), SOMAXCONN);
        return port > 0 ? port : -1;
    }
};

// The accept loop of a bound server. The library's stop() does nothing before
// the loop has begun and must not be called twice; Stop() here may be called
// from any thread, at any time, any number of times.
class ServerLoop {
public:
    explicit ServerLoop(httplib::Server& server) : server_(server) {}

    // Serves until Stop, then waits for the requests under way. False when
    // the accept loop broke down by itself.
    bool Run()
    {
        entered_ = true;
        bool ok = stopRequested_ || server_.listen_after_bind();
        done_ = true;
        return ok;
    }

    void Stop()
    {
        if (stopRequested_.exchange(true) || !entered_) return;
        while (!done_ && !server_.is_running()) std::this_thread::yield();
        if (!done_) server_.stop();
    }

private:
    httplib::Server& server_;
    std::atomic<bool> entered_{false};
    std::atomic<bool> done_{false};
    std::atomic<bool> stopRequested_{false};
};

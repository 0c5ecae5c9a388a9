// Binding and stopping a cpp-httplib server: a port held by one server alone,
// a longer listen queue than the library's, and a stop that works at any moment.
#pragma once

#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

template <typename Server>
class HttpListener : public Server {
public:
    using Server::Server;

    // Binds `port` on `host` (0: a free port); the bound port, or -1. The
    // library listens with a queue of 5, and a burst of new connections beyond
    // that waits a second for the client to try again; listening again on the
    // bound socket lengthens the queue.
    int Bind(const std::string& host, int port)
    {
        // SO_REUSEADDR alone. The library's default on Linux, SO_REUSEPORT,
        // lets a second server listen on a port in use, and the connections it
        // leaves in TIME_WAIT after a stop keep other servers off the port
        // for a minute.
        this->set_socket_options([](socket_t socket) {
            const int yes = 1;
            ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        if (port == 0) {
            port = this->bind_to_any_port(host);
        } else if (!this->bind_to_port(host, port)) {
            port = -1;
        }
        if (port > 0) ::listen(this->svr_sock_.load(), SOMAXCONN);
        return port > 0 ? port : -1;
    }

    // Closes the listening socket: the accept loop ends, or ends at once when
    // it starts later, after answering the requests under way. The library's
    // stop() does nothing before its loop runs, leaving the socket open.
    // From any thread, any number of times.
    void Close()
    {
        auto socket = this->svr_sock_.exchange(INVALID_SOCKET);
        if (socket == INVALID_SOCKET) return;
        ::shutdown(socket, SHUT_RDWR);
        ::close(socket);
    }
};

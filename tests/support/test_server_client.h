// Client of the local test server's control interface (tests/http_server.py), over plain Winsock.
//
// Tests script the server and read back what it received through these, so
// control traffic never touches WinInet's cookie store, cache or connection
// pool. The caller starts Winsock (WSAStartup) before the first call.
#pragma once

#include <winsock2.h>

#include <string>

namespace test_server {

// Owner of one TCP socket.
class Socket {
public:
    Socket();
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    SOCKET get() const { return s_; }

private:
    SOCKET s_;
};

sockaddr_in Loopback(int port);

struct RawReply {
    int status = 0;  // 0 when no reply came
    std::string body;
};

// One HTTP/1.0 exchange on 127.0.0.1:port; the server closes the connection
// after its reply.
RawReply RawExchange(int port, const std::string& method, const std::string& target,
                     const std::string& body = {});

// The port in an environment variable (VANTREL_HTTP_PORT ...); 0 when unset.
int PortFromEnvironment(const char* name);

// A port on which nothing listens: bound once to learn a free one, then let go.
int ClosedPort();

// A raw reply with Content-Length and "Connection: close". `headerLines` are
// header lines separated by CR LF, without a final CR LF.
std::string Reply(const std::string& statusLine, const std::string& body,
                  const std::string& headerLines = {});
std::string Ok(const std::string& body, const std::string& headerLines = {});

// Forgets every scripted reply and recorded request; true when the server said so.
bool ResetServer(int port);

// Scripts `rawReply` for `target` ("/t.php?aid=BV1", "/a.jpg"); true when taken.
bool ScriptReply(int port, const std::string& target, const std::string& rawReply);

// How many requests the server has recorded.
int RequestCount(int port);

// Request n (1-based; -1 is the last one) as the server received it: head,
// then body. Empty when there is no such request.
std::string RecordedRequest(int port, int n);
std::string LastRequest(int port);

// Trusts the test CA that the server on `port` hands out (/_control/ca: the
// local test server and the fake site alike) for this user: the Wine prefix is
// the tests' own. True when the certificate is in the store.
bool TrustTestCa(int port);

}  // namespace test_server

// Client of the local test server's control interface, over plain Winsock.
#include "tests/support/test_server_client.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstdlib>

namespace test_server {

// The socket is INVALID_SOCKET when socket() fails; every later call on it then fails, and the
// destructor skips closesocket.
Socket::Socket() : s_(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {}

Socket::~Socket()
{
    if (s_ != INVALID_SOCKET) closesocket(s_);
}

// Port 0 lets bind pick a free port, which ClosedPort relies on.
sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

RawReply RawExchange(int port, const std::string& method, const std::string& target, const std::string& body)
{
    Socket s;
    sockaddr_in address = Loopback(port);
    // An unreachable server gives the empty RawReply, status 0, which every control call below
    // takes as failure.
    if (connect(s.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
    const std::string request = method + " " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    // send may take only part of the request; the loop sends the rest from `sent` and gives up on
    // 0 or SOCKET_ERROR.
    for (size_t sent = 0; sent < request.size();) {
        const int n = send(s.get(), request.data() + sent, static_cast<int>(request.size() - sent), 0);
        if (n <= 0) return {};
        sent += static_cast<size_t>(n);
    }
    std::string reply;
    char buffer[65536];
    // Reads until the peer closes (recv gives 0) or an error; what arrived before an error is
    // still parsed.
    for (int n; (n = recv(s.get(), buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, n);
    const size_t end = reply.find("\r\n\r\n");
    // The status is read from offset 9: in "HTTP/1.1 200 OK" bytes 9 to 11 are "200", hence at
    // least 12 bytes; atoi stops at the space.
    if (end == std::string::npos || reply.size() < 12) return {};
    return {std::atoi(reply.c_str() + 9), reply.substr(end + 4)};
}

int PortFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : 0;
}

int ClosedPort()
{
    Socket s;
    sockaddr_in address = Loopback(0);
    bind(s.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    // getsockname reports the port bind picked; the Socket destructor closes the socket on return,
    // so nothing listens there.
    int size = sizeof address;
    getsockname(s.get(), reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

std::string Reply(const std::string& statusLine, const std::string& body, const std::string& headerLines)
{
    // The CR LF after headerLines is added only when there are any: Reply("HTTP/1.1 404 Not
    // Found", "no", "X-A: 1") gives the status line, "X-A: 1", "Content-Length: 2", "Connection:
    // close", a blank line, then "no".
    return statusLine + "\r\n" + headerLines + (headerLines.empty() ? "" : "\r\n") +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string Ok(const std::string& body, const std::string& headerLines)
{
    return Reply("HTTP/1.1 200 OK", body, headerLines);
}

bool ResetServer(int port) { return RawExchange(port, "POST", "/_control/reset").status == 200; }

bool ScriptReply(int port, const std::string& target, const std::string& rawReply)
{
    return RawExchange(port, "POST", "/_control/reply" + target, rawReply).status == 200;
}

// With no reply the body is empty and atoi gives 0.
int RequestCount(int port) { return std::atoi(RawExchange(port, "GET", "/_control/count").body.c_str()); }

std::string RecordedRequest(int port, int n)
{
    const RawReply raw = RawExchange(port, "GET", "/_control/request/" + std::to_string(n));
    return raw.status == 200 ? raw.body : std::string();
}

std::string LastRequest(int port) { return RecordedRequest(port, -1); }

bool TrustTestCa(int port)
{
    const std::string der = RawExchange(port, "GET", "/_control/ca").body;
    if (der.empty()) return false;
    HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, "ROOT");
    if (!root) return false;
    // CERT_STORE_ADD_USE_EXISTING counts a certificate already in the store as added, so calling
    // this again still returns true.
    const BOOL added = CertAddEncodedCertificateToStore(
        root, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()),
        CERT_STORE_ADD_USE_EXISTING, nullptr);
    CertCloseStore(root, 0);
    return added != FALSE;
}

}  // namespace test_server

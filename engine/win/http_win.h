// HTTP over WinHTTP for the engine: one session per run (the system's proxy
// settings: WinHTTP's default proxy when one is set, else the user's, with
// automatic configuration; or VANTREL_ENGINE_TEST_PROXY when set), GET requests with bounded
// time-outs and the site's headers, and the WebClient the API steps use.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/web_client.h"

struct WinHttpCloser {
    void operator()(HINTERNET handle) const noexcept { WinHttpCloseHandle(handle); }
};
// One owner for every WinHTTP handle kind (session, connection, request).
using WinHttpHandle = std::unique_ptr<void, WinHttpCloser>;

// A point in time every wait of a run must end before; unlimited by default.
class Deadline {
public:
    static Deadline After(std::chrono::milliseconds span)
    {
        Deadline d;
        d.limited_ = true;
        d.end_ = std::chrono::steady_clock::now() + span;
        return d;
    }
    // Milliseconds left, at most `cap`; 0 when passed.
    int LeftMs(int cap) const;

private:
    bool limited_ = false;
    std::chrono::steady_clock::time_point end_{};
};

struct HttpTimeouts {
    int connectMs = 10000;  // also name resolution and sending
    int receiveMs = 15000;  // the longest wait for any data: the stall time-out
};

class HttpSession {
public:
    // False when WinHTTP cannot be opened; `error` says why (ASCII).
    bool Open(std::string& error);
    HINTERNET Get() const { return session_.get(); }

private:
    WinHttpHandle session_;
};

// One GET: the head on Send, then the body in pieces.
class HttpRequest {
public:
    // `headers`: extra request header lines, each ending in CR LF. False when
    // no reply came (no connection, time-out, TLS failure ...), with `error`.
    bool Send(const HttpSession& session, const std::string& url, const std::wstring& headers,
              const HttpTimeouts& timeouts, std::string& error);
    int Status() const { return status_; }
    // A response header's value (WINHTTP_QUERY_LOCATION ...); empty when absent.
    std::string Header(DWORD query) const;
    // Every value of a header that may come more than once (WINHTTP_QUERY_SET_COOKIE).
    std::vector<std::string> Headers(DWORD query) const;
    // -1 when absent or not a number.
    int64_t ContentLength() const;
    // Up to `size` bytes of the body; 0 at its end, -1 on failure (`error` set).
    int64_t Read(void* data, size_t size, std::string& error);

private:
    // The value at `index`, which moves on past it; empty (and `index` kept) when there is none.
    std::string HeaderAt(DWORD query, DWORD& index) const;

    WinHttpHandle connection_;
    WinHttpHandle request_;
    int status_ = 0;
};

// The request header lines every request to the site and its video servers
// carries; the jar's cookies only over HTTPS to hosts under bilibili.com.
std::wstring SiteHeaders(const std::string& url, const CookieJar* jar);

// A WinHTTP error code as a short ASCII text.
std::string WinHttpErrorText(DWORD code);

// The API's WebClient: whole bodies up to a bound, within the run's deadline.
class SiteClient : public WebClient {
public:
    SiteClient(const HttpSession& session, const CookieJar& jar, Deadline deadline)
        : session_(session), jar_(jar), deadline_(deadline)
    {
    }
    WebReply Get(const std::string& url) override;

private:
    const HttpSession& session_;
    const CookieJar& jar_;
    Deadline deadline_;
};

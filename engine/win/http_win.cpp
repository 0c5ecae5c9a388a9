// HTTP over WinHTTP.
#include "engine/win/http_win.h"

#include <algorithm>
#include <vector>

#include "engine/core/url.h"
#include "engine/win/wide.h"

namespace {

// A browser's agent text: the site and its video servers refuse empty or odd ones.
constexpr wchar_t kUserAgent[] =
    L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    L"Chrome/124.0.0.0 Safari/537.36";

// 8 << 20 is 8,388,608 bytes, the most body SiteClient::Get accepts before giving up with "reply
// too large".
constexpr size_t kMaxApiReply = 8 << 20;

// The test proxy, "<host>:<port>"; empty when unset or malformed.
std::wstring TestProxy()
{
    wchar_t value[256];
    // GetEnvironmentVariableW returns 0 when the variable is unset, and the needed size
    // (terminator included) when it does not fit, so 256 or more is treated as unset.
    const DWORD length = GetEnvironmentVariableW(L"VANTREL_ENGINE_TEST_PROXY", value, 256);
    if (length == 0 || length >= 256) return {};
    const std::string text = Utf8(std::wstring_view(value, length));
    UrlParts parts;
    if (!SplitUrl("http://" + text + "/", parts) || !parts.explicitPort) return {};
    return Wide(parts.host + ":" + std::to_string(parts.port));
}

// Whether WinHTTP's default proxy configuration names a proxy.
bool MachineProxySet()
{
    WINHTTP_PROXY_INFO info = {};
    // The call allocates the proxy strings, which must be freed with GlobalFree whether or not a
    // proxy is named.
    if (!WinHttpGetDefaultProxyConfiguration(&info)) return false;
    const bool named =
        info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && info.lpszProxy && *info.lpszProxy;
    for (LPWSTR text : {info.lpszProxy, info.lpszProxyBypass})
        if (text) GlobalFree(text);
    return named;
}

void SetDword(HINTERNET handle, DWORD option, DWORD value)
{
    WinHttpSetOption(handle, option, &value, sizeof value);
}

}  // namespace

// An unlimited deadline gives the cap itself; otherwise the time left is clamped to 0..cap, e.g.
// cap 5000 with 3.2 s left gives 3200, and a passed deadline gives 0.
int Deadline::LeftMs(int cap) const
{
    if (!limited_) return cap;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<int64_t>(left.count(), 0, cap));
}

// Maps common WinHTTP failures to short texts that callers and tests compare directly; any other
// code is reported by its decimal number.
std::string WinHttpErrorText(DWORD code)
{
    switch (code) {
        case ERROR_WINHTTP_TIMEOUT:
            return "timed out";
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
            return "host name not resolved";
        case ERROR_WINHTTP_CANNOT_CONNECT:
            return "cannot connect";
        case ERROR_WINHTTP_CONNECTION_ERROR:
            return "connection dropped";
        case ERROR_WINHTTP_SECURE_FAILURE:
            return "TLS certificate check failed";
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
            return "invalid server response";
        default:
            return "WinHTTP error " + std::to_string(code);
    }
}

// Picks the proxy in order: the test variable, WinHTTP's machine default, the user's automatic
// settings, and only if that open fails, the user's fixed proxy or else the default access type.
bool HttpSession::Open(std::string& error)
{
    const std::wstring proxy = TestProxy();
    if (!proxy.empty()) {
        session_.reset(WinHttpOpen(kUserAgent, WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxy.c_str(),
                                   WINHTTP_NO_PROXY_BYPASS, 0));
    } else if (MachineProxySet()) {
        // WinHTTP's own default proxy (netsh winhttp set proxy), set on purpose for programs like this one.
        session_.reset(WinHttpOpen(kUserAgent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                   WINHTTP_NO_PROXY_BYPASS, 0));
    } else {
        // The user's proxy settings, automatic configuration included (Windows 8.1 on).
        session_.reset(WinHttpOpen(kUserAgent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                   WINHTTP_NO_PROXY_BYPASS, 0));
        // A null session here means automatic proxy access could not be opened, so the older
        // per-user settings are tried.
        if (!session_) {
            // Older systems: the user's fixed proxy, if any.
            WINHTTP_CURRENT_USER_IE_PROXY_CONFIG ie = {};
            std::wstring named, bypass;
            if (WinHttpGetIEProxyConfigForCurrentUser(&ie)) {
                if (ie.lpszProxy) named = ie.lpszProxy;
                if (ie.lpszProxyBypass) bypass = ie.lpszProxyBypass;
                for (LPWSTR text : {ie.lpszProxy, ie.lpszProxyBypass, ie.lpszAutoConfigUrl})
                    if (text) GlobalFree(text);
            }
            if (!named.empty())
                session_.reset(WinHttpOpen(kUserAgent, WINHTTP_ACCESS_TYPE_NAMED_PROXY, named.c_str(),
                                           bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : bypass.c_str(), 0));
            else
                session_.reset(WinHttpOpen(kUserAgent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                           WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        }
    }
    if (!session_) {
        error = "cannot open WinHTTP (" + WinHttpErrorText(GetLastError()) + ")";
        return false;
    }
    // TLS 1.2 is off by default in WinHTTP before Windows 8; where it cannot
    // be turned on the defaults stay.
    SetDword(session_.get(), WINHTTP_OPTION_SECURE_PROTOCOLS,
             WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_1 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2);
    return true;
}

// Parses the address, opens connection and request handles, sets time-outs and options before
// sending, then waits for the reply's head and stores its status; the handles stay in the object
// for Header, Headers and Read.
bool HttpRequest::Send(const HttpSession& session, const std::string& url, const std::wstring& headers,
                       const HttpTimeouts& timeouts, std::string& error)
{
    UrlParts parts;
    if (!SplitUrl(url, parts)) {
        error = "bad address";
        return false;
    }
    connection_.reset(
        WinHttpConnect(session.Get(), Wide(parts.host).c_str(), static_cast<INTERNET_PORT>(parts.port), 0));
    if (connection_)
        request_.reset(WinHttpOpenRequest(connection_.get(), L"GET", Wide(parts.Target()).c_str(), nullptr,
                                          WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                          parts.https ? WINHTTP_FLAG_SECURE : 0));
    if (!request_) {
        error = WinHttpErrorText(GetLastError());
        return false;
    }
    // Each time-out is kept at 1 ms or more so a zero never reaches WinHTTP; resolve, connect and
    // send all share the connect value.
    const int connect = std::max(1, timeouts.connectMs);
    const int receive = std::max(1, timeouts.receiveMs);
    WinHttpSetTimeouts(request_.get(), connect, connect, connect, receive);
    // The wait for the reply's head has a time-out of its own (90 s by default).
    SetDword(request_.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, static_cast<DWORD>(receive));
    // Redirects come back to the caller (short links); cookies only from our jar.
    SetDword(request_.get(), WINHTTP_OPTION_DISABLE_FEATURE,
             WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES);

    const BOOL sent =
        WinHttpSendRequest(request_.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                           headers.empty() ? 0 : static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0);
    if (!sent || !WinHttpReceiveResponse(request_.get(), nullptr)) {
        error = WinHttpErrorText(GetLastError());
        return false;
    }
    DWORD status = 0, size = sizeof status;
    if (!WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
        error = "no status";
        return false;
    }
    status_ = static_cast<int>(status);
    return true;
}

std::string HttpRequest::Header(DWORD query) const
{
    DWORD index = 0;
    return HeaderAt(query, index);
}

std::vector<std::string> HttpRequest::Headers(DWORD query) const
{
    std::vector<std::string> values;
    DWORD index = 0;
    // Each call moves the index on to the next value; an absent one ends the list.
    for (int guard = 0; guard < 64; ++guard) {
        const DWORD asked = index;
        std::string value = HeaderAt(query, index);
        // HeaderAt leaves the index unchanged when no further value exists, which ends the loop;
        // the 64 rounds cap a reply with many repeats.
        if (index == asked) break;
        values.push_back(std::move(value));
    }
    return values;
}

// Queries twice: first with no buffer to learn the size in bytes, using a copy of the index so the
// probe cannot move it, then into a buffer one wchar_t larger, which advances index on success.
std::string HttpRequest::HeaderAt(DWORD query, DWORD& index) const
{
    DWORD size = 0;
    DWORD probe = index;
    WinHttpQueryHeaders(request_.get(), query, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        &probe);
    // An absent header fails with an error other than ERROR_INSUFFICIENT_BUFFER, so the result is
    // empty and index stays untouched.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
    std::vector<wchar_t> value(size / sizeof(wchar_t) + 1);
    if (!WinHttpQueryHeaders(request_.get(), query, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                             &index))
        return {};
    return Utf8(std::wstring_view(value.data(), size / sizeof(wchar_t)));
}

int64_t HttpRequest::ContentLength() const
{
    const std::string text = Header(WINHTTP_QUERY_CONTENT_LENGTH);
    // Returns -1 for an absent, non-numeric or longer-than-18-digit value; 18 digits stay below
    // INT64_MAX, so std::stoll cannot overflow.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoll(text);
}

int64_t HttpRequest::Read(void* data, size_t size, std::string& error)
{
    DWORD read = 0;
    // Each read asks for at most 1 MiB (1 << 20), which also keeps the count within a DWORD; a
    // return of 0 marks the body's end.
    const DWORD asked = static_cast<DWORD>(std::min<size_t>(size, 1 << 20));
    if (!WinHttpReadData(request_.get(), data, asked, &read)) {
        error = WinHttpErrorText(GetLastError());
        return -1;
    }
    return read;
}

std::wstring SiteHeaders(const std::string& url, const CookieJar* jar)
{
    // Referer and Accept go on every request; the Cookie line is added only for a non-empty jar
    // and an address that parses as https with a host under the site's domain.
    std::wstring headers = L"Referer: https://www.bilibili.com/\r\nAccept: */*\r\n";
    UrlParts parts;
    if (jar && !jar->Empty() && SplitUrl(url, parts) && parts.https &&
        HostIsUnder(parts.host, "bilibili.com"))
        headers += L"Cookie: " + Wide(jar->HeaderValue()) + L"\r\n";
    return headers;
}

// Every early return leaves reached false with netError set; reached becomes true only after the
// whole body is read and matches any Content-Length.
WebReply SiteClient::Get(const std::string& url)
{
    WebReply reply;
    HttpTimeouts timeouts;
    // Both waits are cut to what is left of the deadline; once either reaches 0, no request is
    // sent at all.
    timeouts.connectMs = deadline_.LeftMs(timeouts.connectMs);
    timeouts.receiveMs = deadline_.LeftMs(timeouts.receiveMs);
    if (timeouts.connectMs == 0 || timeouts.receiveMs == 0) {
        reply.netError = "time limit reached";
        return reply;
    }
    HttpRequest request;
    if (!request.Send(session_, url, SiteHeaders(url, &jar_), timeouts, reply.netError)) return reply;
    reply.status = request.Status();
    reply.location = request.Header(WINHTTP_QUERY_LOCATION);
    reply.setCookies = request.Headers(WINHTTP_QUERY_SET_COOKIE);
    char buffer[16384];
    for (;;) {
        const int64_t n = request.Read(buffer, sizeof buffer, reply.netError);
        if (n < 0) return reply;  // not reached: the body broke off
        if (n == 0) break;
        // Checked before appending, so the body never passes kMaxApiReply; e.g. 8,380,000 bytes
        // held plus a 16,384-byte read exceeds 8,388,608 and stops.
        if (reply.body.size() + n > kMaxApiReply) {
            reply.netError = "reply too large";
            return reply;
        }
        reply.body.append(buffer, static_cast<size_t>(n));
    }
    // WinHTTP reports a connection closed early as the body's end.
    const int64_t length = request.ContentLength();
    // A reply without a parsable Content-Length yields -1 and skips this check; a head promising
    // 100 bytes with only 10 read fails here.
    if (length >= 0 && static_cast<uint64_t>(length) != reply.body.size()) {
        reply.netError = "connection dropped inside the reply";
        return reply;
    }
    reply.reached = true;
    return reply;
}

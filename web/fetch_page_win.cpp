// One HTTP or HTTPS request over the ANSI WinInet functions.
#include "web/fetch_page.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>

#include "platform/handles.h"
#include "web/cookies.h"
#include "web/request_head.h"
#include "web/url.h"

namespace {

// Indexed by `method`, which FetchPage first limits to 0..7. kGet and kPost are indexes into this
// list.
constexpr const char* kVerbs[] = {"GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE", "CONNECT"};
constexpr int kGet = 0;
constexpr int kPost = 1;
constexpr DWORD kReadChunk = 1024;
// Size of the buffer for the reply head, terminating zero included. It is also the number of
// blanks returned when the head is missing.
constexpr DWORD kReplyHeadSize = 5000;

void AddDefaultHeaderLines(std::string& headers, std::string_view url, int method)
{
    // Accept is added first, so the block is non-empty from then on and each later line can begin
    // with CR LF. A caller's line with any letter case, as the tests show, stops each addition.
    if (TextFind(headers, "Accept:", 0, true) == -1)
        headers += headers.empty() ? "Accept: */*" : "\r\nAccept: */*";
    if (TextFind(headers, "Referer:", 0, true) == -1) {
        headers += "\r\nReferer: ";
        headers += url;
    }
    if (TextFind(headers, "Accept-Language:", 0, true) == -1) headers += "\r\nAccept-Language: zh-cn";
    if (method == kPost && TextFind(headers, "Content-Type:", 0, true) == -1)
        headers += "\r\nContent-Type: application/x-www-form-urlencoded";
}

void AddCookieLine(std::string& headers, const std::string& cookies)
{
    // An empty jar adds nothing. Otherwise the line begins with CR LF even on an empty block.
    if (cookies.empty()) return;
    headers += TextFind(cookies, "Cookie:") == -1 ? "\r\nCookie: " : "\r\n";
    headers += cookies;
}

ByteBlock ReadBody(HINTERNET request)
{
    ByteBlock body;
    unsigned char chunk[kReadChunk];
    for (;;) {
        DWORD read = 0;
        // Reads go in 1024-byte chunks until one returns zero bytes.
        InternetReadFile(request, chunk, kReadChunk, &read);
        if (read == 0) break;
        body.insert(body.end(), chunk, chunk + read);
    }
    return body;
}

std::string ReadReplyHead(HINTERNET request)
{
    // The blanks stay when the head is missing or does not fit.
    std::string head(kReplyHeadSize, ' ');
    std::string block(kReplyHeadSize, '\0');
    // `size` goes in as the buffer's length. A head with its zero that does not fit fails the
    // query.
    DWORD size = kReplyHeadSize;
    if (!HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, block.data(), &size, nullptr)) return head;
    // The text is cut at the first zero. With none, npos is limited to the buffer's size.
    block.resize(std::min<size_t>(block.find('\0'), kReplyHeadSize));
    // Wine answers for a request that never got a reply with a bare CR LF
    // where Windows fails the query; both mean no reply arrived.
    if (block.find_first_not_of("\r\n") == std::string::npos) return head;
    return block;
}

std::string CookiesSetBy(const std::string& replyHead)
{
    std::string found;
    for (const std::string& line : TextSplit(replyHead, "\r\n")) {
        // The name before the first ": " must equal "Set-Cookie" exactly, case included.
        if (TextBefore(line, ": ") != "Set-Cookie") continue;
        // Only the first name=value pair counts; path, expiry and the like go.
        found += TextFind(line, ";") == -1 ? TextTrim(TextReplace(line, "Set-Cookie:", "", false))
                                           : TextTrim(TextBetween(line, "Set-Cookie:", ";"));
        found += "; ";
    }
    // Each cookie is followed by "; ", and the last two bytes are cut. With no cookie the result
    // is empty, as the tests show.
    return TextLeft(found, static_cast<int>(found.size()) - 2);
}

}  // namespace

ByteBlock FetchPage(std::string_view url, int method, std::string_view postText, std::string* cookies,
                    std::string* newCookies, std::string* headers, std::string* replyHeaders, bool noRedirect,
                    ByteBlock* postBytes, std::string_view proxy, bool mergeCookies, bool addDefaultHeaders,
                    bool tidyNames)
{
    // Local variables stand in for left-out pointers, so later steps can write through each one.
    // `cookies` gets none, since whether it is null selects behaviour.
    std::string ownNewCookies, ownHeaders, ownReplyHeaders;
    ByteBlock ownPostBytes;
    if (!newCookies) newCookies = &ownNewCookies;
    if (!headers) headers = &ownHeaders;
    if (!replyHeaders) replyHeaders = &ownReplyHeaders;
    if (!postBytes) postBytes = &ownPostBytes;

    if (method < 0 || method > 7) method = kGet;
    const bool https = TextLower(TextLeft(url, 8)) == "https://";

    // The agent is taken from the caller's block before default lines are added.
    const std::string agent = AgentText(*headers);
    std::string proxyName;
    if (!proxy.empty()) proxyName = https ? std::string(proxy) : "http=" + std::string(proxy);
    InternetHandle root(
        proxy.empty() ? InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0)
                      : InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_PROXY, proxyName.c_str(), "", 0));
    if (!root) return {};

    // INTERNET_PORT is 16 bits: a larger port must not wrap round to another one.
    const int port = UrlPort(url);
    if (port < 0 || port > 0xFFFF) return {};
    InternetHandle connection(InternetConnectA(root.get(), UrlHost(url).c_str(),
                                               static_cast<INTERNET_PORT>(port), nullptr, nullptr,
                                               INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection) return {};

    // INTERNET_FLAG_RELOAD makes WinInet fetch from the server and not from its cache.
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE;
    // A given jar, even an empty one, keeps WinInet's cookie store out of the request.
    if (cookies) flags |= INTERNET_FLAG_NO_COOKIES;
    if (noRedirect) flags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
    flags |= https ? INTERNET_FLAG_SECURE : INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;
    InternetHandle request(HttpOpenRequestA(connection.get(), kVerbs[method], UrlPath(url).c_str(),
                                            "HTTP/1.1", nullptr, nullptr, flags, 0));
    if (!request) return {};

    // Defaults are added before tidying so their names are tidied too. The caller's block is
    // changed in place.
    if (addDefaultHeaders) AddDefaultHeaderLines(*headers, url, method);
    if (tidyNames) *headers = TidyHeaderNames(*headers);
    // Added after tidying, so the caller's cookie text goes out as written.
    if (cookies) AddCookieLine(*headers, *cookies);

    const DWORD headersLength = static_cast<DWORD>(headers->size());
    if (method == kGet) {
        HttpSendRequestA(request.get(), headers->c_str(), headersLength, nullptr, 0);
    } else {
        // The body comes from the text only when the caller's bytes are empty, so given bytes win.
        if (postBytes->empty()) *postBytes = TextToBytes(postText);
        HttpSendRequestA(request.get(), headers->c_str(), headersLength,
                         postBytes->empty() ? nullptr : postBytes->data(),
                         static_cast<DWORD>(postBytes->size()));
    }

    // Body and head are read before the handles close. They close in reverse order of opening.
    ByteBlock body = ReadBody(request.get());
    *replyHeaders = ReadReplyHead(request.get());
    request.reset();
    connection.reset();
    root.reset();

    *newCookies = CookiesSetBy(*replyHeaders);
    // Merging rewrites `*cookies`, and its result also replaces `newCookies`.
    if (mergeCookies && cookies) *newCookies = MergeCookies(*cookies, *newCookies);
    return body;
}

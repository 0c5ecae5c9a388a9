// What the site's flow needs from HTTP, so the flow stays portable: one GET
// with the site's headers, redirects not followed, and the cookies of a jar
// that a signed-in session can fill as well as the guest one.
#pragma once

#include <map>
#include <string>
#include <vector>

struct WebReply {
    bool reached = false;  // false: no HTTP reply at all (no connection, time-out ...)
    std::string netError;  // ASCII, when not reached
    int status = 0;
    std::string location;                 // the Location header, when any
    std::vector<std::string> setCookies;  // the values of the Set-Cookie headers
    std::string body;
};

class WebClient {
public:
    virtual ~WebClient() = default;
    // GET with a browser-like User-Agent, the site's Referer and, over HTTPS
    // to hosts under bilibili.com only, the jar's cookies. Redirects come back
    // as they are.
    virtual WebReply Get(const std::string& url) = 0;
};

// Cookies for the site's hosts, by name: the guest ids and a saved session's
// cookies. The values are checked before they get here (plain tokens, cookie
// octets), so the header line is built by joining them.
class CookieJar {
public:
    void Set(const std::string& name, const std::string& value) { cookies_[name] = value; }
    bool Empty() const { return cookies_.empty(); }
    // "a=1; b=2"
    std::string HeaderValue() const
    {
        std::string line;
        for (const auto& [name, value] : cookies_) line += (line.empty() ? "" : "; ") + name + "=" + value;
        return line;
    }

private:
    std::map<std::string, std::string> cookies_;
};

// Web addresses as the engine uses them: split into parts, query values, percent-encoding.
#pragma once

#include <string>
#include <string_view>

struct UrlParts {
    bool https = false;
    std::string host;  // lower case, no port
    int port = 0;      // the explicit port, or the scheme's
    bool explicitPort = false;
    std::string path;   // from the first "/" up to "?" or "#"; "/" when absent
    std::string query;  // after "?", up to "#"; without the "?"
    // The request target: path, and "?query" when there is one.
    std::string Target() const
    {
        std::string target = path;
        if (!query.empty()) target.append(1, '?').append(query);
        return target;
    }
};

// Splits an absolute http or https address. Without a scheme, `assumeHttps`
// decides whether "host/path" is taken as https (links typed without one).
bool SplitUrl(std::string_view url, UrlParts& parts, bool assumeHttps = false);

// The value of `key` in a query "a=1&b=2", not decoded; false when absent.
bool QueryValue(std::string_view query, std::string_view key, std::string& value);

// Unreserved characters (letters, digits, "-_.~") stay; every other byte is %XX in upper case.
std::string PercentEncode(std::string_view text);

// True when `host` is `domain` or one of its subdomains.
bool HostIsUnder(std::string_view host, std::string_view domain);

// Command-line options of the cover service.
#include "service/options.h"

#include <charconv>
#include <functional>
#include <map>
#include <type_traits>

#include "service/client_address.h"

namespace {

bool ParseNumber(const std::string& text, long long low, long long high, long long& out)
{
    const char* end = text.data() + text.size();
    // from_chars takes an optional leading minus but no plus sign and no whitespace, and it leaves
    // `out` untouched on failure; "80x" stops at the x, so last is not end and the text is
    // refused.
    auto [last, error] = std::from_chars(text.data(), end, out);
    // Both bounds are inclusive: for --port, 65535 passes and 65536 fails.
    return error == std::errc() && last == end && out >= low && out <= high;
}

// Scheme, host and an optional port: nothing the origin could smuggle a path,
// user or query into.
bool IsOrigin(std::string& origin)
{
    if (!origin.empty() && origin.back() == '/') origin.pop_back();
    std::size_t hostStart;
    if (origin.rfind("http://", 0) == 0) {
        hostStart = 7;
    } else if (origin.rfind("https://", 0) == 0) {
        hostStart = 8;
    } else {
        return false;
    }
    if (origin.size() == hostStart) return false;
    for (char c : origin.substr(hostStart)) {
        // Letters, digits, dots and dashes for the host, a colon for the port, and brackets for an
        // IPv6 literal; '/', '@' and '?' fail here, which keeps out any path, user or query.
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
        if (!allowed) return false;
    }
    return true;
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args)
{
    ParsedOptions parsed;
    ServiceOptions& o = parsed.options;
    using Setter = std::function<bool(const std::string&)>;
    // Builds a setter bound to a reference to one field; the cast goes to that field's own type,
    // so int, size_t and long long fields share it, and the range check runs before the cast so
    // the value always fits.
    auto number = [](auto& field, long long low, long long high) -> Setter {
        return [&field, low, high](const std::string& text) {
            long long value;
            if (!ParseNumber(text, low, high, value)) return false;
            field = static_cast<std::remove_reference_t<decltype(field)>>(value);
            return true;
        };
    };
    // The time-out is parsed into a plain number, starting from its default, and turned back into
    // milliseconds once every argument has been read.
    long long timeoutMs = o.siteTimeout.count();
    const std::map<std::string, Setter> setters = {
        {"--listen",
         [&](const std::string& v) {
             o.listenAddress = v;
             // The address is stored even when refused, but a false return makes the whole command
             // line fail.
             return CanonicalAddress(v).has_value();
         }},
        {"--port", number(o.port, 0, 65535)},
        {"--origin",
         [&](const std::string& v) {
             o.origin = v;
             return IsOrigin(o.origin);
         }},
        {"--ca-file",
         [&](const std::string& v) {
             o.caFile = v;
             return !v.empty();
         }},
        {"--site-timeout-ms", number(timeoutMs, 100, 30000)},
        {"--cache-entries", number(o.cacheEntries, 1, 10000000)},
        {"--rate-per-minute", number(o.ratePerMinute, 0, 1000000)},
        {"--burst", number(o.burst, 1, 1000000)},
        {"--trusted-proxy",
         [&](const std::string& v) {
             auto address = CanonicalAddress(v);
             if (address) o.trustedProxies.push_back(*address);
             return address.has_value();
         }},
        {"--threads", number(o.threads, 1, 1024)},
        {"--site-threads", number(o.siteThreads, 1, 256)},
    };
    // Options may repeat; apart from --trusted-proxy, the last value given wins.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // Help ends parsing at once, so options after it are not checked; an error in an earlier
        // option has already returned.
        if (name == "--help" || name == "-h") {
            parsed.help = true;
            return parsed;
        }
        auto setter = setters.find(name);
        if (setter == setters.end()) {
            parsed.error = "unknown option " + name;
            return parsed;
        }
        // The value is simply the next argument, even when it starts with "--".
        if (i + 1 == args.size()) {
            parsed.error = name + " needs a value";
            return parsed;
        }
        // ++i uses up the value, so the loop goes on with the next option name.
        if (!setter->second(args[++i])) {
            parsed.error = "bad value for " + name + ": " + args[i];
            return parsed;
        }
    }
    // Reached only on success; on an error return siteTimeout keeps its default.
    o.siteTimeout = std::chrono::milliseconds(timeoutMs);
    return parsed;
}

std::string UsageText()
{
    return "Usage: vantrel-cover-service [options]\n"
           "Answers GET /t.php?aid=<BV id> with {\"url\":\"<cover picture address>\"}.\n"
           "\n"
           "  --listen ADDR           address to listen on (default 127.0.0.1)\n"
           "  --port N                port to listen on, 0 for a free one (default 8080)\n"
           "  --origin URL            the site's API, scheme://host[:port] (default "
           "https://api.bilibili.com)\n"
           "  --ca-file PATH          trust the certificates in PATH instead of the system's\n"
           "  --site-timeout-ms N     time-out of one request to the site, 100-30000 (default 2500)\n"
           "  --cache-entries N       answers kept, 1-10000000 (default 50000)\n"
           "  --rate-per-minute N     requests a minute per client, 0 for no limit (default 60)\n"
           "  --burst N               requests a client may make at once (default 30)\n"
           "  --trusted-proxy ADDR    a reverse proxy whose X-Forwarded-For is believed (repeatable)\n"
           "  --threads N             requests served at once, 1-1024 (default 32)\n"
           "  --site-threads N        requests to the site at once, 1-256 (default 8)\n";
}

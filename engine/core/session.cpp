// Session cookies from the sign-in's reply, and their record.
#include "engine/core/session.h"

#include <algorithm>

#include "engine/core/url.h"

namespace {

// The first line of every record; ParseSessionRecord refuses any other header, so a record in
// another format is rejected rather than misread.
constexpr std::string_view kRecordHeader = "vantrel-session 1";
// 16 KiB; ParseSessionRecord refuses longer text before it scans any of it.
constexpr size_t kMaxRecord = 16 << 10;

// Only names in kSessionCookieNames are ever kept, whether they come from headers, a query or a
// record.
bool KnownName(std::string_view name)
{
    return std::any_of(std::begin(kSessionCookieNames), std::end(kSessionCookieNames),
                       [&](const char* known) { return name == known; });
}

// Trims only spaces and tabs, so in `sid = "s1" ` both the name and the quoted value come out
// bare.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Puts name=value into the session in the order of the known names; a later
// value of the same name wins.
void Keep(Session& session, std::string_view name, std::string_view value)
{
    // Unknown names, and values that could not go into a Cookie header as they are, are dropped
    // silently.
    if (!KnownName(name) || !CookieValueOk(value)) return;
    for (auto& [n, v] : session.cookies) {
        if (n == name) {
            v = std::string(value);
            return;
        }
    }
    session.cookies.emplace_back(std::string(name), std::string(value));
    // rank is a name's index in kSessionCookieNames. The stable sort keeps cookies in that order,
    // so DedeUserID added before SESSDATA still sorts after it.
    const auto rank = [](const std::string& n) {
        return std::find_if(std::begin(kSessionCookieNames), std::end(kSessionCookieNames),
                            [&](const char* known) { return n == known; }) -
               std::begin(kSessionCookieNames);
    };
    std::stable_sort(session.cookies.begin(), session.cookies.end(),
                     [&](const auto& a, const auto& b) { return rank(a.first) < rank(b.first); });
}

bool HasSessData(const Session& session)
{
    return std::any_of(session.cookies.begin(), session.cookies.end(),
                       [](const auto& cookie) { return cookie.first == "SESSDATA"; });
}

}  // namespace

bool CookieValueOk(std::string_view value)
{
    // Values of 1 to 4096 bytes are accepted. Allowed bytes are printable ASCII without space,
    // double quote, comma, semicolon and backslash, so CR and LF can never pass.
    if (value.empty() || value.size() > 4096) return false;
    return std::all_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x21 && byte <= 0x7E && c != '"' && c != ',' && c != ';' && c != '\\';
    });
}

// Builds into a local Session and assigns to `session` only on success, so a failed sign-in leaves
// the caller's session as it was.
bool SessionFromSignIn(const std::vector<std::string>& setCookies, std::string_view signInUrl,
                       Session& session)
{
    Session found;
    for (std::string_view header : setCookies) {
        // Only the text before the first ';' is the name=value pair; attributes such as Path and
        // Expires are skipped.
        const std::string_view pair = Trim(header.substr(0, header.find(';')));
        const size_t eq = pair.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view value = Trim(pair.substr(eq + 1));
        // A quoted value loses its quotes: "s1" becomes s1.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        Keep(found, Trim(pair.substr(0, eq)), value);
    }
    // Header cookies without SESSDATA are discarded, not merged, so every cookie then comes from
    // the query alone.
    if (!HasSessData(found)) {
        found = Session{};
        UrlParts parts;
        if (SplitUrl(signInUrl, parts)) {
            for (const char* name : kSessionCookieNames) {
                std::string value;
                // Each known name is looked up in the query, and Keep still checks the value it
                // gives.
                if (QueryValue(parts.query, name, value)) Keep(found, name, value);
            }
        }
    }
    if (!HasSessData(found)) return false;
    session = std::move(found);
    return true;
}

std::string SessionRecord(const Session& session)
{
    std::string record(kRecordHeader);
    record += '\n';
    // One name=value line per cookie, each ending in '\n', which the parser requires even on the
    // last line.
    for (const auto& [name, value] : session.cookies) record += name + "=" + value + "\n";
    return record;
}

bool ParseSessionRecord(std::string_view record, Session& session)
{
    if (record.size() > kMaxRecord) return false;
    const size_t firstEnd = record.find('\n');
    if (firstEnd == std::string_view::npos || record.substr(0, firstEnd) != kRecordHeader) return false;
    record.remove_prefix(firstEnd + 1);
    Session read;
    while (!record.empty()) {
        const size_t end = record.find('\n');
        if (end == std::string_view::npos) return false;  // every line ends: a cut record is no record
        const std::string_view line = record.substr(0, end);
        record.remove_prefix(end + 1);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) return false;
        const std::string_view name = line.substr(0, eq), value = line.substr(eq + 1);
        // Keep drops bad entries one by one, but the parser instead fails the whole record on any
        // unknown name or bad value.
        if (!KnownName(name) || !CookieValueOk(value)) return false;
        Keep(read, name, value);
    }
    // A record without SESSDATA is refused too, and `session` stays untouched on every failure.
    if (!HasSessData(read)) return false;
    session = std::move(read);
    return true;
}

void AddSessionToJar(const Session& session, CookieJar& jar)
{
    // Each cookie goes in through jar.Set, which decides how it meets entries already there.
    for (const auto& [name, value] : session.cookies) jar.Set(name, value);
}

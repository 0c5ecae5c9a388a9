// The request to the site's video info, bounded in time and size.
#include "service/site_client.h"

#include "service/view_reply.h"

namespace {

// The view answer of a video in a long series lists the whole series: allow
// a few megabytes, no more.
constexpr std::size_t kMaxViewReply = 4 << 20;

// The site answers API requests without a browser's Referer and User-Agent
// less reliably.
const httplib::Headers kSiteHeaders = {
    {"User-Agent",
     "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0.0.0 "
     "Safari/537.36"},
    {"Referer", "https://www.bilibili.com/"},
    {"Accept", "application/json, text/plain, */*"},
};

bool WorthRetrying(const CoverLookup& lookup)
{
    return lookup.outcome == LookupOutcome::TransportError || lookup.outcome == LookupOutcome::TimedOut ||
           (lookup.outcome == LookupOutcome::HttpError && lookup.detail >= 500);
}

}  // namespace

SiteClient::SiteClient(const std::string& origin, const std::string& caFile,
                       std::chrono::milliseconds timeout)
    : client_(origin), timeout_(timeout)
{
    client_.set_connection_timeout(timeout);
    client_.set_read_timeout(timeout);
    client_.set_write_timeout(timeout);
    client_.set_keep_alive(true);
    client_.set_follow_location(false);
    client_.enable_server_certificate_verification(true);
    if (!caFile.empty()) client_.set_ca_cert_path(caFile);
}

CoverLookup SiteClient::FetchCover(const std::string& id)
{
    try {
        CoverLookup first = AskOnce(id);
        return WorthRetrying(first) ? AskOnce(id) : first;
    } catch (...) {
        // Out of memory, or a throw inside the HTTP library: a failed lookup.
        return {LookupOutcome::TransportError, "", static_cast<int>(httplib::Error::Unknown)};
    }
}

CoverLookup SiteClient::AskOnce(const std::string& id)
{
    // The library's time-outs bound each wait; this bounds a reply that
    // trickles in slowly enough to pass each of them.
    auto deadline = std::chrono::steady_clock::now() + timeout_;
    std::string body;
    bool tooLarge = false;
    bool late = false;
    auto result = client_.Get("/x/web-interface/view?bvid=" + id, kSiteHeaders,
                              [&](const char* data, std::size_t size) {
                                  if (body.size() + size > kMaxViewReply) {
                                      tooLarge = true;
                                      return false;
                                  }
                                  if (std::chrono::steady_clock::now() > deadline) {
                                      late = true;
                                      return false;
                                  }
                                  body.append(data, size);
                                  return true;
                              });
    if (tooLarge) return {LookupOutcome::Garbage, "", 0};
    if (late) return {LookupOutcome::TimedOut, "", 0};
    if (!result) return {LookupOutcome::TransportError, "", static_cast<int>(result.error())};
    return InterpretViewReply(result->status, body);
}

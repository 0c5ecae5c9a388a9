// Asks the site's video-info endpoint for the cover of one id. One client per
// thread: it keeps its connection to the site open between lookups.
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>

#include "service/lookup.h"

class SiteClient {
public:
    // `origin` is scheme://host[:port]. Certificates of an https origin are
    // checked against the system's trusted ones, or those in `caFile`.
    SiteClient(const std::string& origin, const std::string& caFile, std::chrono::milliseconds timeout);

    // One request, and one more after a failure that a second try may cure: no
    // answer, or a 5xx status. Never throws.
    CoverLookup FetchCover(const std::string& id);

private:
    CoverLookup AskOnce(const std::string& id);

    httplib::Client client_;
    std::chrono::milliseconds timeout_;
};

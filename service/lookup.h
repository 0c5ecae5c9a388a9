// What one cover lookup came to: the picture address, or why there is none.
#pragma once

#include <string>

enum class LookupOutcome {
    Found,           // the site gave a usable picture address
    SiteCode,        // the site answered with an error code (no such video, hidden, blocked ...)
    HttpError,       // the site answered with an HTTP status other than 200
    TransportError,  // no answer: refused, reset, timed out, bad certificate
    Garbage,         // an answer that is not the expected JSON, or too large
    BadPicture,      // the expected JSON, but its picture address breaks the cover terms
    Busy,            // too many lookups already waiting for the site
    TimedOut,        // the site's answer did not come in time for this request
};

struct CoverLookup {
    LookupOutcome outcome = LookupOutcome::Garbage;
    std::string url;  // empty unless Found
    // The site's error code for SiteCode, the HTTP status for HttpError, the
    // HTTP client's error number for TransportError; 0 otherwise.
    int detail = 0;
};

// The outcome as it appears in the request log, with its detail where it has one.
std::string OutcomeText(const CoverLookup& lookup);

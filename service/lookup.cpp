// Names of lookup outcomes for the request log.
#include "service/lookup.h"

namespace {

const char* OutcomeName(LookupOutcome outcome)
{
    switch (outcome) {
        case LookupOutcome::Found:
            return "found";
        case LookupOutcome::SiteCode:
            return "site-code";
        case LookupOutcome::HttpError:
            return "site-http";
        case LookupOutcome::TransportError:
            return "site-unreachable";
        case LookupOutcome::Garbage:
            return "site-garbage";
        case LookupOutcome::BadPicture:
            return "bad-picture";
        case LookupOutcome::Busy:
            return "busy";
        case LookupOutcome::TimedOut:
            return "timeout";
    }
    // Reached only for a value outside the eight enumerators, such as one cast from an integer;
    // each listed outcome returns above.
    return "unknown";
}

}  // namespace

std::string OutcomeText(const CoverLookup& lookup)
{
    std::string text = OutcomeName(lookup.outcome);
    switch (lookup.outcome) {
        case LookupOutcome::SiteCode:
        case LookupOutcome::HttpError:
        case LookupOutcome::TransportError:
            // Only these three outcomes carry a detail: TransportError with detail 2 gives
            // "site-unreachable:2", while Found gives plain "found".
            text += ':' + std::to_string(lookup.detail);
            break;
        default:
            break;
    }
    return text;
}

// Turns the site's video-info answer into a cover lookup result.
#include "service/view_reply.h"

#include <nlohmann/json.hpp>

#include "service/terms.h"

namespace {

CoverLookup Failure(LookupOutcome outcome, int detail = 0) { return {outcome, "", detail}; }

// Keeps only "code" and "data.pic" while parsing: the rest of a view answer
// can be large and is of no use here.
bool KeepCodeAndPicture(int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed)
{
    if (event != nlohmann::json::parse_event_t::key) return true;
    if (depth == 1) return parsed == "code" || parsed == "data";
    if (depth == 2) return parsed == "pic";
    return true;
}

CoverLookup InterpretJson(const nlohmann::json& reply)
{
    if (!reply.is_object()) return Failure(LookupOutcome::Garbage);
    auto code = reply.find("code");
    if (code == reply.end() || !code->is_number_integer()) return Failure(LookupOutcome::Garbage);
    // Codes are small negative or five-digit numbers; clamp anything else.
    auto value = code->get<long long>();
    if (value != 0)
        return Failure(LookupOutcome::SiteCode, value < -999999 || value > 999999 ? -1 : int(value));
    auto data = reply.find("data");
    if (data == reply.end() || !data->is_object()) return Failure(LookupOutcome::Garbage);
    auto pic = data->find("pic");
    if (pic == data->end() || !pic->is_string()) return Failure(LookupOutcome::Garbage);
    const auto& address = pic->get_ref<const std::string&>();
    if (!IsUsablePictureAddress(address)) return Failure(LookupOutcome::BadPicture);
    return {LookupOutcome::Found, address, 0};
}

}  // namespace

CoverLookup InterpretViewReply(int httpStatus, std::string_view body)
{
    if (httpStatus != 200) return Failure(LookupOutcome::HttpError, httpStatus);
    try {
        auto reply = nlohmann::json::parse(body, KeepCodeAndPicture, /*allow_exceptions=*/false);
        if (reply.is_discarded()) return Failure(LookupOutcome::Garbage);
        return InterpretJson(reply);
    } catch (...) {
        // parse() without exceptions should not throw, but nothing read from
        // the site may end a request.
        return Failure(LookupOutcome::Garbage);
    }
}

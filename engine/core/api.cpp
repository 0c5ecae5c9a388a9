// Requests and replies of the web API. Every field is looked up by hand
// with its type checked, so a changed reply names the field it lacks.
#include "engine/core/api.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "engine/core/url.h"

using nlohmann::json;

namespace {

// Every malformed reply gives the same SiteRefused exit code, with the field path in both
// messages, e.g. "data.pages[2].cid".
Failure BadReply(const std::string& what)
{
    return Fail(ExitCode::SiteRefused, "网站的回复不完整或格式有变（" + what + "），无法继续",
                "unexpected reply from the site (" + what + ")");
}

// Null for a non-object as well as for a missing key, so callers can pass any json value without
// checking its type first.
const json* Member(const json& object, const char* key)
{
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Accepts signed or unsigned JSON integers but not floats or strings; an unsigned value above
// INT64_MAX, such as 2^63, is refused instead of wrapping negative. On false, value is left as it
// was.
bool GetInt(const json& object, const char* key, int64_t& value)
{
    const json* member = Member(object, key);
    if (!member || !member->is_number_integer()) return false;
    if (member->is_number_unsigned()) {
        const uint64_t u = member->get<uint64_t>();
        if (u > static_cast<uint64_t>(INT64_MAX)) return false;
        value = static_cast<int64_t>(u);
    } else {
        value = member->get<int64_t>();
    }
    return true;
}

// Inclusive range, e.g. id 0 fails when low is 1; the narrowing to int happens only after the
// range check, so bounds that fit in int keep the value exact.
bool GetIntIn(const json& object, const char* key, int& value, int64_t low, int64_t high)
{
    int64_t wide = 0;
    if (!GetInt(object, key, wide) || wide < low || wide > high) return false;
    value = static_cast<int>(wide);
    return true;
}

// On false the target keeps its old contents, which is what optional fields such as bvid and b_4
// get when they are absent.
bool GetString(const json& object, const char* key, std::string& value)
{
    const json* member = Member(object, key);
    if (!member || !member->is_string()) return false;
    value = member->get<std::string>();
    return true;
}

// The reply's envelope: JSON with an integer "code". `accepted` codes other
// than 0 count as success too (the signing keys come with -101 for a guest).
Failure ReadEnvelope(std::string_view body, json& reply, int64_t accepted = 0)
{
    // The third argument turns parse exceptions off: bad JSON comes back as a discarded value
    // instead of throwing.
    reply = json::parse(body, nullptr, false);
    if (reply.is_discarded() || !reply.is_object()) {
        const size_t first = body.find_first_not_of(" \t\r\n");
        // A body whose first non-blank character is '<' is reported as a web page, to tell it
        // apart from JSON that is merely broken.
        if (first != std::string_view::npos && body[first] == '<') return BadReply("a web page, not JSON");
        return BadReply("not JSON");
    }
    int64_t code = 0;
    if (!GetInt(reply, "code", code)) return BadReply("code");
    // Code 0 always passes; with accepted -101 a guest's nav reply passes too, and any other code
    // goes to SiteCodeFailure.
    if (code != 0 && code != accepted) return SiteCodeFailure(code);
    return {};
}

// Cookie values go into a request header: only the plain characters the site's ids use.
bool PlainToken(const std::string& text)
{
    // 1 to 200 characters from the letters, digits and -_.:%+/= only, so no space, semicolon or
    // line break can reach the header.
    if (text.empty() || text.size() > 200) return false;
    for (char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        std::string_view("-_.:%+/=").find(c) != std::string_view::npos;
        if (!ok) return false;
    }
    return true;
}

bool StreamUrlOk(const std::string& url)
{
    UrlParts parts;
    // A URL has to split and name a host; the scheme is not checked here.
    return SplitUrl(url, parts) && !parts.host.empty();
}

Failure ReadStream(const json& entry, bool isVideo, const std::string& where, StreamInfo& stream)
{
    if (!entry.is_object()) return BadReply(where);
    // id must lie in 1..1000000; codecid is required only for video streams.
    if (!GetIntIn(entry, "id", stream.id, 1, 1000000)) return BadReply(where + ".id");
    if (isVideo && !GetIntIn(entry, "codecid", stream.codec, 0, 1000)) return BadReply(where + ".codecid");

    std::string base;
    // The two spellings are tried in turn, so either one serves.
    if (!GetString(entry, "baseUrl", base) && !GetString(entry, "base_url", base))
        return BadReply(where + ".baseUrl");
    // A bad base URL fails the whole stream, whereas a bad backup below is only skipped.
    if (!StreamUrlOk(base)) return BadReply(where + ".baseUrl");
    stream.urls = {base};
    const json* backups = Member(entry, "backupUrl");
    // A missing or null backupUrl falls back to backup_url; if both are absent the stream keeps
    // only its base URL.
    if (!backups || backups->is_null()) backups = Member(entry, "backup_url");
    if (backups && !backups->is_null()) {
        if (!backups->is_array()) return BadReply(where + ".backupUrl");
        for (const json& backup : *backups) {
            if (!backup.is_string()) return BadReply(where + ".backupUrl");
            const std::string url = backup.get<std::string>();
            if (StreamUrlOk(url)) stream.urls.push_back(url);
        }
    }
    // Optional: a missing or out-of-range bandwidth, width or height leaves the field as
    // StreamInfo starts it.
    GetInt(entry, "bandwidth", stream.bandwidth);
    GetIntIn(entry, "width", stream.width, 0, 100000);
    GetIntIn(entry, "height", stream.height, 0, 100000);
    return {};
}

Failure ReadStreamList(const json& dash, const char* key, bool isVideo, std::vector<StreamInfo>& streams)
{
    const json* list = Member(dash, key);
    // A missing or null video list is an error, while a missing audio list gives no streams.
    if (!list || list->is_null()) {
        if (isVideo) return BadReply(std::string("data.dash.") + key);
        return {};  // no audio list: a silent video
    }
    if (!list->is_array()) return BadReply(std::string("data.dash.") + key);
    // The first bad entry ends the read with its path; entries already pushed stay in streams.
    for (size_t i = 0; i < list->size(); ++i) {
        StreamInfo stream;
        const std::string where = std::string("data.dash.") + key + "[" + std::to_string(i) + "]";
        if (Failure f = ReadStream((*list)[i], isVideo, where, stream)) return f;
        streams.push_back(std::move(stream));
    }
    return {};
}

// nlohmann-json throws on a few misuses; each parser catches here, so no
// exception leaves the core.
template <typename Parse>
Failure Guarded(Parse parse)
{
    // Turns any std::exception from the parser lambda into an ordinary BadReply result.
    try {
        return parse();
    } catch (const std::exception&) {
        return BadReply("unreadable reply");
    }
}

}  // namespace

std::string NavUrl() { return std::string("https://") + kApiHost + "/x/web-interface/nav"; }
std::string SpiUrl() { return std::string("https://") + kApiHost + "/x/frontend/finger/spi"; }

std::string ViewUrl(const VideoRef& video)
{
    return std::string("https://") + kApiHost + "/x/web-interface/view?bvid=" + PercentEncode(video.bvid);
}

// Returned unsigned, as parameters; PlayUrl takes the query only after it has been signed.
QueryParams PlayUrlParams(const std::string& bvid, int64_t cid, int quality)
{
    return {{"bvid", bvid},
            {"cid", std::to_string(cid)},
            {"qn", std::to_string(quality)},
            {"fnval", "4048"},
            {"fnver", "0"},
            {"fourk", "1"},
            {"try_look", "1"}};
}

std::string PlayUrl(const std::string& signedQuery)
{
    return std::string("https://") + kApiHost + "/x/player/wbi/playurl?" + signedQuery;
}

// The site's own page asks with source=main-fe-header.
std::string QrGenerateUrl()
{
    return std::string("https://") + kPassportHost +
           "/x/passport-login/web/qrcode/generate?source=main-fe-header";
}

std::string QrPollUrl(const std::string& key)
{
    return std::string("https://") + kPassportHost +
           "/x/passport-login/web/qrcode/poll?qrcode_key=" + PercentEncode(key) + "&source=main-fe-header";
}

Failure ParseNavReply(std::string_view body, WbiKeys& keys, Account& account)
{
    // Accepts -101 so that a guest still gets the signing keys; the account is reset first, so a
    // failure leaves a guest.
    return Guarded([&]() -> Failure {
        json reply;
        if (Failure f = ReadEnvelope(body, reply, -101)) return f;
        const json* data = Member(reply, "data");
        // Signed in: code 0 and isLogin true; a refused session answers as a guest does.
        int64_t code = 0;
        const json* isLogin = data ? Member(*data, "isLogin") : nullptr;
        account = Account{};
        // The code is read again because the envelope let -101 through; only code 0 with a boolean
        // isLogin that is true counts as signed in.
        account.signedIn = GetInt(reply, "code", code) && code == 0 && isLogin && isLogin->is_boolean() &&
                           isLogin->get<bool>();
        if (account.signedIn) GetString(*data, "uname", account.name);
        const json* img = data ? Member(*data, "wbi_img") : nullptr;
        std::string imgUrl, subUrl;
        // The keys are required whether signed in or not.
        if (!img || !GetString(*img, "img_url", imgUrl)) return BadReply("data.wbi_img.img_url");
        if (!GetString(*img, "sub_url", subUrl)) return BadReply("data.wbi_img.sub_url");
        keys.imgKey = WbiKeyFromUrl(imgUrl);
        keys.subKey = WbiKeyFromUrl(subUrl);
        // An empty mixin key means the two keys cannot sign a request, so the reply is refused
        // here and not at the first signed call.
        if (WbiMixinKey(keys.imgKey, keys.subKey).empty()) return BadReply("signing keys");
        return {};
    });
}

Failure ParseSpiReply(std::string_view body, GuestIds& ids)
{
    return Guarded([&]() -> Failure {
        json reply;
        if (Failure f = ReadEnvelope(body, reply)) return f;
        const json* data = Member(reply, "data");
        // b_3 is required and must be a plain token; b_4 is optional and is cleared when it is not
        // plain.
        if (!data || !GetString(*data, "b_3", ids.buvid3) || !PlainToken(ids.buvid3))
            return BadReply("data.b_3");
        if (GetString(*data, "b_4", ids.buvid4) && !PlainToken(ids.buvid4)) ids.buvid4.clear();
        return {};
    });
}

Failure ParseViewReply(std::string_view body, VideoInfo& info)
{
    return Guarded([&]() -> Failure {
        json reply;
        if (Failure f = ReadEnvelope(body, reply)) return f;
        const json* data = Member(reply, "data");
        if (!data || !data->is_object()) return BadReply("data");
        // title is required, bvid optional; on a missing bvid info.bvid keeps whatever it held
        // before.
        if (!GetString(*data, "title", info.title)) return BadReply("data.title");
        GetString(*data, "bvid", info.bvid);
        const json* pages = Member(*data, "pages");
        // There must be at least one page; each needs cid > 0, page in 1..100000 and a part name,
        // and duration is optional.
        if (!pages || !pages->is_array() || pages->empty()) return BadReply("data.pages");
        for (size_t i = 0; i < pages->size(); ++i) {
            const json& page = (*pages)[i];
            const std::string where = "data.pages[" + std::to_string(i) + "]";
            PartInfo part;
            if (!GetInt(page, "cid", part.cid) || part.cid <= 0) return BadReply(where + ".cid");
            if (!GetIntIn(page, "page", part.page, 1, 100000)) return BadReply(where + ".page");
            if (!GetString(page, "part", part.name)) return BadReply(where + ".part");
            GetInt(page, "duration", part.duration);
            info.parts.push_back(std::move(part));
        }
        return {};
    });
}

Failure ParsePlayUrlReply(std::string_view body, StreamSet& streams)
{
    return Guarded([&]() -> Failure {
        json reply;
        if (Failure f = ReadEnvelope(body, reply)) return f;
        const json* data = Member(reply, "data");
        if (!data || !data->is_object()) return BadReply("data");
        const json* dash = Member(*data, "dash");
        if (!dash || !dash->is_object()) return BadReply("data.dash");
        if (Failure f = ReadStreamList(*dash, "video", true, streams.video)) return f;
        if (Failure f = ReadStreamList(*dash, "audio", false, streams.audio)) return f;
        // Only a hint (which qualities an account might get): read when well formed.
        const json* accepted = Member(*data, "accept_quality");
        if (accepted && accepted->is_array())
            for (const json& q : *accepted)
                if (q.is_number_integer() && q.get<int64_t>() > 0 && q.get<int64_t>() < 1000000)
                    streams.accepted.push_back(static_cast<int>(q.get<int64_t>()));
        return {};
    });
}

Failure ParseQrGenerateReply(std::string_view body, QrTicket& ticket)
{
    return Guarded([&]() -> Failure {
        json reply;
        if (Failure f = ReadEnvelope(body, reply)) return f;
        const json* data = Member(reply, "data");
        UrlParts parts;
        // The URL has to be https and at most 1024 characters long.
        if (!data || !GetString(*data, "url", ticket.url) || ticket.url.size() > 1024 ||
            !SplitUrl(ticket.url, parts) || !parts.https)
            return BadReply("data.url");
        // The key must be 1 to 100 ASCII letters or digits before it goes into QrPollUrl.
        if (!GetString(*data, "qrcode_key", ticket.key) || ticket.key.empty() || ticket.key.size() > 100 ||
            !std::all_of(ticket.key.begin(), ticket.key.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
            return BadReply("data.qrcode_key");
        return {};
    });
}

Failure ParseQrPollReply(std::string_view body, QrPoll& poll)
{
    return Guarded([&]() -> Failure {
        json reply;
        if (Failure f = ReadEnvelope(body, reply)) return f;
        const json* data = Member(reply, "data");
        int64_t code = 0;
        if (!data || !GetInt(*data, "code", code)) return BadReply("data.code");
        // Reset first, so url is empty unless the state is Confirmed.
        poll = QrPoll{};
        // Four site codes map to states; any other code is a sign-in failure that carries the
        // number.
        switch (code) {
            case 0:
                poll.state = QrState::Confirmed;
                GetString(*data, "url", poll.url);
                return {};
            case 86101:
                poll.state = QrState::Waiting;
                return {};
            case 86090:
                poll.state = QrState::Scanned;
                return {};
            case 86038:
                poll.state = QrState::Expired;
                return {};
            default:
                return Fail(ExitCode::SignIn, "网站拒绝了登录（代码 " + std::to_string(code) + "）",
                            "the site refused the sign-in (code " + std::to_string(code) + ")");
        }
    });
}

// Known codes get a message of their own; only -101 maps to SignIn and the rest to SiteRefused,
// e.g. 12345 gives "code 12345".
Failure SiteCodeFailure(int64_t code)
{
    const std::string number = std::to_string(code);
    switch (code) {
        case -101:
            return Fail(ExitCode::SignIn, "需要登录才能获取（代码 -101）", "sign-in needed (code -101)");
        case -352:
            return Fail(ExitCode::SiteRefused, "请求未通过网站的风控校验（代码 -352），请稍后再试",
                        "request failed the site's risk check (code -352)");
        case -412:
            return Fail(ExitCode::SiteRefused, "请求被网站拦截（代码 -412），请稍后再试",
                        "request blocked by the site (code -412)");
        case -404:
            return Fail(ExitCode::SiteRefused, "视频不存在（代码 -404）", "no such video (code -404)");
        case -403:
            return Fail(ExitCode::SiteRefused, "没有访问权限（代码 -403）", "access denied (code -403)");
        case -400:
            return Fail(ExitCode::SiteRefused, "请求有误（代码 -400）", "bad request (code -400)");
        case -799:
            return Fail(ExitCode::SiteRefused, "请求过于频繁（代码 -799），请稍后再试",
                        "too many requests (code -799)");
        case 62002:
            return Fail(ExitCode::SiteRefused, "视频不可见（代码 62002）", "video invisible (code 62002)");
        case 62004:
            return Fail(ExitCode::SiteRefused, "视频正在审核中（代码 62004）",
                        "video under review (code 62004)");
        case 62012:
            return Fail(ExitCode::SiteRefused, "视频仅 UP 主自己可见（代码 62012）",
                        "video visible to its uploader only (code 62012)");
        default:
            return Fail(ExitCode::SiteRefused, "网站拒绝了请求（代码 " + number + "）",
                        "the site refused the request (code " + number + ")");
    }
}

// 412 counts as blocked, 500 and above as a Network failure to try again later, and anything else,
// e.g. 404, as SiteRefused with "HTTP 404".
Failure HttpStatusFailure(int status)
{
    const std::string number = std::to_string(status);
    if (status == 412)
        return Fail(ExitCode::SiteRefused, "请求被网站拦截（HTTP 412），请稍后再试",
                    "request blocked by the site (HTTP 412)");
    if (status >= 500)
        return Fail(ExitCode::Network, "网站暂时无法访问（HTTP " + number + "），请稍后再试",
                    "site unavailable (HTTP " + number + ")");
    return Fail(ExitCode::SiteRefused, "网站拒绝了请求（HTTP " + number + "）",
                "the site refused the request (HTTP " + number + ")");
}

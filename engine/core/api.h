// The site's web API (as a guest or signed in, and the QR sign-in): the
// addresses the engine asks and its replies, read into checked structs. A reply of another shape than
// expected (not JSON, a field missing or of another type) or with an error code becomes a Failure with a
// clear message; nothing here throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/outcome.h"
#include "engine/core/video_link.h"
#include "engine/core/wbi.h"

inline constexpr const char* kApiHost = "api.bilibili.com";
inline constexpr const char* kPassportHost = "passport.bilibili.com";

struct WbiKeys {
    std::string imgKey;
    std::string subKey;
};

// Who nav says is asking.
struct Account {
    bool signedIn = false;
    std::string name;  // UTF-8; empty for a guest
};

struct GuestIds {
    std::string buvid3;
    std::string buvid4;  // may be empty
};

struct PartInfo {
    int64_t cid = 0;
    int page = 0;      // 1-based
    std::string name;  // UTF-8, may be empty
    int64_t duration = 0;
};

struct VideoInfo {
    std::string bvid;
    std::string title;  // UTF-8
    std::vector<PartInfo> parts;
};

enum class Codec { Avc = 7, Hevc = 12, Av1 = 13 };

struct StreamInfo {
    int id = 0;                     // quality code (video) or audio id
    int codec = 0;                  // codecid: 7 AVC, 12 HEVC, 13 AV1; 0 for audio
    std::vector<std::string> urls;  // base address first, then the backups
    int64_t bandwidth = 0;
    int width = 0;
    int height = 0;
};

struct StreamSet {
    std::vector<StreamInfo> video;
    std::vector<StreamInfo> audio;  // empty: a silent video
    std::vector<int> accepted;      // accept_quality: every quality the video has, offered or not
};

// A QR sign-in code: the address to show as QR code, and the key to poll with.
struct QrTicket {
    std::string url;
    std::string key;
};

enum class QrState { Waiting, Scanned, Expired, Confirmed };

struct QrPoll {
    QrState state = QrState::Waiting;
    std::string url;  // Confirmed: data.url, which may carry the cookies too
};

std::string NavUrl();
std::string SpiUrl();
std::string ViewUrl(const VideoRef& video);
// The unsigned parameters of the stream request; SignedQuery adds wts and w_rid.
QueryParams PlayUrlParams(const std::string& bvid, int64_t cid, int quality);
std::string PlayUrl(const std::string& signedQuery);
std::string QrGenerateUrl();
std::string QrPollUrl(const std::string& key);

Failure ParseNavReply(std::string_view body, WbiKeys& keys, Account& account);
Failure ParseSpiReply(std::string_view body, GuestIds& ids);
Failure ParseViewReply(std::string_view body, VideoInfo& info);
Failure ParsePlayUrlReply(std::string_view body, StreamSet& streams);
Failure ParseQrGenerateReply(std::string_view body, QrTicket& ticket);
Failure ParseQrPollReply(std::string_view body, QrPoll& poll);

// An API reply's error code as a failure (exit code and both texts).
Failure SiteCodeFailure(int64_t code);
// A reply that came with an HTTP status other than 200.
Failure HttpStatusFailure(int status);

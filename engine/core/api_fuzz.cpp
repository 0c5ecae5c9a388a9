// libFuzzer target over the API's reply handling. The first byte picks the
// reply kind (nav, spi, view, playurl, QR generate, QR poll), the rest is the reply's body. Beyond
// "no crash", it checks what the rest of the engine relies on: a failure has
// plain ASCII and Chinese texts and never a quality label, and a success
// holds only checked values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/api.h"
#include "engine/core/streams.h"
#include "engine/core/url.h"
#include "engine/core/wbi.h"

namespace {

void Require(bool condition)
{
    if (!condition) std::abort();
}

void CheckFailure(const Failure& f)
{
    Require(f.code != ExitCode::Success && !f.chinese.empty() && !f.ascii.empty());
    for (char c : f.ascii) Require(c >= 0x20 && c < 0x7F);
    for (const char* label : {"1080P", "720P", "480P", "360P"})
        Require(f.ascii.find(label) == std::string::npos);
}

void CheckStreams(const std::vector<StreamInfo>& list)
{
    for (const StreamInfo& s : list) {
        Require(s.id > 0 && !s.urls.empty());
        for (const std::string& url : s.urls) {
            UrlParts parts;
            Require(SplitUrl(url, parts));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 6) {
        case 0: {
            WbiKeys keys;
            Account account;
            const Failure f = ParseNavReply(body, keys, account);
            if (f)
                CheckFailure(f);
            else
                Require(WbiMixinKey(keys.imgKey, keys.subKey).size() == 32);
            break;
        }
        case 1: {
            GuestIds ids;
            const Failure f = ParseSpiReply(body, ids);
            if (f)
                CheckFailure(f);
            else
                Require(ids.buvid3.find_first_of("; \r\n") == std::string::npos);
            break;
        }
        case 2: {
            VideoInfo info;
            const Failure f = ParseViewReply(body, info);
            if (f)
                CheckFailure(f);
            else
                Require(!info.parts.empty());
            for (const PartInfo& p : info.parts) Require(p.cid > 0 && p.page > 0);
            break;
        }
        case 4: {
            QrTicket ticket;
            const Failure f = ParseQrGenerateReply(body, ticket);
            if (f) {
                CheckFailure(f);
                break;
            }
            UrlParts parts;
            Require(SplitUrl(ticket.url, parts) && parts.https && !ticket.key.empty());
            break;
        }
        case 5: {
            QrPoll poll;
            const Failure f = ParseQrPollReply(body, poll);
            if (f) CheckFailure(f);
            break;
        }
        default: {
            StreamSet streams;
            const Failure f = ParsePlayUrlReply(body, streams);
            if (f) {
                CheckFailure(f);
                break;
            }
            CheckStreams(streams.video);
            CheckStreams(streams.audio);
            // A line holding a label is exactly that label.
            for (const std::string& line : QualityLines(streams.video))
                for (const char* label : {"1080P", "720P", "480P", "360P"})
                    Require(line.find(label) == std::string::npos || line == label);
            const VideoChoice choice = ChooseVideo(streams.video, 80);
            Require(choice.index < static_cast<int>(streams.video.size()));
            const int audio = ChooseAudio(streams.audio);
            Require(audio < static_cast<int>(streams.audio.size()));
            if (choice.index >= 0) OrderServers(streams.video[choice.index].urls);
            break;
        }
    }
    return 0;
}

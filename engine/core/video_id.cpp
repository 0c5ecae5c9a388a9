// av number <-> BV id: XOR with a fixed number, base 58 in the site's own
// alphabet, two character pairs swapped.
#include "engine/core/video_id.h"

#include <utility>

namespace {

constexpr std::string_view kAlphabet = "FcwAPNKTMug3GV5Lj7EJnHpWsx4tb8haYeviqBz6rkCy12mUSDQX9RdoZf";
constexpr uint64_t kXor = 23442827791579ULL;
constexpr uint64_t kMask = (1ULL << 51) - 1;
constexpr uint64_t kMaxAv = 1ULL << 51;
constexpr size_t kLength = 12;

int AlphabetIndex(char c)
{
    const size_t at = kAlphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// The id's digits sit in positions 3..11 with 3<->9 and 4<->7 exchanged.
void SwapDigits(std::string& id)
{
    std::swap(id[3], id[9]);
    std::swap(id[4], id[7]);
}

}  // namespace

bool IsBvId(std::string_view text)
{
    if (text.size() != kLength || text.substr(0, 3) != "BV1") return false;
    for (size_t i = 3; i < kLength; ++i)
        if (AlphabetIndex(text[i]) < 0) return false;
    return true;
}

std::string AvToBv(uint64_t av)
{
    if (av == 0 || av >= kMaxAv) return {};
    std::string id = "BV1000000000";
    uint64_t value = (kMaxAv | av) ^ kXor;
    for (size_t i = kLength - 1; i >= 3; --i) {
        id[i] = kAlphabet[value % kAlphabet.size()];
        value /= kAlphabet.size();
    }
    SwapDigits(id);
    return id;
}

uint64_t BvToAv(std::string_view bv)
{
    if (!IsBvId(bv)) return 0;
    std::string id(bv);
    SwapDigits(id);
    uint64_t value = 0;
    for (size_t i = 3; i < kLength; ++i) value = value * kAlphabet.size() + AlphabetIndex(id[i]);
    return (value & kMask) ^ kXor;
}

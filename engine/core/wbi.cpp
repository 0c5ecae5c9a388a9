// WBI request signing.
#include "engine/core/wbi.h"

#include <algorithm>

#include "engine/core/md5.h"
#include "engine/core/url.h"

namespace {

// Positions in the 64-character img_key + sub_key string, in the order they are picked; only the
// first 32 entries are used.
constexpr int kMixinOrder[64] = {46, 47, 18, 2,  53, 8,  23, 32, 15, 50, 10, 31, 58, 3,  45, 35,
                                 27, 43, 5,  49, 33, 9,  42, 19, 29, 28, 14, 39, 12, 38, 41, 13,
                                 37, 48, 7,  16, 24, 55, 40, 61, 26, 17, 0,  1,  60, 51, 30, 4,
                                 22, 25, 54, 21, 56, 59, 6,  63, 57, 62, 11, 36, 20, 34, 44, 52};

}  // namespace

std::string WbiKeyFromUrl(std::string_view url)
{
    // Any query or fragment is cut first, so "...45.png?x=1" ends at ".png" before the name is
    // taken.
    const size_t query = url.find_first_of("?#");
    url = url.substr(0, query);
    const size_t slash = url.rfind('/');
    if (slash != std::string_view::npos) url.remove_prefix(slash + 1);
    const size_t dot = url.find('.');
    // Everything before the first dot of the last path segment; with no dot the whole segment, and
    // an address ending in '/' gives empty.
    return std::string(url.substr(0, dot));
}

std::string WbiMixinKey(std::string_view imgKey, std::string_view subKey)
{
    if (imgKey.size() != 32 || subKey.size() != 32) return {};
    const std::string raw = std::string(imgKey) + std::string(subKey);
    std::string mixin;
    // Each mixin character is raw[kMixinOrder[i]] for i in 0..31, so the entries used must stay
    // below 64.
    for (int i = 0; i < 32; ++i) mixin += raw[kMixinOrder[i]];
    return mixin;
}

std::string SignedQuery(QueryParams params, std::string_view mixinKey, int64_t wts)
{
    params.emplace_back("wts", std::to_string(wts));
    // stable_sort keeps duplicate keys in their given order; wts is added before sorting so it
    // lands in key order.
    std::stable_sort(params.begin(), params.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string query;
    for (const auto& [key, value] : params) {
        std::string cleaned;
        for (char c : value)
            if (std::string_view("!'()*").find(c) == std::string_view::npos) cleaned += c;
        if (!query.empty()) query += '&';
        query += PercentEncode(key) + "=" + PercentEncode(cleaned);
    }
    // The digest covers the encoded query with the mixin key appended directly, with no separator;
    // w_rid itself is outside it.
    const std::string rid = Md5Hex(query + std::string(mixinKey));
    if (rid.empty()) return {};
    return query + "&w_rid=" + rid;
}

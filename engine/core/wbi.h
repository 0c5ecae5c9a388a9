// Signing the stream request the way the site's web player does (WBI): a key
// mixed from two daily key files, and an MD5 over the sorted query.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using QueryParams = std::vector<std::pair<std::string, std::string>>;

// The key in a key file's address: its file name without the extension
// ("https://i0.hdslb.com/bfs/wbi/7cd0...077c.png" -> "7cd0...077c"); empty when none.
std::string WbiKeyFromUrl(std::string_view url);

// The 32-character mixin key of img_key + sub_key; empty unless both are 32 characters.
std::string WbiMixinKey(std::string_view imgKey, std::string_view subKey);

// The query with `wts` added, sorted by key, values stripped of "!'()*",
// percent-encoded, and `w_rid` appended. Empty when hashing failed.
std::string SignedQuery(QueryParams params, std::string_view mixinKey, int64_t wts);

// The portable half of the cover lookup: the request address and what is cut out of the reply.
#pragma once

#include <string>
#include <string_view>

// serviceAddress + "/t.php?aid=" + videoId. The id goes in as it is, not
// URL-encoded; the service is given no trailing "/".
std::string CoverRequestAddress(std::string_view serviceAddress, std::string_view videoId);

// The text between the first "url":" and the next "}. The reply is not parsed
// as JSON: nothing is unescaped, and a member after "url" runs into the result.
std::string CoverUrlFromReply(std::string_view reply);

// The text between the first "archive/" and the next "}: the name under which
// the cover is saved. May be empty, and is not checked here.
std::string CoverFileName(std::string_view reply);

// One HTTP or HTTPS request over WinInet, returning the reply body.
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

inline constexpr char DefaultUserAgent[] = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// Sends one request and returns the reply body, or the empty block when the
// request fails; nothing throws and nothing is reported.
//
// `method` indexes GET, POST, HEAD, PUT, OPTIONS, DELETE, TRACE, CONNECT (out
// of range counts as GET). A pointer argument left as nullptr is "left out":
// the call then works on a variable of its own. Whether `cookies` is given at
// all matters: given (even empty), the platform's cookie store is switched
// off, the text is sent as the Cookie line, and with `mergeCookies` the
// reply's cookies are merged into it, so one variable serves as a cookie jar.
// `headers` gets back the header block that was sent, `replyHeaders` the raw
// reply head (5000 blanks when it could not be read), `newCookies` the
// reply's cookies (or the merged jar), `postBytes` the body sent for a
// method other than GET.
ByteBlock FetchPage(std::string_view url, int method = 0, std::string_view postText = {},
                    std::string* cookies = nullptr, std::string* newCookies = nullptr,
                    std::string* headers = nullptr, std::string* replyHeaders = nullptr,
                    bool noRedirect = false, ByteBlock* postBytes = nullptr, std::string_view proxy = {},
                    bool mergeCookies = true, bool addDefaultHeaders = true, bool tidyNames = true);

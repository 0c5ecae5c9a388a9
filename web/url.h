// Cutting a URL text into host, port and path for the HTTP routine.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The lower-cased host of `url`. Whether `dotSkips` is given picks the form:
// left out, the host is what stands between the scheme and the next "/" and
// `mainDomain` keeps its last two labels; given, the host is cut down by
// counting dots from its end. `keepPort` keeps a ":port" part.
std::string UrlHost(std::string_view url, bool mainDomain = false, bool keepPort = false,
                    std::optional<int> dotSkips = std::nullopt);
// The port written in the URL, else 443 for "https" URLs and 80 for the rest.
int UrlPort(std::string_view url);
// The URL from the first "/" behind the host on, query included, in the URL's
// own case; "/" when nothing follows the host.
std::string UrlPath(std::string_view url);

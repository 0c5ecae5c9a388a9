// Request header names and the cookie jar text kept across HTTP requests.
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

// Upper-cases the first letter of every dash-separated word of each line's
// name; values stay as they are. Lines without a colon are dropped.
std::string TidyHeaderNames(std::string_view headers);
// Folds `newCookies` into `oldCookies`: the new cookies first, then the old
// ones the reply did not set, "=deleted" ones gone, blanks removed, exact
// repeats dropped. Both arguments lose their blanks; `oldCookies` ends up
// holding the result, which is also returned.
std::string MergeCookies(std::string& oldCookies, std::string& newCookies);
// Whether a cookie of the list has exactly this name.
bool HasCookieNamed(const TextList& cookies, std::string_view name);

// Request header names and the cookie jar text kept across HTTP requests.
#include "web/cookies.h"

namespace {

bool IsDeleted(std::string_view cookie) { return TextRight(cookie, 8) == "=deleted"; }

}  // namespace

std::string TidyHeaderNames(std::string_view headers)
{
    std::string out;
    for (const std::string& line : TextSplit(headers, "\r\n")) {
        const int colon = TextFind(line, ":");
        if (colon == -1) continue;
        const std::string name = TextMid(line, 1, colon - 1);
        std::string newName;
        if (TextFind(name, "-") != -1) {
            const TextList words = TextSplit(name, "-");
            for (size_t i = 0; i < words.size(); ++i) {
                if (i > 0) newName += "-";
                newName += CapitalizeFirst(words[i]);
            }
        } else {
            newName = CapitalizeFirst(name);
        }
        // Taking the rest by the new name's length gives back a trailing dash
        // that splitting dropped.
        const int lineLength = static_cast<int>(line.size());
        out += newName;
        out += TextRight(line, lineLength - static_cast<int>(newName.size()));
        out += "\r\n";
    }
    return TextLeft(out, static_cast<int>(out.size()) - 2);
}

std::string MergeCookies(std::string& oldCookies, std::string& newCookies)
{
    oldCookies = TextRemoveSpaces(oldCookies);
    newCookies = TextRemoveSpaces(newCookies);
    const TextList oldList = TextSplit(oldCookies, ";");
    TextList merged = TextSplit(newCookies, ";");
    // `merged` grows as old cookies join it, so of several old cookies with one
    // name only the first is kept.
    for (const std::string& cookie : oldList) {
        if (!HasCookieNamed(merged, CookieName(cookie))) merged.push_back(cookie);
    }
    std::string acc;
    for (const std::string& cookie : merged) {
        if (IsDeleted(cookie)) continue;
        acc += cookie;
        acc += "; ";
    }
    acc = TextLeft(acc, static_cast<int>(acc.size()) - 2);
    oldCookies = JoinUnique(acc, "; ", true);
    return oldCookies;
}

bool HasCookieNamed(const TextList& cookies, std::string_view name)
{
    for (const std::string& cookie : cookies) {
        if (CookieName(cookie) == name) return true;
    }
    return false;
}

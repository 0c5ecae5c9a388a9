// Id check, request parsing and answer bytes for the cover service.
#include "service/terms.h"

#include <cstdio>

namespace {

constexpr std::string_view kIdAlphabet = "FcwAPNKTMug3GV5Lj7EJnHpWsx4tb8haYeviqBz6rkCy12mUSDQX9RdoZf";
constexpr std::size_t kMaxPictureAddress = 1024;

bool IsPlainAscii(char c) { return c > 0x20 && c < 0x7F && c != '"' && c != '\\'; }

}  // namespace

bool IsBvId(std::string_view id)
{
    if (id.size() != 12 || id.substr(0, 3) != "BV1") return false;
    for (char c : id.substr(3)) {
        if (kIdAlphabet.find(c) == std::string_view::npos) return false;
    }
    return true;
}

std::optional<std::string_view> AidFromTarget(std::string_view target)
{
    std::size_t question = target.find('?');
    if (question == std::string_view::npos) return std::nullopt;
    std::string_view query = target.substr(question + 1);
    while (true) {
        std::size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        if (pair.substr(0, 4) == "aid=") return pair.substr(4);
        if (amp == std::string_view::npos) return std::nullopt;
        query.remove_prefix(amp + 1);
    }
}

bool IsUsablePictureAddress(std::string_view address)
{
    if (address.size() > kMaxPictureAddress) return false;
    if (address.substr(0, 7) != "http://" && address.substr(0, 8) != "https://") return false;
    for (char c : address) {
        if (!IsPlainAscii(c)) return false;
    }
    std::size_t archive = address.find("archive/");
    if (archive == std::string_view::npos) return false;
    std::string_view name = address.substr(archive + 8);
    return !name.empty() && name.find_first_of("/\\:*?\"<>|") == std::string_view::npos;
}

std::string CoverBody(std::string_view address)
{
    std::string body = "{\"url\":\"";
    body += address;
    body += "\"}";
    return body;
}

std::string LogSafe(std::string_view text, std::size_t limit)
{
    std::string safe;
    for (char c : text.substr(0, limit)) {
        if (IsPlainAscii(c)) {
            safe += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
            safe += escaped;
        }
    }
    if (text.size() > limit) safe += "...";
    return safe;
}

// The check that keeps a server-given cover name from becoming anything but a file in the cover folder.
#include "commands/cover_file_name.h"

#include <array>

namespace {

bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool IsTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

bool IsForbiddenByte(unsigned char b)
{
    if (b < 0x20 || b == 0x7F) return true;
    switch (b) {
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            return true;
        default:
            return false;
    }
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

// Windows opens a device instead of a file for these names, whatever the
// extension: "nul.jpg" in any folder is the null device. It looks at the part
// before the first dot with trailing spaces dropped.
bool IsDeviceName(std::string_view name)
{
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    static constexpr std::array<std::string_view, 22> kDevices{
        "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
        "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    for (std::string_view device : kDevices)
        if (EqualsIgnoringCase(base, device)) return true;
    return false;
}

}  // namespace

// The name is walked by characters of code page 936, because that is how
// Windows reads it: an ANSI path is converted to UTF-16 character by
// character before anything looks for separators. So the second byte of a
// two-byte character, which can be 0x5C or 0x7C ("\x95\x5C" is one Chinese
// character), is part of that character and no backslash or bar; refusing
// every 0x5C would turn away good Chinese names. A lead byte without a valid
// second byte behind it is refused, so no converter can take a following
// separator or quote either as its own character or as part of a pair.
// The lead range is code page 936's own (0x81-0xFE): 0x80 stands alone there,
// so "\x80\x5C" holds a real backslash.
bool IsBareFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..") return false;
    for (std::size_t i = 0; i < name.size();) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (IsLeadByte(b)) {
            if (i + 1 >= name.size() || !IsTrailByte(static_cast<unsigned char>(name[i + 1]))) return false;
            i += 2;
        } else {
            if (IsForbiddenByte(b)) return false;
            i += 1;
        }
    }
    // Windows drops trailing dots and spaces, so "x.jpg." would be written as
    // "x.jpg". Neither byte can be the second half of a character.
    if (name.back() == '.' || name.back() == ' ') return false;
    return !IsDeviceName(name);
}

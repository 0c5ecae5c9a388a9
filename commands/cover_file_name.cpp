// The check that keeps a server-given cover name from becoming anything but a file in the cover folder.
#include "commands/cover_file_name.h"

#include <array>

namespace {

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

// The name is walked by characters of the code page Windows will read it
// in: an ANSI path is converted to UTF-16 character by character before
// anything looks for separators. So the second byte of a two-byte character,
// which can be 0x5C or 0x7C ("\x95\x5C" is one Chinese character in 936), is
// part of that character and no backslash or bar; refusing every 0x5C would
// turn away good Chinese names. In 1252 the same bytes are a bullet and a
// backslash. A lead byte without a trail byte behind it is refused, so no
// converter can take a following separator or quote either as its own
// character or as part of a pair.
bool IsBareFileName(std::string_view name, const CodePage& codePage)
{
    if (name.empty() || name == "." || name == "..") return false;
    if (!IsWholeText(name, codePage)) return false;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = CharLengthAt(name, i, codePage);
        if (length == 1 && IsForbiddenByte(static_cast<unsigned char>(name[i]))) return false;
        i += length;
    }
    // Windows drops trailing dots and spaces, so "x.jpg." would be written as
    // "x.jpg". Neither byte can be the second half of a character.
    if (name.back() == '.' || name.back() == ' ') return false;
    return !IsDeviceName(name);
}

// Safe, bounded, unique file names.
#include "engine/core/file_name.h"

#include <algorithm>
#include <string>

#include "engine/core/utf.h"

namespace {

// Besides the ASCII space, this counts the ideographic space and the no-break space; tabs need no
// test because SafeStem has already turned control characters into spaces.
bool IsBlank(char16_t c) { return c == u' ' || c == 0x3000 || c == 0xA0; }

void TrimEnd(std::u16string& name)
{
    while (!name.empty() && (IsBlank(name.back()) || name.back() == u'.')) name.pop_back();
}

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, alone or before a dot, in any case.
bool IsDeviceName(const std::u16string& name)
{
    // Takes the part before the first dot and drops its trailing blanks, so "con .txt" and
    // "Com3.mp4" both count as device names.
    std::u16string base = name.substr(0, name.find(u'.'));
    while (!base.empty() && IsBlank(base.back())) base.pop_back();
    for (char16_t& c : base) c = Upper(c);
    if (base == u"CON" || base == u"PRN" || base == u"AUX" || base == u"NUL") return true;
    return base.size() == 4 && (base.compare(0, 3, u"COM") == 0 || base.compare(0, 3, u"LPT") == 0) &&
           base[3] >= u'1' && base[3] <= u'9';
}

}  // namespace

std::u16string SafeStem(std::string_view title, size_t maxUnits)
{
    std::u16string name;
    for (char16_t c : Utf8ToUtf16(title)) {
        // Control characters become spaces and reserved characters become '_'. Blank runs collapse
        // to one, and leading blanks are dropped.
        if (c < 0x20 || c == 0x7F) c = u' ';
        if (std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos) c = u'_';
        if (IsBlank(c) && (name.empty() || IsBlank(name.back()))) continue;
        name += c;
    }
    // maxUnits counts UTF-16 units, so a character outside the BMP takes two and is dropped whole
    // if only one fits.
    if (name.size() > maxUnits) {
        name.resize(maxUnits);
        // Never keep half of a surrogate pair.
        if (!name.empty() && name.back() >= 0xD800 && name.back() <= 0xDBFF) name.pop_back();
    }
    // Trimmed after the cut, so the cut cannot leave a trailing dot or blank.
    TrimEnd(name);
    if (name.empty()) return u"video";
    // A device name gets a leading '_', so "NUL" becomes "_NUL".
    if (IsDeviceName(name)) name.insert(0, u"_");
    return name;
}

std::u16string PartStem(int page, int pageCount, std::string_view partName)
{
    // At least two digits, padded to the width of the page count: pageCount 5 and page 3 give
    // "P03", pageCount 120 and page 7 give "P007".
    const size_t digits = std::max<size_t>(2, std::to_string(pageCount).size());
    std::string number = std::to_string(page);
    if (number.size() < digits) number.insert(0, digits - number.size(), '0');
    const std::u16string prefix = Utf8ToUtf16("P" + number);
    if (partName.empty()) return prefix;
    // The part name gets what is left of kStemUnits after the prefix and the space; a name with
    // nothing usable becomes "video", as in "P01 video".
    return prefix + u" " + SafeStem(partName, kStemUnits - prefix.size() - 1);
}

std::u16string UniqueName(const std::u16string& stem, const std::u16string& extension,
                          const std::function<bool(const std::u16string&)>& taken)
{
    // The first try has no suffix, then " (2)", " (3)" and so on up to 9999; the result is empty
    // if every name is taken.
    for (int n = 1; n <= 9999; ++n) {
        const std::u16string name =
            n == 1 ? stem + extension : stem + Utf8ToUtf16(" (" + std::to_string(n) + ")") + extension;
        if (!taken(name)) return name;
    }
    return {};
}

// Lead and trail bytes of the ANSI code pages, and walking a byte text by them.
#include "text/code_page.h"

#include <initializer_list>
#include <utility>

namespace {

// Ranges are inclusive: {{0x81, 0x9F}} sets 31 bits.
std::bitset<256> Bytes(std::initializer_list<std::pair<unsigned, unsigned>> ranges)
{
    std::bitset<256> set;
    for (const auto& [first, last] : ranges)
        for (unsigned b = first; b <= last; ++b) set.set(b);
    return set;
}

std::bitset<256> TrailBytesOf(unsigned id)
{
    switch (id) {
        case 932:
            return Bytes({{0x40, 0x7E}, {0x80, 0xFC}});
        case 936:
            return Bytes({{0x40, 0x7E}, {0x80, 0xFE}});
        case 949:
            return Bytes({{0x41, 0x5A}, {0x61, 0x7A}, {0x81, 0xFE}});
        case 950:
            return Bytes({{0x40, 0x7E}, {0xA1, 0xFE}});
        default:
            return Bytes({{0x40, 0x5B}, {0x5D, 0x7B}, {0x7D, 0x7E}, {0x80, 0xFE}});
    }
}

}  // namespace

CodePage CodePageWithLeadBytes(unsigned id, const std::bitset<256>& lead)
{
    CodePage codePage;
    codePage.id = id;
    codePage.lead = lead;
    // A single-byte code page keeps no trail bytes, so CharLengthAt always gives 1 there.
    if (lead.any()) codePage.trail = TrailBytesOf(id);
    return codePage;
}

CodePage KnownCodePage(unsigned id)
{
    switch (id) {
        case 932:
            return CodePageWithLeadBytes(id, Bytes({{0x81, 0x9F}, {0xE0, 0xFC}}));
        case 936:
        case 949:
        case 950:
            return CodePageWithLeadBytes(id, Bytes({{0x81, 0xFE}}));
        default:
            return CodePageWithLeadBytes(id, {});
    }
}

std::size_t CharLengthAt(std::string_view text, std::size_t at, const CodePage& codePage)
{
    // A lead byte at the last position, or before a byte outside `trail`, counts as one byte.
    const bool pair = at + 1 < text.size() && codePage.IsLead(static_cast<unsigned char>(text[at])) &&
                      codePage.IsTrail(static_cast<unsigned char>(text[at + 1]));
    return pair ? 2 : 1;
}

bool IsWholeText(std::string_view text, const CodePage& codePage)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = CharLengthAt(text, i, codePage);
        // A lead byte that is not paired breaks the text: in 936, "a\x95" is false and "\x95\x5C"
        // true.
        if (length == 1 && codePage.IsLead(static_cast<unsigned char>(text[i]))) return false;
        i += length;
    }
    return true;
}

// How Windows and a C runtime divide bytes into characters: the lead and trail bytes of one ANSI code page.
//
// The text model (text.h) walks every text by one fixed rule. Bytes that leave
// the program, as a file name for Windows or a command line for another
// program's C runtime, are read by the system's own ANSI code page instead, and
// only that code page tells a backslash or a quote from the second half of a
// two-byte character: 0x95 0x5C is one character in code page 936 but a bullet
// and a backslash in 1252. Windows reports the lead bytes (GetCPInfo); the trail
// bytes are those of the double-byte code pages Windows ships.
#pragma once

#include <bitset>
#include <cstddef>
#include <string_view>

struct CodePage {
    unsigned id = 0;
    std::bitset<256> lead;   // bytes that begin a two-byte character
    std::bitset<256> trail;  // bytes that can be the second byte of one

    bool IsLead(unsigned char b) const { return lead[b]; }
    bool IsTrail(unsigned char b) const { return trail[b]; }
};

// A code page with the lead bytes Windows reports for it. The trail bytes are
// those of 932, 936, 949 or 950; for another double-byte code page they are
// taken narrowly (0x40-0xFE without 0x5C, 0x7C and 0x7F), so that a byte that
// could be a separator is never taken for half a character.
CodePage CodePageWithLeadBytes(unsigned id, const std::bitset<256>& lead);

// The code pages of Windows as GetCPInfo describes them: 932, 936, 949 and 950
// are double-byte, every other id is taken as single-byte (1252, 1251 ...).
CodePage KnownCodePage(unsigned id);

// The length of the character that begins at `at`: 2 for a lead byte followed
// by a trail byte, else 1 (a single byte, or half a character).
std::size_t CharLengthAt(std::string_view text, std::size_t at, const CodePage& codePage);

// True when every lead byte is followed by a trail byte: the text is whole
// characters and nothing reading it can pair one of its bytes with whatever
// comes after it.
bool IsWholeText(std::string_view text, const CodePage& codePage);

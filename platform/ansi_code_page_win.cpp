// Lead bytes of a code page from GetCPInfo.
#include "platform/ansi_code_page.h"

#include <windows.h>

CodePage CodePageOf(unsigned id)
{
    CPINFO info{};
    std::bitset<256> lead;
    if (GetCPInfo(id, &info)) {
        // Pairs of first and last byte of each range, ended by a pair of zeros.
        for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2)
            for (unsigned b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b) lead.set(b);
    }
    return CodePageWithLeadBytes(id, lead);
}

CodePage AnsiCodePage() { return CodePageOf(GetACP()); }

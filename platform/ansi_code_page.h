// The system's ANSI code page, as Windows and the C runtime walk the characters of byte texts.
#pragma once

#include "text/code_page.h"

// A code page as this system describes it: its lead bytes from GetCPInfo.
// An id the system does not know gives the single-byte rule.
CodePage CodePageOf(unsigned id);

// The code page in which Windows reads the program's ANSI texts (paths,
// command lines) and another program's C runtime splits its arguments.
CodePage AnsiCodePage();

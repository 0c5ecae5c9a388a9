// Splitting the engine's command line (UTF-16, as GetCommandLineW gives it) into
// arguments by the C runtime's rules, which the program's quoting is made for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The first element is the program's name (quotes only group, backslashes are
// kept); the rest follow the runtime's rules: blanks (space, tab) separate
// outside quotes; 2n backslashes before a quote give n and the quote toggles
// quoting, 2n+1 give n and a literal quote; inside quotes a doubled quote gives
// one literal quote and ends the quoted part; other backslashes are literal.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line);

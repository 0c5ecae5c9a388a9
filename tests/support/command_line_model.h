// Models of how the engine reads its command lines, for tests and fuzzers: the C runtime's argument
// splitting and the command interpreter's reading of one batch line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/code_page.h"

// How a C runtime splits a command line into argv, with the code page's lead
// bytes as its multibyte rule: the program name runs to the next blank
// outside quotes, quotes toggling and nothing escaped; then 2n backslashes
// before a quote give n and toggle quoting (a doubled quote inside quotes is
// a literal one), 2n+1 give n and a literal quote, other backslashes are
// literal, and a lead byte takes the next byte with it unread, whatever it is.
std::vector<std::string> RuntimeArgv(std::string_view line, const CodePage& codePage);

// One line of a batch file as the command interpreter runs it.
struct BatchCommand {
    std::string command;   // what it starts, redirection taken out
    std::string redirect;  // the file standard output goes to, quotes removed
};

// Reads a batch line whose every percent sign is meant to be a literal one:
// "%%" becomes "%", and a single "%" (which would expand a variable or an
// argument) gives nothing. The command ends at the first ">" outside quotes;
// the interpreter toggles quoting at every quote and gives backslashes no
// meaning. Its quotes are ASCII quotes in every code page, never the second
// byte of a character, so the walk can go byte by byte.
std::optional<BatchCommand> ReadBatchLine(std::string_view line);

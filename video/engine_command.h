// Command lines that start the download engine Cmd_Core.dll, and the quality table they share.
//
// The engine's C runtime splits its command line into arguments by the
// system's ANSI code page, so every line is built for a given code page (the
// program passes the system's; tests pass 936, 1252 and 932).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "text/code_page.h"

// One row per quality, in the order the radio buttons are tested and the probe
// looks for labels. `radio` is the N of 单选框N; `code` is what the engine
// takes after "-f".
struct Quality {
    const char* label;
    int radio;
    int code;
};

inline constexpr std::array<Quality, 4> kQualities{{
    {"1080P", 1, 80},
    {"720P", 2, 64},
    {"480P", 3, 32},
    {"360P", 4, 16},
}};

// No line is ever built from a value that could end its quoted argument
// early: one holding a double quote, or one that is not whole characters of
// the code page (a lead byte at its end would take the closing quote as its
// second half).
bool FitsInQuotes(std::string_view value, const CodePage& codePage);

// The probe's batch line also must not be cut by a line break.
bool FitsInBatchLine(std::string_view link, const CodePage& codePage);

// "<runDir>\Cmd_Core.dll" -i "<link>" >"<runDir>\cmd\site.ini"
// For the command interpreter; percent signs are left single.
std::string InfoModeLine(std::string_view runDir, std::string_view link, const CodePage& codePage);

// The information-mode line as written into cmd\site.bat: every percent sign
// doubled, so the batch file hands each on as a single one.
std::string ProbeBatchLine(std::string_view runDir, std::string_view link, const CodePage& codePage);

// "<runDir>\Cmd_Core.dll" -f <code> -o "<folder>" -p "<link>"
// Started directly as a process, no command interpreter. Folder and link must
// fit in quotes.
std::string DownloadModeLine(std::string_view runDir, const Quality& quality, std::string_view folder,
                             std::string_view link, const CodePage& codePage);

// Command lines that start the download engine Cmd_Core.dll, and the quality table they share.
#pragma once

#include <array>
#include <string>
#include <string_view>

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

// A value holding a double quote would end its quoted argument early, so no
// line is ever built from one.
bool FitsInQuotes(std::string_view value);

// The probe's batch line also must not be cut by a line break.
bool FitsInBatchLine(std::string_view link);

// "<runDir>\Cmd_Core.dll" -i "<link>" >"<runDir>\cmd\site.ini"
// For the command interpreter; percent signs are left single.
std::string InfoModeLine(std::string_view runDir, std::string_view link);

// The information-mode line as written into cmd\site.bat: every percent sign
// doubled, so the batch file hands each on as a single one.
std::string ProbeBatchLine(std::string_view runDir, std::string_view link);

// "<runDir>\Cmd_Core.dll" -f <code> -o "<folder>" -p "<link>"
// Started directly as a process, no command interpreter.
std::string DownloadModeLine(std::string_view runDir, const Quality& quality, std::string_view folder,
                             std::string_view link);

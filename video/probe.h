// The quality probe: the engine run once in information mode through a hidden batch file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "video/engine_command.h"

// One poll of the probe files per wait of just over this; the window's
// events are dispatched throughout each wait.
inline constexpr std::uint32_t kProbePollMs = 100;

// site.bat is written synchronously, so it is there at once; one that has
// not appeared after this was never written (no access, full disk).
inline constexpr std::uint32_t kBatchFileWaitMs = 1000;

// For an engine that hangs. A missing or silent engine ends the probe as
// soon as the batch process ends; this bound only cuts off an engine still
// running after a minute, well beyond a real one asking the video site
// for its formats over a slow line, which must not be mistaken for failure.
inline constexpr std::uint32_t kProbeTimeoutMs = 60000;
// RemoveProbeFiles' delete-until-fail loop ends at the first failure; this
// bounds it where a deletion keeps succeeding on a file another process holds.
inline constexpr int kDeleteRounds = 4;

// cmd\site.bat and cmd\site.ini under the run directory.
inline constexpr char kProbeBatchRelativePath[] = "cmd\\site.bat";
std::string ProbeFolderPath(std::string_view runDir);
std::string ProbeBatchPath(std::string_view runDir);
std::string ProbeOutputPath(std::string_view runDir);

// Runs the engine in information mode on `link` and returns what it printed
// (bytes before the first zero byte). `runDir` must be the current directory,
// as the program's run directory is from start-up on: the batch file is
// opened by its path relative to it. Window events are dispatched while it
// waits. The empty text when the link holds a double quote, CR or LF, is
// not whole characters of the ANSI code page, or the batch line cannot be
// written exactly in the OEM code page (no file is written), when the
// `cmd` folder is missing, when the batch process ends without output,
// after `timeoutMs`, or when the program is quitting. Stale probe files are
// removed before the batch starts; the files of this run are left for
// RemoveProbeFiles. Only one probe may run at a time: the files are one
// shared pair.
std::string ProbeQualities(std::string_view runDir, std::string_view link,
                           std::uint32_t timeoutMs = kProbeTimeoutMs);

// Which quality labels occur in the probe text, one flag per row of
// kQualities (case-sensitive, anywhere: 1080P60 holds 1080P). The main
// window enables exactly the radio buttons of the labels found.
using QualitiesFound = std::array<bool, kQualities.size()>;
QualitiesFound ApplyQualities(std::string_view probeText);

// Deletes site.bat, then site.ini; each until a deletion fails.
void RemoveProbeFiles(std::string_view runDir);

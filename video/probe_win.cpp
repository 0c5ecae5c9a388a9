// The quality probe: writes and shell-opens cmd\site.bat, then polls cmd\site.ini.
#include "video/probe.h"

#include <windows.h>

#include "platform/ansi_code_page.h"
#include "platform/files.h"
#include "platform/pumping_wait.h"
#include "platform/shell_open.h"
#include "platform/wide_text.h"
#include "text/text.h"
#include "video/engine_command.h"

namespace {

std::string ReadProbeText(std::string_view runDir)
{
    return BytesToText(ReadWholeFile(ProbeOutputPath(runDir)));
}

bool Ended(const Handle& process)
{
    return process && WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0;
}

}  // namespace

std::string ProbeQualities(std::string_view runDir, std::string_view link, std::uint32_t timeoutMs)
{
    const CodePage codePage = AnsiCodePage();
    if (!FitsInBatchLine(link, codePage)) return {};
    // The command interpreter reads the batch file in the OEM code page (850
    // or 437 beside ANSI 1252, where "é" is another byte). A line it cannot
    // read exactly is not run at all.
    std::string batchLine;
    if (!OemFromAnsi(ProbeBatchLine(runDir, link, codePage), batchLine)) return {};
    // The folder belongs to the installation; without it nothing can be run.
    if (!FolderExists(ProbeFolderPath(runDir))) return {};

    // A site.ini left by an interrupted run would pass for this run's answer.
    // One that cannot be removed (still held by a hung engine) cannot be told
    // from the new one, so the probe gives up rather than read it.
    RemoveProbeFiles(runDir);
    if (FileExists(ProbeOutputPath(runDir))) return {};

    const std::string batch = ProbeBatchPath(runDir);
    WriteWholeFile(batch, TextToBytes(batchLine));
    for (const DWORD start = GetTickCount(); !FileExists(batch);) {
        if (GetTickCount() - start >= kBatchFileWaitMs) return {};
        if (!PumpingWait(kProbePollMs)) return {};
    }
    SetHiddenAttribute(batch);

    Handle process;
    // Opened by its path relative to the current directory, the run
    // directory: the shell hands the path to the command interpreter, which
    // would expand a %NAME% of the run directory's name in it when a variable
    // of that name exists. (Inside the file every percent sign is doubled.)
    // Not started at all: nothing will ever write site.ini.
    if (!ShellOpenHidden(kProbeBatchRelativePath, &process)) return {};

    // The read is refused while the engine's output is still open for
    // writing, so text here means the engine has finished. Whether the batch
    // had ended is taken before the read: a read after its end is final.
    const DWORD start = GetTickCount();
    for (;;) {
        const bool ended = Ended(process);
        if (!ReadProbeText(runDir).empty()) break;
        if (ended) return {};
        if (GetTickCount() - start >= timeoutMs) return {};
        if (!PumpingWait(kProbePollMs, process.Get())) return {};
    }
    return ReadProbeText(runDir);
}

// Delete until a deletion fails. Windows refuses the second deletion of a name
// it has just removed, which ends the loop at once; Wine reports success again
// and again while another process holds the file open with delete sharing (the
// command interpreter's redirection into site.ini), so the rounds are bounded.
static void DeleteUntilItFails(const std::string& path)
{
    for (int round = 0; round < kDeleteRounds && DeleteFileAt(path); ++round) DeleteFileAt(path);
}

void RemoveProbeFiles(std::string_view runDir)
{
    DeleteUntilItFails(ProbeBatchPath(runDir));
    DeleteUntilItFails(ProbeOutputPath(runDir));
}

// Fuzz target: for any run directory, folder and link that the program would pass on, the engine's C runtime
// splits both command lines back into exactly them, in code pages 936, 1252 and 932.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/command_line_model.h"
#include "tests/support/fuzz_check.h"
#include "video/engine_command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const CodePage codePages[] = {KnownCodePage(936), KnownCodePage(1252), KnownCodePage(932)};
    FuzzedDataProvider input(data, size);
    const Quality& quality = kQualities[input.ConsumeIntegralInRange<std::size_t>(0, kQualities.size() - 1)];
    const std::string runDir = input.ConsumeRandomLengthString(64);
    const std::string folder = input.ConsumeRandomLengthString(64);
    const std::string link = input.ConsumeRemainingBytesAsString();

    for (const CodePage& codePage : codePages) {
        // A run directory is a whole path of Windows: no quote, no line break.
        if (runDir.find_first_of("\"\r\n") != std::string::npos || !IsWholeText(runDir, codePage)) continue;
        const std::string engine = runDir + "\\Cmd_Core.dll";
        if (FitsInQuotes(folder, codePage) && FitsInQuotes(link, codePage)) {
            const std::vector<std::string> expected{engine, "-f", std::to_string(quality.code), "-o", folder,
                                                    "-p",   link};
            FUZZ_CHECK(RuntimeArgv(DownloadModeLine(runDir, quality, folder, link, codePage), codePage) ==
                       expected);
        }
        if (FitsInBatchLine(link, codePage)) {
            const std::optional<BatchCommand> batch = ReadBatchLine(ProbeBatchLine(runDir, link, codePage));
            FUZZ_CHECK(batch.has_value());
            FUZZ_CHECK(RuntimeArgv(batch->command, codePage) ==
                       (std::vector<std::string>{engine, "-i", link}));
            FUZZ_CHECK(batch->redirect == runDir + "\\cmd\\site.ini");
        }
    }
    return 0;
}

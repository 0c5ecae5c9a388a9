// Builds the engine's command lines piece by piece.
#include "video/engine_command.h"

namespace {

// The engine's C runtime reads 2n backslashes before a quote as n backslashes
// and a closing quote, but 2n+1 as n backslashes and a literal quote. So a
// value ending in backslashes ("C:\") would swallow its closing quote and the
// rest of the line. Doubling the run at the end makes the engine receive the
// value exactly; backslashes elsewhere are taken literally and stay as they
// are. The walk goes by characters of the code page, as the runtime's does: a
// 0x5C that is the second byte of a two-byte character is no backslash and
// must not be doubled, and after 0xE9 ("é" in 1252) it is one.
std::string ForQuotes(std::string_view value, const CodePage& codePage)
{
    std::size_t trailing = 0;
    for (std::size_t i = 0; i < value.size();) {
        const std::size_t length = CharLengthAt(value, i, codePage);
        trailing = length == 1 && value[i] == '\\' ? trailing + 1 : 0;
        i += length;
    }
    std::string out(value);
    out.append(trailing, '\\');
    return out;
}

std::string DoublePercents(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    for (char c : line) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

}  // namespace

bool FitsInQuotes(std::string_view value, const CodePage& codePage)
{
    return value.find('"') == std::string_view::npos && IsWholeText(value, codePage);
}

bool FitsInBatchLine(std::string_view link, const CodePage& codePage)
{
    return FitsInQuotes(link, codePage) && link.find_first_of("\r\n") == std::string_view::npos;
}

std::string InfoModeLine(std::string_view runDir, std::string_view link, const CodePage& codePage)
{
    std::string line = "\"";
    line += runDir;
    line += "\\Cmd_Core.dll\" -i \"";
    line += ForQuotes(link, codePage);
    line += "\" >\"";
    line += runDir;
    line += "\\cmd\\site.ini\"";
    return line;
}

std::string ProbeBatchLine(std::string_view runDir, std::string_view link, const CodePage& codePage)
{
    return DoublePercents(InfoModeLine(runDir, link, codePage));
}

std::string DownloadModeLine(std::string_view runDir, const Quality& quality, std::string_view folder,
                             std::string_view link, const CodePage& codePage)
{
    std::string line = "\"";
    line += runDir;
    line += "\\Cmd_Core.dll\" -f ";
    line += std::to_string(quality.code);
    line += " -o \"";
    line += ForQuotes(folder, codePage);
    line += "\" -p \"";
    line += ForQuotes(link, codePage);
    line += "\"";
    return line;
}

// Builds the engine's command lines piece by piece.
#include "video/engine_command.h"

namespace {

// Lead bytes of code page 936. The engine's C runtime takes the byte after one
// of these as the second half of the character, never as a backslash or quote.
bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// The engine's C runtime reads 2n backslashes before a quote as n backslashes
// and a closing quote, but 2n+1 as n backslashes and a literal quote. So a
// value ending in backslashes ("C:\") would swallow its closing quote and the
// rest of the line. Doubling the run at the end makes the engine receive the
// value exactly; backslashes elsewhere are taken literally and stay as they
// are. The walk goes by characters, as the runtime's does: a 0x5C that is the
// second byte of a GBK character is no backslash and must not be doubled.
std::string ForQuotes(std::string_view value)
{
    std::size_t trailing = 0;
    for (std::size_t i = 0; i < value.size();) {
        const auto b = static_cast<unsigned char>(value[i]);
        if (IsLeadByte(b) && i + 1 < value.size()) {
            trailing = 0;
            i += 2;
        } else {
            trailing = b == '\\' ? trailing + 1 : 0;
            i += 1;
        }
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

bool FitsInQuotes(std::string_view value) { return value.find('"') == std::string_view::npos; }

bool FitsInBatchLine(std::string_view link) { return link.find_first_of("\"\r\n") == std::string_view::npos; }

std::string InfoModeLine(std::string_view runDir, std::string_view link)
{
    std::string line = "\"";
    line += runDir;
    line += "\\Cmd_Core.dll\" -i \"";
    line += ForQuotes(link);
    line += "\" >\"";
    line += runDir;
    line += "\\cmd\\site.ini\"";
    return line;
}

std::string ProbeBatchLine(std::string_view runDir, std::string_view link)
{
    return DoublePercents(InfoModeLine(runDir, link));
}

std::string DownloadModeLine(std::string_view runDir, const Quality& quality, std::string_view folder,
                             std::string_view link)
{
    std::string line = "\"";
    line += runDir;
    line += "\\Cmd_Core.dll\" -f ";
    line += std::to_string(quality.code);
    line += " -o \"";
    line += ForQuotes(folder);
    line += "\" -p \"";
    line += ForQuotes(link);
    line += "\"";
    return line;
}

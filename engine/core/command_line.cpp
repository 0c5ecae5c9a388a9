// The C runtime's argument splitting, done by hand so the engine gets exactly
// what the program quoted (CommandLineToArgvW differs on the program's name).
#include "engine/core/command_line.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view line)
{
    std::vector<std::u16string> args;
    size_t at = 0;

    // The program's name: a path, so quotes only group and backslashes stay.
    std::u16string name;
    bool quoted = false;
    for (; at < line.size(); ++at) {
        const char16_t c = line[at];
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && IsBlank(c)) {
            break;
        } else {
            name += c;
        }
    }
    args.push_back(name);

    for (;;) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        if (at >= line.size()) break;
        std::u16string arg;
        quoted = false;
        while (at < line.size()) {
            const char16_t c = line[at];
            if (c == u'\\') {
                size_t backslashes = 0;
                while (at < line.size() && line[at] == u'\\') ++backslashes, ++at;
                if (at < line.size() && line[at] == u'"') {
                    arg.append(backslashes / 2, u'\\');
                    if (backslashes % 2 == 1) {
                        arg += u'"';
                        ++at;
                    }
                    // An even run leaves the quote to the next pass, as a delimiter.
                } else {
                    arg.append(backslashes, u'\\');
                }
                continue;
            }
            if (c == u'"') {
                if (quoted && at + 1 < line.size() && line[at + 1] == u'"') {
                    arg += u'"';
                    ++at;
                }
                quoted = !quoted;
                ++at;
                continue;
            }
            if (!quoted && IsBlank(c)) break;
            arg += c;
            ++at;
        }
        args.push_back(arg);
    }
    return args;
}

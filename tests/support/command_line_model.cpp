// The C runtime's argument splitting and the command interpreter's batch line reading, as models.
#include "tests/support/command_line_model.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Trace for the backslash rule: `a\\"b c"` (two backslashes, even) gives one backslash, then the
// quote toggles quoting and is dropped, so the argument is `a\b c`; `a\"b` (one backslash, odd)
// gives no backslash and a literal quote, so `a"b`.
std::vector<std::string> RuntimeArgv(std::string_view line, const CodePage& codePage)
{
    // A lead byte counts only when a byte follows it; a lead byte in the last position is copied
    // alone.
    const auto lead = [&](std::size_t p) {
        return p + 1 < line.size() && codePage.IsLead(static_cast<unsigned char>(line[p]));
    };
    std::vector<std::string> argv;
    std::size_t p = 0;
    std::string arg;
    bool quoted = false;
    // The program name never uses the backslash rule: its quotes only toggle and are dropped.
    for (; p < line.size() && (quoted || !IsBlank(line[p])); ++p) {
        if (line[p] == '"') {
            quoted = !quoted;
            continue;
        }
        if (lead(p)) arg += line[p++];
        arg += line[p];
    }
    argv.push_back(arg);
    for (;;) {
        while (p < line.size() && IsBlank(line[p])) ++p;
        // Trailing blanks end the loop here, so they never yield an empty last argument.
        if (p >= line.size()) break;
        arg.clear();
        quoted = false;
        while (p < line.size()) {
            std::size_t slashes = 0;
            while (p < line.size() && line[p] == '\\') ++slashes, ++p;
            bool copy = true;
            if (p < line.size() && line[p] == '"') {
                if (slashes % 2 == 0) {
                    // A doubled quote inside quotes: the first is skipped and the second is copied
                    // as a literal, with quoting left on.
                    if (quoted && p + 1 < line.size() && line[p + 1] == '"') {
                        ++p;
                    } else {
                        copy = false;
                        quoted = !quoted;
                    }
                }
                slashes /= 2;
            }
            arg.append(slashes, '\\');
            // The pending backslashes are already appended, so backslashes at the line end or
            // before a blank stay in the argument.
            if (p >= line.size() || (!quoted && IsBlank(line[p]))) break;
            if (copy) {
                if (lead(p)) arg += line[p++];
                arg += line[p];
            }
            ++p;
        }
        argv.push_back(arg);
    }
    return argv;
}

std::optional<BatchCommand> ReadBatchLine(std::string_view line)
{
    std::string read;
    for (std::size_t p = 0; p < line.size(); ++p) {
        if (line[p] != '%') {
            read += line[p];
        } else if (p + 1 < line.size() && line[p + 1] == '%') {
            read += '%';
            ++p;
        } else {
            // A lone percent sign is rejected, never copied, because the interpreter would expand
            // it.
            return std::nullopt;
        }
    }
    bool quoted = false;
    std::size_t p = 0;
    for (; p < read.size() && (quoted || read[p] != '>'); ++p)
        if (read[p] == '"') quoted = !quoted;
    if (p == read.size()) return BatchCommand{read, {}};
    BatchCommand batch{read.substr(0, p), {}};
    // Trace: for `x > "a b"` the command is `x ` and the redirect is ` a b`, since only quotes are
    // dropped and blanks are kept.
    for (++p; p < read.size(); ++p)
        if (read[p] != '"') batch.redirect += read[p];
    return batch;
}

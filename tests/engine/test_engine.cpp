// A stand-in download engine for end-to-end tests, installed as Cmd_Core.dll beside the program; never
// shipped.
//
// It behaves as the real engine's contract asks and records what it was given.
// All its files live in its own folder (the folder of Cmd_Core.dll), which is
// the throw-away run directory of a test.
//
// Script, read at every start: engine-script.txt, key=value lines (CR LF or
// LF; unknown keys and lines without "=" are ignored; a missing file means
// all defaults):
//   print=<text>             information mode: printed on standard output, as
//                            bytes, no line end added. Escapes: \n \r \t \\ \xHH.
//                            Several print= lines are printed one after
//                            another. Default: nothing is printed.
//   delay_ms=<n>             information mode: wait n ms after printing and
//                            before exiting, with standard output still open
//                            (so a redirection file stays held). Default 0.
//   download_delay_ms=<n>    download mode: wait n ms after recording. Default 0.
//   exit_code=<n>            the exit code, both modes. Default 0.
//
// Records (arguments are the C runtime's argv, after its quoting rules, as
// the real engine sees them; argv[0] is left out):
//   engine-args.txt    download mode ("-f" first): replaced at each start
//                      with the arguments, each followed by "\n".
//   engine-calls.txt   every start, any mode: appended with one record, a
//                      line holding the number of arguments, then the
//                      arguments, each followed by "\n".
//   engine-cwd.txt     every start: replaced with the current directory.
//
// Modes: "-i <link>" is information mode, "-f <code> -o <folder> -p <link>"
// download mode; anything else is only recorded.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Script {
    std::string print;
    unsigned long delayMs = 0;
    unsigned long downloadDelayMs = 0;
    int exitCode = 0;
};

std::string OwnFolder()
{
    std::vector<char> path(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return ".";
        if (n < path.size()) {
            // The file name itself is ASCII, so the last 0x5C byte is the
            // separator before it, even in a GBK path.
            std::string full(path.data(), n);
            const std::size_t slash = full.find_last_of('\\');
            return slash == std::string::npos ? std::string(".") : full.substr(0, slash);
        }
        path.resize(path.size() * 2);
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Unescape(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        if (c == 'n')
            out += '\n';
        else if (c == 'r')
            out += '\r';
        else if (c == 't')
            out += '\t';
        else if (c == 'x' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
            i += 2;
        } else
            out += c;  // "\\" and anything unknown: the character itself
    }
    return out;
}

bool ReadWhole(const std::string& path, std::string& content)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
    std::fclose(f);
    return true;
}

void WriteWhole(const std::string& path, const std::string& content, const char* mode)
{
    FILE* f = std::fopen(path.c_str(), mode);
    if (!f) return;
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
}

Script ReadScript(const std::string& folder)
{
    Script script;
    std::string text;
    if (!ReadWhole(folder + "\\engine-script.txt", text)) return script;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "print")
            script.print += Unescape(value);
        else if (key == "delay_ms")
            script.delayMs = std::strtoul(value.c_str(), nullptr, 10);
        else if (key == "download_delay_ms")
            script.downloadDelayMs = std::strtoul(value.c_str(), nullptr, 10);
        else if (key == "exit_code")
            script.exitCode = std::atoi(value.c_str());
    }
    return script;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = OwnFolder();
    const Script script = ReadScript(folder);

    std::string args;
    for (int i = 1; i < argc; ++i) {
        args += argv[i];
        args += '\n';
    }
    WriteWhole(folder + "\\engine-calls.txt", std::to_string(argc - 1) + "\n" + args, "ab");

    char cwd[MAX_PATH * 2] = {};
    if (GetCurrentDirectoryA(sizeof cwd, cwd) < sizeof cwd)
        WriteWhole(folder + "\\engine-cwd.txt", cwd, "wb");

    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "-i") {
        _setmode(_fileno(stdout), _O_BINARY);
        std::fwrite(script.print.data(), 1, script.print.size(), stdout);
        std::fflush(stdout);
        if (script.delayMs) Sleep(script.delayMs);
    } else if (mode == "-f") {
        WriteWhole(folder + "\\engine-args.txt", args, "wb");
        if (script.downloadDelayMs) Sleep(script.downloadDelayMs);
    }
    return script.exitCode;
}

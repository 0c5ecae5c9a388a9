// The engine's command lines, from split arguments to what to do.
#pragma once

#include <string>
#include <vector>

enum class Mode { Usage, Help, Information, Download, Login, Logout };

struct Arguments {
    Mode mode = Mode::Usage;
    int quality = 0;     // download mode: the quality code (80, 64, 32, 16 ...)
    std::string folder;  // download mode, UTF-8
    std::string link;    // UTF-8
    std::string error;   // Mode::Usage: what is wrong, ASCII; empty for a bare start
};

// `args` without the program's name: "login" or "logout" alone, or flags in
// any order, each taking the next argument as its value. Anything unknown,
// missing or repeated is a usage error.
Arguments ParseArguments(const std::vector<std::string>& args);

// The short usage text, in Chinese (UTF-8).
const char* UsageText();

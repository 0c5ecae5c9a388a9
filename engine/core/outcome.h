// How a run ends: the exit codes the engine's callers may rely on, and a
// failure carrying both of its texts (Chinese for the console, ASCII for the
// information mode's one ERROR line).
#pragma once

#include <string>

enum class ExitCode : int {
    Success = 0,
    Usage = 1,        // a bad command line, or a link that names no video
    Network = 2,      // no connection, time-outs, a server dropping after every retry
    SiteRefused = 3,  // an API error code, an HTTP 412 page, a reply missing fields
    NotOffered = 4,   // the quality asked for, or any quality, is not offered
    DiskOrJoin = 5,   // the folder cannot be made, the disk is full, a stream cannot be joined
    SignIn = 6,       // signing in needed, failed or expired
};

struct Failure {
    ExitCode code = ExitCode::Success;
    std::string chinese;  // UTF-8, shown in the console
    std::string ascii;    // plain ASCII, never holding a quality label

    bool failed() const { return code != ExitCode::Success; }
    explicit operator bool() const { return failed(); }
};

inline Failure Fail(ExitCode code, std::string chinese, std::string ascii)
{
    return Failure{code, std::move(chinese), std::move(ascii)};
}

// The saved sign-in: the session's cookies in a file beside the engine,
// encrypted for the current Windows user with DPAPI (only this user on this
// computer can read it), written whole or not at all.
#pragma once

#include <string>

#include "engine/core/session.h"

// <the engine's folder>\Cmd_Core.session; empty when the folder is unknown.
std::wstring SessionFilePath();

enum class SessionLoad {
    None,        // no saved sign-in
    Loaded,      // its cookies are in the jar
    Unreadable,  // a file that this user cannot decrypt, or not a record
};
SessionLoad LoadSession(CookieJar& jar);

// Replaces the saved sign-in; false with an ASCII reason when it could not.
bool SaveSession(const Session& session, std::string& error);

enum class SessionRemoval { Removed, NotThere, Failed };
SessionRemoval RemoveSession();

// What the last parse left for the commands after it: three of the program-wide texts.
//
// Bytes in the ANSI code page, empty at start, replaced whole by each parse
// that reaches them and never cleared between commands (save cover relies on
// that after the link has been edited). ReleaseGlobals frees them at exit.
#pragma once

#include <string>

// The video id ("BV" and its code) of the last parse.
extern std::string VideoId;
// The body of the last cover-lookup reply; the save-cover command takes the
// file name from it.
extern std::string CoverReply;
// The cover picture's address cut out of CoverReply.
extern std::string CoverUrl;

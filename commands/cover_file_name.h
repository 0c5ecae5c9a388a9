// Decides whether a file name taken from the cover service's reply may be written as a file.
#pragma once

#include <string_view>

#include "text/code_page.h"

// True for a bare file name that names a plain file in the cover folder and
// nothing else: whole characters of the code page, not empty, not "." or
// "..", no control character, none of \ / : * ? " < > |, not ending in a dot
// or a space, and not a device name such as CON or lpt1.jpg. The name is in
// the ANSI code page, which is how Windows will read it: the program passes
// the system's code page.
bool IsBareFileName(std::string_view name, const CodePage& codePage);

// Decides whether a file name taken from the cover service's reply may be written as a file.
#pragma once

#include <string_view>

// True for a bare file name that names a plain file in the cover folder and
// nothing else: not empty, not "." or "..", no control character, none of
// \ / : * ? " < > |, not ending in a dot or a space, and not a device name
// such as CON or lpt1.jpg. The name is in the ANSI code page (GBK).
bool IsBareFileName(std::string_view name);

// A byte block's bytes as a std::string, for comparing in test expectations.
#pragma once

#include <string>

#include "text/text.h"

inline std::string AsText(const ByteBlock& block) { return std::string(block.begin(), block.end()); }

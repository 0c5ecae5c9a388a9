// The site's two video ids: the av number and the BV id, and turning one into the other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "BV1" and 9 characters of the id alphabet.
bool IsBvId(std::string_view text);

// The BV id of an av number; empty when the number is 0 or too large for one.
std::string AvToBv(uint64_t av);

// The av number of a BV id; 0 when `bv` is not one.
uint64_t BvToAv(std::string_view bv);

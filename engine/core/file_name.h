// Names on disk made from the video's title and part names: safe for Windows,
// bounded in length, and never the name of a file that is already there.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// A file-name stem from a title (UTF-8 in, UTF-16 out): `\ / : * ? " < > |`
// become '_', control characters become blanks, runs of blanks become one, no
// leading blank, no trailing dot or blank, a reserved device name (CON, NUL,
// COM1 ... also with an extension) gets a leading '_', at most `maxUnits`
// UTF-16 units without splitting a character. An empty result becomes "video".
inline constexpr size_t kStemUnits = 120;
std::u16string SafeStem(std::string_view title, size_t maxUnits = kStemUnits);

// The stem of part `page` of a video of `pageCount` parts: "P01 <part name>",
// with as many digits as the count needs (at least two).
std::u16string PartStem(int page, int pageCount, std::string_view partName);

// `stem` + `extension` if `taken` says that name is free, else "stem (2)" +
// extension, "stem (3)" ... `taken` gets the whole name. Gives up (empty) after
// 9999 tries.
std::u16string UniqueName(const std::u16string& stem, const std::u16string& extension,
                          const std::function<bool(const std::u16string&)>& taken);

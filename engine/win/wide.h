// UTF-8 texts to and from the wide strings of Windows calls (wchar_t is 16 bits there).
#pragma once

#include <string>
#include <string_view>

#include "engine/core/utf.h"

inline std::wstring Wide(std::string_view utf8)
{
    const std::u16string u = Utf8ToUtf16(utf8);
    return std::wstring(u.begin(), u.end());
}

inline std::wstring Wide(const std::u16string& u) { return std::wstring(u.begin(), u.end()); }

inline std::string Utf8(std::wstring_view wide)
{
    return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

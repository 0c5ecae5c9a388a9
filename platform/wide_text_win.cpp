// Conversions between the program's GBK texts, the ANSI code page and UTF-16.
#include "platform/wide_text.h"

#include <vector>

namespace {

// Works in two passes: the first call, given no buffer, returns the UTF-16 length of the whole
// byte range, and the second fills a string of exactly that length. The length is passed
// explicitly, so no terminator is counted.
std::wstring ToWide(UINT codePage, std::string_view bytes)
{
    // An empty input returns at once because a zero byte count makes the sizing call fail.
    if (bytes.empty()) return {};
    int length = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
    return wide;
}

}  // namespace

std::wstring WideFromProgramText(std::string_view gbk) { return ToWide(kProgramCodePage, gbk); }

std::wstring WideFromAnsi(std::string_view ansi) { return ToWide(CP_ACP, ansi); }

// Uses the same two-pass sizing as ToWide. Flags are 0, so a character missing from the ANSI code
// page becomes the default character instead of being refused, unlike in OemFromAnsi.
std::string AnsiFromWide(std::wstring_view wide)
{
    if (wide.empty()) return {};
    int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                     nullptr, nullptr);
    std::string ansi(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(), length, nullptr,
                        nullptr);
    return ansi;
}

bool OemFromAnsi(std::string_view ansi, std::string& oem)
{
    oem.clear();
    if (ansi.empty()) return true;
    const int size = static_cast<int>(ansi.size());
    // MB_ERR_INVALID_CHARS turns an invalid ANSI byte sequence into a zero length, so the whole
    // text is refused rather than partly replaced.
    const int wideLength = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), size, nullptr, 0);
    if (wideLength <= 0) return false;
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), size, wide.data(), wideLength);
    BOOL usedDefault = FALSE;
    // Only the sizing call reports usedDefault; the filling call repeats the same conversion with
    // the same flags.
    const int length = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, nullptr,
                                           0, nullptr, &usedDefault);
    if (length <= 0 || usedDefault) return false;
    oem.resize(static_cast<size_t>(length));
    WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, oem.data(), length, nullptr,
                        nullptr);
    return true;
}

void SetProgramText(HWND window, std::string_view gbk)
{
    SetWindowTextW(window, WideFromProgramText(gbk).c_str());
}

void SetUserText(HWND window, std::string_view ansi) { SetWindowTextW(window, WideFromAnsi(ansi).c_str()); }

// The buffer gets one extra slot for the terminator. The result is cut to the count GetWindowTextW
// reports, and a zero count gives an empty string.
std::wstring GetWideText(HWND window)
{
    int length = GetWindowTextLengthW(window);
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    int copied = GetWindowTextW(window, buffer.data(), length + 1);
    return std::wstring(buffer.data(), static_cast<size_t>(copied > 0 ? copied : 0));
}

std::string GetUserText(HWND window) { return AnsiFromWide(GetWideText(window)); }

// Finding a test's own top-level window by class: FindWindow would also find a
// window of another program that another test has open at the same time.
#pragma once

#include <windows.h>

#include <cwchar>

namespace own_window_detail {

struct Search {
    const wchar_t* className;
    HWND found;
};

inline BOOL CALLBACK Visit(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<Search*>(param);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wcscmp(name, search->className) != 0) return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace own_window_detail

inline HWND FindOwnWindow(const wchar_t* className)
{
    own_window_detail::Search search{className, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), own_window_detail::Visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

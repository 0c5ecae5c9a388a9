// Owner of one WinInet handle (root, connection or request): closed once, on every path.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <memory>

struct InternetHandleCloser {
    void operator()(HINTERNET handle) const noexcept { InternetCloseHandle(handle); }
};

// HINTERNET is a plain pointer, so unique_ptr owns it directly.
using InternetHandle = std::unique_ptr<void, InternetHandleCloser>;

// Prepares a Wine prefix for tests that run programs as they are, without
// test aids: trusts the test CA for the user, and points WinHTTP's default
// proxy and the user's WinInet proxy at a local server (the fake site).
//   prefix_setup.exe [--trust-ca <control port>] [--winhttp-proxy <host:port>]
//                    [--wininet-proxy <host:port>]
// Exits 0 when everything asked for was done, 1 otherwise, naming what failed.
#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/test_server_client.h"

namespace {

bool TrustCa(int controlPort)
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    const bool trusted = test_server::TrustTestCa(controlPort);
    WSACleanup();
    return trusted;
}

// What `netsh winhttp set proxy` sets: the machine's default for programs
// that open WinHTTP with its default or automatic proxy settings.
bool SetWinHttpProxy(const std::wstring& proxy)
{
    WINHTTP_PROXY_INFO info = {};
    info.dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
    info.lpszProxy = const_cast<wchar_t*>(proxy.c_str());
    info.lpszProxyBypass = const_cast<wchar_t*>(L"<local>");
    return WinHttpSetDefaultProxyConfiguration(&info) != FALSE;
}

// What the Internet Options' LAN settings set for the user: WinInet's proxy.
bool SetWinInetProxy(const std::wstring& proxy)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
                        0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD enable = 1;
    const bool set =
        RegSetValueExW(key, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enable),
                       sizeof enable) == ERROR_SUCCESS &&
        RegSetValueExW(key, L"ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(proxy.c_str()),
                       static_cast<DWORD>((proxy.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
    return set;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    bool ok = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::wstring flag = argv[i], value = argv[i + 1];
        bool done = false;
        if (flag == L"--trust-ca")
            done = TrustCa(_wtoi(value.c_str()));
        else if (flag == L"--winhttp-proxy")
            done = SetWinHttpProxy(value);
        else if (flag == L"--wininet-proxy")
            done = SetWinInetProxy(value);
        if (!done) std::fwprintf(stderr, L"prefix_setup: %ls %ls failed\n", flag.c_str(), value.c_str());
        ok = ok && done;
    }
    if (argc % 2 == 0) {
        std::fwprintf(stderr, L"prefix_setup: every option takes a value\n");
        ok = false;
    }
    return ok ? 0 : 1;
}

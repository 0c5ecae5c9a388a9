// MD5 for request signing. The Windows builds take it from BCrypt
// (engine/win/md5_win.cpp); the native tests from OpenSSL's libcrypto
// (md5_openssl.cpp), which the shipped program never contains.
#pragma once

#include <string>
#include <string_view>

// Lower-case hex digest; empty when the platform's hash failed.
std::string Md5Hex(std::string_view data);

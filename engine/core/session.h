// The signed-in session: the cookies a QR sign-in hands out, and the record
// of them that the engine keeps (encrypted by its Windows part) between runs.
// The cookies are secrets: nothing here prints or logs them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/web_client.h"

struct Session {
    // Name and value, in the order of kSessionCookieNames; SESSDATA always among them.
    std::vector<std::pair<std::string, std::string>> cookies;
};

// The cookies of a signed-in session, the ones kept and sent.
inline constexpr const char* kSessionCookieNames[] = {"SESSDATA", "bili_jct", "DedeUserID",
                                                      "DedeUserID__ckMd5", "sid"};

// The session from a successful sign-in poll: its Set-Cookie header values
// (how the site hands them out now) or, when those hold no SESSDATA, the query
// of the reply's data.url (how it did before). False when neither holds a
// usable SESSDATA. Values are kept as sent (SESSDATA holds "%2C" as such).
bool SessionFromSignIn(const std::vector<std::string>& setCookies, std::string_view signInUrl,
                       Session& session);

// The record's text, and the record read back; false for anything that is not
// a whole record of this format.
std::string SessionRecord(const Session& session);
bool ParseSessionRecord(std::string_view record, Session& session);

void AddSessionToJar(const Session& session, CookieJar& jar);

// A cookie value that may go into a Cookie header as it is (RFC 6265's
// cookie-octets, 1 to 4096 of them).
bool CookieValueOk(std::string_view value);

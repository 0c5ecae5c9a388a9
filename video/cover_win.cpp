// The cover lookup through FetchPage, and the picture through a bare WinInet GET.
#include "video/cover_lookup.h"

#include <windows.h>
#include <wininet.h>

#include "platform/handles.h"
#include "video/cover.h"
#include "web/fetch_page.h"

void LookUpCover(std::string_view serviceAddress, std::string_view videoId, std::string& reply,
                 std::string& coverUrl)
{
    reply = BytesToText(FetchPage(CoverRequestAddress(serviceAddress, videoId)));
    coverUrl = CoverUrlFromReply(reply);
}

ByteBlock FetchCoverPicture(std::string_view coverUrl)
{
    const std::string url(coverUrl);
    InternetHandle root(InternetOpenA(DefaultUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!root) return {};
    // Every fetch goes to the server: a cover that changed must not come
    // from the cache, and a picture is not worth keeping there.
    InternetHandle request(InternetOpenUrlA(root.get(), url.c_str(), nullptr, 0,
                                            INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
    if (!request) return {};
    ByteBlock body;
    std::vector<unsigned char> buffer(256 * 1024);
    for (;;) {
        DWORD read = 0;
        if (!InternetReadFile(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read))
            return {};
        if (read == 0) break;
        body.insert(body.end(), buffer.begin(), buffer.begin() + read);
    }
    return body;
}

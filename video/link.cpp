// Cutting the video id out of the link the user typed.
#include "video/link.h"

#include "text/text.h"

std::string VideoIdFromLink(std::string_view link)
{
    std::string code = TextBetween(link, "/BV", "?");
    if (code.empty()) {
        // No query behind the id: let an appended "/" close it.
        code = TextBetween(std::string(link) + "/", "/BV", "/");
    }
    std::string id = "BV" + code;
    // The usual form has "/" between the id and the query; only its last byte goes.
    if (TextFind(id, "/") != -1) id = DropLastChars(id, 1);
    return id;
}

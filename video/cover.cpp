// Cuts the cover's address and file name out of the cover service's reply.
#include "video/cover.h"

#include "text/text.h"

std::string CoverRequestAddress(std::string_view serviceAddress, std::string_view videoId)
{
    std::string address(serviceAddress);
    address += "/t.php?aid=";
    address += videoId;
    return address;
}

std::string CoverUrlFromReply(std::string_view reply) { return TextBetween(reply, "\"url\":\"", "\"}"); }

std::string CoverFileName(std::string_view reply) { return TextBetween(reply, "archive/", "\"}"); }

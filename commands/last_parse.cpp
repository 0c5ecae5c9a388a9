// The texts the last parse left.
#include "commands/last_parse.h"

std::string VideoId;
std::string CoverReply;
std::string CoverUrl;

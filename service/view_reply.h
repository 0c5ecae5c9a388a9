// Reading the site's video-info answer (GET /x/web-interface/view?bvid=...):
// {"code":0,"message":"0","data":{...,"pic":"http://.../archive/<name>.jpg",...}}.
#pragma once

#include <string_view>

#include "service/lookup.h"

// What the answer says about the cover. Never throws: any answer that is not
// an HTTP 200 with an object whose integer "code" is 0 and whose "data.pic" is
// a usable picture address (see IsUsablePictureAddress) is a failure.
CoverLookup InterpretViewReply(int httpStatus, std::string_view body);

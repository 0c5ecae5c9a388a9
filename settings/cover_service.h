// Where the cover lookup asks for a video's cover: a setting fixed when the program is built.
#pragma once

// Scheme and host of the cover-lookup service, plain HTTP, no trailing "/".
// Defined in settings/cover_service.cpp from the build's settings.
extern const char CoverServiceAddress[];

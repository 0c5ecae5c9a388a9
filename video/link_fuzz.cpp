// Fuzz target: the video id of any link is "BV" and a piece of the link.
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/support/fuzz_check.h"
#include "video/link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view link(reinterpret_cast<const char*>(data), size);
    const std::string id = VideoIdFromLink(link);
    FUZZ_CHECK(id.compare(0, 2, "BV") == 0);
    FUZZ_CHECK(link.find(std::string_view(id).substr(2)) != std::string_view::npos);
    return 0;
}

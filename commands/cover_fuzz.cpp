// Fuzz target: what is cut out of any cover reply, and the check of the cover's file name in code pages 936,
// 1252 and 932 against what a real converter reads in the name.
#include <iconv.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/cover_file_name.h"
#include "tests/support/fuzz_check.h"
#include "video/cover.h"

namespace {

// The name's characters as glibc's converter for the code page reads them;
// empty when it knows no character for some bytes (then there is nothing to
// compare with).
std::u32string AsRead(std::string_view name, iconv_t converter)
{
    std::vector<char> out(name.size() * 4 + 4);
    char* in = const_cast<char*>(name.data());
    std::size_t inLeft = name.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &in, &inLeft, &to, &toLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
        return {};
    std::u32string read;
    for (const char* p = out.data(); p < to; p += 4) {
        char32_t c = 0;
        for (int i = 3; i >= 0; --i) c = c << 8 | static_cast<unsigned char>(p[i]);
        read += c;
    }
    return read;
}

// A name accepted as bare must read as one in the code page too.
void CheckAsRead(std::string_view name, iconv_t converter)
{
    const std::u32string read = AsRead(name, converter);
    if (read.empty()) return;
    for (char32_t c : read)
        FUZZ_CHECK(c >= 0x20 && std::u32string_view(U"\\/:*?\"<>|").find(c) == std::u32string_view::npos);
    FUZZ_CHECK(read != U"." && read != U"..");
    FUZZ_CHECK(read.back() != U'.' && read.back() != U' ');
}

struct Reader {
    CodePage codePage;
    iconv_t converter;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Reader readers[] = {
        {KnownCodePage(936), iconv_open("UTF-32LE", "CP936")},
        {KnownCodePage(1252), iconv_open("UTF-32LE", "CP1252")},
        {KnownCodePage(932), iconv_open("UTF-32LE", "CP932")},
    };
    const std::string_view reply(reinterpret_cast<const char*>(data), size);

    const std::string url = CoverUrlFromReply(reply);
    FUZZ_CHECK(reply.find(url) != std::string_view::npos);
    const std::string name = CoverFileName(reply);
    FUZZ_CHECK(reply.find(name) != std::string_view::npos);
    FUZZ_CHECK(CoverRequestAddress("http://127.0.0.1:1", name) == "http://127.0.0.1:1/t.php?aid=" + name);

    for (const Reader& reader : readers) {
        FUZZ_CHECK(reader.converter != reinterpret_cast<iconv_t>(-1));
        if (IsBareFileName(name, reader.codePage)) CheckAsRead(name, reader.converter);
        if (IsBareFileName(reply, reader.codePage)) CheckAsRead(reply, reader.converter);
    }
    return 0;
}

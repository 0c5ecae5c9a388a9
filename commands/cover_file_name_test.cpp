// Tests of the check on the cover's file name before it becomes a path.
#include "commands/cover_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(IsBareFileName, Table)
{
    const struct {
        std::string name;
        bool bare;
    } cases[] = {
        {"x.jpg", true},
        {"i0.hdslb.com_cover.png", true},
        {"no extension", true},
        {".hidden", true},
        {"a..b", true},
        {"~$%&'()+,;=@[]^`{}", true},
        // Empty and the two directory names.
        {"", false},
        {".", false},
        {"..", false},
        // Separators and the other characters Windows forbids in names.
        {"a\\b.jpg", false},
        {"a/b.jpg", false},
        {"../x.jpg", false},
        {"..\\x.jpg", false},
        {"C:x.jpg", false},
        {"x.jpg:stream", false},
        {"*.jpg", false},
        {"x?.jpg", false},
        {"x\".jpg", false},
        {"<x>.jpg", false},
        {"x|y.jpg", false},
        // Control characters.
        {"x\t.jpg", false},
        {"x.jpg\r\n", false},
        {std::string("x\x01.jpg"), false},
        {std::string("x\x1F.jpg"), false},
        {std::string("x\x7F.jpg"), false},
        // What a reply with another member after "url" gives.
        {"x.jpg\",\"w\":\"1", false},
        // Windows would drop the trailing dots and spaces.
        {"x.jpg.", false},
        {"x.jpg ", false},
        {"...", false},
        {" ", false},
        // Device names, in any case, with or without an extension.
        {"CON", false},
        {"con.jpg", false},
        {"Prn.png", false},
        {"aux", false},
        {"NUL.tar.gz", false},
        {"nul .jpg", false},
        {"COM1", false},
        {"com9.jpg", false},
        {"Lpt1.png", false},
        {"LPT9", false},
        // Names that only look like devices.
        {"COM10.jpg", true},
        {"COM0.jpg", true},
        {"LPT.jpg", true},
        {"console.jpg", true},
        {"xcon.jpg", true},
        {"x.con", true},
        {"nul-cover.jpg", true},
        // GBK: a two-byte character is one character, even when its second
        // byte is 0x5C or 0x7C.
        {"\xB7\xE2\xC3\xE6.jpg", true},  // 封面.jpg
        {"\x95\x5C.jpg", true},
        {"\x95\x7C.jpg", true},
        {"x.jpg\xA1\xA1", true},     // ends in a full-width space: Windows keeps it
        {"\xB7\xE2\\x.jpg", false},  // a real backslash after a character
        {"\x80\x5C.jpg", false},     // 0x80 stands alone, so 0x5C is a backslash
        // A lead byte without a valid second byte.
        {"x\x95", false},
        {"\x95\".jpg", false},
        {"\x95/.jpg", false},
        {"\x95\x7F.jpg", false},
        {"\x95\x1F.jpg", false},
        {"\x95\xFF.jpg", false},
    };
    const CodePage cp936 = KnownCodePage(936);
    for (const auto& c : cases) {
        SCOPED_TRACE("name: " + c.name);
        EXPECT_EQ(IsBareFileName(c.name, cp936), c.bare);
    }
}

// The same bytes are another name in another code page: Windows reads the
// name by the system's own.
TEST(IsBareFileName, ByCodePage)
{
    const struct {
        std::string name;
        bool bare936, bare1252, bare932;
    } cases[] = {
        {"\x95\\cover.jpg", true, false, true},  // a bullet and a backslash in 1252
        {"\x95|cover.jpg", true, false, true},   // a bullet and a bar in 1252
        {"Jos\xE9.jpg", false, true, false},     // 0xE9 needs a second byte in 936 and 932
        {"\xE9\xA1.jpg", true, true, true},
        {"\xB1\x5C.jpg", true, false, false},  // a half-width katakana and a backslash in 932
        {"\xB1.jpg", false, true, true},
        {"\x80\x5C.jpg", false, false, false},  // 0x80 is a character of its own in all three
        {"\xFD\x5C.jpg", true, false, false},
        {"x.jpg\xA1\xA1", true, true, true},
        {"x\x81", false, true, false},
    };
    const CodePage cp936 = KnownCodePage(936), cp1252 = KnownCodePage(1252), cp932 = KnownCodePage(932);
    for (const auto& c : cases) {
        SCOPED_TRACE("name: " + c.name);
        EXPECT_EQ(IsBareFileName(c.name, cp936), c.bare936);
        EXPECT_EQ(IsBareFileName(c.name, cp1252), c.bare1252);
        EXPECT_EQ(IsBareFileName(c.name, cp932), c.bare932);
    }
    // 0x5C is no second byte in 949: Windows would read a backslash there.
    EXPECT_FALSE(IsBareFileName("\x81\x5C.jpg", KnownCodePage(949)));
    EXPECT_TRUE(IsBareFileName("\x81\x41.jpg", KnownCodePage(949)));
}

}  // namespace

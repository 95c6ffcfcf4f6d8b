// INI settings files: reading, defaults, name lists and updates that keep the rest of the file.
#include "platform/os/profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_support.h"

namespace {

// Writes small INI files byte for byte, runs the profile calls on them and compares results,
// buffers and whole file contents. Four tests start from this sample, each with its own copy in a
// temporary folder, so an edit in one does not reach another. The sample has CRLF line ends,
// spaces round an equals sign, a quoted value, a number followed by letters, and one section name
// twice in different case. Later tests cover a byte order mark, a missing file, refused writes and
// random bytes.
const char* kSample =
    "; settings\r\n"
    "[QNSetup]\r\n"
    "DEBUG = 3\r\n"
    "Name=  \"Quoted value\"  \r\n"
    "Negative=-42\r\n"
    "Word=abc\r\n"
    "Lead=12abc\r\n"
    "\r\n"
    "[Console]\r\n"
    "Width=80\r\n"
    "[qnsetup]\r\n"
    "DEBUG=9\r\n";

}  // namespace

TEST(Profile, ReadsIntegersWithThePlatformRules) {
    qntest::TempDir dir;
    std::string path = dir.file("a.ini");
    qntest::WriteFileBytes(path, kSample);
    // Where the key exists, def differs from expected, so falling back to the default cannot pass
    // for a successful read. Word has no leading digits and gives 0 rather than its default 7,
    // while Lead gives the 12 it starts with.
    struct Case {
        const char* section;
        const char* key;
        int def;
        int expected;
    } cases[] = {
        {"QNSetup", "DEBUG", 0, 3},       // first section of that name wins
        {"qnsetup", "debug", 0, 3},       // names match without regard to case
        {"QNSetup", "Negative", 0, -42},
        {"QNSetup", "Word", 7, 0},        // present but not a number
        {"QNSetup", "Lead", 0, 12},
        {"QNSetup", "Missing", 5, 5},
        {"Nowhere", "DEBUG", -1, -1},
        {"Console", "Width", 0, 80},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, c.def, path.c_str()), c.expected) << c.section << "/" << c.key;
}

TEST(Profile, MissingFileGivesDefaults) {
    qntest::TempDir dir;
    std::string path = dir.file("none.ini");
    EXPECT_EQ(GetPrivateProfileInt("QNSetup", "DEBUG", 0, path.c_str()), 0);
    char buf[16] = "x";
    // The default is trimmed at its end too: six characters go in and four come out.
    EXPECT_EQ(GetPrivateProfileString("QNSetup", "Name", "dflt  ", buf, sizeof buf, path.c_str()), 4u);
    EXPECT_STREQ(buf, "dflt");
    // A null default counts as an empty string, and the buffer is still written, which clears the
    // "dflt" left by the call above.
    EXPECT_EQ(GetPrivateProfileString("QNSetup", "Name", nullptr, buf, sizeof buf, path.c_str()), 0u);
    EXPECT_STREQ(buf, "");
}

TEST(Profile, ReadsStringsTrimmedUnquotedAndCut) {
    qntest::TempDir dir;
    std::string path = dir.file("a.ini");
    qntest::WriteFileBytes(path, kSample);
    char buf[64];
    // The outer spaces and then the pair of quotes are dropped. The count of 12 leaves out the
    // terminator.
    EXPECT_EQ(GetPrivateProfileString("QNSetup", "Name", "", buf, sizeof buf, path.c_str()), 12u);
    EXPECT_STREQ(buf, "Quoted value");
    char small[5];
    // Five bytes hold four characters and the terminator. The result is the number copied, not the
    // 12 that the full value needs.
    EXPECT_EQ(GetPrivateProfileString("QNSetup", "Name", "", small, sizeof small, path.c_str()), 4u);
    EXPECT_STREQ(small, "Quot");
    EXPECT_EQ(GetPrivateProfileString("QNSetup", "Name", "", nullptr, 10, path.c_str()), 0u);
}

TEST(Profile, ListsSectionsAndKeys) {
    qntest::TempDir dir;
    std::string path = dir.file("a.ini");
    qntest::WriteFileBytes(path, kSample);
    char buf[128];
    // A null section asks for the section names, each ended by a zero byte. Three names of seven
    // letters make 3 * 8 = 24 bytes, and the repeated section is listed again in its own spelling.
    uint32_t n = GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, path.c_str());
    EXPECT_EQ(std::string(buf, n), std::string("QNSetup\0Console\0qnsetup\0", 24));
    // One more zero closes the list and is not counted in n.
    EXPECT_EQ(buf[n], '\0');
    n = GetPrivateProfileString("Console", nullptr, "", buf, sizeof buf, path.c_str());
    EXPECT_EQ(std::string(buf, n), std::string("Width\0", 6));
    char small[6];
    // The last two of the six bytes must be zero, one to end the cut name and one to end the list,
    // so a caller walking the names still stops.
    n = GetPrivateProfileString(nullptr, nullptr, "", small, sizeof small, path.c_str());
    EXPECT_EQ(n, 4u);  // cut lists give size - 2
    EXPECT_EQ(small[4], '\0');
    EXPECT_EQ(small[5], '\0');
}

TEST(Profile, WritingKeepsTheRestOfTheFile) {
    qntest::TempDir dir;
    std::string path = dir.file("a.ini");
    qntest::WriteFileBytes(path, kSample);
    // The key is matched without regard to case, but its line is rewritten in the caller's
    // spelling and without the old spaces. Only the first matching section changes; DEBUG=9 in the
    // second stays.
    ASSERT_TRUE(WritePrivateProfileString("QNSetup", "debug", "5", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Console", "Height", "25", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("New", "Key", "v", path.c_str()));
    // A null value removes the key's line.
    ASSERT_TRUE(WritePrivateProfileString("QNSetup", "Word", nullptr, path.c_str()));
    EXPECT_EQ(qntest::ReadFileBytes(path),
              "; settings\r\n"
              "[QNSetup]\r\n"
              "debug=5\r\n"
              "Name=  \"Quoted value\"  \r\n"
              "Negative=-42\r\n"
              "Lead=12abc\r\n"
              "\r\n"
              "[Console]\r\n"
              "Width=80\r\n"
              "Height=25\r\n"
              "[qnsetup]\r\n"
              "DEBUG=9\r\n"
              "\r\n"
              "[New]\r\n"
              "Key=v\r\n");
    // A null key removes the whole section.
    ASSERT_TRUE(WritePrivateProfileString("Console", nullptr, nullptr, path.c_str()));
    EXPECT_EQ(GetPrivateProfileInt("Console", "Width", -1, path.c_str()), -1);
    // The result is 5, not 9, because the first section of that name answers whatever the case
    // asked for.
    EXPECT_EQ(GetPrivateProfileInt("qnsetup", "DEBUG", -1, path.c_str()), 5);
}

TEST(Profile, ByteOrderMarkIsSkippedAndKept) {
    qntest::TempDir dir;
    std::string path = dir.file("bom.ini");
    // Were the three mark bytes taken as text, the first line would not begin with a bracket and
    // the section would not be found.
    qntest::WriteFileBytes(path, "\xEF\xBB\xBF[QNSetup]\nDEBUG=4\n");
    EXPECT_EQ(GetPrivateProfileInt("QNSetup", "DEBUG", 0, path.c_str()), 4);
    ASSERT_TRUE(WritePrivateProfileString("QNSetup", "DEBUG", "5", path.c_str()));
    // The rewritten line keeps the file's bare LF ending.
    EXPECT_EQ(qntest::ReadFileBytes(path), "\xEF\xBB\xBF[QNSetup]\nDEBUG=5\n");
}

TEST(Profile, WritingCreatesAMissingFileAndRefusesLineBreaks) {
    qntest::TempDir dir;
    std::string path = dir.file("new.ini");
    EXPECT_TRUE(WritePrivateProfileString("QNSetup", "DEBUG", nullptr, path.c_str()));  // nothing to remove
    EXPECT_FALSE(qntest::FileExists(path));
    ASSERT_TRUE(WritePrivateProfileString("QNSetup", "DEBUG", "1", path.c_str()));
    EXPECT_EQ(qntest::ReadFileBytes(path), "[QNSetup]\nDEBUG=1\n");
    // Stored as it is, this value would add a line that reads as a new section header.
    EXPECT_FALSE(WritePrivateProfileString("QNSetup", "Evil", "1\n[Other]", path.c_str()));
    EXPECT_FALSE(WritePrivateProfileString("QNSetup", "a=b", "1", path.c_str()));
    // The refused writes left the earlier value in place.
    EXPECT_EQ(GetPrivateProfileInt("QNSetup", "DEBUG", 0, path.c_str()), 1);
    EXPECT_FALSE(WritePrivateProfileString("QNSetup", "DEBUG", "1", dir.file("no/such/dir.ini").c_str()));
}

TEST(Profile, ArbitraryBytesAreReadAndRewrittenSafely) {
    qntest::TempDir dir;
    std::string path = dir.file("junk.ini");
    // An array rather than a pointer, so sizeof counts the zero byte inside it; the - 1 below
    // leaves out only the closing terminator.
    const char alphabet[] = "[]=;#\r\n \tAQk1\"'\0\xFF";
    uint32_t seed = 7;
    auto next = [&seed] {
        // Unsigned arithmetic wraps by definition, and with a fixed seed each run makes the same
        // files. The upper 16 bits are used because the low bits of such a generator repeat
        // quickly.
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        // Lengths run from 0 to 199, so an empty file is a possible input.
        size_t n = next() % 200;
        for (size_t i = 0; i < n; ++i) bytes += alphabet[next() % (sizeof alphabet - 1)];
        qntest::WriteFileBytes(path, bytes);
        char buf[32];
        GetPrivateProfileString("A", "k", "d", buf, sizeof buf, path.c_str());
        ASSERT_LT(strlen(buf), sizeof buf);
        // What this call and the next return depends on the random bytes, so it is not checked;
        // they only have to come back.
        GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, path.c_str());
        GetPrivateProfileInt("Q", "1", 0, path.c_str());
        // Whatever the file held, the write must succeed and the value must then be found, even if
        // the junk already had a section A or a key k.
        ASSERT_TRUE(WritePrivateProfileString("A", "k", "v", path.c_str()));
        ASSERT_EQ(GetPrivateProfileString("A", "k", "", buf, sizeof buf, path.c_str()), 1u);
        EXPECT_STREQ(buf, "v");
    }
}

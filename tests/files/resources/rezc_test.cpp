// The resource compiler: listing and extracting resources of a container, and compiling string
// sources and raw files into the program's string table and resources.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "files/resources/module_res_file.h"
#include "rez_test_util.h"
#include "support/test_support.h"

using namespace reztest;

namespace {

// The compiler sits in the build folder, one level above the test programs (QN_REZC overrides).
std::string CompilerPath() {
    // The override is returned as it stands; the tests check that the path exists before they run
    // it, so a wrong value stops them at the first assertion.
    if (const char* p = std::getenv("QN_REZC")) return p;
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink writes no closing NUL, so the string below is built from the returned length. Zero
    // or less means the link could not be read, and then the bare program name is used.
    if (n <= 0) return "qn-rezc";
    std::string self(buf, static_cast<size_t>(n));
    // Two cuts at the last slash: /b/tests/prog gives /b/tests here, and the next line drops tests
    // and gives /b/qn-rezc.
    std::string dir = self.substr(0, self.rfind('/'));
    return dir.substr(0, dir.rfind('/')) + "/qn-rezc";
}

// Returns the command's exit status and puts everything it printed in output. The result is -1
// when the pipe cannot be opened or the shell did not exit normally.
int RunCompiler(const std::string& args, std::string* output) {
    // Error output joins standard output so that a test can search for the message of a refused
    // build. Leak detection is off because a leak report would add text to the output and change
    // the exit status. The single quotes keep paths with spaces in one piece.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 '" + CompilerPath() + "' " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    output->clear();
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) output->append(buf, n);
    // The output has been read to its end by now, so the child cannot be stuck on a full pipe
    // while pclose waits for it.
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The 320-byte container holding 'TEST' 128 with ten bytes.
std::string TestContainer() {
    // Sizes: 256 bytes before the data, 4 + 10 bytes of data, 30 bytes of map header and 20 bytes
    // of entries make 320. The length goes in front of the data as a big-endian number.
    std::string data;
    Put32(&data, 10);
    data += "0123456789";
    // First the type entry: the type, its resource count less one (0), and the distance from the
    // start of the type list to its references. That is 10: the 2-byte type count plus this one
    // 8-byte entry.
    std::string entries = "TEST";
    Put16(&entries, 0);
    Put16(&entries, 10);
    // Then the reference: the id, a name offset of 0xFFFF for no name, a zero attribute byte
    // together with a 24-bit offset into the data area, and four reserved bytes.
    Put16(&entries, 128);
    Put16(&entries, 0xFFFF);
    Put32(&entries, 0);
    Put32(&entries, 0);
    return Container(data, entries, "", 0);
}

TEST(ResourceCompiler, ListsAndExtracts) {
    ASSERT_TRUE(qntest::FileExists(CompilerPath())) << CompilerPath();
    qntest::TempDir dir;
    const std::string file = dir.file("one.rez");
    qntest::WriteFileBytes(file, TestContainer());
    std::string out;
    ASSERT_EQ(RunCompiler("--list '" + file + "'", &out), 0) << out;
    EXPECT_EQ(out, "1 resources in 1 types\n'TEST'    128 10 bytes\n");

    // The extracted file holds just the ten bytes; the length in front of them belongs to the
    // container and is not written out.
    ASSERT_EQ(RunCompiler("--extract '" + file + "' TEST 128 '" + dir.file("out.bin") + "'", &out), 0) << out;
    EXPECT_EQ(qntest::ReadFileBytes(dir.file("out.bin")), "0123456789");
    EXPECT_NE(RunCompiler("--extract '" + file + "' TEST 129 '" + dir.file("none.bin") + "'", &out), 0);

    // One byte more than the header's offsets and lengths add up to, 321 instead of 320, makes the
    // compiler refuse the container as a whole.
    qntest::WriteFileBytes(file, TestContainer() + "x");
    EXPECT_NE(RunCompiler("--list '" + file + "'", &out), 0);
}

TEST(ResourceCompiler, CompilesStringsAndRawFiles) {
    ASSERT_TRUE(qntest::FileExists(CompilerPath())) << CompilerPath();
    qntest::TempDir dir;
    ASSERT_EQ(std::system(("mkdir -p '" + dir.file("src/strings") + "'").c_str()), 0);
    qntest::WriteFileBytes(dir.file("src/strings/a.txt"),
                           "# comment\n[list 161]\n1=Quillane Log Vazozaza\n7=lang.rez\n"
                           "[string 100]\nTab\\there\\x41\\\\\n");
    qntest::WriteFileBytes(dir.file("src/strings/b.txt"), "[list 801]\n2=second\n");
    qntest::WriteFileBytes(dir.file("src/style.css"), "body{}");
    // Each line gives type, id, file and, if wanted, a name. The quotes keep the trailing space of
    // a type, and the same source file may serve several resources.
    qntest::WriteFileBytes(dir.file("src/raw.txt"), "# raw\nTEXT 1000 style.css sheet\n'snd ' -5 style.css\n");
    std::string out;
    ASSERT_EQ(RunCompiler("--build '" + dir.file("out.rez") + "' --cpp '" + dir.file("out.cpp") + "' '" + dir.file("src") + "'",
                  &out),
              0)
        << out;
    const std::string bytes = qntest::ReadFileBytes(dir.file("out.rez"));
    auto image = MakeModuleImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_NE(image, nullptr);
    // The image becomes the program's module for the lookups below, and the former one is put back
    // before the image goes out of scope. The checks between are EXPECT, which go on after a
    // failure, so that the restoring call is reached.
    ModuleHandle previous = SetProgramModuleForTesting(image.get());
    std::string text;
    // Item i of list n is entry n x 16 + i - 1: list 161 item 1 is 2576 and item 7 is 2582. A
    // single string keeps its own number, as 100 does below.
    EXPECT_TRUE(GetModuleTableString(2576, &text));
    EXPECT_EQ(text, "Quillane Log Vazozaza");
    EXPECT_TRUE(GetModuleTableString(2582, &text));
    EXPECT_EQ(text, "lang.rez");
    EXPECT_TRUE(GetModuleTableString(100, &text));
    // The source spells the tab, the A (\x41) and the backslash as escapes; the table holds the
    // characters themselves.
    EXPECT_EQ(text, "Tab\there" "A\\");
    EXPECT_TRUE(GetModuleTableString(801 * 16 + 1, &text));
    EXPECT_EQ(text, "second");
    // Entry 2577 would be item 2 of list 161, which has no text. It shares its block of sixteen
    // with items 1 and 7, yet the lookup fails instead of giving an empty string.
    EXPECT_FALSE(GetModuleTableString(2577, &text));
    CModuleResFile module;
    module.Attach(image.get());
    EXPECT_EQ(BytesOf(module.GetResource(MakeFourCC("TEXT"), 1000)), "body{}");
    // The name was written as sheet and is asked for as Sheet, so case does not count in names.
    // The next check finds the type written as 'snd ' under its upper-case form.
    EXPECT_EQ(BytesOf(module.GetNamedResource(MakeFourCC("TEXT"), PStr("Sheet"))), "body{}");
    EXPECT_EQ(BytesOf(module.GetResource(MakeFourCC("SND "), -5)), "body{}");
    SetProgramModuleForTesting(previous);
    EXPECT_NE(qntest::ReadFileBytes(dir.file("out.cpp")).find("RegisterModuleResourceImage"), std::string::npos);

    // A string on the entry of a list item is an error; so is one list item given two texts.
    qntest::WriteFileBytes(dir.file("src/strings/c.txt"), "[string 2576]\nOther\n");
    // Entry 2576 is already taken by list 161 item 1 in a.txt, so definitions are compared across
    // source files and across both kinds of heading.
    EXPECT_NE(RunCompiler("--build '" + dir.file("out2.rez") + "' '" + dir.file("src") + "'", &out), 0);
    EXPECT_NE(out.find("string 2576 and list 161 item 1"), std::string::npos) << out;
    qntest::WriteFileBytes(dir.file("src/strings/c.txt"), "[list 801]\n2=other\n");
    // The new c.txt replaces the one with the string, so the clash left is item 2 of list 801,
    // which b.txt gives another text.
    EXPECT_NE(RunCompiler("--build '" + dir.file("out2.rez") + "' '" + dir.file("src") + "'", &out), 0);
    EXPECT_NE(out.find("list 801 item 2 already defined"), std::string::npos) << out;
}

TEST(ResourceCompiler, ListsAboveTheOldLimitAreStoredByTheTableRule) {
    ASSERT_TRUE(qntest::FileExists(CompilerPath())) << CompilerPath();
    qntest::TempDir dir;
    ASSERT_EQ(std::system(("mkdir -p '" + dir.file("src/strings") + "'").c_str()), 0);
    qntest::WriteFileBytes(dir.file("src/strings/a.txt"),
                           "[list 29970]\n1=First of the high list\n2=Second\n[list 32767]\n16=Last list\n");
    std::string out;
    ASSERT_EQ(RunCompiler("--build '" + dir.file("out.rez") + "' '" + dir.file("src") + "'", &out), 0) << out;
    const std::string bytes = qntest::ReadFileBytes(dir.file("out.rez"));
    auto image = MakeModuleImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_NE(image, nullptr);
    ModuleHandle previous = SetProgramModuleForTesting(image.get());
    // Item i of list 29970 is entry 20767 + i: 29970 x 16 = 479,520, which is 20,768 modulo 65,536.
    std::string text;
    EXPECT_TRUE(GetModuleTableString(20768, &text));
    EXPECT_EQ(text, "First of the high list");
    EXPECT_TRUE(GetModuleTableString(20769, &text));
    EXPECT_EQ(text, "Second");
    // The top of the range: 32767 x 16 + 15 = 524,287, which is 65,535 modulo 65,536. The last
    // item of the last list thus lands on the last entry.
    EXPECT_TRUE(GetModuleTableString(65535, &text));
    EXPECT_EQ(text, "Last list");
    CModuleResFile module;
    module.Attach(image.get());
    Str255 item;
    // The same texts asked for by list and item number, which shows that reading wraps the entry
    // number just as the compiler does when it stores it.
    ASSERT_TRUE(module.GetListString(item, 29970, 1, 255, 0));
    EXPECT_EQ(PStrToString(item), "First of the high list");
    ASSERT_TRUE(module.GetListString(item, 29970, 2, 255, 0));
    EXPECT_EQ(PStrToString(item), "Second");
    // Item 3 was not defined, and the call reports that by returning false.
    EXPECT_FALSE(module.GetListString(item, 29970, 3, 255, 0));
    SetProgramModuleForTesting(previous);

    // List 32768 is no 16-bit list id.
    qntest::WriteFileBytes(dir.file("src/strings/a.txt"), "[list 32768]\n1=x\n");
    EXPECT_NE(RunCompiler("--build '" + dir.file("bad.rez") + "' '" + dir.file("src") + "'", &out), 0);
    EXPECT_NE(out.find("list number above 32767"), std::string::npos) << out;
}

TEST(ResourceCompiler, ListItemsMeetingOnOneEntryAreRefusedNamingBoth) {
    ASSERT_TRUE(qntest::FileExists(CompilerPath())) << CompilerPath();
    qntest::TempDir dir;
    ASSERT_EQ(std::system(("mkdir -p '" + dir.file("src/strings") + "'").c_str()), 0);
    // List 29970 item 1 and list 1298 item 1 meet: 1298 x 16 = 20,768 = 29970 x 16 mod 65,536.
    qntest::WriteFileBytes(dir.file("src/strings/a.txt"), "[list 29970]\n1=High\n");
    qntest::WriteFileBytes(dir.file("src/strings/b.txt"), "[list 1298]\n1=High\n");
    std::string out;
    // Both items hold the same text, High, and are still refused: what counts is the shared entry,
    // not whether the texts differ.
    EXPECT_NE(RunCompiler("--build '" + dir.file("out.rez") + "' '" + dir.file("src") + "'", &out), 0);
    EXPECT_NE(out.find("list 1298 item 1 and list 29970 item 1"), std::string::npos) << out;
    EXPECT_NE(out.find("entry 20768"), std::string::npos) << out;
    // A single string on the same entry is refused too, with both named.
    qntest::WriteFileBytes(dir.file("src/strings/b.txt"), "[string 20768]\nOther\n");
    // Rewriting b.txt removed list 1298, so the only clash now is between the string and list
    // 29970. The two names are searched for separately, which leaves their order in the message
    // open.
    EXPECT_NE(RunCompiler("--build '" + dir.file("out.rez") + "' '" + dir.file("src") + "'", &out), 0);
    EXPECT_NE(out.find("list 29970 item 1"), std::string::npos) << out;
    EXPECT_NE(out.find("string 20768"), std::string::npos) << out;
}

}  // namespace

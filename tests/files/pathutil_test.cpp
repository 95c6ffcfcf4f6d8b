// Path texts: joining, splitting, cleaning and comparing.
#include <gtest/gtest.h>

#include <cstring>

#include "file_test_helpers.h"
#include "files/filetypes.h"
#include "files/pathconv.h"
#include "files/pathutil.h"
#include "runtime/resource_hooks.h"
#include "support/test_support.h"

using namespace filetest;

namespace {

// Checks the path text routines and the file-name rules built on them, mostly with tables of input
// and expected result. Many of these routines change their string in place, so the tests copy each
// input first. The later tests also look up special folders, shorten names and find a file type
// through a replaced resource hook.
TEST(PathUtil, AppendPathName) {
    struct Case {
        const char* path;
        const char* name;
        const char* result;
    } cases[] = {
        {"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"/a", "/b", "/a/b"},
        {"/a/", "", "/a"},  {"", "x", "x"},       {"/", "x", "/x"},
    };
    for (const Case& c : cases) {
        std::string p = c.path;
        EXPECT_TRUE(AppendPathName(&p, c.name));
        EXPECT_EQ(c.result, p) << c.path << " + " << c.name;
    }
    // The joined path would need the old length plus a separator and two letters, kMaxPathBytes +
    // 2 in all, so it is refused.
    std::string tooLong(kMaxPathBytes - 1, 'a');
    EXPECT_FALSE(AppendPathName(&tooLong, "bc"));
}

TEST(PathUtil, SplittingAndStripping) {
    std::string folder, name;
    SplitFilePath("/logs/server.log", &folder, &name);
    EXPECT_EQ("/logs", folder);
    EXPECT_EQ("server.log", name);
    // Directly under the root the folder is "/", not empty; an empty folder means that the path
    // had no separator at all.
    SplitFilePath("/server.log", &folder, &name);
    EXPECT_EQ("/", folder);
    SplitFilePath("plain", &folder, &name);
    EXPECT_EQ("", folder);
    EXPECT_EQ("plain", name);
    std::string longName(200, 'x');
    SplitFilePath(("/d/" + longName).c_str(), &folder, &name);
    EXPECT_EQ(longName, name);

    struct Case {
        const char* in;
        const char* out;
    } strip[] = {{"/dir/prog", "/dir"}, {"/prog", "/"}, {"prog", ""}};
    for (const Case& c : strip) {
        std::string p = c.in;
        StripLastComponent(&p);
        EXPECT_EQ(c.out, p);
    }
    std::string p = "/a/";
    StripTrailingSeparator(&p);
    EXPECT_EQ("/a", p);
    // The root is the one path whose separator must stay, or it would become an empty path.
    p = "/";
    StripTrailingSeparator(&p);
    EXPECT_EQ("/", p);
}

TEST(PathUtil, PathStartsWithIsByteExact) {
    EXPECT_EQ(1, PathStartsWith("/data", "/data/x"));
    // A trailing separator on the prefix is ignored, and a path counts as starting with itself.
    EXPECT_EQ(1, PathStartsWith("/data/", "/data"));
    EXPECT_EQ(0, PathStartsWith("/Data", "/data/x"));
    // The match has to end at a whole component, so sharing the letters "/data" is not enough.
    EXPECT_EQ(0, PathStartsWith("/data", "/database"));
    EXPECT_EQ(1, PathStartsWith("/", "/anything"));
}

TEST(PathUtil, NameCleaning) {
    std::string s = "a:b*c";
    MakeValidFileName(&s, false);
    EXPECT_EQ("abc", s);
    // With true the text is treated as a path and its slashes are kept; other bad characters still
    // go.
    s = "a/b*c";
    MakeValidFileName(&s, true);
    EXPECT_EQ("a/bc", s);
    // The two bytes of the accented letter must survive, since cleaning them singly would break
    // the UTF-8 text.
    s = "caf\xC3\xA9?.txt";
    MakeValidFileName(&s, false);
    EXPECT_EQ("caf\xC3\xA9.txt", s);
    char text[] = "a**b";
    RemoveBadNameChars(text);
    EXPECT_STREQ("a*b", text);
    // Two of the five characters go, and the length byte must drop from 5 to 3 for the comparison
    // to hold.
    std::vector<unsigned char> p = P("x<y\x01z");
    RemoveBadNameCharsP(p.data());
    EXPECT_EQ("xyz", FromP(p.data()));
    EXPECT_EQ(0, IsValidNameChar('?'));
    EXPECT_EQ(1, IsValidNameChar('a'));
}

TEST(PathUtil, ComponentsAndBuiltPaths) {
    std::string out;
    // Component 0 is the root, so "/logs/server" has the indexes 0 to 2, and 3 reports the end.
    EXPECT_EQ(0, GetPathComponent("/logs/server", 0, &out));
    EXPECT_EQ("/", out);
    EXPECT_EQ(0, GetPathComponent("/logs/server", 2, &out));
    EXPECT_EQ("server", out);
    EXPECT_EQ(kFsEndOfFile, GetPathComponent("/logs/server", 3, &out));
    EXPECT_EQ(kFsInvalid, GetPathComponent("/logs", -1, &out));

    // An empty extension removes only the last one, so "a.b.txt" becomes "a.b".
    EXPECT_TRUE(BuildFilePath(&out, "/out", "a.b.txt", ""));
    EXPECT_EQ("/out/a.b", out);
    EXPECT_TRUE(BuildFilePath(&out, "/out", "report.txt", ".html"));
    EXPECT_EQ("/out/report.html", out);
    std::string program, name;
    ASSERT_TRUE(GetProgramFolder(&program));
    ASSERT_TRUE(GetProgramName(&name, true));
    // Null for folder and name selects the program's own, and an extension given without a dot
    // gets one.
    EXPECT_TRUE(BuildFilePath(&out, nullptr, nullptr, "log"));
    EXPECT_EQ(program + "/" + name + ".log", out);
}

TEST(PathUtil, SpecialFolders) {
    qntest::PrivateHome home;
    std::string docs;
    ASSERT_TRUE(GetDocumentsFolder(&docs));
    EXPECT_EQ(home.documentsDir(), docs);
    std::string roaming;
    ASSERT_TRUE(GetShellFolderPath(kCsidlAppData, &roaming));
    EXPECT_EQ(home.root().file("config"), roaming);
    // An unknown folder id must also clear the output, so the path from the call before isn't left
    // in it.
    EXPECT_FALSE(GetShellFolderPath(0x77, &roaming));
    EXPECT_EQ("", roaming);
}

TEST(FileTypes, ShortNames) {
    // Blanks, some punctuation and inner dots are dropped, then the name is cut to 8 characters
    // and the extension to 3. "archive.tar.gz" becomes "archivetar" and "gz", giving
    // "archivet.gz". With several set, each component of the path is shortened on its own.
    struct Case {
        const char* in;
        bool several;
        const char* out;
    } cases[] = {
        {"My Report 2024.final.txt", false, "MyReport.txt"},
        {"archive.tar.gz", false, "archivet.gz"},
        {"ends.", false, "ends."},
        {"+ ,;", false, ""},
        {"/Long Folder Name/file+name.text", true, "/LongFold/filename.tex"},
    };
    for (const Case& c : cases) {
        char buffer[260];
        std::strcpy(buffer, c.in);
        MakeShortFileName(buffer, c.several);
        EXPECT_STREQ(c.out, buffer) << c.in;
    }
}

// Stands in for string list 10, whose indexes start at 1; returning false marks the end. The first
// entry has no "=" and must be skipped, not end the search.
bool FakeList(int16_t list, int index, std::string* out) {
    if (list != 10) return false;
    if (index == 1) *out = "bad";
    else if (index == 2) *out = "html=TEXTWXYZ12345";
    else return false;
    return true;
}

TEST(FileTypes, TypeByExtension) {
    ResourceHooks hooks;
    hooks.getListString = FakeList;
    // The hooks are global, so the previous ones are kept and put back at the end.
    ResourceHooks previous = SetResourceHooks(hooks);
    FourCC type = 0, creator = 0;
    // The entry "html=TEXTWXYZ12345" gives the type from the four characters after "=" and the
    // creator from the next four; letter case in the extension doesn't matter.
    EXPECT_EQ(1, GetFileTypeForName(P("index.html").data(), &type, &creator));
    EXPECT_EQ(MakeFourCC("TEXT"), type);
    EXPECT_EQ(MakeFourCC("WXYZ"), creator);
    EXPECT_EQ(1, GetFileTypeForName(P("INDEX.HTML").data(), &type, &creator));
    // The whole extension must match, so "htm" doesn't find "html". Both outputs are then reset to
    // the defaults instead of keeping the values found before.
    EXPECT_EQ(0, GetFileTypeForName(P("index.htm").data(), &type, &creator));
    EXPECT_EQ(kDefaultFileType, type);
    EXPECT_EQ(0u, creator);
    // A name without a dot has no extension, even if the name itself equals one.
    EXPECT_EQ(0, GetFileTypeForName(P("html").data(), &type, &creator));
    SetResourceHooks(previous);
}

}  // namespace

// The file interface: the location search, creation under Documents, the write-open retry,
// location copies, the base copy and the process-wide settings.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "file_test_helpers.h"
#include "files/pathutil.h"
#include "support/test_support.h"

using namespace filetest;

namespace {

// Fixture for the location search. Every test gets its own home, so a file that one test leaves
// under Documents is not found first by another.
class LocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(home.documentsDir());
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on
        // program being filled.
        ASSERT_TRUE(GetProgramFolder(&program));
    }
    qntest::PrivateHome home;
    std::string program;
};

TEST_F(LocationTest, FindsTheFileUnderDocumentsFirst) {
    std::filesystem::create_directories(home.documentsDir() + "/Quillane/Data");
    qntest::WriteFileBytes(home.documentsDir() + "/Quillane/Data/lang.rez", "d");
    DiskPtr f(CDiskFile::New());
    ASSERT_EQ(0, f->SetLocation("Data", "lang.rez"));
    EXPECT_EQ(home.documentsDir() + "/Quillane/Data/lang.rez", f->FullPath());
    ASSERT_NE(nullptr, f->GetResolvedLocation());
    // The kind tells which place the search ended in: 1 is the program's folder under Documents, 8
    // and 9 are the folder of the running program, and 0 means not found.
    EXPECT_EQ(1, f->GetResolvedLocation()->kind);
    EXPECT_EQ("Data", f->GetResolvedLocation()->folder);
}

TEST_F(LocationTest, FindsTheFileInTheSettingsFolder) {
    qntest::WriteFileBytes(home.configDir() + "/prefs.dat", "p");
    DiskPtr f(CDiskFile::New());
    ASSERT_EQ(0, f->SetLocation(nullptr, "prefs.dat"));
}

TEST_F(LocationTest, PercentFoldersAreLiteralAndMissingFilesGiveNotFound) {
    DiskPtr f(CDiskFile::New());
    // The name between percent signs is taken as an ordinary folder name and not expanded. After
    // the failure the resolved location can still be read, with kind 0.
    EXPECT_EQ(kFsNotFound, f->SetLocation("%APPDATA%", "nothing-here.bin"));
    EXPECT_EQ(0, f->GetResolvedLocation()->kind);
}

TEST_F(LocationTest, FileDirectlyInTheProgramFolder) {
    std::string name;
    // The running test program is the one file sure to lie in the program folder, so its own name
    // is what the search looks for.
    ASSERT_TRUE(GetProgramName(&name, false));
    DiskPtr f(CDiskFile::New());
    // There is no such subfolder, so the search falls back to the program folder itself. Kind 9
    // marks that case and the folder asked for is still recorded; with an empty folder name the
    // same file gives kind 8.
    ASSERT_EQ(0, f->SetLocation("NoSuchSub", name.c_str()));
    EXPECT_EQ(9, f->GetResolvedLocation()->kind);
    EXPECT_EQ("NoSuchSub", f->GetResolvedLocation()->folder);
    EXPECT_EQ(program + "/" + name, f->FullPath());
    DiskPtr g(CDiskFile::New());
    ASSERT_EQ(0, g->SetLocation("", name.c_str()));
    EXPECT_EQ(8, g->GetResolvedLocation()->kind);
}

TEST_F(LocationTest, CreateLocationMakesTheFoldersAndRefusesAnExistingFile) {
    DiskPtr f(CDiskFile::New());
    ASSERT_EQ(0, f->CreateLocation("Reports", "summary.txt"));
    std::string path = home.documentsDir() + "/Quillane/Reports/summary.txt";
    EXPECT_TRUE(qntest::FileExists(path));
    EXPECT_EQ(path, f->FullPath());
    EXPECT_EQ(1, f->GetResolvedLocation()->kind);
    DiskPtr g(CDiskFile::New());
    // A second object asks for the same place, so the refusal comes from the file on disk and not
    // from the state of f.
    EXPECT_EQ(kFsExists, g->CreateLocation("Reports", "summary.txt"));
}

// The running program cannot be opened for writing (even by the superuser), so a write open of
// it, found in the program's folder, goes to a copy under Documents, and the log says so.
TEST_F(LocationTest, WriteOpenOfAFileThatCannotBeWrittenGoesToALoggedCopy) {
    std::string name;
    ASSERT_TRUE(GetProgramName(&name, false));
    DiskPtr f(CDiskFile::New());
    ASSERT_EQ(0, f->SetLocation("", name.c_str()));
    LogCapture log;
    // Open succeeds, but f now stands for another file: its path and its resolved location both
    // move to the copy under Documents, and the original is left alone.
    EXPECT_EQ(0, f->Open(fsRead | fsWrite, 0));
    std::string copy = home.documentsDir() + "/Quillane/" + name;
    ASSERT_TRUE(f->IsOpen());
    EXPECT_EQ(copy, f->FullPath());
    EXPECT_EQ(1, f->GetResolvedLocation()->kind);
    EXPECT_TRUE(log.Contains("writing to the copy"));
    f->Close();
    struct stat a, b;
    ASSERT_EQ(0, stat(copy.c_str(), &a));
    ASSERT_EQ(0, stat((program + "/" + name).c_str(), &b));
    // Equal sizes show that the copy was filled from the original and that opening it for writing
    // did not cut it.
    EXPECT_EQ(a.st_size, b.st_size);

    DiskPtr reader(CDiskFile::New());
    ASSERT_EQ(0, reader->SetLocation("", name.c_str()));
    EXPECT_EQ(1, reader->GetResolvedLocation()->kind);  // the copy is found first from now on
    EXPECT_EQ(0, reader->Open(fsRead, 0));
}

TEST(FileInterface, CopyToCopiesWholePiecesAndCutsTheTarget) {
    qntest::TempDir dir;
    std::string source(65536, 's');
    qntest::WriteFileBytes(dir.file("src"), source);
    // The target is longer than the source on purpose: without the cut, 70000 - 65536 = 4464 old
    // bytes would stay at its end.
    qntest::WriteFileBytes(dir.file("old"), std::string(70000, 'o'));
    DiskPtr from = DiskAt(dir.file("src"));
    DiskPtr into = DiskAt(dir.file("old"));
    EXPECT_EQ(0, from->CopyTo(into.get()));
    EXPECT_EQ(source, qntest::ReadFileBytes(dir.file("old")));
    DiskPtr fresh = DiskAt(dir.file("fresh"));
    // The target need not exist; the copy creates it. Both files are closed again afterwards, as
    // the checks below show.
    EXPECT_EQ(0, from->CopyTo(fresh.get()));
    EXPECT_EQ(source, qntest::ReadFileBytes(dir.file("fresh")));
    EXPECT_FALSE(from->IsOpen());
    EXPECT_FALSE(fresh->IsOpen());
}

TEST(FileInterface, SpecRoundTripAndLocationChangesWhileOpen) {
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("a"), "a");
    DiskPtr f = DiskAt(dir.file("a"));
    FileSpec fileSpec;
    ASSERT_EQ(0, f->GetSpec(&fileSpec));
    EXPECT_EQ(kSpecUseWorker, fileSpec.flags & kSpecUseWorker);
    DiskPtr g(CDiskFile::New());
    ASSERT_EQ(0, g->SetSpec(&fileSpec));
    EXPECT_EQ(dir.file("a"), g->FullPath());
    // An open file keeps its location: a new path or name is refused with kFsFileIsOpen and the
    // old path stays.
    ASSERT_EQ(0, g->Open(fsRead, 0));
    EXPECT_EQ(kFsFileIsOpen, g->SetPathC(dir.file("b").c_str()));
    EXPECT_EQ(kFsFileIsOpen, g->SetName("b", false));
    EXPECT_EQ(dir.file("a"), g->FullPath());
    DiskPtr empty(CDiskFile::New());
    // An object that was never given a location has nothing to describe.
    EXPECT_EQ(kFsNotFound, empty->GetSpec(&fileSpec));
}

TEST(FileInterface, AppFolderNameLimit) {
    EXPECT_STREQ("Quillane", ZWFile::GetAppFolderName());
    // Sixty-four characters are too many, and the refused call leaves the old name in place. The
    // name is shared by the whole process, so a change here would reach the other tests as well.
    EXPECT_EQ(kFsTooLong, ZWFile::SetAppFolderName(std::string(64, 'x').c_str()));
    EXPECT_STREQ("Quillane", ZWFile::GetAppFolderName());
}

TEST(FileInterface, LocationOperations) {
    qntest::TempDir dir;
    mkdir(dir.file("Logs").c_str(), 0755);
    // The trailing slash makes the path name a folder; FullPath gives it back without the slash.
    DiskPtr f = DiskAt(dir.file("Logs") + "/");
    EXPECT_TRUE(f->NamesFolder());
    EXPECT_EQ(dir.file("Logs"), f->FullPath());
    EXPECT_EQ(0, f->ChangeFolder("Sub", true));
    EXPECT_EQ(dir.file("Logs/Sub"), f->FullPath());
    EXPECT_EQ(0, f->SetParentFolder());
    EXPECT_EQ(dir.file("Logs"), f->FullPath());
    // Nothing here makes Sub on disk, and with false the step fails where it succeeded with true.
    // A failed change empties the location instead of keeping the old one.
    EXPECT_EQ(kFsNotFound, f->ChangeFolder("Sub", false));
    EXPECT_EQ("", f->FullPath());

    DiskPtr g = DiskAt(dir.file("Logs/a.log"));
    // The file may be absent as long as its folder exists; a path in a missing folder gives
    // kFsNotFound, as the last check of this group shows.
    EXPECT_FALSE(g->Exists());
    EXPECT_EQ(dir.file("Logs/a.log"), g->FullPath());
    std::string part;
    // A negative index counts from the end, so -1 is the innermost folder.
    EXPECT_EQ(0, g->GetFolderPart(-1, &part));
    EXPECT_EQ("Logs", part);
    EXPECT_EQ(kFsNotFound, DiskAt(dir.file("NoSuch/a.log"))->SetPathC(dir.file("NoSuch/a.log").c_str()));

    DiskPtr parts(CDiskFile::New());
    // The extension is passed without its dot, which is put in when the parts are joined. An empty
    // extension adds no dot, so the second call gives plain "server".
    EXPECT_EQ(0, parts->SetPathParts(P(dir.path()).data(), P("Logs").data(), P("server").data(), P("log").data()));
    EXPECT_EQ(dir.file("Logs/server.log"), parts->FullPath());
    EXPECT_EQ(0, parts->SetPathParts(P(dir.path()).data(), P("Logs").data(), P("server").data(), P("").data()));
    EXPECT_EQ("server", parts->NameText());
    ASSERT_EQ(0, parts->SetName("archive.tar.gz", false));
    // Each part is a length byte and up to 255 characters, hence 256 bytes.
    unsigned char drive[256], folder[256], base[256], ext[256];
    EXPECT_EQ(0, parts->GetPathParts(drive, folder, base, ext));
    EXPECT_EQ("", FromP(drive));
    EXPECT_EQ(dir.file("Logs"), FromP(folder));
    EXPECT_EQ("archive", FromP(base));
    // The name is split at its first dot, so the whole of ".tar.gz" counts as the extension.
    EXPECT_EQ(".tar.gz", FromP(ext));

    // With true, the colon and the question mark are taken out of the name instead of making the
    // call fail.
    EXPECT_EQ(0, parts->SetName("a:b?c", true));
    EXPECT_EQ("abc", parts->NameText());
    // A name of 256 characters is too long, and this failure too leaves the object without a path.
    EXPECT_EQ(kFsNotFound, parts->SetName(std::string(256, 'n').c_str(), false));
    EXPECT_EQ("", parts->FullPath());
}

}  // namespace

namespace {

TEST_F(LocationTest, MergedListingSkipsNamesSeenInEarlierPlaces) {
    std::filesystem::create_directories(home.documentsDir() + "/Quillane/Data");
    std::filesystem::create_directories(home.configDir() + "/Data");
    qntest::WriteFileBytes(home.documentsDir() + "/Quillane/Data/b", "1");
    qntest::WriteFileBytes(home.documentsDir() + "/Quillane/Data/a", "1");
    qntest::WriteFileBytes(home.configDir() + "/Data/b", "3");
    qntest::WriteFileBytes(home.configDir() + "/Data/c", "3");
    DiskPtr f(CDiskFile::New());
    // Without a file name the location stands for the folder Data in all the places searched.
    ASSERT_EQ(0, f->SetLocation("Data", nullptr));
    std::vector<std::string> names;
    FolderEntry entry;
    // ListFirstAll starts the walk and ListNextAll carries it on until a status other than 0 ends
    // it. Documents comes before the settings folder, so b is reported once, from Documents, and
    // only c is added from the settings. Within Documents a comes before b although b was written
    // first.
    for (StatusCode e = f->ListFirstAll(&entry, 0); e == 0; e = f->ListNextAll(&entry)) names.push_back(entry.name);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), names);
}

}  // namespace

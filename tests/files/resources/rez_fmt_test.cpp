// Resource containers on disk: the exact bytes of new, changed and emptied files, rejection of
// damaged files, rewrites that move data, and saves that fail without touching the old file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "files/resources/rez_fmt.h"
#include "rez_test_util.h"
#include "runtime/services/address_utils.h"
#include "support/test_support.h"

using namespace reztest;

namespace {

// The tests' usual resource type. Its four characters must match the literal "TEST" that
// TestContainer and the shared-data case write by hand, or the byte comparisons fail.
constexpr FourCC kTest = MakeFourCC('T', 'E', 'S', 'T');

// Global because the sink is a plain function that is handed no context. SetUp empties it, so a
// test sees only its own messages.
std::vector<std::string> gTrace;
void CaptureTrace(int level, const std::string& text) {
    // Messages above level 3 are dropped. The consistency messages checked in this file pass, as
    // the trace hook test at the end sees one arrive with level 2.
    if (level <= 3) gTrace.push_back(text);
}

class RezFmtTest : public ::testing::Test {
protected:
    void SetUp() override {
        gTrace.clear();
        // Installing a sink returns the one it replaces. TearDown puts that back, so tests outside
        // this fixture do not write into gTrace.
        previousSink_ = SetRezTraceSink(CaptureTrace);
    }
    void TearDown() override { SetRezTraceSink(previousSink_); }

    // A new container at `path`, created and kept open.
    CRezFmt* CreateAt(const std::string& path) {
        ZWFile* file = DiskFileAt(path);
        CRezFmt* rez = new CRezFmt();
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, so they compile
        // only in void functions. A failure here is recorded and the test goes on.
        EXPECT_EQ(rez->Create(&file, 0, 0), kNoErr);
        // A successful Create clears the caller's pointer. From here the test disposes only the
        // container, not the file object.
        EXPECT_EQ(file, nullptr);
        return rez;
    }
    // Opens the file at `path` and returns Open's status. On success the caller must dispose
    // `*out`; on failure `*out` is null and nothing is left to clean up.
    StatusCode OpenAt(const std::string& path, CRezFmt** out, bool readOnly = false) {
        ZWFile* file = DiskFileAt(path);
        CRezFmt* rez = new CRezFmt();
        StatusCode err = rez->Open(&file, readOnly);
        // A failed Open leaves the file object with the caller, so it is disposed here. The null
        // check covers the case where the container has kept it.
        if (file) file->Dispose();
        if (err) {
            rez->Dispose();
            *out = nullptr;
        } else {
            *out = rez;
        }
        return err;
    }

    qntest::TempDir dir_;
    RezTraceSink previousSink_ = nullptr;
};

// The empty container: header 256, 256, 0, 30; 240 zero bytes; the header again, 8 zero bytes,
// type-list offset 28, name-list offset 30, no types (0xFFFF).
const std::string kEmpty = [] {
    // Each literal with zero bytes is given an explicit length, because the one-argument string
    // constructor would stop at the first zero and yield an empty string.
    std::string s("\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x1E", 16);
    s += std::string(240, '\0');
    s += std::string("\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x1E", 16);
    s += std::string("\x00\x00\x00\x00\x00\x00\x00\x00\x00\x1C\x00\x1E\xFF\xFF", 14);
    return s;
}();

const std::string kTenBytes = "0123456789";

// 'TEST' 128 with ten bytes: data at 256, map at 270, data length 14, map length 50 (54 named).
std::string TestContainer(bool named) {
    std::string data;
    // The data area holds each resource as a four-byte big-endian length followed by its bytes, so
    // ten bytes take 14.
    Put32(&data, 10);
    data += kTenBytes;
    std::string entries = "TEST";
    // Counts are stored less one: 0 means one resource. The same holds for the type count, where 0
    // passed to Container below means one type and 0xFFFF in kEmpty means none.
    Put16(&entries, 0);   // one resource
    Put16(&entries, 10);  // its reference list, 2 + 8 bytes from the type list
    Put16(&entries, 128);
    // This is an offset into the name list, so 0 is the first name there; 0xFFFF marks a resource
    // without a name.
    Put16(&entries, named ? 0 : 0xFFFF);
    // One 32-bit field holds both: the attributes in the top byte and the data offset in the low
    // 24 bits. The offset counts from the start of the data area and points at the length field.
    Put32(&entries, 0);   // attributes 0, data offset 0
    Put32(&entries, 0);   // no handle
    // Names are a length byte and then the text. The literal is split because a hex escape takes
    // every hex digit that follows, and a, b and c are hex digits.
    return Container(data, entries, named ? std::string("\x03" "abc") : std::string(), 0);
}

TEST_F(RezFmtTest, NewContainerIsTheEmptyFile) {
    // 16 header bytes, 240 zero bytes, 16 bytes of repeated header and 14 closing map bytes make
    // 286.
    ASSERT_EQ(kEmpty.size(), 286u);
    const std::string path = dir_.file("new.rez");
    CRezFmt* rez = CreateAt(path);
    // UpdateFile is not called: creating and disposing a container must be enough to leave a
    // complete, openable file.
    rez->Dispose();
    EXPECT_EQ(qntest::ReadFileBytes(path), kEmpty);
    CRezFmt* reopened = nullptr;
    ASSERT_EQ(OpenAt(path, &reopened), kNoErr);
    EXPECT_TRUE(reopened->Map().types.empty());
    reopened->Dispose();
}

TEST_F(RezFmtTest, AddNameAndRemoveGiveTheExactFiles) {
    const std::string path = dir_.file("one.rez");
    CRezFmt* rez = CreateAt(path);
    ASSERT_EQ(rez->AddResource(HandleOf(kTenBytes), kTest, 128, nullptr), kNoErr);
    EXPECT_TRUE(rez->IsChanged());
    ASSERT_EQ(rez->UpdateFile(), kNoErr);
    EXPECT_FALSE(rez->IsChanged());
    std::string bytes = qntest::ReadFileBytes(path);
    // 256 bytes before the data, 14 of data and a map of 50: 30 fixed bytes, 8 for the type entry
    // and 12 for the reference.
    ASSERT_EQ(bytes.size(), 320u);
    EXPECT_EQ(bytes, TestContainer(false));

    // Naming alone counts as a change to save. The file grows by four bytes, the length byte and
    // "abc", from 320 to 324.
    ASSERT_EQ(rez->SetResourceName(kTest, 128, PStr("abc")), kNoErr);
    ASSERT_EQ(rez->UpdateFile(), kNoErr);
    EXPECT_EQ(qntest::ReadFileBytes(path), TestContainer(true));

    // Removing the last resource of a type must also drop the type entry, since the stored count
    // has no way to say "a type with no resources" apart from wrapping to 0xFFFF.
    ASSERT_EQ(rez->RemoveResource(kTest, 128), kNoErr);
    ASSERT_EQ(rez->UpdateFile(), kNoErr);
    EXPECT_EQ(qntest::ReadFileBytes(path), kEmpty);
    rez->Dispose();
}

TEST_F(RezFmtTest, NamedAddReadsBack) {
    const std::string path = dir_.file("named.rez");
    CRezFmt* rez = CreateAt(path);
    ASSERT_EQ(rez->AddResource(HandleOf(kTenBytes), kTest, 128, PStr("abc")), kNoErr);
    ASSERT_EQ(rez->UpdateFile(), kNoErr);
    rez->Dispose();
    EXPECT_EQ(qntest::ReadFileBytes(path), TestContainer(true));

    CRezFmt* reopened = nullptr;
    ASSERT_EQ(OpenAt(path, &reopened, true), kNoErr);
    MemHandle h = reopened->GetNamedResource(kTest, PStr("ABC"));  // names ignore case
    EXPECT_EQ(BytesOf(h), kTenBytes);
    EXPECT_EQ(reopened->GetResource(kTest, 128), h);  // cached: the same handle again
    // The size is that of the resource's own bytes and leaves out the four-byte length in front of
    // them.
    EXPECT_EQ(reopened->GetResourceSize(kTest, 128), 10);
    // 40000 is above 32767, the largest signed 16-bit id. The lookup must find nothing, and not
    // wrap to 40000 - 65536 = -25536.
    EXPECT_EQ(reopened->GetResource(kTest, 40000), 0u);  // ids are 16-bit
    int32_t position = 0, length = 0;
    EXPECT_EQ(reopened->GetResourceLocation(kTest, 128, nullptr, &position, &length), kNoErr);
    // The position is that of the first content byte: data area at 256, plus offset 0, plus 4 for
    // the length field.
    EXPECT_EQ(position, 260);
    EXPECT_EQ(length, 10);
    reopened->Dispose();
}

TEST_F(RezFmtTest, DamagedFilesAreRejected) {
    struct Case {
        const char* what;
        std::string bytes;
        StatusCode expected;
        const char* trace;
    };
    std::string trailing = TestContainer(false) + "x";
    std::string farMap = TestContainer(false);
    // The map offset is the second header field, big-endian in bytes 4 to 7. Changing its top byte
    // turns 270 (0x0000010E) into 0x1000010E.
    farMap[4] = 0x10;  // map offset 0x1000010E, beyond the file
    std::string badList = TestContainer(false);
    // The map starts at 270 and its first type entry 30 bytes later. Bytes 6 and 7 of that entry
    // hold the reference list offset, so this changes 10 to 11.
    badList[270 + 30 + 7] = 11;  // reference list not on an entry boundary
    std::string longName = TestContainer(true);
    // The file ends with the name's length byte and its three letters, so the fourth byte from the
    // end is the length. It now claims 9 characters where 3 remain.
    longName[longName.size() - 4] = 9;  // the name runs past the name list
    const Case cases[] = {
        {"byte after the map", trailing, 4111, "CRezFmt: Name/Ref size mismatch"},
        {"map offset beyond the file", farMap, 4702, nullptr},
        {"ten-byte file", std::string(10, '\0'), 4107, nullptr},
        {"reference list offset", badList, 4111, "CRezFmt: Typelist corrupt"},
        {"name past the name list", longName, 4111, "CRezFmt: Bad name offset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a message left by an earlier case could satisfy the search below; two of
        // the cases expect no particular message at all.
        gTrace.clear();
        const std::string path = dir_.file("damaged.rez");
        qntest::WriteFileBytes(path, c.bytes);
        ZWFile* file = DiskFileAt(path);
        CRezFmt* rez = new CRezFmt();
        EXPECT_EQ(rez->Open(&file, true), c.expected);
        EXPECT_NE(file, nullptr);  // a failed open leaves the file object with the caller
        if (file) {
            EXPECT_FALSE(file->IsOpen());
            file->Dispose();
        }
        if (c.trace) {
            // The search compares whole strings, so the message text must match exactly, prefix
            // included.
            EXPECT_NE(std::find(gTrace.begin(), gTrace.end(), c.trace), gTrace.end());
        }
        rez->Dispose();
    }
}

// Each length here replaces the correct value 10 in a file that is otherwise valid, so the refusal
// can come only from the length check.
TEST_F(RezFmtTest, BadDataLengthsAreRejected) {
    // Lengths in front of the data that are negative or reach past the data area.
    for (uint32_t stored : {0xFFFFFFF6u, 11u, 0x7FFFFFFFu}) {
        // 0xFFFFFFF6 is -10 when read as signed. 11 is one byte too many, as 4 + 11 = 15 exceeds
        // the 14-byte data area. 0x7FFFFFFF would overflow a signed 32-bit sum once the 4 is
        // added.
        SCOPED_TRACE(stored);
        std::string bytes = TestContainer(false);
        bytes[256] = char(stored >> 24);
        bytes[257] = char(stored >> 16);
        bytes[258] = char(stored >> 8);
        bytes[259] = char(stored);
        const std::string path = dir_.file("length.rez");
        qntest::WriteFileBytes(path, bytes);
        CRezFmt* rez = nullptr;
        EXPECT_EQ(OpenAt(path, &rez, true), 4702);
    }
    // Two references sharing one resource's bytes.
    std::string data;
    Put32(&data, 10);
    data += kTenBytes;
    std::string entries = "TEST";
    // Stored less one, so two references follow. Both are given data offset 0, and thus claim the
    // same 14 bytes.
    Put16(&entries, 1);
    Put16(&entries, 10);
    for (uint16_t id : {1, 2}) {
        Put16(&entries, id);
        Put16(&entries, 0xFFFF);
        Put32(&entries, 0);
        Put32(&entries, 0);
    }
    const std::string path = dir_.file("shared.rez");
    qntest::WriteFileBytes(path, Container(data, entries, "", 0));
    CRezFmt* rez = nullptr;
    EXPECT_EQ(OpenAt(path, &rez, true), 4702);
}

TEST_F(RezFmtTest, RewritesCompactAndMoveGrownData) {
    const std::string path = dir_.file("moves.rez");
    CRezFmt* rez = CreateAt(path);
    ASSERT_EQ(rez->AddResource(HandleOf("aaaa"), kTest, 1, nullptr), kNoErr);
    ASSERT_EQ(rez->AddResource(HandleOf("bbbb"), kTest, 2, nullptr), kNoErr);
    ASSERT_EQ(rez->AddResource(HandleOf("cccc"), kTest, 3, nullptr), kNoErr);
    ASSERT_EQ(rez->UpdateFile(), kNoErr);
    auto dataArea = [&] {
        std::string b = qntest::ReadFileBytes(path);
        // Cuts out the data area: it starts at 256, and the map after it takes 30 fixed bytes, 8
        // for one type and 36 for three references of 12. This holds only while the container has
        // exactly three unnamed resources of one type.
        return b.substr(256, b.size() - 256 - (30 + 8 + 36));
    };
    EXPECT_EQ(dataArea(), std::string("\0\0\0\4aaaa\0\0\0\4bbbb\0\0\0\4cccc", 24));

    // Shrinking the first rewrites it in place and moves the later ones down.
    SetHandleBytes("a", rez->GetResource(kTest, 1), 1);
    // Editing the handle's bytes does not by itself mark the resource for saving; the container is
    // told here, before UpdateFile.
    ASSERT_EQ(rez->ChangedResource(kTest, 1), kNoErr);
    ASSERT_EQ(rez->UpdateFile(), kNoErr);
    // The first entry shrinks from 8 bytes to 5, so the area is 5 + 8 + 8 = 21 bytes with no gap
    // left.
    EXPECT_EQ(dataArea(), std::string("\0\0\0\1a\0\0\0\4bbbb\0\0\0\4cccc", 21));

    // Growing the second moves it to the end.
    SetHandleBytes("BBBBBB", rez->GetResource(kTest, 2), 6);
    ASSERT_EQ(rez->ChangedResource(kTest, 2), kNoErr);
    ASSERT_EQ(rez->UpdateFile(), kNoErr);
    // 5 + 8 + 10 = 23 bytes: "cccc" closes up behind the first entry and the grown one follows.
    // File order now differs from id order, so the reopened container must find each by its stored
    // offset.
    EXPECT_EQ(dataArea(), std::string("\0\0\0\1a\0\0\0\4cccc\0\0\0\6BBBBBB", 23));
    rez->Dispose();

    CRezFmt* reopened = nullptr;
    ASSERT_EQ(OpenAt(path, &reopened, true), kNoErr);
    EXPECT_EQ(BytesOf(reopened->GetResource(kTest, 2)), "BBBBBB");
    EXPECT_EQ(BytesOf(reopened->GetResource(kTest, 3)), "cccc");
    reopened->Dispose();
}

TEST_F(RezFmtTest, SavesOneAfterAnotherGoOnWithTheNewFile) {
    const std::string path = dir_.file("again.rez");
    CRezFmt* rez = CreateAt(path);
    ASSERT_EQ(rez->AddResource(HandleOf("aaaa"), kTest, 1, nullptr), kNoErr);
    ASSERT_EQ(rez->AddResource(HandleOf("bbbb"), kTest, 2, nullptr), kNoErr);
    // Set after Create and before the first save, so the mode has to be carried over from the file
    // on disk to the one that replaces it.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(rez->UpdateFile(), kNoErr);
    struct stat first {};
    ASSERT_EQ(stat(path.c_str(), &first), 0);
    EXPECT_EQ(first.st_mode & 07777, 0640u);  // the replaced file's mode is kept
    const std::string saved = qntest::ReadFileBytes(path);

    // Each save replaces the file; the unchanged resource comes through every one of them, and
    // the container reads from the file that now bears the name.
    for (const char* text : {"xy", "zzzzzz", "q"}) {
        // The lengths go from 4 to 2, 6 and 1, so the loop covers both shrinking and growing
        // saves.
        SetHandleBytes(text, rez->GetResource(kTest, 2), static_cast<uint32_t>(std::strlen(text)));
        ASSERT_EQ(rez->ChangedResource(kTest, 2), kNoErr);
        ASSERT_EQ(rez->UpdateFile(), kNoErr);
        // Purging drops the cached bytes, so the next two lookups have to read from the file.
        // Without it they could pass on what was still in memory.
        rez->PurgeResources();
        EXPECT_EQ(BytesOf(rez->GetResource(kTest, 1)), "aaaa");
        EXPECT_EQ(BytesOf(rez->GetResource(kTest, 2)), text);
    }
    struct stat last {};
    ASSERT_EQ(stat(path.c_str(), &last), 0);
    EXPECT_NE(last.st_ino, first.st_ino);
    EXPECT_EQ(last.st_mode & 07777, 0640u);
    // Back to the first bytes: the same file as the first save wrote.
    SetHandleBytes("bbbb", rez->GetResource(kTest, 2), 4);
    ASSERT_EQ(rez->ChangedResource(kTest, 2), kNoErr);
    ASSERT_EQ(rez->UpdateFile(), kNoErr);
    rez->Dispose();
    EXPECT_EQ(qntest::ReadFileBytes(path), saved);
    CRezFmt* reopened = nullptr;
    ASSERT_EQ(OpenAt(path, &reopened, true), kNoErr);
    EXPECT_EQ(BytesOf(reopened->GetResource(kTest, 1)), "aaaa");
    EXPECT_EQ(BytesOf(reopened->GetResource(kTest, 2)), "bbbb");
    reopened->Dispose();
    // No temporary is left beside the file.
    DIR* folder = opendir(dir_.path().c_str());
    ASSERT_NE(folder, nullptr);
    while (const dirent* e = readdir(folder)) EXPECT_NE(std::string(e->d_name).rfind(".again.rez.", 0), 0u) << e->d_name;
    closedir(folder);
}

TEST_F(RezFmtTest, NothingChangedWritesNothing) {
    const std::string path = dir_.file("same.rez");
    CRezFmt* rez = CreateAt(path);
    ASSERT_EQ(rez->AddResource(HandleOf(kTenBytes), kTest, 128, nullptr), kNoErr);
    ASSERT_EQ(rez->UpdateFile(), kNoErr);
    // A rewrite replaces the file (a new inode); no change must leave the file alone.
    struct stat before {}, after {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    EXPECT_EQ(rez->UpdateFile(), kNoErr);
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    rez->Dispose();
}

TEST_F(RezFmtTest, DuplicatesDetachAndForeignRelease) {
    const std::string path = dir_.file("dup.rez");
    CRezFmt* rez = CreateAt(path);
    ASSERT_EQ(rez->AddResource(HandleOf("first"), kTest, 5, nullptr), kNoErr);
    // A second resource with the same type and id is accepted, not refused and not merged with the
    // first.
    ASSERT_EQ(rez->AddResource(HandleOf("second"), kTest, 5, nullptr), kNoErr);
    ASSERT_EQ(rez->UpdateFile(), kNoErr);
    EXPECT_EQ(BytesOf(rez->GetResource(kTest, 5)), "first");  // lookups take the first entry

    MemHandle cached = rez->GetResource(kTest, 5);
    // Detaching hands ownership to the caller, which is why the test frees this handle itself
    // further down. The container then loads the resource afresh on the next lookup.
    MemHandle detached = rez->GetDetachedResource(kTest, 5);
    EXPECT_EQ(detached, cached);  // the cached handle itself is handed over
    MemHandle again = rez->GetResource(kTest, 5);
    EXPECT_NE(again, 0u);
    EXPECT_EQ(BytesOf(again), "first");

    CRezFmt* other = CreateAt(dir_.file("other.rez"));
    MemHandle foreign = again;
    // Only the container that holds a handle may release it. The refusal must leave both the
    // caller's variable and the handle's bytes as they were.
    EXPECT_EQ(other->ReleaseResource(&foreign), 4705);
    EXPECT_EQ(foreign, again);
    EXPECT_EQ(BytesOf(again), "first");  // nothing freed
    EXPECT_EQ(rez->ReleaseResource(&foreign), kNoErr);
    // A successful release zeroes the caller's variable, so the stale handle cannot be used by
    // mistake. `again` still holds the old value and must not be used after this.
    EXPECT_EQ(foreign, 0u);
    FreeHandle(&detached);
    other->Dispose();
    rez->Dispose();
}

TEST_F(RezFmtTest, PurgedResourcesAreReadAgain) {
    const std::string path = dir_.file("purge.rez");
    CRezFmt* rez = CreateAt(path);
    ASSERT_EQ(rez->AddResource(HandleOf(kTenBytes), kTest, 1, nullptr), kNoErr);
    ASSERT_EQ(rez->UpdateFile(), kNoErr);
    MemHandle h = rez->GetResource(kTest, 1);
    // A purge discards the bytes but keeps the handle valid, so handles taken earlier stay usable
    // once GetResource has refilled them.
    rez->PurgeResources();
    EXPECT_TRUE(IsHandlePurged(h));
    EXPECT_EQ(rez->GetResource(kTest, 1), h);
    EXPECT_EQ(BytesOf(h), kTenBytes);
    SetHandleBytes("xx", h, 2);
    // The edit was never reported with ChangedResource, and reloading overwrites it with the ten
    // bytes from the file, in the same handle.
    EXPECT_EQ(rez->ReloadResource(h), kNoErr);
    EXPECT_EQ(BytesOf(h), kTenBytes);
    rez->Dispose();
}

TEST_F(RezFmtTest, SavingThroughALinkReplacesTheFileItNames) {
    const std::string target = dir_.file("target.rez");
    CreateAt(target)->Dispose();
    const std::string link = dir_.file("link.rez");
    // A save replaces the file instead of writing into it. If the replacement took the link's own
    // path, the link would become a regular file and the target would keep its old bytes.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    CRezFmt* rez = nullptr;
    ASSERT_EQ(OpenAt(link, &rez), kNoErr);
    ASSERT_EQ(rez->AddResource(HandleOf(kTenBytes), kTest, 128, nullptr), kNoErr);
    ASSERT_EQ(rez->UpdateFile(), kNoErr);
    rez->Dispose();
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and report the target's type.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(qntest::ReadFileBytes(target), TestContainer(false));
}

TEST_F(RezFmtTest, TooMuchDataIsAFailedSaveThatKeepsTheFile) {
    const std::string path = dir_.file("big.rez");
    CRezFmt* rez = CreateAt(path);
    ASSERT_EQ(rez->AddResource(HandleOf(kTenBytes), kTest, 1, nullptr), kNoErr);
    ASSERT_EQ(rez->UpdateFile(), kNoErr);
    const std::string before = qntest::ReadFileBytes(path);

    // 16 MB of data fills the 24-bit offsets: the resource after it cannot be placed.
    MemHandle big = AllocHandleClear(0xFFFFFF);
    ASSERT_NE(big, 0u);
    ASSERT_EQ(rez->AddResource(big, kTest, 2, nullptr), kNoErr);
    ASSERT_EQ(rez->AddResource(HandleOf("late"), kTest, 3, nullptr), kNoErr);
    EXPECT_EQ(rez->UpdateFile(), 4704);
    EXPECT_EQ(qntest::ReadFileBytes(path), before);
    // A failed save must keep the changes pending, or the retry below would find nothing to write
    // and "late" would be lost.
    EXPECT_TRUE(rez->IsChanged());

    // Taking the big one out again lets the save go through.
    ASSERT_EQ(rez->RemoveResource(kTest, 2), kNoErr);
    EXPECT_EQ(rez->UpdateFile(), kNoErr);
    rez->Dispose();
    CRezFmt* reopened = nullptr;
    ASSERT_EQ(OpenAt(path, &reopened, true), kNoErr);
    EXPECT_EQ(BytesOf(reopened->GetResource(kTest, 3)), "late");
    EXPECT_EQ(BytesOf(reopened->GetResource(kTest, 1)), kTenBytes);
    reopened->Dispose();
}

TEST_F(RezFmtTest, ReadOnlyContainerRefusesToSave) {
    const std::string path = dir_.file("ro.rez");
    CreateAt(path)->Dispose();
    CRezFmt* rez = nullptr;
    ASSERT_EQ(OpenAt(path, &rez, true), kNoErr);
    // Adding works in memory even in a read-only container; the refusal comes only when the change
    // is to be written.
    ASSERT_EQ(rez->AddResource(HandleOf(kTenBytes), kTest, 1, nullptr), kNoErr);
    EXPECT_NE(rez->UpdateFile(), kNoErr);
    EXPECT_EQ(qntest::ReadFileBytes(path), kEmpty);
    rez->Dispose();
}

TEST_F(RezFmtTest, TypesAndIdsCanBeChanged) {
    const std::string path = dir_.file("types.rez");
    CRezFmt* rez = CreateAt(path);
    const FourCC kOther = MakeFourCC('O', 'T', 'H', 'R');
    ASSERT_EQ(rez->AddResource(HandleOf("x"), kTest, 1, nullptr), kNoErr);
    ASSERT_EQ(rez->SetResourceId(kTest, 1, -7), kNoErr);
    // The resource is addressed by its new id -7, as the change of id takes effect at once in
    // memory, before any save.
    ASSERT_EQ(rez->SetResourceType(kTest, -7, kOther), kNoErr);
    ASSERT_EQ(rez->UpdateFile(), kNoErr);
    rez->Dispose();
    CRezFmt* reopened = nullptr;
    ASSERT_EQ(OpenAt(path, &reopened, true), kNoErr);
    EXPECT_EQ(reopened->GetResource(kTest, 1), 0u);
    EXPECT_EQ(BytesOf(reopened->GetResource(kOther, -7)), "x");
    Str255 name;
    EXPECT_EQ(reopened->GetResourceName(kOther, -7, name), kNoErr);
    // A Str255 keeps its length in its first byte, so 0 means the name is empty. Asking for the
    // name of an unnamed resource succeeds.
    EXPECT_EQ(name[0], 0);
    std::vector<FourCC> types;
    reopened->ForEachType(
        [](FourCC t, void* user) {
            static_cast<std::vector<FourCC>*>(user)->push_back(t);
            return 0;
        },
        &types);
    EXPECT_EQ(types, std::vector<FourCC>{kOther});
    // The only resource of this type was moved to another, so the type is gone from the file and
    // there is nothing to visit. The code is the same as for releasing another container's handle.
    EXPECT_EQ(reopened->ForEachResource(kTest, nullptr, nullptr), 4705);
    reopened->Dispose();
}

}  // namespace

namespace {

std::vector<std::pair<int, std::string>> gHookLines;
int CaptureTraceHook(int level, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    // The size limit cuts longer messages at 511 characters and keeps the terminator.
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    gHookLines.emplace_back(level, buffer);
    return 1;
}

// A plain TEST, not the fixture, so CaptureTrace is not installed as the sink and the message
// takes the usual way to TraceHook.
TEST(RezTrace, ConsistencyMessagesGoThroughTheTraceHook) {
    qntest::TempDir dir;
    const std::string path = dir.file("trailing.rez");
    qntest::WriteFileBytes(path, TestContainer(false) + "x");
    TraceHookProc previous = TraceHook;
    TraceHook = CaptureTraceHook;
    gHookLines.clear();
    ZWFile* file = DiskFileAt(path);
    CRezFmt* rez = new CRezFmt();
    EXPECT_EQ(rez->Open(&file, true), 4111);
    // The hook is global, so it is put back before the ASSERT below, which could leave the test
    // early.
    TraceHook = previous;
    rez->Dispose();
    if (file) file->Dispose();
    // Exactly one message is expected for this damage. The ASSERT also guards the indexing that
    // follows.
    ASSERT_EQ(gHookLines.size(), 1u);
    EXPECT_EQ(gHookLines[0].first, 2);
    EXPECT_EQ(gHookLines[0].second, "CRezFmt: Name/Ref size mismatch");
}

}  // namespace

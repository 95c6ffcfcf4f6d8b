// Address lists from drops: local files, links, refused entries and lists, and the drop's file
// list as DragQueryFileMb reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/uri_list.h"

namespace {

TEST(DropData, UriListEntriesBecomeFilesOrLinks) {
    // A file entry counts as local with no host, an empty host or localhost in any case, and its
    // path must be absolute. Escapes are decoded to bytes, so %C3%A9 gives the two bytes of one
    // UTF-8 letter. A %00, a non-hex escape or one cut short drops the entry.
    const struct {
        const char* entry;
        const char* file;  // null: no file
        bool link;
    } cases[] = {
        {"file:///logs/a%20b.log", "/logs/a b.log", false},
        {"file://localhost/logs/c.qnl", "/logs/c.qnl", false},
        {"FILE://LocalHost/x", "/x", false},
        {"file:/x/y", "/x/y", false},
        {"file:///caf%C3%A9", "/caf\xC3\xA9", false},
        {"file://otherhost/x", nullptr, false},
        {"file:relative/x", nullptr, false},
        {"relative/x", nullptr, false},
        {"file:///a%00b", nullptr, false},
        {"file:///a%zz", nullptr, false},
        {"file:///a%2", nullptr, false},
        {"http://example.com/p.png", nullptr, true},
        {"https://example.com/", nullptr, true},
        {"# comment", nullptr, false},
    };
    for (const auto& c : cases) {
        // Fresh vectors for each case, so the counts speak of this entry alone.
        std::vector<std::string> files, links;
        // The call returns true even when the entry is refused: a refused entry is left out
        // without failing the list.
        ASSERT_TRUE(ParseUriList(std::string(c.entry) + "\r\n", &files, &links)) << c.entry;
        if (c.file) {
            ASSERT_EQ(files.size(), 1u) << c.entry;
            EXPECT_EQ(files[0], c.file);
        } else {
            EXPECT_TRUE(files.empty()) << c.entry;
        }
        EXPECT_EQ(links.size(), c.link ? 1u : 0u) << c.entry;
    }
}

TEST(DropData, ListsTooLargeOrTooLongAreRefusedWhole) {
    std::vector<std::string> files, links;
    std::string many;
    // These entries end in a bare LF, which separates them as well as CR LF does.
    for (int i = 0; i < 5000; ++i) many += "file:///f" + std::to_string(i) + "\n";
    // The list is refused as a whole: not even the entries below the limit are handed over.
    EXPECT_FALSE(ParseUriList(many, &files, &links));
    EXPECT_TRUE(files.empty());
    // The path alone has kUriListMaxBytes bytes, so the eight of the prefix take this single entry
    // over the limit.
    std::string huge = "file:///" + std::string(kUriListMaxBytes, 'a');
    EXPECT_FALSE(ParseUriList(huge, &files, &links));
    // exactly the limit of entries passes
    std::string limit;
    // The same path each time: repeated entries are kept and counted one by one.
    for (size_t i = 0; i < kUriListMaxEntries; ++i) limit += "file:///f\n";
    EXPECT_TRUE(ParseUriList(limit, &files, &links));
    EXPECT_EQ(files.size(), kUriListMaxEntries);
    // a list of only refused entries gives no files
    EXPECT_TRUE(ParseUriList("file://otherhost/x\nrelative/x\nfile:///%00\n", &files, &links));
    // files still held the full list from the call before, so this also shows that a call empties
    // its output first.
    EXPECT_TRUE(files.empty());
}

TEST(DropData, DragQueryFileMbCountsAndCopiesPaths) {
    DroppedFileList drop;
    std::vector<std::string> links;
    ASSERT_TRUE(ParseUriList("file:///logs/a%20b.log\r\nfile:///logs/c.qnl\r\n", &drop.paths, &links));
    // The index 0xFFFFFFFF asks for the number of files instead of a path.
    EXPECT_EQ(DragQueryFileMb(&drop, 0xFFFFFFFFu, nullptr, 0), 2u);
    char buf[8];
    // The result is the full length of the path without the NUL, 13 for "/logs/a b.log", even when
    // the buffer is too small. Eight bytes take seven characters and the NUL.
    EXPECT_EQ(DragQueryFileMb(&drop, 0, buf, sizeof buf), 13u);
    EXPECT_STREQ(buf, "/logs/a");
    char whole[64];
    EXPECT_EQ(DragQueryFileMb(&drop, 1, whole, sizeof whole), 11u);
    EXPECT_STREQ(whole, "/logs/c.qnl");
    // An index past the end gives 0, and so does a null list, even when asked for its count.
    EXPECT_EQ(DragQueryFileMb(&drop, 5, whole, sizeof whole), 0u);
    EXPECT_EQ(DragQueryFileMb(nullptr, 0xFFFFFFFFu, nullptr, 0), 0u);
}

}  // namespace

// The disk-use reader: calls of 100 lines, records by volume, totals and missing numbers.
#include "core/diskuse_reader.h"
#include "files/textfile.h"
#include "reader_fixture.h"

using readertest::ReaderTest;

namespace {

// Adds only a suite name to ReaderTest. Each test hands its text to Prepare, runs the reader, and
// checks the records, the lists by volume and the totals that Readers() holds.
class DiskUseReader : public ReaderTest {};

}  // namespace

TEST_F(DiskUseReader, TwoHundredFiftyLinesTakeCallsOfHundredHundredAndFifty) {
    std::string text;
    // A line holds user, volume, four numbers and a text. The third number is 10 on each line, so
    // its total at the end is 250 * 10 = 2500.
    for (int i = 0; i < 250; ++i) text += "u" + std::to_string(i) + "\tVOL1\t0\t0\t10\t1\t\n";
    InputFile& file = Prepare(text);
    ASSERT_EQ(file.record.Kind, kKindDiskUse);
    std::vector<size_t> after;
    int status = 0;
    do {
        // The status goes into the file's record before the next call, and 1 asks for another
        // call. The limit of ten calls ends the loop if the reader never finishes.
        status = file.record.ReaderStatus = app_.CallReader(file);
        after.push_back(Readers().DiskUseRecords.size());
    } while (status == 1 && after.size() < 10);
    EXPECT_EQ(after, (std::vector<size_t>{100, 200, 250}));
    EXPECT_EQ(GetAnalysisState().DiskUseDone, 1);
    EXPECT_EQ(GetAnalysisState().FilesDone, 1);
    EXPECT_EQ(GetAnalysisState().LinesRead, 0);  // this reader leaves the line count alone
    EXPECT_FALSE(file.file && file.file->IsOpen());
    EXPECT_EQ(Readers().DiskUseTotals.numbers[2], 2500);
}

TEST_F(DiskUseReader, OneUserOnTwoVolumes) {
    InputFile& file = Prepare("anna\tVOL1\t1\t2\t10240\t57\t\n"
                              "bob\tVOL1\t0\t0\t2048\t12\t\n"
                              "anna\tVOL2\t0\t0\t512\t3\tAdminUsers\n");
    ReadAll(file);
    const ReaderData& r = Readers();
    // Three lines give two users: anna's second line finds the id she already has, though it adds
    // a record under another volume.
    EXPECT_EQ(Analysis().UserIdTable.GetCount(), 2);
    ASSERT_EQ(r.DiskUseByVolume.at("VOL1").size(), 2u);
    ASSERT_EQ(r.DiskUseByVolume.at("VOL2").size(), 1u);
    const DiskUseRecord& second = r.DiskUseByVolume.at("VOL2")[0];
    EXPECT_EQ(second.user, User("anna"));
    EXPECT_EQ(second.numbers[2], 512);
    EXPECT_STREQ(second.text, "AdminUs");  // cut to its 7 characters
    EXPECT_EQ(r.DiskUseTotals.numbers[0], 1);
    // The total runs over both volumes: 10240 + 2048 + 512 = 12800.
    EXPECT_EQ(r.DiskUseTotals.numbers[2], 12800);
    EXPECT_EQ(Summary("diskuse.records"), "3");
}

TEST_F(DiskUseReader, MissingNumbersGiveARecordOfZeros) {
    InputFile& file = Prepare("anna\tVOL1\t1\t2\t3\t4\tx\n"
                              "bob\tVOL1\n"
                              "carl\n"
                              "dora\tVOL1\t5\tnot-a-number\t7\t8\ttext\n"
                              "\n"
                              "eve\tVOL1\t2147483647\t0\t0\t0\t\n"
                              "fred\tVOL1\t2147483647\t0\t0\t0\t\n");
    ReadAll(file);
    const std::vector<DiskUseRecord>& records = Readers().DiskUseRecords;
    // Lines too short for all fields still give a record, so the order is anna, bob, carl, dora,
    // eve, fred, and records[1] is bob, who has no numbers.
    ASSERT_EQ(records.size(), 6u);  // the empty line stores nothing
    for (int i = 0; i < 4; ++i) EXPECT_EQ(records[1].numbers[i], 0);
    EXPECT_STREQ(records[1].text, "");
    // A line without a second delimiter: its rest is the volume.
    EXPECT_EQ(Readers().DiskUseByVolume.count(""), 1u);
    // Numbers stop at the first that does not scan.
    EXPECT_EQ(records[3].numbers[0], 5);
    EXPECT_EQ(records[3].numbers[1], 0);
    // Dora's 7 comes after the text that does not scan, so it is not read, while the 5 before it
    // is kept.
    EXPECT_EQ(records[3].numbers[2], 0);
    // The sum 1 + 5 + 2147483647 is already too large for 32 bits; the total stays at the maximum
    // and does not wrap to a negative number, even when fred's line adds as much again.
    EXPECT_EQ(Readers().DiskUseTotals.numbers[0], INT32_MAX);
}

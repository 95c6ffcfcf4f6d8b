// The stored analysis records: sizes, byte offsets of the stored form, start values, and the
// counting that moves a finished file's counts into the run-wide record.
#include <gtest/gtest.h>

#include <cstring>

#include "core/analysis_records.h"

namespace {

// Pins the byte layout of the stored analysis records and the rules for counting logins into them.
// Tests fill a record, serialize it and read single numbers back at fixed offsets, so a moved or
// resized field fails here before it can misread stored data. The counting tests follow a login
// from CountFileLogin into a file's slots and blocks, and from there through
// AddFileIntoAnalysisState into the run-wide record, whose slots are ordered differently.
int32_t Int32At(const std::vector<uint8_t>& bytes, size_t offset) {
    int32_t v;
    // Copying works at any offset, aligned or not. Nothing checks the bounds, so offset + 4 must
    // not pass the end of the bytes.
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

}  // namespace

TEST(AnalysisRecords, StoredSizes) {
    // The last field checked below, SummaryView, sits at 3708 and takes four bytes, which gives
    // 3712.
    EXPECT_EQ(SerializeAnalysisState(AnalysisState{}).size(), 3712u);
    EXPECT_EQ(SerializeFileAnalysis(FileAnalysis{}).size(), 2636u);
    EXPECT_EQ(SerializeInputFile(InputFileRecord{}).size(), 108u);
    EXPECT_EQ(sizeof(ProcessingState), 20u);
}

// Starting and clearing lead to different states: a fresh record holds -1 and 4 in fields that a
// cleared one holds at 0.
TEST(AnalysisRecords, StartValuesAndClearing) {
    AnalysisState s{};
    InitAnalysisStateFields(s);
    EXPECT_EQ(s.RunMode, -1);
    EXPECT_EQ(s.LiveGroup, -1);
    EXPECT_EQ(s.AnalysisKind, 4);
    EXPECT_EQ(GetAnalysisState().AnalysisKind, 4);  // the global gets them before the program runs
    s.SettingsChanged = 1;
    // Every value is non-zero, so the zeros checked afterwards can only come from the clearing.
    ProcessingState p{1, 2, 3, 7, 19};
    ClearAnalysisState(s, p);
    EXPECT_EQ(s.RunMode, 0);
    EXPECT_EQ(s.AnalysisKind, 0);
    EXPECT_EQ(s.SettingsChanged, 0);
    EXPECT_EQ(p.State, 0);
    EXPECT_EQ(p.ReportStep, 0);
}

TEST(AnalysisRecords, StoredBytesPutFieldsAtTheirOffsetsAndZeroPointerSlots) {
    AnalysisState s{};
    s.HourlyLogins[kHbGateway][23] = 7;        // block 11 at 756 + 96 * 11, hour 23
    s.MonthlyLogins[kFbLdap][12] = 5;          // block 11 at 2292 + 52 * 11, month 12
    s.RemainingSeconds = 2.5;
    s.SummaryView = 3;
    // Both are given non-zero values so that the zeros read at 108 and 3032 prove something: these
    // slots are blanked in the stored form.
    s.FileChoiceList = 0x50000001;
    s.CurrentInput = 0x1234;
    const auto bytes = SerializeAnalysisState(s);
    // 756 + 1056 + 92 = 1904, the last hour of its block. The month below is likewise the last of
    // its block, at 2292 + 572 + 48 = 2912.
    EXPECT_EQ(Int32At(bytes, 756 + 96 * 11 + 4 * 23), 7);
    EXPECT_EQ(Int32At(bytes, 2292 + 52 * 11 + 4 * 12), 5);
    EXPECT_EQ(Int32At(bytes, 3708), 3);
    double d;
    std::memcpy(&d, bytes.data() + 3024, 8);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(Int32At(bytes, 108), 0);
    EXPECT_EQ(Int32At(bytes, 3032), 0);

    // Reloading reproduces every counter; a shorter stored record leaves the tail as it was.
    AnalysisState back{};
    back.SummaryView = 9;
    // 3000 bytes cover the hourly counter at 1904 but end before SummaryView at 3708, so the 7
    // arrives and the 9 stays.
    LoadAnalysisState(back, bytes.data(), 3000);
    EXPECT_EQ(back.HourlyLogins[kHbGateway][23], 7);
    EXPECT_EQ(back.SummaryView, 9);
    LoadAnalysisState(back, bytes.data(), bytes.size());
    EXPECT_EQ(back.SummaryView, 3);
    EXPECT_EQ(0, std::memcmp(SerializeAnalysisState(back).data(), bytes.data(), bytes.size()));
}

TEST(AnalysisRecords, InputFileConstructorValuesAndStoredForm) {
    InputFileRecord r;
    // Filling the record with junk first means a field the initializer forgets shows up as junk
    // and cannot pass as a lucky zero.
    std::memset(&r, 0xAB, sizeof r);
    InitInputFileRecord(r);
    EXPECT_EQ(r.MonthlyPeriod, -1);
    EXPECT_EQ(r.Index, -1);
    EXPECT_EQ(r.DatesVariable, -1);
    EXPECT_EQ(r.Kind, 0);
    std::strcpy(r.Name, "stats.log");
    r.Kind = kKindStatsFormat8;
    r.Size = 4096;
    // The first four stored bytes must come out as zero even with a non-zero File.
    r.File = 77;
    const auto bytes = SerializeInputFile(r);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 4)), "stats.log");
    EXPECT_EQ(Int32At(bytes, 80), 4096);
    EXPECT_EQ(Int32At(bytes, 88), 4);
    EXPECT_EQ(Int32At(bytes, 0), 0);
}

TEST(FileAnalysis, LoginCountsLandInTheirSlotsAndBlocks) {
    FileAnalysis f{};
    // Hour, weekday and month all take their highest valid value, the last slot of each block.
    f.RecordHour = 23;
    f.RecordWeekday = 7;  // Saturday
    f.RecordMonth = 12;
    ASSERT_TRUE(CountFileLogin(f, 12));  // LDAP
    ASSERT_TRUE(CountFileLogin(f, 11));  // Finger
    const auto bytes = SerializeFileAnalysis(f);
    // The two orders differ: among the login slots LDAP (10) comes before Finger (11), but among
    // the blocks Finger is 10 and LDAP 11. Using one index for both would swap the two protocols.
    EXPECT_EQ(Int32At(bytes, 364), 1);  // LDAP slot
    EXPECT_EQ(Int32At(bytes, 368), 1);  // Finger slot
    EXPECT_EQ(f.HourlyLogins[kFbLdap][23], 1);
    EXPECT_EQ(f.HourlyLogins[kFbFinger][23], 1);
    EXPECT_EQ(f.WeekdayLogins[11][7], 1);
    EXPECT_EQ(f.MonthlyLogins[10][12], 1);
    EXPECT_EQ(f.WeekdayTotal[7], 2);

    // The main protocol's blocks count only while its switch is on; the weekday total always.
    EXPECT_TRUE(CountFileLogin(f, 1, false));
    EXPECT_EQ(f.AccessLogins[0], 0);
    EXPECT_EQ(f.WeekdayTotal[7], 3);
}

TEST(FileAnalysis, OutOfRangeIndexesAreSkipped) {
    // Kind 4 lies inside the range 1 to 13 but belongs to no protocol. The other rows step just
    // outside a limit: kinds 0 and 14, hours -1 and 24, weekdays 0 and 8, months 0 and 13.
    struct Case { int kind; int hour, weekday, month; } cases[] = {
        {4, 1, 1, 1}, {0, 1, 1, 1}, {14, 1, 1, 1}, {-3, 1, 1, 1},
        {1, 24, 1, 1}, {1, -1, 1, 1}, {1, 1, 0, 1}, {1, 1, 8, 1}, {1, 1, 1, 0}, {1, 1, 1, 13},
    };
    for (const Case& c : cases) {
        FileAnalysis f{};
        f.RecordHour = static_cast<int16_t>(c.hour);
        f.RecordWeekday = static_cast<int16_t>(c.weekday);
        f.RecordMonth = static_cast<int16_t>(c.month);
        EXPECT_FALSE(CountFileLogin(f, c.kind)) << c.kind << " " << c.hour << " " << c.weekday << " " << c.month;
        const auto bytes = SerializeFileAnalysis(f);
        // Comparing all bytes with a record that differs only by the three inputs shows that a
        // refusal leaves nothing half counted, such as an hour already added when the month turns
        // out to be bad.
        FileAnalysis untouched{};
        untouched.RecordHour = f.RecordHour;
        untouched.RecordWeekday = f.RecordWeekday;
        untouched.RecordMonth = f.RecordMonth;
        const auto zero = SerializeFileAnalysis(untouched);
        EXPECT_EQ(bytes, zero);
    }
    FileAnalysis f{};
    EXPECT_FALSE(CountFilePlatform(f, 0));
    EXPECT_FALSE(CountFilePlatform(f, 13));
    EXPECT_TRUE(CountFilePlatform(f, 12));
    // Platforms are numbered from 1 and stored from 0, so platform 12 lands in slot 11.
    EXPECT_EQ(f.PlatformLogins[11], 1);
}

TEST(FileAnalysis, FinishedFileAddsIntoRunOrders) {
    FileAnalysis f{};
    f.AccessLogins[9] = 3;          // Gateway (file count order)
    f.AccessLogins[10] = 4;         // LDAP
    f.AccessLogins[1] = 5;          // Voice
    f.PlatformLogins[3] = 6;        // dos
    f.PlatformLogins[5] = 2;        // pda
    f.HourlyLogins[9][5] = 8;       // Gateway file block
    f.HourlyLogins[10][6] = 9;      // Finger file block
    f.HourlyLogins[11][7] = 10;     // LDAP file block
    f.MonthlyLogins[9][12] = 11;    // December, Gateway
    f.WeekdayLogins[10][7] = 12;
    AnalysisState s{};
    AddFileIntoAnalysisState(f, s);
    // Adding the same file twice tells adding from overwriting: every expected value below is
    // double the file's own.
    AddFileIntoAnalysisState(f, s);
    EXPECT_EQ(s.ProtocolLogins[kCntGateway], 6);
    EXPECT_EQ(s.ProtocolLogins[kCntLdap], 8);
    EXPECT_EQ(s.ProtocolLogins[kCntVoice], 10);
    // Platform slots are reordered on the way: file slot 3 goes to run slot 6 (2 * 6 = 12) and
    // file slot 5 to run slot 2 (2 * 2 = 4).
    EXPECT_EQ(s.PlatformLogins[6], 12);  // dos field (+76)
    EXPECT_EQ(s.PlatformLogins[2], 4);   // pda field (+60)
    EXPECT_EQ(s.HourlyLogins[kHbGateway][5], 16);
    EXPECT_EQ(s.HourlyLogins[kHbFinger][6], 18);
    EXPECT_EQ(s.HourlyLogins[kHbLdap][7], 20);
    EXPECT_EQ(s.MonthlyLogins[kFbGateway][12], 22);
    EXPECT_EQ(s.WeekdayLogins[kFbFinger][7], 24);
}

// Zone codes, the rule-text parser, transitions and conversions, with test 'ZWtz' resources.
#include <gtest/gtest.h>

#include <string>

#include "runtime/debuglog.h"
#include "runtime/recent_messages.h"
#include "runtime/time/dates.h"
#include "runtime/time/time_zones.h"
#include "runtime/textops/fake_resources.h"

namespace {

// Feeds small zone rule texts and id lists to the zone loader through in-memory resources, then
// checks conversions, single transitions, offset texts, names and wall-clock steps. Each test
// calls Load first, which stores the three resources and has them parsed into zone tables that the
// free functions read. Tests of damaged rules also record the debug log around Load and look for
// the messages in it. The loaded tables outlive a call, so the fixture unloads them after each
// test.
const FourCC kZWtz = MakeFourCC('Z', 'W', 't', 'z');

// Turns calendar fields into seconds without applying a zone, so the same helper writes UTC times
// and wall-clock times, and the tests can compare the two directly.
uint32_t Sec(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    DateRecord r{int16_t(y), int16_t(mo), int16_t(d), int16_t(h), int16_t(mi), int16_t(s), 0};
    uint32_t out = 0;
    EXPECT_TRUE(DateRecordToSeconds(&r, &out));
    return out;
}

std::string P(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// What the debug log was given since the ring was cleared.
std::string RecentText() {
    std::string text;
    const uint32_t first = GetFirstKeptLineNumber();
    // Line numbers go on from the first line still kept, so the loop adds the offset to that
    // number instead of starting at zero.
    for (uint32_t i = 0; i < GetKeptLineCount(); ++i) {
        const char* line = GetRecentLine(first + i);
        if (line) text += std::string(line) + "\n";
    }
    return text;
}

class ZoneTest : public ::testing::Test {
protected:
    // The resources must be in place before ReloadZoneData, which parses them. A test calling Load
    // again, as DayRelativeForms does in its loop, replaces the earlier rules and list.
    void Load(const std::string& rules, const std::string& list) {
        // The explicit length 12 keeps the zero bytes; built from the bare literal, the string
        // would end at the first of them.
        res_.SetResource(kZWtz, kZoneHeaderId, std::string("\xBA\xAD\xF0\x0D\0\0\0\x01\0\0\0\x07", 12));
        res_.SetResource(kZWtz, kZoneRulesId, rules);
        res_.SetResource(kZWtz, kZoneListId, list);
        ReloadZoneData();
    }
    // Runs before res_ is destroyed, so the zone data is dropped while the resources it came from
    // still exist.
    void TearDown() override { UnloadZoneData(); }
    qntest::FakeResources res_;
};

// One hour ahead of UTC, plus one more hour from the last Sunday of March to the last Sunday of
// October. The suffix u puts both changes at 01:00 UTC, and "max" lets the rules run on without an
// end year.
const char kCet[] =
    "# test zone\n"
    "Rule X 1996 max - Mar lastSun 1:00u 1:00 S\n"
    "Rule X 1996 max - Oct lastSun 1:00u 0 -\n"
    "Zone Z 1:00 X CET%sT\n";

TEST_F(ZoneTest, ConvertsWithSummerTime) {
    Load(kCet, "Z=7");
    EXPECT_EQ(GetZoneDataStamp(), 7u);
    // Noon UTC in July gains the zone's hour and the saved hour, giving 14:00; the January line
    // below gains only the first, giving 13:00.
    EXPECT_EQ(ConvertZoneTime(Sec(2024, 7, 10, 12), kZoneUtc, 7), Sec(2024, 7, 10, 14));
    EXPECT_EQ(ConvertZoneTime(Sec(2024, 1, 10, 12), kZoneUtc, 7), Sec(2024, 1, 10, 13));
    EXPECT_EQ(ConvertZoneTime(Sec(2024, 7, 10, 14), 7, kZoneUtc), Sec(2024, 7, 10, 12));
    // The change happens at 01:00 UTC on the last Sunday of March (2024-03-31).
    EXPECT_EQ(ConvertZoneTime(Sec(2024, 3, 31, 0, 59), kZoneUtc, 7), Sec(2024, 3, 31, 1, 59));
    // One minute after the previous case the offset grows from one hour to two, so the wall clock
    // jumps from 01:59 to 03:00 and no UTC time converts to 02:30 that night.
    EXPECT_EQ(ConvertZoneTime(Sec(2024, 3, 31, 1, 0), kZoneUtc, 7), Sec(2024, 3, 31, 3, 0));
    int32_t total = 0, gmt = 0, save = 0;
    ASSERT_TRUE(GetZoneOffsetAt(Sec(2024, 7, 1), true, 7, &total, &gmt, &save));
    EXPECT_EQ(gmt, 3600);
    EXPECT_EQ(save, 3600);
    EXPECT_EQ(GetZoneUtcOffset(Sec(2024, 1, 1), 7), 3600);
    EXPECT_TRUE(IsKnownZone(7));
    EXPECT_FALSE(IsKnownZone(8));
}

TEST_F(ZoneTest, FixedOffsetsAndPassThrough) {
    // With no rules and no list, the results below can come only from the zone codes themselves.
    Load("", "");
    const uint32_t t = Sec(2024, 5, 1, 10);
    // The expected shifts fit a low byte that counts signed quarter hours: 0x14 is 20, or five
    // hours, and 0xEC in the next line is -20, or minus five.
    EXPECT_EQ(ConvertZoneTime(t, kZoneUtc, 0x0ACE0014), t + 5 * 3600);
    EXPECT_EQ(ConvertZoneTime(t, kZoneUtc, 0x0ACE00EC), t - 5 * 3600);
    // Code 0 on either side switches the conversion off, even when the other side is a fixed
    // offset.
    EXPECT_EQ(ConvertZoneTime(t, 0, 0x0ACE0014), t);
    EXPECT_EQ(ConvertZoneTime(t, 0x0ACE0014, 0), t);
    // A time this small is returned as it is, although the same zone moved t by five hours.
    EXPECT_EQ(ConvertZoneTime(100000, kZoneUtc, 0x0ACE0014), 100000u);
    EXPECT_TRUE(IsKnownZone(0));
    EXPECT_TRUE(IsKnownZone(kZoneUtc));
    EXPECT_TRUE(IsFixedOffsetZone(0x0ACE00EC));
    EXPECT_FALSE(IsKnownZone(12));
    EXPECT_EQ(ConvertZoneTime(t, kZoneUtc, 12), t);  // unknown zone: unchanged
}

TEST_F(ZoneTest, FormatOffsets) {
    unsigned char out[16];
    // 19800 seconds are 5 hours and 30 minutes; the result 1 reports that the text was written.
    ASSERT_EQ(FormatZoneOffset(19800, out, sizeof out), 1);
    EXPECT_EQ(P(out), "+0530");
    FormatZoneOffset(-12600, out, sizeof out);
    EXPECT_EQ(P(out), "-0330");
    FormatZoneOffset(0, out, sizeof out);
    // Zero is written with a minus sign, and GetZoneName gives the same text for UTC in
    // AliasesAndNames.
    EXPECT_EQ(P(out), "-0000");
    // "+0100" with its length byte fills six bytes, yet a buffer of six is refused with 0; callers
    // must offer more.
    EXPECT_EQ(FormatZoneOffset(3600, out, 6), 0);
}

// 1 March 2024 is a Friday, so that month's Sundays are the 3rd, 10th, 17th, 24th and 31st, from
// which the expected days follow.
TEST_F(ZoneTest, DayRelativeForms) {
    // Sun>=d is the first Sunday on or after day d; Sun<=d the last one on or before it.
    const struct { const char* on; int day; } cases[] = {
        {"Sun>=8", 10}, {"Sun>=2", 3}, {"lastSun", 31}, {"firstSun", 3}, {"Sun<=25", 24}, {"Sat>=1", 2},
        {"Sun>=1", 3}, {"15", 15},
    };
    for (const auto& c : cases) {
        // Only the day column differs between cases. The zone's own offset is 0, so the change at
        // 2:00 local time is also 2:00 in UTC, and the hour check below holds for either reading.
        std::string rules = std::string("Rule R 2024 only - Mar ") + c.on + " 2:00 1:00 S\n" +
                            "Rule R 2024 only - Nov 1 2:00 0 -\nZone Q 0 R Q%sT\n";
        Load(rules, "Q=3");
        int index = -1;
        ZoneTransition tr;
        // On 1 June the latest change is the March one, as the November rule has not yet taken
        // effect.
        ASSERT_TRUE(GetZoneTransition(3, Sec(2024, 6, 1), false, &tr, &index)) << c.on;
        DateRecord r;
        SecondsToDateRecord(tr.time, &r);
        EXPECT_EQ(r.month, 3) << c.on;
        EXPECT_EQ(r.day, c.day) << c.on;
        EXPECT_EQ(r.hour, 2) << c.on;
        EXPECT_EQ(tr.save, 3600) << c.on;
    }
}

TEST_F(ZoneTest, OnOrAfterIsNotAWeekNumber) {
    // 1 September 2024 is a Sunday: the first Sunday on or after the 2nd is the 8th (the second
    // week's Sunday), not the first Sunday of the month.
    Load("Rule R 2024 only - Sep Sun>=2 2:00 1:00 S\nZone Q 0 R Q%sT\n", "Q=3");
    ZoneTransition tr;
    ASSERT_TRUE(GetZoneTransition(3, Sec(2024, 10, 1), false, &tr, nullptr));
    DateRecord r;
    SecondsToDateRecord(tr.time, &r);
    EXPECT_EQ(r.month, 9);
    EXPECT_EQ(r.day, 8);
}

TEST_F(ZoneTest, HugeTimesInADamagedLineAreRefused) {
    SetRecentMessageRecording(true);
    // Cleared before Load, so that the text searched below holds only what this parse reported.
    ClearRecentMessages();
    const std::string rules = std::string(kCet) +
                              "Zone Huge 177777777:99999999 - HT\n"
                              "Zone W 2:00 - WT\n";
    // The hours alone make about 640 billion seconds, far beyond 32 bits. The line has to be
    // refused, not wrapped into a plausible offset, and zone W after it must still load.
    Load(rules, "Z=7;W=9;Huge=13");
    const std::string log = RecentText();
    SetRecentMessageRecording(false);
    EXPECT_NE(log.find("time out of range"), std::string::npos) << log;
    EXPECT_EQ(ConvertZoneTime(Sec(2024, 7, 10, 12), kZoneUtc, 9), Sec(2024, 7, 10, 14));
    for (const ZoneLine& l : LoadedZoneRecords().lines) EXPECT_NE(l.zoneName, "Huge");
}

// Each faulty Y line has one fault: "even" as the type, the unknown suffix x, the two-letter
// suffix su, and "Sun>25" without its equals sign. The four messages searched for below match
// these in kind.
TEST_F(ZoneTest, BadLinesAreSkippedAndReported) {
    SetRecentMessageRecording(true);
    ClearRecentMessages();
    const std::string rules = std::string(kCet) +
                              "Rule Y 1996 max - Mar lastSun 1:00u 1:00 even\n"
                              "Rule Y 1996 max even Mar lastSun 1:00 1:00 S\n"
                              "Rule Y 1996 max - Mar lastSun 2:00x 1:00 S\n"
                              "Rule Y 1996 max - Mar lastSun 2:00su 1:00 S\n"
                              "Rule Y 1996 max - Mar Sun>25 2:00 1:00 S\n"
                              "Zone Old 2:00 - OLD 1990\n"
                              "Zone W 2:00 - WT\n";
    Load(rules, "Z=7;W=9;Old=11");
    const std::string log = RecentText();
    SetRecentMessageRecording(false);
    EXPECT_NE(log.find("TZDataParser: Rule.Type is too complex to process."), std::string::npos) << log;
    EXPECT_NE(log.find("TZDataParser: Unknown time option"), std::string::npos) << log;
    EXPECT_NE(log.find("TZDataParser: Bad time option length"), std::string::npos) << log;
    EXPECT_NE(log.find("TZDataParser: Unsupported RelativeID: 2"), std::string::npos) << log;
    // Lines before and after the bad ones stay loaded.
    EXPECT_EQ(ConvertZoneTime(Sec(2024, 7, 10, 12), kZoneUtc, 7), Sec(2024, 7, 10, 14));
    EXPECT_EQ(ConvertZoneTime(Sec(2024, 7, 10, 12), kZoneUtc, 9), Sec(2024, 7, 10, 14));
    int rulesY = 0;
    for (const ZoneRule& r : LoadedZoneRecords().rules)
        if (r.name == "Y") ++rulesY;
    EXPECT_EQ(rulesY, 1);  // only the line with the time option "u" and letters "even" is sound
    // A zone line that ends before 1995 is not stored.
    bool oldStored = false;
    for (const ZoneLine& l : LoadedZoneRecords().lines)
        if (l.zoneName == "Old") oldStored = true;
    EXPECT_FALSE(oldStored);
}

// The date closing the first line ends its one-hour offset, and the indented line without a name
// continues zone H with two hours. Noon UTC therefore becomes 13:00 in 1998 and 14:00 in 2010.
TEST_F(ZoneTest, ZoneHistoryAcrossLines) {
    const char rules[] =
        "Zone H 1:00 - HT 2000 Jan 1 0:00\n"
        "\t2:00 - HT2\n";
    Load(rules, "H=5");
    EXPECT_EQ(ConvertZoneTime(Sec(1998, 6, 1, 12), kZoneUtc, 5), Sec(1998, 6, 1, 13));
    EXPECT_EQ(ConvertZoneTime(Sec(2010, 6, 1, 12), kZoneUtc, 5), Sec(2010, 6, 1, 14));
}

TEST_F(ZoneTest, AliasesAndNames) {
    // Two names share id 7: the first listed is the primary one that FindZone returns, while a
    // search by name finds the id through the second as well. "Next" gets 7 + 1 = 8.
    Load(kCet, "Europe/A=7;Europe/B=7;Next");
    const auto& table = LoadedZoneTable();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_TRUE(table[0].primary);
    EXPECT_FALSE(table[1].primary);
    EXPECT_EQ(table[2].id, 8);  // an item without a number follows its predecessor
    unsigned char name[] = {8, 'E', 'u', 'r', 'o', 'p', 'e', '/', 'B'};
    EXPECT_EQ(FindZoneIdByName(name), 7);
    ASSERT_NE(FindZone(7), nullptr);
    EXPECT_EQ(FindZone(7)->name, "Europe/A");
    unsigned char out[300];
    // Stored after Load and without another reload, yet GetZoneName finds it. The length 18 is
    // needed because the text starts with a zero byte.
    res_.SetResource(MakeFourCC('S', 'T', 'R', ' '), kZoneDisplayNamesId, std::string("\0Central=7;Other=8", 18));
    ASSERT_EQ(GetZoneName(0, nullptr, 7, false, out, 300), 1);
    EXPECT_EQ(P(out), "Central");
    ASSERT_EQ(GetZoneName(0, nullptr, kZoneUtc, true, out, 300), 1);
    EXPECT_EQ(P(out), "-0000");
}

TEST_F(ZoneTest, LocalSteps) {
    Load(kCet, "Z=7");
    // One day later in zone Z's wall clock across the March change is 23 hours of UTC.
    const uint32_t start = Sec(2024, 3, 30, 12);
    // The start is 13:00 in zone Z; 13:00 on the next day is already summer time, which is 11:00
    // UTC, hence 23 hours. DiffSecondsInZone measures by the same wall clock and gets the full
    // 86400 back.
    const uint32_t later = AddSecondsInZone(start, 86400, kZoneUtc, 7, true);
    EXPECT_EQ(later, start + 23 * 3600);
    EXPECT_EQ(DiffSecondsInZone(start, later, kZoneUtc, 7), 86400u);
}

}  // namespace

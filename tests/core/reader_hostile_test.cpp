// Each reader over its hostile fixture (tests/fixtures/readers/README.md gives the counts).
#include "core/perf_samples.h"
#include "core/voice_reader.h"
#include "core/web_reader.h"
#include "reader_fixture.h"

using readertest::ReaderTest;

namespace {

// Reads fixture files through the same set-up as the other reader tests, so each count below is
// the result of a whole file and one changed fixture line can move several of them.
class HostileInput : public ReaderTest {
protected:
    // Copies the fixture into the test's own directory under its own name and registers it there.
    // With hint 0 the kind comes from the file's first lines; another hint sets it.
    InputFile& Fixture(const char* name, int hint = 0) {
        return Prepare(qntest::ReadFileBytes(qntest::FixturePath(std::string("readers/") + name)), hint, name);
    }
};

}  // namespace

TEST_F(HostileInput, Format8) {
    SetSwitch(pref::Performance);
    SetSwitch(pref::ActivityByIp);
    InputFile& file = Fixture("hostile-format8.log");
    ASSERT_EQ(file.record.Kind, kKindStatsFormat8);
    ReadAll(file);
    // The header counts as a line read: 1 header, 5 skipped lines, 4 records and 1 performance
    // sample make 11.
    EXPECT_EQ(GetAnalysisState().LinesRead, 11);
    EXPECT_EQ(app_.SkippedLines(), 5);
    EXPECT_EQ(Summary("records"), "4");
    EXPECT_EQ(Summary("perf.samples"), "1");
    // The total is held at INT32_MAX instead of wrapping to a negative number.
    EXPECT_EQ(Summary("sessions.seconds"), "2147483647");
    // Only dotted addresses lose a port, so the colons here stay part of the key.
    EXPECT_GE(Analysis().IpAddressTable.Find(std::string_view("fe80::1")), 0);
    EXPECT_GE(Analysis().IpAddressTable.Find(std::string_view("host.example")), 0);
    // A sample whose counters all read as zero is still stored.
    for (double value : PerfSamples().at(0).at(0).counters) EXPECT_EQ(value, 0.0);
}

TEST_F(HostileInput, Format8AsSpeedtallyAndLive) {
    InputFile& search = Fixture("hostile-format8.log", kKindSpeedtally);
    ReadAll(search);
    EXPECT_EQ(GetAnalysisState().FilesDone, 1);
    // The second pass reuses the same engine, so the first pass's tables and counts must go before
    // the file is registered again.
    app_.ClearAnalysisTables();
    ClearAnalysisState(GetAnalysisState(), GetProcessingState());
    InputFile& live = Fixture("hostile-format8.log", kKindLiveCounters);
    // This reader returns 1 even with nothing left to read, so ReadAll would loop until its cap of
    // 100000 calls.
    EXPECT_EQ(app_.CallReader(live), 1);
    EXPECT_EQ(app_.CallReader(live), 1);  // nothing new
    // Still 1 after two calls: the second did not count the same lines again.
    EXPECT_EQ(GetAnalysisState().ProtocolLogins[kCntQuillane], 1);
    EXPECT_EQ(GetAnalysisState().ProtocolLogins[kCntHttp], 1);
}

TEST_F(HostileInput, DiskUse) {
    InputFile& file = Fixture("hostile-diskuse.txt");
    ASSERT_EQ(file.record.Kind, kKindDiskUse);
    ReadAll(file);
    const std::vector<DiskUseRecord>& records = Readers().DiskUseRecords;
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(app_.SkippedLines(), 1);
    // Too large a number is clamped, a negative one is kept, and the field where the scan stops
    // stays 0.
    EXPECT_EQ(records[3].numbers[0], INT32_MAX);
    EXPECT_EQ(records[3].numbers[1], -5);
    EXPECT_EQ(records[3].numbers[2], 0);
    // The scan stops at "x": the text after it is never reached.
    EXPECT_STREQ(records[3].text, "");
    // A line that scans whole keeps 7 characters of its text.
    EXPECT_EQ(records[5].numbers[3], INT32_MAX);
    EXPECT_STREQ(records[5].text, "LongPri");
    EXPECT_EQ(Readers().DiskUseTotals.numbers[0], INT32_MAX);
}

TEST_F(HostileInput, Voice) {
    InputFile& file = Fixture("hostile-voice.txt");
    ASSERT_EQ(file.record.Kind, kKindVoice);
    ReadAll(file);
    EXPECT_EQ(GetAnalysisState().InboundCalls, 3);
    EXPECT_EQ(app_.SkippedLines(), 6);
    EXPECT_EQ(Voice().VoiceFiles.at(0).inboundByMonth[2], 1);
    EXPECT_EQ(Voice().VoiceFiles.at(0).inboundSeconds, INT32_MAX);
}

TEST_F(HostileInput, Web) {
    InputFile& file = Fixture("hostile-web.log");
    ASSERT_EQ(file.record.Kind, kKindWebLog);
    SetSwitch(pref::WebIP);
    ReadAll(file);
    EXPECT_EQ(Summary("web.requests"), "4");
    EXPECT_EQ(app_.SkippedLines(), 5);
    int hours = 0;
    for (int32_t h : Web().WebSiteHits.at(0).hours) hours += h;
    // One less than the four requests: a request can count in the total without adding to these
    // hours.
    EXPECT_EQ(hours, 3);
    EXPECT_GE(Analysis().IpAddressTable.Find(std::string_view("client.example")), 0);
}

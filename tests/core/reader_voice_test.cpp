// The voice statistics reader: call records, channels, file summaries, call series and the lines
// it skips.
#include "core/voice_reader.h"
#include "reader_fixture.h"

using readertest::ReaderTest;

namespace {

// Feeds made-up call lines to the voice reader and checks every place where a call is added up.
// Inbound and Outbound build the lines, Prepare and ReadAll read them, and one test runs a whole
// folder instead. A single call shows up in the user's record, the channel, the file's summary,
// the call series and the overall counters, so the tests compare these with each other. RecordOf
// fetches a user's record by name from the overall table or from a file's own table.
class VoiceReader : public ReaderTest {
protected:
    // Twelve fields, with the channel in the eighth, the call type in the tenth and the time in
    // the eleventh.
    static std::string Inbound(const std::string& user, const std::string& when, int seconds,
                               const std::string& kind = "Call Answer", const std::string& channel = "3") {
        return "INBOUND\t1001\t" + user + "\tAnna K\t4711\t\t0301234567\t" + channel + "\t\t" + kind + "\t" + when + "\t" +
               std::to_string(seconds) + "\n";
    }
    // Seventeen fields, laid out differently from an inbound line: the channel, fixed at 4, is the
    // tenth, the style and the reason are the thirteenth and fourteenth, and the time is the
    // sixteenth.
    static std::string Outbound(const std::string& user, const std::string& when, int seconds) {
        return "OUTBOUND\t1001\t" + user + "\tAnna K\t4711\t\t0301234567\t0307654321\t\t4\t\t\tThrough Dial\tExtended\t\t" +
               when + "\t" + std::to_string(seconds) + "\n";
    }
    // A missing user fails the test with the key in its message.
    CallRecord RecordOf(const CKeyedTable& table, const char* key) {
        CallRecord r;
        EXPECT_NE(table.CopyRecordAt(&r, table.Find(std::string_view(key))), nullptr) << key;
        return r;
    }
};

}  // namespace

TEST_F(VoiceReader, AnInboundCallOfANewUser) {
    InputFile& file = Prepare(Inbound("anna.k", "15/03/2024 14:05.12", 300));
    ASSERT_EQ(file.record.Kind, kKindVoice);
    EXPECT_EQ(ReadAll(file), 1);
    const CallRecord r = RecordOf(Analysis().CallTable, "anna.k");
    EXPECT_EQ(r.inboundCalls, 1);
    EXPECT_EQ(r.inboundSeconds, 300);
    EXPECT_EQ(r.fileIndex, 0);
    EXPECT_EQ(r.userId, 1001);
    EXPECT_STREQ(r.name, "Anna K");
    const ChannelRecord& channel = Voice().VoiceChannelsByFile.at(0).at(3);
    EXPECT_EQ(channel.inbound[14], 1);
    // Bit 0 of the mask marks a channel with inbound calls and bit 1 one with outbound calls, so
    // the outbound test expects 2.
    EXPECT_EQ(channel.mask, 1);
    ASSERT_EQ(Voice().VoiceFiles.size(), 1u);
    const VoiceFileAnalysis& vf = Voice().VoiceFiles[0];
    EXPECT_EQ(vf.inboundByHour[14], 1);
    // Months count from 1 here, so March is 3.
    EXPECT_EQ(vf.inboundByMonth[3], 1);
    EXPECT_EQ(vf.inboundSeconds, 300);
    EXPECT_STREQ(vf.name, "f.log");
    // The middle index is the direction: 0 for inbound, 1 for outbound.
    const CallSeries& series = Voice().CallSeriesByUser.at(0).at(0).at(0);
    EXPECT_EQ(series.count, 1);
    ASSERT_EQ(series.calls.size(), 1u);
    EXPECT_EQ(series.calls[0].typeBits, 1 << 7);  // "Call Answer"
    EXPECT_EQ(series.calls[0].duration, 300);
    EXPECT_EQ(series.calls[0].lineOffset, 0);
    // The parties are stored as indexes into VoiceNumbers, not as text.
    EXPECT_EQ(Analysis().VoiceNumbers.KeyAt(series.calls[0].party1), "4711");
    EXPECT_EQ(Analysis().VoiceNumbers.KeyAt(series.calls[0].party2), "0301234567");
    EXPECT_EQ(GetAnalysisState().InboundByHour[14], 1);
    EXPECT_EQ(Summary("calls.inbound"), "1");
}

TEST_F(VoiceReader, OutboundCallsCarryStyleAndReasonBitsAndUnknownTypesBit31) {
    InputFile& file = Prepare(Outbound("anna.k", "15/03/2024 16:40.05", 95) +
                              Inbound("anna.k", "15/03/2024 09:12.40", 42, "Mystery"));
    ReadAll(file);
    const CallRecord r = RecordOf(Analysis().CallTable, "anna.k");
    EXPECT_EQ(r.outboundCalls, 1);
    EXPECT_EQ(r.outboundSeconds, 95);
    EXPECT_EQ(r.inboundCalls, 1);
    const VoiceCall out = Voice().CallSeriesByUser.at(0).at(1).at(0).calls.at(0);
    // Bits 5 and 0 together give 33: the style and the reason share one field.
    EXPECT_EQ(out.typeBits, (1 << 5) | (1 << 0));  // Through Dial, Extended
    EXPECT_EQ(Analysis().VoiceNumbers.KeyAt(out.party1), "0307654321");
    // Bit 31 is the sign bit of the field, so the expected value needs the cast and is negative.
    EXPECT_EQ(Voice().CallSeriesByUser.at(0).at(0).at(0).calls.at(0).typeBits, static_cast<int32_t>(0x80000000u));
    EXPECT_EQ(Voice().VoiceChannelsByFile.at(0).at(4).mask, 2);
    EXPECT_EQ(Voice().VoiceChannelsByFile.at(0).at(4).outbound[16], 1);
    EXPECT_EQ(GetAnalysisState().OutboundCalls, 1);
}

TEST_F(VoiceReader, CallsOfTwoFilesAddUpByHourAndTheFileTableShowsBoth) {
    std::string first, second;
    for (int i = 0; i < 10; ++i) first += Inbound("anna.k", "15/03/2024 09:00.00", 10);
    for (int i = 0; i < 20; ++i) second += Inbound("anna.k", "16/03/2024 09:30.00", 10);
    Write("a.log", first);
    Write("b.log", second);
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(GetAnalysisState().CallsByHour[9], 30);
    EXPECT_EQ(GetAnalysisState().CallsByMonth[3], 30);
    const int b = GetFileIndex("b.log");
    // The table of b.log shows 30 and not 20: a user's record in a file's table carries the
    // running total, here the 10 calls of a.log plus the 20 of b.log.
    EXPECT_EQ(RecordOf(Analysis().FileCallTables.at(b), "anna.k").inboundCalls, 30);
    EXPECT_EQ(RecordOf(Analysis().FileCallTables.at(GetFileIndex("a.log")), "anna.k").inboundCalls, 10);
    EXPECT_EQ(Summary("files.voice"), "2");
}

// Six lines are skipped: hour 24, month 13, month 0, a time that is no date, a line of three
// fields and an unknown direction. The seventh is counted although its texts are too long: the
// name of 150 characters is cut to 99 and the number of 20 digits to 15.
TEST_F(VoiceReader, ImpossibleHoursMonthsDirectionsAndShortLinesAreSkipped) {
    const std::string longName(150, 'n');
    InputFile& file = Prepare(Inbound("a", "15/03/2024 24:05.12", 1) + Inbound("b", "15/13/2024 10:05.12", 1) +
                              Inbound("c", "15/00/2024 10:05.12", 1) + Inbound("d", "yesterday", 1) +
                              "INBOUND\tx\ty\n" + "SIDEWAYS\t1\te\tE\t1\t\t2\t3\t\tCall Answer\t15/03/2024 10:05.12\t1\n" +
                              "INBOUND\t1\tf\t" + longName + "\t12345678901234567890\t\t2\t3\t\tCall Answer\t15/03/2024 10:05.12\t1\n");
    ReadAll(file);
    EXPECT_EQ(app_.SkippedLines(), 6);
    EXPECT_EQ(GetAnalysisState().InboundCalls, 1);
    const CallRecord r = RecordOf(Analysis().CallTable, "f");
    EXPECT_EQ(std::string(r.name), std::string(99, 'n'));
    EXPECT_EQ(std::string(r.dn), "123456789012345");
    // Nothing of a skipped line reaches the user table.
    EXPECT_EQ(Analysis().VoiceUserTable.Find(std::string_view("a")), -1);
}

// A voice log has no header line, so the first call ends after exactly 100 counted calls.
TEST_F(VoiceReader, CallsOfHundredLines) {
    std::string text;
    for (int i = 0; i < 250; ++i) text += Inbound("u" + std::to_string(i % 5), "15/03/2024 10:05.12", 1);
    InputFile& file = Prepare(text);
    EXPECT_EQ(app_.CallReader(file), 1);
    EXPECT_EQ(GetAnalysisState().InboundCalls, 100);
    file.record.ReaderStatus = 1;
    EXPECT_EQ(ReadAll(file), 2);  // 100 more, then the last 50 and the end
    EXPECT_EQ(GetAnalysisState().InboundCalls, 250);
}

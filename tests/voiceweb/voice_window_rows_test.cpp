// The voice call windows' own rows (hourly shares over a single-precision total, the user rows of
// each kind) and a file's summary found by its stored file index, never by its position.
#include <gtest/gtest.h>

#include <cstring>

#include "voiceweb/voice_call_windows.h"
#include "voiceweb_fixture.h"

namespace {

class VoiceCallRows : public vwtest::StoreTest {
protected:
    static void User(const char* id, const char* name, int32_t file, int32_t in, int32_t inSeconds, int32_t out,
                     int32_t outSeconds) {
        CallRecord record;
        record.fileIndex = file;
        std::strncpy(record.name, name, sizeof record.name - 1);
        record.inboundCalls = in;
        record.inboundSeconds = inSeconds;
        record.outboundCalls = out;
        record.outboundSeconds = outSeconds;
        Analysis().CallTable.SetRecord(std::string_view(id), &record);
    }
    static void Summary(int32_t fileIndex, int hour, int32_t inbound) {
        VoiceFileAnalysis f{};
        f.fileIndex = fileIndex;
        f.inboundByHour[hour] = inbound;
        Voice().VoiceFiles.push_back(f);
    }
};

TEST_F(VoiceCallRows, HourlySharesOfOneDirectionAndOfBoth) {
    std::array<int32_t, 24> in{}, out{};
    in[9] = 1;
    in[10] = 2;
    out[23] = 5;
    const std::string rows = VoiceCallHourlyRows(in);
    EXPECT_EQ(rows.substr(0, 16), "00:01\t0\t0.00%\r01");
    EXPECT_NE(rows.find("09:10\t1\t33.33%\r10:11\t2\t66.67%\r"), std::string::npos) << rows;
    EXPECT_NE(rows.find("23:24\t0\t0.00%\r"), std::string::npos);
    // No calls: every share 0, nothing divided.
    EXPECT_NE(VoiceCallHourlyRows({}).find("12:13\t0\t0.00%\r"), std::string::npos);
    const std::string both = VoiceInOutHourlyRows(in, out);
    EXPECT_NE(both.find("10:11\t2\t66.67%\t0\t0.00%\r"), std::string::npos) << both;
    EXPECT_NE(both.find("23:24\t0\t0.00%\t5\t100.00%\r"), std::string::npos) << both;
}

TEST_F(VoiceCallRows, UserRowsOfEachKind) {
    User("a", "Anna", 0, 2, 30, 0, 0);
    User("b", "Bert", 1, 0, 0, 1, 15);
    const struct {
        VoiceCallKind kind;
        int32_t file;
        const char* rows;
    } cases[] = {
        {VoiceCallKind::Inbound, -1, "Anna\t2\t30\r"},
        {VoiceCallKind::Outbound, -1, "Bert\t1\t15\r"},
        {VoiceCallKind::InOut, -1, "Anna\t2\t30\t0\t0\rBert\t0\t0\t1\t15\r"},
        // A single file: the users whose first call was in it.
        {VoiceCallKind::InOut, 1, "Bert\t0\t0\t1\t15\r"},
        {VoiceCallKind::Inbound, 1, ""},
        {VoiceCallKind::InOut, 7, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VoiceCallUserRows(c.kind, c.file), c.rows) << static_cast<int>(c.kind) << " " << c.file;
}

TEST_F(VoiceCallRows, SummaryIsFoundByItsStoredFileIndex) {
    // A web log was file 0: the voice file is analysed file 1 and the first summary.
    Summary(1, 9, 4);
    ASSERT_NE(VoiceFileSummaryOf(1), nullptr);
    EXPECT_EQ(VoiceFileSummaryOf(1)->inboundByHour[9], 4);
    EXPECT_EQ(VoiceFileSummaryOf(0), nullptr);
    EXPECT_EQ(VoiceFileSummaryOf(2), nullptr);
    EXPECT_EQ(VoiceFileSummaryOf(-1), nullptr);
    EXPECT_EQ(VoiceFileSummaryOf(-2), nullptr);
}

}  // namespace

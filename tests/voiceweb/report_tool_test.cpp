// The table tool over small web and voice logs, from the folder run to the printed tables and
// charts, and the exits of a refused folder, a missing table and bad selectors.
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "voiceweb_fixture.h"

namespace {

// The home and scratch folder are made at the first call and kept until the process ends, so every
// run in this file shares them. The operation's words go last, after the fixed options.
qntest::ProgramResult Tool(const std::string& folder, const std::vector<std::string>& operation) {
    static qntest::PrivateHome home;
    static qntest::TempDir scratch;
    std::vector<std::string> args = {"--run", folder, "--set", "Loadiptocountry=0", "--raw"};
    args.insert(args.end(), operation.begin(), operation.end());
    return qntest::RunProgram(QN_REPORT_TABLE_PATH, args, scratch.path());
}

std::string WebLog() { return qntest::FixturePath("voiceweb/web"); }
std::string VoiceLog() { return qntest::FixturePath("voiceweb/voice"); }

}  // namespace

// Each case starts the tool anew, and its expected text also decides the expected exit: 0 with
// rows, 3 when the text is empty.
TEST(ReportTool, WebLogTables) {
    struct Case {
        std::vector<std::string> operation;
        std::string out;
    } cases[] = {
        {{"BuildWebAgentTable", "-1", "1", "1"}, "IE\t2\t100.00%\r"},
        {{"BuildWebAgentTable", "-1", "2", "1"}, "Windows XP\t2\t100.00%\r"},
        {{"BuildWebAgentTable", "-1", "1024", "1"}, "qqq/1.0\t1\t100.00%\r"},
        {{"BuildWebAgentTable", "-1", "4", "1"}, "google\t1\t100.00%\r"},
        {{"BuildWebAgentTable", "-1", "8", "1"}, "Nokia\t1\t100.00%\r"},
        {{"FillTopCountryList", "-1"}, "UN\tUnknown\t5\t100 %\r"},
        {{"BuildWebHostHitsTable", "-1"}, "www.example.org\t5\t100.00%\r"},
        {{"BuildWebHostHitsTable", "99"}, ""},
        {{"BuildWebAgentTable", "99", "1", "1"}, ""},
        {{"BuildWebAgentTable", "-1", "7", "1"}, ""},
        {{"CountWebAgentEntries", "-1", "1"}, "1\r"},
    };
    for (const Case& c : cases) {
        const qntest::ProgramResult r = Tool(WebLog(), c.operation);
        // An empty table is said as "no rows", exit 3.
        EXPECT_EQ(r.status, c.out.empty() ? 3 : 0) << c.operation[0] << " " << r.err;
        // The message reads operation[1], so a case needs at least one word after the operation's
        // name.
        EXPECT_EQ(r.out, c.out) << c.operation[0] << " " << c.operation[1];
    }
}

TEST(ReportTool, WebLogCharts) {
    uint32_t w = 0, h = 0;
    // No size is passed here, so 625 by 450 is what the tool picks by itself. The image comes on
    // standard output, which is why the status is asserted before the bytes are read.
    qntest::ProgramResult r = Tool(WebLog(), {"ShowTopCountryChart", "-1"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(vwtest::PngSize(r.out, &w, &h));
    EXPECT_EQ(w, 625u);
    EXPECT_EQ(h, 450u);
    // Here the size is part of the operation: 320 and 200 must come back as the image's width and
    // height.
    r = Tool(WebLog(), {"ShowWebTimeChart", "-1", "320", "200", "0", "1", "4", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(vwtest::PngSize(r.out, &w, &h));
    EXPECT_EQ(w, 320u);
    EXPECT_EQ(h, 200u);
}

TEST(ReportTool, VoiceLogTables) {
    // The port table counts 1 as inbound, while the call table below takes 0 for inbound and 1 for
    // outbound.
    qntest::ProgramResult r = Tool(VoiceLog(), {"BuildVoicePortTable", "-1", "-1", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "All Ports\t2\r3\t2\r");
    r = Tool(VoiceLog(), {"BuildVoiceCallTable", "1", "-1"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The outbound call's style after the user, its duration as hours, minutes and seconds.
    EXPECT_EQ(r.out, "anna.adler\tTransferred\tVoice Menu Transfer\t0302000004\t0302000003\t00:00:45\t\r");
    r = Tool(VoiceLog(), {"BuildVoiceCallTable", "0", "-1"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Inbound rows have no style cell, so the reason follows the user directly. The tab before
    // each row's end leaves an empty last cell.
    EXPECT_EQ(r.out, "anna.adler\tCall Answer\t4001\t0301000001\t00:02:00\t\rbert.brown\tSystem Revert\t4002\t0301000002\t00:01:00\t\r");
}

TEST(ReportTool, RefusedInput) {
    qntest::TempDir empty;
    qntest::ProgramResult r = Tool(empty.path(), {"BuildWebHostHitsTable", "-1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("qn-report-table: "), std::string::npos);
    // This exits with 3 just as an empty table does, so the message has to be checked as well.
    r = Tool(WebLog(), {"BuildWebHomeDirTable", "99"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("gave no table"), std::string::npos);
}

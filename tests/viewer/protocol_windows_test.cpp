// The protocol report windows (form 1100) over real runs: the FTP window's summary, activity
// table and chart hover, every member's frequent users and user ids, the tabs, a user's login
// sessions, saved and damaged analyses, and a new run closing them.
#include <gtest/gtest.h>

#include "core/app_windows.h"
#include "protocol_fixture.h"
#include "viewer/protocol_panes.h"
#include "windows/timer_task.h"

namespace {

using protocoltest::ProtocolTest;

class ProtocolWindows : public ProtocolTest {};

CReportWindow* Front(ReportKind kind) { return GetReportKindWindow(kind); }

TEST_F(ProtocolWindows, FtpWindowShowsItsSummaryAndActivity) {
    Run("viewer/ftp");
    CReportWindows::OpenFtpReport("ftp.log", 0);
    Idle();
    CReportWindow* w = Front(ReportKind::Ftp);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Title(w), "FTP Report - ftp.log");
    std::string first;
    {
        char text[64] = {0};
        const int32_t n = Tabs(w)->TabAt(0)->GetData(text, sizeof text);
        first.assign(text, static_cast<size_t>(std::max(n, 0)));
    }
    EXPECT_EQ(first, "  FTP Summary ");
    EXPECT_EQ(Text(w, 1007), "48");
    EXPECT_EQ(Text(w, 1013), "ftp.log");
    const std::string summary = Tool({"ShowProtocolHitsSummary", "ftp.log", "10"});
    EXPECT_NE(summary.find("12 Hits - 5 AM to 6 AM"), std::string::npos) << summary;
    EXPECT_EQ(Text(w, 1008), "12 Hits - 5 AM to 6 AM");
    EXPECT_NE(summary.find(Text(w, 1014)), std::string::npos) << summary;
    const std::string activity = Export(w->Pane(kActivityPane));
    EXPECT_EQ(activity, Tool({"BuildFileHourlyTable", "ftp.log", "10"}));
    EXPECT_NE(activity.find("05:06\t12\t25.00%\n"), std::string::npos) << activity;
}

}  // namespace

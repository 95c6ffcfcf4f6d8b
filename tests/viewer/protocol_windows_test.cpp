// The protocol report windows (form 1100) over real runs: the FTP window's summary, activity
// table and chart hover, every member's frequent users and user ids, the tabs, a user's login
// sessions, saved and damaged analyses, and a new run closing them.
#include <gtest/gtest.h>

#include "support/program_date_pictures.h"
#include "core/app_windows.h"
#include "protocol_fixture.h"
#include "viewer/protocol_panes.h"
#include "windows/timer_task.h"
#include "output/chart.h"
#include "platform/ui/screen.h"
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using protocoltest::ProtocolTest;

class ProtocolWindows : public ProtocolTest {};
class ChartHover : public ProtocolTest {};

CReportWindow* Front(ReportKind kind) { return GetReportKindWindow(kind); }

// The first `n` cells of each "\n"-ended row of tab-separated cells.
std::string Columns(const std::string& rows, int n) {
    std::string out;
    size_t at = 0;
    while (at < rows.size()) {
        size_t end = rows.find('\n', at);
        if (end == std::string::npos) end = rows.size();
        const std::string row = rows.substr(at, end - at);
        size_t cut = 0;
        for (int i = 0; i < n && cut != std::string::npos; ++i) cut = row.find('\t', cut == 0 && i == 0 ? 0 : cut + 1);
        out += (cut == std::string::npos ? row : row.substr(0, cut)) + "\n";
        at = end + 1;
    }
    return out;
}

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
    if (const char* shot = std::getenv("QN_PROTOCOL_SHOT")) {
        ClickTab(w, 3);
        WriteScreenPng(shot);
    }
}

// The bar under the mouse comes from the plot area of a chart of the picture's size.
TEST_F(ChartHover, TheBarUnderThePointReadsItsHoursHits) {
    Run("viewer/ftp");
    CReportWindows::OpenFtpReport("ftp.log", 0);
    Idle();
    CReportWindow* w = Front(ReportKind::Ftp);
    ASSERT_NE(w, nullptr);
    ClickTab(w, 3);
    CBox* picture = w->GetForm()->FindBox(1001);
    ASSERT_NE(picture, nullptr);
    const RECT& r = picture->AbsoluteRect();
    CChart chart;
    chart.width = r.right - r.left;
    chart.height = r.bottom - r.top;
    chart.ComputeLayout();
    const double bar = static_cast<double>(chart.plotRight - chart.plotLeft) / 24;
    const int y = r.top + (chart.plotTop + chart.plotBottom) / 2;
    struct Case {
        int x;
        const char* text;
    } cases[] = {
        {r.left + chart.plotLeft + static_cast<int>(bar * 5.5), "05:06 - 12 Hits"},
        {r.left + chart.plotLeft + static_cast<int>(bar * 9.5), "09:10 - 9 Hits"},
        {r.left + chart.plotLeft + static_cast<int>(bar * 0.5), "00:01 - 0 Hits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        w->GetForm()->AdjustCursor(c.x, y);
        EXPECT_EQ(protocolpanes::HourFromChartPoint(picture, c.x, y, 24),
                  (c.x - r.left - chart.plotLeft) / static_cast<int>(bar));
        ASSERT_TRUE(IsHoverHelpShowing());
        EXPECT_EQ(gHoverHelp->Text(), c.text);
    }
    // The right edge of the plot is bar 24: no hour, no text for it.
    EXPECT_EQ(protocolpanes::HourFromChartPoint(picture, r.left + chart.plotRight, y, 24), 24);
    EXPECT_EQ(protocolpanes::HourFromChartPoint(picture, r.left + chart.plotRight + 1, y, 24), -1);
    EXPECT_EQ(protocolpanes::HourFromChartPoint(picture, r.left + chart.plotLeft + 3, r.top + chart.plotTop - 1, 24), -1);
    EXPECT_EQ(protocolpanes::HourFromChartPoint(nullptr, 0, 0, 24), -1);
}

// Each tab shows its pane and hides the others; the chart tab draws the hourly chart.
TEST_F(ProtocolWindows, TabsShowTheirPanes) {
    Run("viewer/ftp", {"Users Daily Activity=1"});
    CReportWindows::OpenFtpReport("ftp.log", 0);
    Idle();
    CReportWindow* w = Front(ReportKind::Ftp);
    ASSERT_NE(w, nullptr);
    struct Case {
        int tab;
        bool activity, users, frequent;
    } cases[] = {{1, false, true, false}, {2, true, false, false}, {3, false, false, false}, {0, false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        ClickTab(w, c.tab);
        EXPECT_EQ(Tabs(w)->GetCurrentIndex(), c.tab);
        EXPECT_EQ(Shown(w->Pane(kActivityPane)), c.activity);
        EXPECT_EQ(Shown(w->Pane(kUserIdPane)), c.users);
        EXPECT_EQ(Shown(w->Pane(kFrequentPane)), c.frequent);
    }
    ClickTab(w, 3);
    EXPECT_EQ(w->ReportForm()->ChartPeriod(), kPeriodHourly);
    const FileAnalysis* record = FindFileAnalysis("ftp.log");
    ASSERT_NE(record, nullptr);
    RECT r{};
    ASSERT_TRUE(w->GetForm()->GetBoxBounds(1001, &r));
    const int width = r.right - r.left, height = r.bottom - r.top;
    // The chart is FTP's (code 8) of the file's hourly, weekday or month block: its counts while
    // "Actual" is chosen, their percents once "Percent" is.
    const struct {
        int32_t command;
        const int32_t* values;
        int count;
        int yKind;
    } charts[] = {{0, record->HourlyLogins[kFbFtp], 24, 1},
                 {kPeriodWeekday, record->WeekdayLogins[kFbFtp] + 1, 7, 1},
                 {kPeriodMonthly, record->MonthlyLogins[kFbFtp] + 1, 12, 1},
                 {1502, record->MonthlyLogins[kFbFtp] + 1, 12, 2}};
    for (const auto& c : charts) {
        SCOPED_TRACE(c.command);
        if (c.command == 1502) ClickBox(w, 1502);
        else if (c.command != 0) w->GetForm()->DoCommand(c.command);
        const std::string expected = LastFrame([&](const ChartFrameSink& sink) {
            ShowPeriodChart(8, c.values, c.count, c.yKind, 0, width, height, sink);
        });
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(Picture(w, 1001) == expected);
    }
    EXPECT_EQ(w->ReportForm()->ChartPeriod(), kPeriodMonthly);
    // The activity table's period buttons lead nowhere: they are disabled.
    for (int16_t id : {1020, 1019, 1016}) EXPECT_TRUE(w->GetForm()->FindBox(id)->IsDisabled()) << id;
}

TEST_F(ProtocolWindows, WithoutUsersDailyActivityTheUserIdTabIsHidden) {
    Run("viewer/ftp");
    CReportWindows::OpenFtpReport("ftp.log", 0);
    Idle();
    CReportWindow* w = Front(ReportKind::Ftp);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(Tabs(w)->HeaderFlags(1) & kTabDisabled, 0);
    EXPECT_EQ(Tabs(w)->HeaderFlags(2) & kTabDisabled, 0);
}

}  // namespace

namespace {

// One table over the eleven members: each command opens its window over "All Files", whose
// frequent users and user ids are the tool's tables.
TEST_F(ProtocolWindows, EveryMemberOpensWithItsTables) {
    Run("viewer/all", {"Ldap=1", "Finger=1", "Cifs=1", "Gateway Activity=1"});
    const struct {
        ReportKind kind;
        const char* key;
        const char* user;
    } cases[] = {{ReportKind::Cifs, "CIFS", "cid"},     {ReportKind::Finger, "FINGER", "finn"},
                 {ReportKind::Ftp, "FTP", "fred"},      {ReportKind::Gateway, "GATEWAY", "gus"},
                 {ReportKind::Imap4, "IMAP", "ida"},    {ReportKind::Ldap, "LDAP", "lea"},
                 {ReportKind::Nntp, "NNTP", "ned"},     {ReportKind::Pop3, "POP3", "pia"},
                 {ReportKind::Smtp, "SMTP", "sam"},     {ReportKind::Voice, "VOICE", "vera"},
                 {ReportKind::Http, "HTTP", "hal"}};
    ASSERT_EQ(ProtocolMembers().size(), std::size(cases));
    for (const auto& c : cases) {
        const ProtocolMember* m = ProtocolMemberOf(c.kind);
        ASSERT_NE(m, nullptr);
        SCOPED_TRACE(m->name);
        CReportWindows::DispatchReportCommand(m->command);
        Idle();
        CReportWindow* w = Front(c.kind);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(Title(w), std::string(m->name) + " Report - All Files");
        const std::string mask = std::to_string(m->mask), index = std::to_string(m->index);
        // "All Files" has the Duration column, which the table leaves empty.
        const std::string frequent = Export(w->Pane(kFrequentPane));
        EXPECT_EQ(Columns(frequent, 2), Tool({"BuildUserLoginsTable", "All Files", mask, index}));
        EXPECT_NE(frequent.find(c.user), std::string::npos) << frequent;
        // The user ids under their files: "File Name" and "UserID" of the tool's rows. CIFS shows
        // its pane again with an empty table.
        const std::string users = Export(w->Pane(kUserIdPane));
        const std::string tool = Tool({"BuildProtocolLoginTable", "All Files", c.key, mask});
        ASSERT_FALSE(tool.empty());
        EXPECT_EQ(users, c.kind == ReportKind::Cifs ? std::string() : Columns(tool, 2));
    }
}

}  // namespace

namespace {

CReportWindow* OpenPop3(const std::string& file) {
    CReportWindows::SetSelectedFile(file);
    CReportWindows::DispatchReportCommand(242);
    return GetReportKindWindow(ReportKind::Pop3);
}

int32_t RowOfUser(CZwtPane* pane, const std::string& user) {
    for (int32_t r = 0; pane && r < pane->DataSource()->GetRowCount(); ++r)
        if (protocolpanes::CellText(pane, r, 0) == user) return r;
    return -1;
}

TEST_F(ProtocolWindows, DoubleClickOnAUserShowsTheirLoginSessions) {
    const qntest::ProgramDatePictures pictures;  // as the tool shows its dates and times
    Run("qnl/Mon", {"Users Daily Activity=1"});
    CReportWindow* w = OpenPop3("a.log");
    Idle();
    ASSERT_NE(w, nullptr);
    CZwtPane* users = w->Pane(kUserIdPane);
    const int32_t bob = RowOfUser(users, "bob");
    ASSERT_GE(bob, 0);
    users->DblClick(0, 0, 0, 1, bob, 0);
    Idle();
    CReportTableWindow* table = LastReportTableWindow();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Title(table), "bob -a.log");
    EXPECT_EQ(Export(table->Pane()), Tool({"BuildUserLoginSessions", "131072", "bob", "a.log"}));
    // A row without a user id opens nothing.
    table->Dispose();
    EXPECT_EQ(users->DblClick(0, 0, 0, 1, users->DataSource()->GetRowCount() + 5, 0), 0);
    Idle();
    EXPECT_EQ(LastReportTableWindow(), nullptr);
}

TEST_F(ProtocolWindows, FrequentUsersColumnsFollowTheInputKind) {
    Run("qnl/Mon");
    CReportWindow* w = OpenPop3("a.log");
    Idle();
    ASSERT_NE(w, nullptr);
    // "UserID" and "Number of Logins" for a Format 7 file.
    EXPECT_EQ(w->Pane(kFrequentPane)->GetColumnCount(), 2);
    Run("report_tables/Tue");
    CReportWindows::SetSelectedFile("c.log");
    CReportWindows::DispatchReportCommand(237);
    Idle();
    CReportWindow* main = GetReportKindWindow(ReportKind::Quillane);
    ASSERT_NE(main, nullptr);
    // A Format 8 file adds "Duration".
    EXPECT_EQ(main->Pane(kFrequentPane)->GetColumnCount(), 3);
}

// The frequent users of a saved analysis come from the member's resource: a missing or damaged
// one leaves the pane empty and the window opens.
TEST_F(ProtocolWindows, SavedFrequentUsersAndDamagedOnes) {
    const struct {
        const char* name;
        void (*edit)(const std::string& path);
        bool rows;
    } cases[] = {
        {"intact", nullptr, true},
        {"removed",
         [](const std::string& path) {
             // The map's entry is renamed: the file no longer has the type.
             std::string bytes = qntest::ReadFileBytes(path);
             const size_t at = bytes.rfind("Pten");
             ASSERT_NE(at, std::string::npos);
             bytes.replace(at, 4, "Pxxx");
             qntest::WriteFileBytes(path, bytes);
         },
         false},
        {"cut to 3 bytes",
         [](const std::string& path) {
             // The resource's length field before its data says 3.
             std::string data;
             ASSERT_TRUE(CReportController::LoadAnalysedResource(path, MakeFourCC('P', 't', 'e', 'n'), -1).has_value());
             data = *CReportController::LoadAnalysedResource(path, MakeFourCC('P', 't', 'e', 'n'), -1);
             std::string bytes = qntest::ReadFileBytes(path);
             const uint32_t n = static_cast<uint32_t>(data.size());
             const std::string be{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
             // Every file's table and the All-Files one are alike here: all are cut.
             size_t at = bytes.find(be + data);
             ASSERT_NE(at, std::string::npos);
             for (; at != std::string::npos; at = bytes.find(be + data, at + 4)) bytes.replace(at, 4, std::string{0, 0, 0, 3});
             qntest::WriteFileBytes(path, bytes);
             const TextTable cut = CReportController::LoadAnalysedResource(path, MakeFourCC('P', 't', 'e', 'n'), -1);
             ASSERT_TRUE(cut.has_value());
             EXPECT_EQ(cut->size(), 3u);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run("qnl/Mon", {"SaveData=1"});
        LoadSaved(c.edit);
        CReportWindow* w = OpenPop3("All Files");
        Idle();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(Title(w), "POP3 Report - All Files");
        EXPECT_EQ(w->Pane(kFrequentPane)->RowCount() > 0, c.rows);
        w->Dispose();
    }
}

TEST_F(ProtocolWindows, ALogGoneAfterTheRunGivesNoDetails) {
    const std::string folder = home_.root().path() + "/logs";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    for (const char* name : {"a.log", "b.log"})
        qntest::WriteFileBytes(folder + "/" + name, qntest::ReadFileBytes(qntest::FixturePath(std::string("qnl/Mon/") + name)));
    RunFolder(folder);
    InstallProtocolReportWindows();
    CReportWindow* w = OpenPop3("a.log");
    Idle();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(::unlink((folder + "/a.log").c_str()), 0);
    qnui::ClearRecordedMessageBoxes();
    CZwtPane* users = w->Pane(kUserIdPane);
    users->DblClick(0, 0, 0, 1, RowOfUser(users, "bob"), 0);
    Idle();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Quillane Log Vazozaza|No Details Available."}));
    EXPECT_EQ(LastReportTableWindow(), nullptr);
}

// Protocol windows are registered: a new analysis closes them with the other report windows.
TEST_F(ProtocolWindows, ANewRunClosesEveryProtocolWindow) {
    Run("viewer/all", {"Ldap=1", "Finger=1", "Cifs=1", "Gateway Activity=1"});
    std::vector<HandlerRef> windows;
    for (const ProtocolMember& m : ProtocolMembers()) {
        CReportWindows::DispatchReportCommand(m.command);
        Idle();
        CReportWindow* w = GetReportKindWindow(m.kind);
        ASSERT_NE(w, nullptr) << m.name;
        windows.push_back(MakeHandlerRef(w));
    }
    CloseAllReportWindows();
    Idle();
    EXPECT_EQ(LiveWindows(windows), 0);
    for (const ProtocolMember& m : ProtocolMembers()) EXPECT_EQ(GetReportKindWindow(m.kind), nullptr) << m.name;
}

}  // namespace

namespace {

TEST(ProtocolTitles, UserIdsAreCutOnAWholeCharacter) {
    const std::string e = "\xC3\xA9";  // two bytes
    const struct {
        std::string text;
        size_t maximum;
        std::string cut;
    } cases[] = {{"bob -a.log", 255, "bob -a.log"}, {"ab" + e, 3, "ab"}, {"ab" + e, 4, "ab" + e},
                 {e + e, 3, e}, {"\xE2\x82\xAC" "x", 2, ""}, {"abc", 0, ""}};
    for (const auto& c : cases) EXPECT_EQ(protocolpanes::CutOnCharacter(c.text, c.maximum), c.cut) << c.maximum;
}

}  // namespace

namespace {

// A protocol's command while its window is open brings that window to the front; a choice of
// another file in its chooser replaces it once command 8000 is handled.
TEST_F(ProtocolWindows, TheCommandBringsAnOpenWindowForwardAndAChoiceReplacesIt) {
    Run("qnl/Mon");
    CReportWindows::DispatchReportCommand(241);
    Idle();
    CReportWindow* http = GetReportKindWindow(ReportKind::Http);
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(Title(http), "HTTP Report - All Files");
    CReportWindows::DispatchReportCommand(242);
    Idle();
    CReportWindows::DispatchReportCommand(241);
    Idle();
    EXPECT_EQ(GetReportKindWindow(ReportKind::Http), http);
    HandlerRef old = MakeHandlerRef(http);
    CReportWindows::SetSelectedFile("b.log");
    CReportWindows::OpenHttpReport("b.log", 1);
    Idle();
    EXPECT_EQ(ResolveHandlerRef(old), nullptr);
    CReportWindow* again = GetReportKindWindow(ReportKind::Http);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Title(again), "HTTP Report - b.log");
}

}  // namespace

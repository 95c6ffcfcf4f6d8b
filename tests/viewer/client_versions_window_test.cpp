// The client versions window (form 1021) over the Monday run: opened from the main protocol
// window's command 1507, its versions and user-id tables against the table tool, the double clicks
// that open a user's sessions and those that open nothing, and the saved analysis's tables.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "support/program_date_pictures.h"
#include "protocol_fixture.h"
#include "viewer/protocol_panes.h"
#include "data/qnl_format.h"
#include "fields/table_row_map.h"

namespace {

using protocoltest::ProtocolTest;

class ClientVersionsWindow : public ProtocolTest {
protected:
    CReportWindow* OpenVersions(const std::string& file) {
        CReportWindows::SetSelectedFile(file);
        CReportWindows::DispatchReportCommand(237);
        Idle();
        CReportWindow* main = GetReportKindWindow(ReportKind::Quillane);
        EXPECT_NE(main, nullptr);
        if (!main) return nullptr;
        main->GetForm()->DoCommand(1507);
        Idle();
        return GetReportKindWindow(ReportKind::ClientVersions);
    }
    // The data-source row whose first cell (or second, for "All Files") is `user`.
    static int32_t RowOf(CZwtPane* pane, const std::string& user, int column) {
        for (int32_t r = 0; r < pane->DataSource()->GetRowCount(); ++r)
            if (protocolpanes::CellText(pane, r, column) == user) return r;
        return -1;
    }
};

TEST_F(ClientVersionsWindow, VersionsAndUsersOfOneFile) {
    Run("qnl/Mon", {"CliVer=1"});
    CReportWindow* w = OpenVersions("a.log");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Title(w), "Client Versions Report - a.log");
    EXPECT_EQ(Tabs(w)->GetCurrentTab()->ID(), 5001);
    const std::string versions = Export(w->Pane(0));
    EXPECT_EQ(versions, Tool({"BuildClientCounts", "a.log"}, {"CliVer=1"}));
    EXPECT_EQ(versions, "1100\t1\n1200\t1\n");
    EXPECT_EQ(Export(w->Pane(1)), Tool({"BuildUserIdClientCounts", "a.log"}, {"CliVer=1"}));
    EXPECT_TRUE(Shown(w->Pane(0)));
    EXPECT_FALSE(Shown(w->Pane(1)));
}

TEST_F(ClientVersionsWindow, OnlyAUsersRowOfTheUserTabOpensItsSessions) {
    const qntest::ProgramDatePictures pictures;  // as the tool shows its dates and times
    Run("qnl/Mon", {"CliVer=1"});
    CReportWindow* w = OpenVersions("a.log");
    ASSERT_NE(w, nullptr);
    CZwtPane* users = w->Pane(1);
    const int32_t anna = RowOf(users, "anna", 0);
    ASSERT_GE(anna, 0);
    // The versions tab, and the group column, open nothing.
    w->Pane(0)->DblClick(0, 0, 0, 1, 0, 0);
    users->DblClick(0, 0, 0, 1, anna, 0);
    Idle();
    EXPECT_EQ(LastReportTableWindow(), nullptr);
    ClickTab(w, 1);
    EXPECT_EQ(ClientVersionsCurrentTab(), 5002);
    EXPECT_TRUE(Shown(users));
    EXPECT_FALSE(Shown(w->Pane(0)));
    users->DblClick(0, 0, 0, 0, anna, 0);
    Idle();
    EXPECT_EQ(LastReportTableWindow(), nullptr);
    users->DblClick(0, 0, 0, 1, anna, 0);
    Idle();
    CReportTableWindow* table = LastReportTableWindow();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Title(table), "anna -a.log");
    EXPECT_EQ(Export(table->Pane()), Tool({"BuildUserLoginSessions", "2", "anna", "a.log"}, {"CliVer=1"}));
}

// Lines (each ending in LF) with the lines of each first cell together: the cells in the order
// they first turn up, each one's lines in their order.
std::string GatherByFirstCell(const std::string& lines) {
    std::vector<std::string> order;
    std::map<std::string, std::string> byCell;
    for (size_t at = 0; at < lines.size();) {
        const size_t end = lines.find('\n', at);
        const std::string line = lines.substr(at, end - at + 1);
        const std::string cell = line.substr(0, line.find('\t'));
        if (!byCell.count(cell)) order.push_back(cell);
        byCell[cell] += line;
        at = end + 1;
    }
    std::string out;
    for (const std::string& cell : order) out += byCell[cell];
    return out;
}

TEST_F(ClientVersionsWindow, AllFilesShowsEachFilesUsersUnderItInTheToolsOrder) {
    Run("qnl/Mon", {"CliVer=1"});
    CReportWindow* w = OpenVersions("All Files");
    ASSERT_NE(w, nullptr);
    const std::string tool = Tool({"BuildUserIdClientCounts", "All Files"}, {"CliVer=1"});
    ASSERT_NE(tool.find("a.log\t"), std::string::npos);
    ASSERT_NE(tool.find("b.log\t"), std::string::npos);
    EXPECT_EQ(Export(w->Pane(1)), GatherByFirstCell(tool));
    // The rows went in with each file's rows together: the pane found its groups in one pass.
    auto* rows = dynamic_cast<CTableRowMap*>(w->Pane(1)->RowIndex());
    ASSERT_NE(rows, nullptr);
    EXPECT_TRUE(rows->LastGroupingInRuns());
}

TEST_F(ClientVersionsWindow, SavedAnalysisShowsItsStoredTables) {
    Run("qnl/Mon", {"CliVer=1", "SaveData=1"});
    const std::string saved = LoadSaved();
    CReportWindow* w = OpenVersions("All Files");
    ASSERT_NE(w, nullptr);
    // The stored table is scrambled in the file; the window shows it plain.
    TextTable stored = CReportController::LoadAnalysedResource(saved, MakeFourCC('Q', 'n', 'l', 'c'), -1);
    ASSERT_TRUE(stored.has_value());
    ScrambleText(*stored);
    EXPECT_EQ(Export(w->Pane(0)), viewertest::NormaliseToolTable(*stored));
    EXPECT_EQ(Export(w->Pane(0)), "1100\t2\n1200\t1\n");
}

}  // namespace

// The table windows the report controller opens over the Monday run export, as Save as text
// writes them, the rows the table tool prints for the same table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_date_pictures.h"
#include "controller_fixture.h"
#include "files/zwfile.h"
#include "graphics/controls/text_writer.h"
#include "table_export.h"

namespace {

class TableExport : public controllertest::ControllerTest {
protected:
    // The front table window's pane written as Save as text writes it.
    std::string Export() {
        CReportTableWindow* w = LastReportTableWindow();
        EXPECT_NE(w, nullptr);
        if (!w) return {};
        const std::string path = home_.root().file("export.txt");
        ZWFile* file = ZWFile::New();
        EXPECT_EQ(file->SetPathC(path.c_str()), 0);
        StatusCode status = 0;
        CFileTextWriter writer(file, nullptr, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(w->Pane()->ExportText(&writer), 0);
        EXPECT_EQ(writer.Close(), 0);
        return qntest::ReadFileBytes(path);
    }
    std::string Tool(const std::vector<std::string>& args) {
        std::vector<std::string> all{"--run", qntest::FixturePath("qnl/Mon")};
        all.insert(all.end(), args.begin(), args.end());
        const qntest::ProgramResult r = qntest::RunProgram(QN_REPORT_TABLE_PATH, all, home_.root().path());
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
};

TEST_F(TableExport, UserLoginDetailExportsTheToolsRows) {
    const qntest::ProgramDatePictures pictures;  // as the tool shows its dates and times
    RunMon();
    CReportWindows::ShowUserLoginDetail("a.log", "anna", 2, 161);
    Idle();
    CReportTableWindow* w = LastReportTableWindow();
    ASSERT_NE(w, nullptr);
    unsigned char title[256];
    w->GetTitle(title);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "anna -a.log");
    const std::string exported = Export();
    EXPECT_EQ(exported.compare(0, 3, "\xEF\xBB\xBF"), 0);
    const std::string tool = Tool({"BuildUserLoginSessions", "2", "anna", "a.log"});
    ASSERT_FALSE(tool.empty());
    EXPECT_EQ(viewertest::NormaliseTableExport(exported), viewertest::NormaliseToolTable(tool));
    // The login's date and time read as the locale (C) writes them, in the pane, its export and
    // the tool alike ("20240304" and "081500" in the log).
    EXPECT_EQ(viewertest::ExportTitleLine(exported).substr(0, 23), "Action\tUserID\tDate\tTime");
    EXPECT_EQ(viewertest::NormaliseTableExport(exported).substr(0, 35), "Login\tanna\t03/04/24\t08:15:00\t192.0.");
    EXPECT_EQ(w->Pane()->CellText(0, 2), "03/04/24");
    EXPECT_EQ(w->Pane()->CellText(0, 3), "08:15:00");
    EXPECT_EQ(w->Pane()->GetColumn(3)->format_, kColumnDateDigits);
    EXPECT_EQ(w->Pane()->GetColumn(4)->format_, kColumnTimeDigits);
}

TEST_F(TableExport, AllFilesActivityGroupedByFileExportsTheToolsRows) {
    RunMon();
    AnalysisDataSet ds = LiveDataSet();
    const TextTable table = CReportController::BuildUserActivityTable(ds, "All Files");
    ASSERT_TRUE(table);
    ASSERT_EQ(ShowFileReportTable("User Activity - All Files", *table, 0, "All Files"), 0);
    Idle();
    auto* rows = dynamic_cast<CTableRowMap*>(LastReportTableWindow()->Pane()->RowIndex());
    ASSERT_NE(rows, nullptr);
    EXPECT_TRUE(rows->LastGroupingInRuns());
    const std::string tool = Tool({"BuildUserActivityTable", "All Files"});
    ASSERT_FALSE(tool.empty());
    EXPECT_EQ(viewertest::NormaliseTableExport(Export()), viewertest::NormaliseToolTable(tool));
}

// The normalisation itself, on bytes written out by hand.
TEST(TableExportNormalisation, TakesOffOnlyTheExportsOwnBytes) {
    EXPECT_EQ(viewertest::NormaliseTableExport("\xEF\xBB\xBF" "A\tB\r\na\tb\r\n\tc\t\r\n"), "a\tb\n\tc\t\n");
    EXPECT_EQ(viewertest::NormaliseTableExport("A\r\nx\r\n"), "x\n");
    EXPECT_EQ(viewertest::ExportTitleLine("\xEF\xBB\xBF" "A\tB\r\na\tb\r\n"), "A\tB");
    EXPECT_EQ(viewertest::NormaliseToolTable("a\tb\rc\r\nd\n"), "a\tb\nc\nd\n");
}

}  // namespace

// The end of a Speedtally search over tests/fixtures/report_tables/Tue: the "Speedtally Report"
// of the matched lines in offset order, "No Data Found." with state 0, the lines of one address,
// and the list kinds' results icons and titles.
#include <fstream>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "core/reader_tables.h"
#include "core/speedtally_search.h"
#include "data/speedtally_report.h"
#include "fields/mem_data_source.h"
#include "viewer/report_table_window.h"
#include "viewer/stats_windows.h"

namespace {

using controllertest::ControllerTest;

class SpeedtallyReport : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        search_ = new CVozevevaApp();
        search_->SetRunDisplay(&recorded_);
        InstallReaderHooks();
        InstallStatsWindows();
        Speedtally() = SpeedtallySelectionSets{};
    }
    void TearDown() override {
        Speedtally() = SpeedtallySelectionSets{};
        SetSpeedtallyReportHooks(SpeedtallyReportHooks{});
        search_->ClearAnalysisTables();
        delete search_;
        ControllerTest::TearDown();
    }
    // Searches the Tuesday log for a list kind with the given events ticked; the state it ends in.
    int Search(int kind, const std::vector<std::string>& events, const std::vector<std::string>& names = {}) {
        GetPreferences().SetInt(pref::SpeedtallySelection, kind);
        for (const std::string& e : events) Speedtally().SpeedtallyActions.insert(Analysis().ActionNames.Find(e));
        for (const std::string& n : names) Speedtally().SpeedtallyNames.insert(n);
        EXPECT_EQ(search_->ProcessChosenFiles(qntest::FixturePath("report_tables/Tue/c.log"), kKindSpeedtally),
                  kCollectAccepted);
        for (int i = 0; i < 100000 && search_->HasRunWork(); ++i) search_->RunStep();
        return search_->State();
    }
    // The lines of the Tuesday log that hold `needle` in their fourth column, each ended by "\r".
    static std::string LinesOf(const std::string& action, int column = 3) {
        std::ifstream in(qntest::FixturePath("report_tables/Tue/c.log"), std::ios::binary);
        std::string out;
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> cells;
            size_t at = 0;
            for (size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) cells.push_back(line.substr(at, tab - at));
            cells.push_back(line.substr(at));
            if (static_cast<int>(cells.size()) > column && cells[static_cast<size_t>(column)] == action) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                out += line.substr(0, 398) + "\r";
            }
        }
        return out;
    }
    static std::string TableText(CReportTableWindow* window) {
        CMemDataSource* source = window->Source();
        std::string text;
        for (int32_t row = 0; row < source->GetRowCount(); ++row) {
            for (int32_t column = 0; column < source->GetColumnCount(); ++column) {
                const char* bytes = nullptr;
                int32_t length = 0;
                if (column) text += '\t';
                if (source->CellBytes(row, column, &bytes, &length) && bytes) text.append(bytes, static_cast<size_t>(length));
            }
            while (!text.empty() && text.back() == '\t') text.pop_back();
            text += '\r';
        }
        return text;
    }
    static std::string Title(CWind* window) {
        unsigned char title[256] = {0};
        window->GetTitle(title);
        return std::string(reinterpret_cast<char*>(title + 1), title[0]);
    }

    CVozevevaApp* search_ = nullptr;
    CRecordingRunDisplay recorded_;
};

TEST_F(SpeedtallyReport, AViewedSearchEndsInTheReportOfItsLinesInFileOrder) {
    EXPECT_EQ(Search(15, {"Open"}), kStateSpeedtallyDone);
    CReportTableWindow* window = LastReportTableWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Title(window).rfind("Speedtally Report", 0), 0u) << Title(window);
    const std::string expected = LinesOf("Open");
    ASSERT_FALSE(expected.empty());
    // Trailing empty cells are not part of the comparison: the table keeps a line's tabs as cells.
    std::string lines;
    for (size_t at = 0; at < expected.size();) {
        size_t end = expected.find('\r', at);
        std::string line = expected.substr(at, end - at);
        while (!line.empty() && line.back() == '\t') line.pop_back();
        lines += line + "\r";
        at = end + 1;
    }
    EXPECT_EQ(TableText(window), lines);
    const std::vector<std::string> texts = recorded_.CallsStartingWith("status speedtally 2 ");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "status speedtally 2 Done Processing....");
}

TEST_F(SpeedtallyReport, NoMatchSaysNoDataFoundAndRestsInStateZero) {
    EXPECT_EQ(Search(10, {}, {"nobody-at-all"}), kStateIdle);
    const std::vector<std::string> texts = recorded_.CallsStartingWith("status speedtally 2 ");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "status speedtally 2 No Data Found.");
    EXPECT_EQ(LastReportTableWindow(), nullptr);
}

TEST_F(SpeedtallyReport, OneAddressShowsItsLinesTitledWithAddressAndFile) {
    EXPECT_EQ(Search(17, {}, {"192.0.2.20"}), kStateSpeedtallyDone);
    CReportTableWindow* window = LastReportTableWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Title(window).rfind("192.0.2.20 - c.log", 0), 0u) << Title(window);
    EXPECT_GT(window->Source()->GetRowCount(), 0);
}

TEST_F(SpeedtallyReport, EachListKindHasItsResultsIconAndTitle) {
    const struct {
        int kind;
        int32_t icon;
        const char* title;
    } rows[] = {{10, 13528, "User Info "}, {17, 14212, "IP Info"}, {18, 14213, "OU Info"}, {23, 23035, "Custom"},
                {9, 0, ""},               {24, 0, ""}};
    for (const auto& r : rows) {
        EXPECT_EQ(SpeedtallyResultsIcon(r.kind), r.icon) << r.kind;
        EXPECT_EQ(SpeedtallyColumnTitle(r.kind), r.title) << r.kind;
    }
}

}  // namespace

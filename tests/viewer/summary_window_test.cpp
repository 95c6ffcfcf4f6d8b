// The Summary Report window over the Monday run: its rows, total and chart for "All Files" and for
// one file, the settings it leaves alone, the clicks on its rows and entries, and its navigation.
#include <cstring>

#include "controller_fixture.h"
#include "core/preferences.h"
#include "fields/duplication_list.h"
#include "output/chart.h"
#include "viewer/summary_navigation.h"
#include "viewer/summary_window.h"
#include "viewer/summary_windows_setup.h"
#include "windows/form.h"

namespace {

using controllertest::ControllerTest;

class SummaryWindowTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        InstallSummaryReportWindows();
    }
    // Runs Monday with the switches every entry needs and opens the summary.
    CSummaryReportWindow* OpenAfterMon(std::vector<std::string> settings = {}) {
        std::vector<std::string> all = {"FolderMode=1", "Charts=1", "Login Details=1"};
        all.insert(all.end(), settings.begin(), settings.end());
        RunMon(all);
        EXPECT_EQ(CReportWindows::OpenSummaryWindow(), 1);
        return dynamic_cast<CSummaryReportWindow*>(GetReportKindWindow(ReportKind::Summary));
    }
    // The rows of list 1010: "name count method" each.
    static std::vector<std::string> Rows(CForm* form) {
        std::vector<std::string> rows;
        auto* list = dynamic_cast<CDuplicationList*>(form->FindGroupByID(1010));
        if (!list) return rows;
        for (int32_t i = 0; i < list->CountChildren(); ++i) {
            char name[64] = {}, count[64] = {};
            CBox* n = list->GetBoxByIdAndIndex(4050, i, false);
            CBox* c = list->GetBoxByIdAndIndex(6000, i, false);
            int32_t method = 0;
            if (CBox* m = list->GetBoxByIdAndIndex(7100, i, false)) m->GetValue(&method);
            const int32_t nn = n ? n->GetData(name, 63) : 0;
            const int32_t cn = c ? c->GetData(count, 63) : 0;
            rows.push_back(std::string(name, static_cast<size_t>(std::max(nn, 0))) + " " +
                           std::string(count, static_cast<size_t>(std::max(cn, 0))) + " " + std::to_string(method));
        }
        return rows;
    }
    static std::string Text(CForm* form, int16_t id) {
        char text[256] = {};
        const int32_t n = form->GetBoxData(id, text, 255);
        return std::string(text, static_cast<size_t>(std::max(n, 0)));
    }
};

using SummaryWindow = SummaryWindowTest;
using SummaryNavigation = SummaryWindowTest;

TEST_F(SummaryWindow, AllFilesShowsTheMethodsWithLoginsInMethodOrder) {
    CSummaryReportWindow* window = OpenAfterMon();
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Rows(form), (std::vector<std::string>{"Quillane 3 1", "HTTP 1 2", "POP3 1 4"}));
    EXPECT_EQ(Text(form, 1077), "5");
}

TEST_F(SummaryWindow, OneFileShowsItsOwnRowsAndTheirSum) {
    CSummaryReportWindow* window = OpenAfterMon();
    ASSERT_NE(window, nullptr);
    auto* form = dynamic_cast<CSummaryReportForm*>(window->GetForm());
    ASSERT_NE(form, nullptr);
    CReportWindows::FillFileChooser(window, CReportWindows::FileChoices(), 1);  // a.log
    form->Refill();
    EXPECT_EQ(CReportWindows::SelectedFile(), "a.log");
    EXPECT_EQ(Rows(form), (std::vector<std::string>{"Quillane 2 1", "POP3 1 4"}));
    EXPECT_EQ(Text(form, 1077), "3");
}

TEST_F(SummaryWindow, RefillsLeaveTheStoredSettingsAlone) {
    CSummaryReportWindow* window = OpenAfterMon({"Voice=0", "Ftp=0"});
    ASSERT_NE(window, nullptr);
    std::vector<uint8_t> before(GetPreferences().bytes, GetPreferences().bytes + kPreferencesSize);
    auto* form = dynamic_cast<CSummaryReportForm*>(window->GetForm());
    for (int32_t choice : {1, 0, 2}) {
        CReportWindows::FillFileChooser(window, CReportWindows::FileChoices(), choice);
        form->Refill();
    }
    EXPECT_EQ(std::memcmp(before.data(), GetPreferences().bytes, kPreferencesSize), 0);
}

TEST_F(SummaryWindow, TheChartIsTheSeriesChartOfTheRows) {
    CSummaryReportWindow* window = OpenAfterMon();
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    RECT r{};
    ASSERT_TRUE(form->GetBoxBounds(1009, &r));
    std::vector<uint8_t> shown(1 << 20);
    const int32_t n = form->GetBoxPictureData(form->FindBox(1009), shown.data(), static_cast<int32_t>(shown.size()));
    ASSERT_GT(n, 0);
    shown.resize(static_cast<size_t>(n));
    CChart chart;
    chart.CreateImage(r.right - r.left, r.bottom - r.top, false);
    chart.yCaption = "Hits";
    chart.valueHeading = "Count";
    chart.requestedYScaleKind = 1;
    chart.requestedXAxisKind = 4;
    chart.valueTableFlag = 0;
    MemHandle png = chart.DrawSeriesChart({"Quillane", "HTTP", "POP3"}, {3, 1, 1});
    ASSERT_NE(png, 0u);
    const uint8_t* p = static_cast<const uint8_t*>(LockHandle(png));
    const std::vector<uint8_t> expected(p, p + GetHandleLength(png));
    UnlockHandle(png);
    FreeHandle(&png);
    EXPECT_EQ(shown, expected);
}

}  // namespace

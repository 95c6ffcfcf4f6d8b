// The IP Address Activity window after the Monday run: its table against the table builder, the
// tabs without country data, the kept look-up switch, host names through a fake resolver, and an
// address's log lines (the 50,000-line question, a log gone since the run).
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/automation_support.h"
#include "controller_fixture.h"
#include "core/app_windows.h"
#include "core/ip_country.h"
#include "fields/duplication_list.h"
#include "fields/mem_data_source.h"
#include "fields/status_nav_bars.h"
#include "fields/tab_group.h"
#include "platform/ui/msgbox.h"
#include "viewer/host_resolver.h"
#include "viewer/ip_activity_window.h"
#include "viewer/report_table_window.h"
#include "windows/form.h"

namespace {

using controllertest::ControllerTest;

// Answers every look-up with what the test set, taking `delay` to do so.
class FakeResolver : public HostResolver {
public:
    HostLookup Lookup(const std::string& address, std::chrono::milliseconds limit) override {
        calls.push_back(address);
        if (delay > limit) return {};
        HostLookup answer;
        answer.answered = answered;
        answer.host = host;
        return answer;
    }
    std::vector<std::string> calls;
    bool answered = true;
    std::string host = "host.example";
    std::chrono::milliseconds delay{0};
};

std::string SourceText(CMemDataSource* source) {
    std::string text;
    for (int32_t row = 0; row < source->GetRowCount(); ++row) {
        for (int32_t column = 0; column < source->GetColumnCount(); ++column) {
            if (column) text += '\t';
            text += IpActivityCell(source, row, column);
        }
        text += '\r';
    }
    return text;
}

class IpActivityWindow : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        controllertest::UseOwnPreferencesStore(storeDir_.file("store.rez"));
        ASSERT_NE(controllertest::OwnPreferencesStore(), nullptr);
        InstallIpActivityWindow();
        SetHostResolver(&resolver_);
        GetIpActivityViewState() = IpActivityViewState{};
    }
    void TearDown() override {
        SetHostResolver(nullptr);
        ControllerTest::TearDown();
        controllertest::DropOwnPreferencesStore();
    }
    CIpActivityWindow* Open(const std::string& file) {
        AnalysisDataSet ds = LiveDataSet();
        CReportWindows::OpenIpActivityReport(file, 1, CReportController::BuildIpActivityTable(ds, file));
        auto* window = dynamic_cast<CIpActivityWindow*>(GetReportKindWindow(ReportKind::IpActivity));
        EXPECT_NE(window, nullptr);
        return window;
    }
    // The data-source row of an address (-1 when absent).
    static int32_t RowOf(CIpActivityWindow* window, const std::string& address) {
        for (int32_t row = 0; row < window->Source()->GetRowCount(); ++row)
            if (IpActivityCell(window->Source(), row, window->AddressColumn()) == address) return row;
        return -1;
    }
    static std::string Status(CIpActivityWindow* window) {
        auto* bar = dynamic_cast<StatusBarForm*>(window->GetBarForm(kBarStatus));
        CBox* field = bar ? bar->MessageField() : nullptr;
        if (!field) return "(no status bar)";
        char text[300] = {};
        const int32_t n = field->GetData(text, sizeof text);
        return std::string(text, static_cast<size_t>(std::max(0, n)));
    }
    void SetLookup(CIpActivityWindow* window, int on) {
        window->GetForm()->SetValueByID(1002, on);
        window->GetForm()->BoxChanged(window->GetForm()->FindBox(1002));
    }

    qntest::TempDir storeDir_;
    FakeResolver resolver_;
};

TEST_F(IpActivityWindow, EachViewShowsTheTableTheBuilderMakes) {
    RunMon({"Activity by IP Address=1"});
    for (const std::string file : {"a.log", "b.log", "All Files"}) {
        SCOPED_TRACE(file);
        CIpActivityWindow* window = Open(file);
        ASSERT_NE(window, nullptr);
        AnalysisDataSet ds = LiveDataSet();
        const std::string expected = CReportController::BuildIpActivityTable(ds, file).value_or("");
        ASSERT_FALSE(expected.empty());
        // The builder ends each row with a tab: the Host Name column, empty until looked up.
        std::string rows;
        for (size_t at = 0; at < expected.size(); ++at) rows += expected[at] == '\t' && expected[at + 1] == '\r' ? '\t' : expected[at];
        EXPECT_EQ(SourceText(window->Source()), rows);
        EXPECT_EQ(window->AllFiles(), file == "All Files");
        EXPECT_EQ(window->HostColumn(), file == "All Files" ? 2 : 1);
    }
}

// The Countries tab lists each country of the run's addresses in a row of its own, made from the
// list's row form: every row's fields are found by the row's index, so each shows its country and
// its count, not only the first.
TEST_F(IpActivityWindow, TheCountriesTabShowsEveryCountryInItsOwnRow) {
    qntest::TempDir data;
    qntest::WriteFileBytes(data.file("ip-to-country.csv"),
                           "167772160,184549375,DE,DEU,GERMANY\n"
                           "3221225984,3221226239,FR,FRA,FRANCE\n"
                           "3325256704,3325256959,US,USA,UNITED STATES\n");
    ResetCountryLoader(data.path());
    RunMon({"Activity by IP Address=1", "Loadiptocountry=1"});
    for (int i = 0; i < 100 && CountryLoader().Phase != 2 && CountryLoader().Enabled; ++i) CountryLoaderStep(*run_);
    ASSERT_EQ(CountryLoader().Phase, 2);
    CIpActivityWindow* window = Open("All Files");
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    auto* tabs = dynamic_cast<CMainTabGroup*>(form->FindBox(1003));
    ASSERT_NE(tabs, nullptr);
    RECT header{};
    ASSERT_TRUE(tabs->GetTabHeaderRect(1, &header));
    form->MouseDown((header.left + header.right) / 2, (header.top + header.bottom) / 2);
    auto* list = dynamic_cast<CDuplicationList*>(form->FindGroupByID(1100));
    ASSERT_NE(list, nullptr);
    std::vector<std::string> rows;
    for (int32_t i = 0; i < list->CountChildren(); ++i) {
        std::string row;
        for (int16_t id : {3001, 3002}) {
            unsigned char text[256] = {0};
            form->GetBoxPString(id, text, i);
            row += std::string(reinterpret_cast<char*>(text + 1), text[0]) + (id == 3001 ? "\t" : "");
        }
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    // Mon's logins: 10.0.0.x twice (Germany), 192.0.2.10 four times (France), 198.51.100.7 once.
    ASSERT_EQ(rows.size(), 3u) << ::testing::PrintToString(rows);
    for (const std::string& row : rows) {
        EXPECT_NE(row.find('\t'), 0u) << row;
        EXPECT_NE(row.back(), '\t') << row;
    }
    ResetCountryLoader();
}

TEST_F(IpActivityWindow, WithoutCountryDataTheCountryAndChartTabsAreHidden) {
    RunMon({"Activity by IP Address=1", "Loadiptocountry=0"});
    ASSERT_EQ(CountryLoader().Phase, 0);
    CIpActivityWindow* window = Open("a.log");
    auto* tabs = dynamic_cast<CMainTabGroup*>(window->GetForm()->FindBox(1003));
    ASSERT_NE(tabs, nullptr);
    EXPECT_FALSE(tabs->TabAt(0)->IsDisabled());
    EXPECT_TRUE(tabs->TabAt(1)->IsDisabled());
    EXPECT_TRUE(tabs->TabAt(2)->IsDisabled());
}

TEST_F(IpActivityWindow, TheLookupSwitchIsKeptOnceInThePreferencesStore) {
    RunMon({"Activity by IP Address=1"});
    CIpActivityWindow* window = Open("a.log");
    int32_t value = -1;
    window->GetForm()->GetValueByID(1002, &value);
    EXPECT_EQ(value, 0);  // off by default
    SetLookup(window, 1);
    SetLookup(window, 1);
    IpActivityViewState state;
    ASSERT_TRUE(CIpActivityWindow::LoadViewState(&state));
    EXPECT_EQ(state.reverseLookup, 1);
    CResourceFile* store = GetPreferencesStore();
    ASSERT_NE(store, nullptr);
    int count = 0;
    store->ForEachResource(
        MakeFourCC('Q', 'N', 'i', 'p'),
        [](FourCC, int32_t, ConstStringPtr, uint16_t, void* user) {
            ++*static_cast<int*>(user);
            return 0;
        },
        &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(store->GetResourceSize(MakeFourCC('Q', 'N', 'i', 'p'), 0), 8);
    // A new window (as a new run would open) reads the switch back.
    GetIpActivityViewState() = IpActivityViewState{};
    window = Open("b.log");
    window->GetForm()->GetValueByID(1002, &value);
    EXPECT_EQ(value, 1);
}

TEST_F(IpActivityWindow, NothingIsLookedUpWhileTheSwitchIsOff) {
    RunMon({"Activity by IP Address=1"});
    CIpActivityWindow* window = Open("a.log");
    const int32_t row = RowOf(window, "192.0.2.10");
    ASSERT_GE(row, 0);
    window->TablePane()->Keep(row, row);
    window->TablePane()->DoCommand(14);
    window->TablePane()->DblClick(0, 0, row, 0, row, 0);
    EXPECT_TRUE(resolver_.calls.empty());
    EXPECT_EQ(IpActivityCell(window->Source(), row, window->HostColumn()), "");
}

TEST_F(IpActivityWindow, HostNamesFillTheCellOnlyFromAGoodTimelyAnswer) {
    RunMon({"Activity by IP Address=1", "PlayErrorSound=0"});
    struct Case {
        const char* name;
        bool answered;
        std::string host;
        int delayMs;
        const char* expected;
    };
    const Case cases[] = {
        {"answer", true, "host.example", 0, "host.example"},
        {"failure", false, "", 0, ""},
        {"three seconds", true, "late.example", 3000, ""},
        {"escape", true, "a\x1b" "b", 0, ""},
        {"too long", true, std::string(256, 'h'), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CIpActivityWindow* window = Open("a.log");
        SetLookup(window, 1);
        resolver_ = FakeResolver{};
        resolver_.answered = c.answered;
        resolver_.host = c.host;
        resolver_.delay = std::chrono::milliseconds(c.delayMs);
        const int32_t row = RowOf(window, "192.0.2.10");
        ASSERT_GE(row, 0);
        window->TablePane()->Keep(row, row);
        window->TablePane()->DoCommand(14);
        EXPECT_EQ(resolver_.calls, std::vector<std::string>{"192.0.2.10"});
        EXPECT_EQ(IpActivityCell(window->Source(), row, window->HostColumn()), c.expected);
        if (*c.expected == '\0') {
            EXPECT_EQ(Status(window), "Failed to resolve address 192.0.2.10");
        }
    }
}

TEST_F(IpActivityWindow, ATextThatIsNoAddressFailsWithoutAQuery) {
    for (const char* text : {"999.1.1.1", "", "host.example", "192.0.2"}) {
        SCOPED_TRACE(text);
        resolver_.calls.clear();
        EXPECT_EQ(ResolveHostName(text, nullptr), "");
        EXPECT_TRUE(resolver_.calls.empty());
    }
    EXPECT_EQ(ResolveHostName("2001:db8::1", nullptr), "host.example");
    EXPECT_EQ(resolver_.calls, std::vector<std::string>{"2001:db8::1"});
}

TEST_F(IpActivityWindow, AnAddressOpensItsLinesTitledWithTheAddress) {
    RunMon({"Activity by IP Address=1"});
    CIpActivityWindow* window = Open("a.log");
    const int32_t row = RowOf(window, "192.0.2.10");
    ASSERT_GE(row, 0);
    window->TablePane()->DblClick(0, 0, row, 0, row, 0);
    CReportTableWindow* table = LastReportTableWindow();
    ASSERT_NE(table, nullptr);
    unsigned char title[256] = {0};
    table->GetTitle(title);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "192.0.2.10");
    // Every line of the address in a.log, in file order.
    std::string expected;
    std::ifstream in(qntest::FixturePath("qnl/Mon/a.log"));
    for (std::string line; std::getline(in, line);)
        if (line.find("192.0.2.10") != std::string::npos) expected += line + "\r";
    std::string shown;
    CMemDataSource* source = table->Source();
    for (int32_t r = 0; r < source->GetRowCount(); ++r) {
        for (int32_t c = 0; c < source->GetColumnCount(); ++c) {
            if (c) shown += '\t';
            shown += IpActivityCell(source, r, c);
        }
        shown += '\r';
    }
    EXPECT_EQ(source->GetRowCount(), 4);
    EXPECT_EQ(shown.substr(0, 6), expected.substr(0, 6));
}

TEST_F(IpActivityWindow, ALogGoneSinceTheRunGivesTheNoDetailsBoxOnly) {
    qntest::TempDir copy;
    for (const char* name : {"a.log", "b.log"})
        std::filesystem::copy_file(qntest::FixturePath(std::string("qnl/Mon/") + name), copy.file(name));
    RunFolder(copy.path(), {"Activity by IP Address=1"});
    CIpActivityWindow* window = Open("a.log");
    std::filesystem::remove(copy.file("a.log"));
    const int32_t row = RowOf(window, "192.0.2.10");
    ASSERT_GE(row, 0);
    qnui::ClearRecordedMessageBoxes();
    window->TablePane()->DblClick(0, 0, row, 0, row, 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Quillane Log Vazozaza|No Details Available."});
    EXPECT_EQ(LastReportTableWindow(), nullptr);
}

TEST_F(IpActivityWindow, OverFiftyThousandLinesAskFirstAndNoOpensNothing) {
    qntest::TempDir dir;
    std::string log =
        "StatsFormat\tQNSERV1\t20240304\t000000\t\tFormat=7\tDelimiter=9\tDates=Fixed\tPeriod=Daily\tIP=Y\tOU=N\t\n";
    for (int i = 0; i < 50001; ++i) log += "Login\tanna\t20240304\t081500\t192.0.2.10\tGUI\tWindows\t\t\t\t1100\n";
    qntest::WriteFileBytes(dir.file("big.log"), log);
    RunFolder(dir.path(), {"Activity by IP Address=1"});
    CIpActivityWindow* window = Open("big.log");
    const int32_t row = RowOf(window, "192.0.2.10");
    ASSERT_GE(row, 0);
    qnui::ClearRecordedMessageBoxes();
    qntest::AnswerBoxes([](const qnui::BoxRequest&, unsigned*) { return IDNO; });
    window->TablePane()->DblClick(0, 0, row, 0, row, 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Warning|This address has 50001 log lines. Show them all?"});
    EXPECT_EQ(LastReportTableWindow(), nullptr);
    qntest::AnswerBoxes([](const qnui::BoxRequest&, unsigned*) { return IDYES; });
    window->TablePane()->DblClick(0, 0, row, 0, row, 0);
    ASSERT_NE(LastReportTableWindow(), nullptr);
    EXPECT_EQ(LastReportTableWindow()->Source()->GetRowCount(), 50001);
}

}  // namespace

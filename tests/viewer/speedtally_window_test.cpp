// The Speedtally window over tests/fixtures/report_tables/Tue: Process without a file, a user or an
// address, a search without a match and one that ends in the "Speedtally Report", View's item
// list, the events the pages select, dropped files, the double click with several files and the
// choice lists from a saved analysis (a truncated one gives none). Sounds go to a recording sink.
#include <cctype>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/automation_support.h"
#include "controller_fixture.h"
#include "core/app_windows.h"
#include "core/main_window.h"
#include "core/reader_tables.h"
#include "core/speedtally_search.h"
#include "core/window_run_display.h"
#include "data/qnl_format.h"
#include "data/qnl_reader.h"
#include "data/qnl_source.h"
#include "data/speedtally_report.h"
#include "fields/choice_field.h"
#include "fields/mem_data_source.h"
#include "fields/zwt_column.h"
#include "graphics/drag_drop.h"
#include "support/sound_test_support.h"
#include "viewer/report_table_window.h"
#include "viewer/speedtally_window.h"
#include "viewer/stats_windows.h"
#include "platform/ui/input.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/testhooks.h"
#include "windows/command_handler.h"
#include "windows/file_dialogs.h"
#include "windows/form.h"
#include "windows/group.h"

namespace {

using controllertest::ControllerTest;
using namespace soundtest;

const char* const kError = "open 8/1/8005";
const char* const kNoData = "open 8/1/8006";
// The lines of a file with address and unit columns are titled over those columns: a search's lines
// are of every event, so past the unit the cells are plain values.
const char* const kLineTitles = "Date/Time/Session/Action/UserID/IP Address/Organizational Unit/Value";

class Dropped : public CDroppedItems {
public:
    explicit Dropped(std::vector<std::string> paths, bool folder = false) : paths_(std::move(paths)), folder_(folder) {}
    int Count() const override { return static_cast<int>(paths_.size()); }
    std::string Path(int i) const override { return paths_[static_cast<size_t>(i)]; }
    bool IsFolder(int) const override { return folder_; }

private:
    std::vector<std::string> paths_;
    bool folder_;
};

CDropData ExternalDrop(const std::string& type, const std::string& bytes) {
    qnui::ExternalDrop d;
    d.types = {type};
    d.type = type;
    d.bytes = bytes;
    return CDropData(d);
}

// A saved analysis holding only its header and the three name lists.
std::string SavedAnalysisBytes() {
    CKeyedTable users, addresses, units;
    users.AddKey(std::string_view("dave"));
    addresses.AddKey(std::string_view("192.0.2.20"));
    units.AddKey(std::string_view("Sales"));
    QnlImage image;
    image.Add(qnl::kVerh, 0, "QNLA");
    image.Add(qnl::kVers, 0, "1100");
    image.Add(qnl::kFUid, 0, WriteNameList(users));
    image.Add(qnl::kQNip, 0, WriteNameList(addresses));
    image.Add(qnl::kQNou, 0, WriteNameList(units));
    std::vector<uint8_t> bytes;
    EXPECT_EQ(image.Build(&bytes), 0);
    return std::string(bytes.begin(), bytes.end());
}

class SpeedtallyWindow : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        app_ = new CVozevevaApp();
        app_->SetRunDisplay(&display_window_);
        InstallReaderHooks();
        InstallFileDialogHooks();
        InstallStatsWindows();
        Speedtally() = SpeedtallySelectionSets{};
        ClearSpeedtallyChoiceCache();
        sounds_.resources.Put(kSnd, 1, SampledSound(Ramp(200), 8001));
        sounds_.resources.Put(kSnd, 5, SampledSound(Ramp(200), 8005));
        sounds_.resources.Put(kSnd, 6, SampledSound(Ramp(200), 8006));
        Preferences& p = GetPreferences();
        p.SetInt(pref::PlayErrorSound, 1);
        p.SetInt(pref::PlaySound, 1);
        p.SetInt(pref::SpeedtallySource, 0);
        p.SetText(pref::SpeedtallyPath0, log_);
    }
    void TearDown() override {
        if (CSpeedtallyWindow* w = GetSpeedtallyWindowObject()) w->Dispose();
        Speedtally() = SpeedtallySelectionSets{};
        ClearSpeedtallyChoiceCache();
        SetSpeedtallyReportHooks(SpeedtallyReportHooks{});
        app_->ClearAnalysisTables();
        delete app_;
        ControllerTest::TearDown();
    }
    CSpeedtallyForm* Open() {
        CReportWindows::OpenSpeedtallyWindow();
        CSpeedtallyWindow* window = GetSpeedtallyWindowObject();
        EXPECT_NE(window, nullptr);
        return window ? window->SpeedtallyForm() : nullptr;
    }
    CSpeedtallyForm* Form() { return GetSpeedtallyWindowObject()->SpeedtallyForm(); }
    void Type(int16_t id, const std::string& text, int32_t entry = 0) {
        Str255 p{};
        CToPStr(p, text.c_str());
        ASSERT_NE(Form()->FindBox(id, entry), nullptr) << id;
        Form()->SetBoxPString(id, p, entry);
    }
    void Tick(int16_t id) {
        ASSERT_NE(Form()->FindBox(id), nullptr) << id;
        Form()->SetValueByID(id, 1);
    }
    int Finish() {
        for (int i = 0; i < 100000 && app_->HasRunWork(); ++i) app_->RunStep();
        return app_->State();
    }
    std::string Status() const { return display_window_.StatusText(RunWindow::Speedtally); }
    // A click in the middle of a box, as the pointer gives it to the window.
    void ClickBox(CBox* box) {
        ASSERT_NE(box, nullptr);
        Form()->FormRootBox()->UpdateAbsoluteRects();
        RECT r{};
        box->GetAbsoluteBounds(&r);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(Form()->GetHWND(), &p);
        qnui::InjectClick(p.x, p.y);
        qnui::PumpMessages();
        DrainEventQueue();
    }
    void ClickId(int16_t id) { ClickBox(Form()->FindBox(id)); }
    // Keys as the keyboard gives them: letters, digits and points.
    static void TypeKeys(const std::string& text) {
        for (char c : text) {
            const int vk = c == '.' ? VK_OEM_PERIOD : std::isalpha(static_cast<unsigned char>(c)) ? std::toupper(c) : c;
            qnui::InjectKeyPress(vk, static_cast<char32_t>(c));
        }
        qnui::PumpMessages();
        DrainEventQueue();
    }
    // The button of a page that gives `command` ("Add UserID" 111, "Delete UserID" 112).
    static CBox* FindCommandBox(CGroup* group, int32_t command) {
        for (int32_t i = 0; group && i < group->CountChildren(); ++i) {
            CBox* box = group->GetChild(i);
            if (!box) continue;
            if (box->Cmd() == command) return box;
            if (box->IsGroup())
                if (CBox* found = FindCommandBox(static_cast<CGroup*>(box), command)) return found;
        }
        return nullptr;
    }
    CBox* PageButton(int16_t page, int32_t command) { return FindCommandBox(Form()->FindGroupByID(page), command); }
    CBox* Entry(const SpeedtallyKindRow& row, int16_t id, int32_t entry) {
        CGroup* list = Form()->FindGroupByID(row.list);
        return list ? list->GetBoxByIdAndIndex(id, entry, true) : nullptr;
    }
    int32_t Entries(const SpeedtallyKindRow& row) {
        CGroup* list = Form()->FindGroupByID(row.list);
        return list ? list->CountChildren() : 0;
    }
    std::vector<std::string> Played() const {
        std::vector<std::string> opens;
        for (const std::string& call : sounds_.recording.calls)
            if (call.rfind("open", 0) == 0) opens.push_back(call);
        return opens;
    }
    static std::string Rows(CMemDataSource* source) {
        std::string text;
        for (int32_t row = 0; source && row < source->GetRowCount(); ++row) {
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
    // The titles of a table window's titled columns, joined with "/".
    static std::string Titles(CReportTableWindow* window) {
        std::string titles;
        CZwtPane* pane = window ? window->Pane() : nullptr;
        for (int32_t i = 0; pane && i < pane->GetColumnCount(); ++i) {
            unsigned char title[256] = {0};
            pane->GetColumn(i)->GetTitle(title);
            if (title[0] == 0) continue;
            if (!titles.empty()) titles += '/';
            titles.append(reinterpret_cast<char*>(title + 1), title[0]);
        }
        return titles;
    }
    static std::set<int32_t> Events(const std::vector<std::string>& names) {
        std::set<int32_t> out;
        for (const std::string& n : names) out.insert(Analysis().ActionNames.Find(std::string_view(n)));
        return out;
    }
    static std::string Label(CForm* form, int16_t id) {
        unsigned char text[256] = {0};
        form->GetBoxPString(id, text);
        return std::string(reinterpret_cast<char*>(text + 1), text[0]);
    }

    CVozevevaApp* app_ = nullptr;
    CWindowRunDisplay display_window_;
    RecordingScope sounds_;
    qntest::TempDir tmp_;
    std::string log_ = qntest::FixturePath("report_tables/Tue/c.log");
};

TEST_F(SpeedtallyWindow, ProcessWithoutAnInputAsksForItWithOneErrorSound) {
    const struct {
        int mode;
        const char* text;
    } cases[] = {{0, "Please Select the File......"}, {1, "Please Select the Folder......"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        sounds_.recording.calls.clear();
        GetPreferences().SetText(pref::SpeedtallyPath0, "");
        GetPreferences().SetText(pref::SpeedtallyPath1, "");
        GetPreferences().SetInt(pref::SpeedtallySource, c.mode);
        Open()->DoCommand(121);
        EXPECT_EQ(Status(), c.text);
        EXPECT_EQ(Played(), std::vector<std::string>{kError});
        EXPECT_EQ(app_->State(), kStateIdle);
    }
}

TEST_F(SpeedtallyWindow, UserAndAddressKindsAskForTheirEntries) {
    const struct {
        int kind;
        const char* text;
    } cases[] = {{10, "Please Enter the UserID."}, {17, "Please Enter the IP Address"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        sounds_.recording.calls.clear();
        Open()->SelectKind(c.kind);
        Form()->DoCommand(121);
        EXPECT_EQ(Status(), c.text);
        EXPECT_EQ(Played(), std::vector<std::string>{kError});
        EXPECT_TRUE(LiveDataSet().inputFileNames->empty());
    }
}

TEST_F(SpeedtallyWindow, NoMatchSaysNoDataFoundAndRestsInStateZero) {
    Open();
    Type(1112, "nobody-at-all");
    Form()->DoCommand(121);
    EXPECT_EQ(Speedtally().SpeedtallyNames, (std::set<std::string>{"nobody-at-all"}));
    EXPECT_EQ(Finish(), kStateIdle);
    EXPECT_EQ(Status(), "No Data Found.");
    ASSERT_FALSE(Played().empty());
    EXPECT_EQ(Played().back(), kNoData);
    EXPECT_EQ(LastReportTableWindow(), nullptr);
}

TEST_F(SpeedtallyWindow, ViewedOpensEndInTheReportOfTheirLinesInOffsetOrder) {
    Open()->SelectKind(15);
    Tick(7001);  // "Open"
    Form()->DoCommand(121);
    EXPECT_EQ(Speedtally().SpeedtallyActions, Events({"Open"}));
    EXPECT_EQ(Finish(), kStateSpeedtallyDone);
    CReportTableWindow* table = LastReportTableWindow();
    ASSERT_NE(table, nullptr);
    // The one "Open" line of the file, as the table keeps it (trailing empty cells dropped).
    std::ifstream in(log_, std::ios::binary);
    std::string expected;
    for (std::string line; std::getline(in, line);) {
        if (line.find("\tOpen\t") == std::string::npos) continue;
        while (!line.empty() && (line.back() == '\t' || line.back() == '\r')) line.pop_back();
        expected += line + "\r";
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Rows(table->Source()), expected);
    EXPECT_EQ(Status(), "Done Processing....");
}

TEST_F(SpeedtallyWindow, ViewListsTheMatchedUsers) {
    Open();
    Type(1112, "dave");
    Form()->DoCommand(121);
    EXPECT_EQ(Finish(), kStateSpeedtallyDone);
    Form()->DoCommand(122);
    CSpeedtallyWindow* window = GetSpeedtallyWindowObject();
    ASSERT_NE(window->ItemPane(), nullptr);
    const std::string users = CReportController::BuildUserIdList(LiveDataSet()).value_or("");
    ASSERT_FALSE(users.empty());
    EXPECT_EQ(Rows(window->ItemSource()), users);
    EXPECT_NE(users.find("dave"), std::string::npos);
    EXPECT_EQ(Label(Form(), 2101), "User Info ");
    EXPECT_EQ(Label(Form(), 3333), "c.log");
}

// A double click on a matched user shows the user's lines the file holds, under their titles.
TEST_F(SpeedtallyWindow, ADoubleClickOnAMatchedUserShowsItsLines) {
    Open();
    Type(1112, "dave");
    Form()->DoCommand(121);
    EXPECT_EQ(Finish(), kStateSpeedtallyDone);
    Form()->DoCommand(122);
    CSpeedtallyWindow* window = GetSpeedtallyWindowObject();
    ASSERT_NE(window->ItemPane(), nullptr);
    int32_t row = -1;
    for (int32_t r = 0; r < window->ItemSource()->GetRowCount(); ++r)
        if (window->ItemPane()->CellText(r, 0) == "dave") row = r;
    ASSERT_GE(row, 0);
    static std::vector<std::string> boxes;
    boxes.clear();
    qntest::AnswerBoxes([](const qnui::BoxRequest& request, unsigned*) {
        boxes.push_back(request.text);
        return IDOK;
    });
    while (CReportTableWindow* w = LastReportTableWindow()) w->Dispose();
    EXPECT_EQ(window->ItemPane()->DblClick(0, 0, 0, 0, row, 0), 1);
    qntest::AnswerBoxes(nullptr);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    CReportTableWindow* table = LastReportTableWindow();
    ASSERT_NE(table, nullptr);
    std::ifstream in(log_, std::ios::binary);
    std::string expected;
    for (std::string line; std::getline(in, line);) {
        if (line.find("\tdave\t") == std::string::npos) continue;
        while (!line.empty() && (line.back() == '\t' || line.back() == '\r')) line.pop_back();
        expected += line + "\r";
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Rows(table->Source()), expected);
    EXPECT_EQ(Titles(table).rfind(kLineTitles, 0), 0u) << Titles(table);
}

// A search reads Format 8 files: a Format 7 file is refused with the reason in the window's status.
TEST_F(SpeedtallyWindow, AFormat7FileSaysItIsOfTheWrongFormat) {
    const std::string log = tmp_.file("seven.log");
    qntest::WriteFileBytes(log,
        "StatsFormat\tQNSERVER\t20240305\t000000\t\t\tFormat=7\tDelimiter=9\tDates=Fixed\tPeriod=D\tIP=Y\tOU=Y\t\n"
        "Login\tdave\t20240305\t081500\t192.0.2.20\tSales\tGUI\tWindows\t\t\t1100\t\n");
    GetPreferences().SetText(pref::SpeedtallyPath0, log);
    Open()->SelectKind(11);
    Form()->DoCommand(121);
    Finish();
    EXPECT_EQ(Status(), "Wrong File Format...");
    ASSERT_FALSE(Played().empty());
    EXPECT_EQ(Played().back(), kError);
    EXPECT_EQ(LastReportTableWindow(), nullptr);
}

TEST_F(SpeedtallyWindow, CustomTwiceSelectsTheSameEvents) {
    Open()->SelectKind(23);
    Tick(1184);  // Open
    Tick(1179);  // Login
    Tick(1193);  // Upload
    Form()->StoreTrackedEvents();
    const std::set<int32_t> first = Speedtally().SpeedtallyActions;
    Form()->StoreTrackedEvents();
    EXPECT_EQ(Speedtally().SpeedtallyActions, first);
    EXPECT_EQ(first, Events({"Open", "Login", "Upload"}));
}

// The Attach page's Upload box and the Conf/Folder boxes whose labels name their events.
TEST_F(SpeedtallyWindow, EachBoxSelectsTheEventItsLabelNames) {
    const struct {
        int kind;
        int16_t box;
        const char* event;
    } cases[] = {{13, 7023, "Upload"},         {14, 1068, "ConfDelete"}, {14, 1064, "ConfPermissions"},
                 {14, 1067, "ConfSubscribe"}, {12, 7013, "DeleteUser"}, {22, 1157, "Password"}};
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        Form()->SelectKind(c.kind);
        for (const SpeedtallyEventBox& b : SpeedtallyEventBoxes(c.kind)) Form()->SetValueByID(b.box, 0);
        Tick(c.box);
        Form()->StoreTrackedEvents();
        EXPECT_EQ(Speedtally().SpeedtallyActions, Events({c.event}));
        EXPECT_EQ(Label(Form(), c.box), c.event);
    }
}

// Pages share one place: choosing a kind shows its page and hides every other one, so no other
// page draws or takes clicks.
TEST_F(SpeedtallyWindow, ChoosingAKindShowsOnlyItsPage) {
    Open();
    for (const SpeedtallyKindRow& chosen : SpeedtallyKindTable()) {
        SCOPED_TRACE(chosen.kind);
        Form()->SelectKind(chosen.kind);
        for (const SpeedtallyKindRow& row : SpeedtallyKindTable()) {
            CGroup* page = Form()->FindGroupByID(row.page);
            ASSERT_NE(page, nullptr) << row.page;
            EXPECT_EQ(page->IsHidden(), row.kind != chosen.kind) << row.page;
            EXPECT_EQ(page->IsDisabled(), row.kind != chosen.kind) << row.page;
        }
        EXPECT_TRUE(Form()->FindGroupByID(1003)->IsHidden());
    }
}

// An entry's choice shows the user-ID combo or the item text, and only the shown one is searched.
TEST_F(SpeedtallyWindow, AnEntryShowsAndSearchesWhatItsChoiceNames) {
    Open()->SelectKind(12);
    CGroup* list = Form()->FindGroupByID(1017);
    ASSERT_NE(list, nullptr);
    CBox* choice = list->GetBoxByIdAndIndex(3101, 0, true);
    CBox* combo = list->GetBoxByIdAndIndex(1115, 0, true);
    CBox* text = list->GetBoxByIdAndIndex(1114, 0, true);
    ASSERT_TRUE(choice && combo && text);
    Type(1115, "alice");
    Type(1114, "Budget");
    const struct {
        int32_t choice;
        bool comboShown;
        std::set<std::string> names, items;
    } cases[] = {{0, true, {"alice"}, {}}, {1, false, {}, {"Budget"}}, {0, true, {"alice"}, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        choice->SetValue(c.choice);
        Form()->NotifyBoxChanged(choice);
        EXPECT_EQ(combo->IsHidden(), !c.comboShown);
        EXPECT_EQ(text->IsHidden(), c.comboShown);
        Form()->CollectTrackedItems();
        EXPECT_EQ(Speedtally().SpeedtallyNames, c.names);
        EXPECT_EQ(Speedtally().SpeedtallyObjects, c.items);
    }
    // Another page's entry of the same choice box is left as it was.
    CBox* attachText = Form()->FindGroupByID(1031)->GetBoxByIdAndIndex(1117, 0, true);
    ASSERT_NE(attachText, nullptr);
    EXPECT_TRUE(attachText->IsHidden());
}

TEST_F(SpeedtallyWindow, ADroppedSavedAnalysisIsOpenedNotSearched) {
    Open();
    OpenedAnalysisPath.clear();  // other tests of this program open analyses too
    const std::string path = tmp_.file("saved.qnl");
    qntest::WriteFileBytes(path, SavedAnalysisBytes());
    const EngineHooks saved = GetEngineHooks();
    EngineHooks hooks = saved;
    hooks.checkAnalysedDataFile = &CheckAnalysedDataFile;
    SetEngineHooks(hooks);
    EXPECT_EQ(Form()->DropItems(2, Dropped({path})), 0);  // another drag kind
    EXPECT_EQ(OpenedAnalysisPath, "");
    // Another program's drop: text is refused, a file list is taken as the program's own drop is.
    CDropData text = ExternalDrop("UTF8_STRING", "saved.qnl");
    EXPECT_EQ(Form()->DragMessage(3, 2, 10, 10, &text), 0);
    EXPECT_EQ(OpenedAnalysisPath, "");
    CDropData files = ExternalDrop("text/uri-list", "file://" + path + "\r\n");
    EXPECT_EQ(Form()->DragMessage(1, 2, 10, 10, &files), 1);
    EXPECT_EQ(OpenedAnalysisPath, "");
    EXPECT_EQ(Form()->DragMessage(3, 2, 10, 10, &files), 1);
    EXPECT_EQ(OpenedAnalysisPath, path);
    EXPECT_EQ(GetAnalysisState().RunMode, 3);
    EXPECT_EQ(app_->State(), kStateLoading);
    EXPECT_TRUE(LiveDataSet().inputFileNames->empty());
    OpenedAnalysisPath.clear();
    app_->SetState(kStateIdle);
    // A single log file is searched (opening an analysis forgot the kind).
    Form()->SelectKind(10);
    Type(1112, "dave");
    EXPECT_EQ(Form()->DropItems(3, Dropped({log_})), 1);
    EXPECT_EQ(Finish(), kStateSpeedtallyDone);
    SetEngineHooks(saved);
}

TEST_F(SpeedtallyWindow, WithTwoFilesAndOneChosenADoubleClickOpensNothing) {
    for (const char* name : {"c.log", "d.log"}) qntest::WriteFileBytes(tmp_.file(name), qntest::ReadFileBytes(log_));
    GetPreferences().SetInt(pref::SpeedtallySource, 1);
    GetPreferences().SetText(pref::SpeedtallyPath1, tmp_.path());
    Open();
    Type(1112, "dave");
    Form()->DoCommand(121);
    EXPECT_EQ(Finish(), kStateSpeedtallyDone);
    Form()->DoCommand(122);
    CSpeedtallyWindow* window = GetSpeedtallyWindowObject();
    ASSERT_NE(window->ItemPane(), nullptr);
    ASSERT_GT(window->ItemSource()->GetRowCount(), 0);
    CForm* form = window->GetForm();
    static std::vector<std::string> boxes;
    boxes.clear();
    qntest::AnswerBoxes([](const qnui::BoxRequest& request, unsigned*) {
        boxes.push_back(request.text);
        return IDOK;
    });
    while (CReportTableWindow* shown = LastReportTableWindow()) shown->Dispose();
    // "All Files": the user's lines of every file, both copies of the log, titled as one file's.
    form->SetValueByID(4444, 0);
    EXPECT_EQ(window->ItemPane()->DblClick(0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(CReportWindows::SelectedFile(), "All Files");
    EXPECT_TRUE(boxes.empty());
    CReportTableWindow* all = LastReportTableWindow();
    ASSERT_NE(all, nullptr);
    const std::string user = window->ItemPane()->CellText(0, 0);
    std::ifstream in(log_, std::ios::binary);
    int32_t lines = 0;
    for (std::string line; std::getline(in, line);) lines += line.find("\t" + user + "\t") != std::string::npos ? 1 : 0;
    EXPECT_EQ(all->Source()->GetRowCount(), 2 * lines);
    EXPECT_EQ(Titles(all).rfind(kLineTitles, 0), 0u) << Titles(all);
    all->Dispose();
    // One of the two files: nothing at all.
    form->SetValueByID(4444, 1);
    EXPECT_EQ(window->ItemPane()->DblClick(0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(CReportWindows::SelectedFile(), "c.log");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(LastReportTableWindow(), nullptr);
    qntest::AnswerBoxes(nullptr);
}

TEST_F(SpeedtallyWindow, ChoicesComeFromTheSavedAnalysisAndNotFromATruncatedOne) {
    const std::string whole = SavedAnalysisBytes();
    const std::string path = tmp_.file("data.qnl");
    GetPreferences().SetText(pref::SavedAnalysisPath, path);
    GetPreferences().SetInt(pref::LoadAnalyzedData, 1);
    const struct {
        std::string bytes;
        bool choices;
    } cases[] = {{whole, true}, {whole.substr(0, whole.size() / 2), false}, {whole.substr(0, 20), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        qntest::WriteFileBytes(path, c.bytes);
        ClearSpeedtallyChoiceCache();
        app_->ClearAnalysisTables();
        Open();
        for (int16_t box : {1112, 11152, 11154}) {
            auto* field = dynamic_cast<CFieldWithChoices*>(Form()->FindBox(box));
            ASSERT_NE(field, nullptr) << box;
            EXPECT_EQ(field->ChoiceItems().empty(), !c.choices) << box;
        }
    }
}

// Every page's entries take typing from the keyboard after a click, "Add UserID" gives a new entry
// that takes it too, and "Delete UserID" takes the last one away; what was typed is searched.
TEST_F(SpeedtallyWindow, EveryEntryTakesTypingAddAndDelete) {
    Open();
    for (const SpeedtallyKindRow& row : SpeedtallyKindTable()) {
        if (!row.list) continue;
        SCOPED_TRACE(row.kind);
        ClickId(row.icon);
        ASSERT_EQ(GetPreferences().GetInt(pref::SpeedtallySelection), row.kind);
        const std::string first = row.kind == 17 ? "192.0.2.20" : row.kind == 18 ? "Sales" : "dave";
        const std::string second = row.kind == 17 ? "192.0.2.21" : row.kind == 18 ? "Legal" : "erin";
        ClickBox(Entry(row, row.valueBox, 0));
        TypeKeys(first);
        ClickBox(PageButton(row.page, 111));
        ASSERT_EQ(Entries(row), 2);
        ClickBox(Entry(row, row.valueBox, 1));
        TypeKeys(second);
        ClickBox(PageButton(row.page, 111));  // a third, left empty
        ASSERT_EQ(Entries(row), 3);
        Form()->CollectTrackedItems();
        EXPECT_EQ(Speedtally().SpeedtallyNames, (std::set<std::string>{first, second}));
        // "Delete UserID" takes the last entry away each time.
        ClickBox(PageButton(row.page, 112));
        EXPECT_EQ(Entries(row), 2);
        Form()->CollectTrackedItems();
        EXPECT_EQ(Speedtally().SpeedtallyNames, (std::set<std::string>{first, second}));
        ClickBox(PageButton(row.page, 112));
        EXPECT_EQ(Entries(row), 1);
        Form()->CollectTrackedItems();
        EXPECT_EQ(Speedtally().SpeedtallyNames, (std::set<std::string>{first}));
    }
}

// "Delete UserID" removes the entry the user is in (the one whose field was clicked last), not
// the last one: with three entries typed, a click in the first and Delete leave the other two.
TEST_F(SpeedtallyWindow, DeleteUserIdRemovesTheEntryInUse) {
    Open();
    for (const SpeedtallyKindRow& row : SpeedtallyKindTable()) {
        if (!row.list) continue;
        SCOPED_TRACE(row.kind);
        ClickId(row.icon);
        const std::vector<std::string> names = row.kind == 17   ? std::vector<std::string>{"192.0.2.20", "192.0.2.21", "192.0.2.22"}
                                               : row.kind == 18 ? std::vector<std::string>{"Sales", "Legal", "Admin"}
                                                                : std::vector<std::string>{"dave", "erin", "fred"};
        for (size_t i = 0; i < names.size(); ++i) {
            if (i) ClickBox(PageButton(row.page, 111));
            ClickBox(Entry(row, row.valueBox, static_cast<int32_t>(i)));
            TypeKeys(names[i]);
        }
        ASSERT_EQ(Entries(row), 3);
        // The middle one first, then the first: each time the entry clicked goes.
        ClickBox(Entry(row, row.valueBox, 1));
        ClickBox(PageButton(row.page, 112));
        ASSERT_EQ(Entries(row), 2);
        Form()->CollectTrackedItems();
        EXPECT_EQ(Speedtally().SpeedtallyNames, (std::set<std::string>{names[0], names[2]}));
        ClickBox(Entry(row, row.valueBox, 0));
        ClickBox(PageButton(row.page, 112));
        ASSERT_EQ(Entries(row), 1);
        Form()->CollectTrackedItems();
        EXPECT_EQ(Speedtally().SpeedtallyNames, (std::set<std::string>{names[2]}));
    }
}

// Each kind processed as a user does it (the kind's icon, an ID typed where the kind needs one, one
// event ticked, Process clicked): a kind whose events the file holds ends in its report.
TEST_F(SpeedtallyWindow, ProcessOfEveryKindOpensItsReport) {
    const std::string log = tmp_.file("every.log");
    qntest::WriteFileBytes(log,
        "20240305\t000000\t0\tStatsFormat\tQNSERVER\t\t\tFormat=8\tDelimiter=9\tDates=Fixed\tPeriod=D\tIP=Y\tOU=Y\t\n"
        "20240305\t081500\t17\tLogin\tdave\t192.0.2.20\tSales\tGUI\tWindows\t\t\t1100\t\n"
        "20240305\t081600\t0\tLoginFail\terin\t192.0.2.21\tLegal\tGUI\tWindows\tWS-1\t\t1080\tBad password\n"
        "20240305\t081700\t0\tLoginFail\terin\t192.0.2.21\tLegal\tGUI\tWindows\tWS-1\t\t1080\tBad password\n"
        "20240305\t081800\t0\tLoginFail\tfred\t192.0.2.22\tLegal\tGUI\tWindows\tWS-2\t\t1080\tBad password\n"
        "20240305\t082000\t17\tMsgDelete\tdave\t192.0.2.20\tSales\tMemo\n"
        "20240305\t082100\t17\tAttach\tdave\t192.0.2.20\tSales\tReport.pdf\n"
        "20240305\t082200\t17\tConfCreate\tdave\t192.0.2.20\tSales\tGeneral\n"
        "20240305\t082300\t17\tOpen\tdave\t192.0.2.20\tSales\tConference\tGeneral\n"
        "20240305\t082400\t17\tSpam\tdave\t192.0.2.20\tSales\tOffer\n"
        "20240305\t082500\t17\tCreate\tdave\t192.0.2.20\tSales\tNotes\n"
        "20240305\t082600\t17\tPublicChat\tdave\t192.0.2.20\tSales\tLobby\n"
        "20240305\t082700\t17\tMsgDelivery\tdave\t192.0.2.20\tSales\tMemo\n"
        "20240305\t082800\t17\tAddUser\tdave\t192.0.2.20\tSales\tnewbie\n"
        "20240305\t091540\t17\tLogout\tdave\t192.0.2.20\tSales\t3725\n");
    GetPreferences().SetText(pref::SpeedtallyPath0, log);
    const struct {
        int kind;
        const char* typed;  // into the first entry; "" none
        int16_t tick;       // 0 none
        int lines;          // of the report; 0: the item list of the results page
    } cases[] = {
        {10, "dave", 0, 0},     {11, "", 0, 3},       {12, "", 7009, 1},    {13, "", 7017, 1},  {14, "", 1065, 1},
        {15, "", 7001, 1},      {16, "", 0, 1},       {17, "192.0.2.21", 0, 2}, {18, "Sales", 0, 11}, {19, "", 1104, 1}, {20, "", 1133, 1},
        {21, "", 1141, 1},      {22, "", 1151, 1},    {23, "", 1161, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        if (CSpeedtallyWindow* w = GetSpeedtallyWindowObject()) w->Dispose();
        while (CReportTableWindow* w = LastReportTableWindow()) w->Dispose();
        app_->ClearAnalysisTables();
        app_->SetState(kStateIdle);
        Open();
        const SpeedtallyKindRow* row = SpeedtallyKindOf(c.kind);
        ASSERT_NE(row, nullptr);
        ClickId(row->icon);
        if (*c.typed) {
            ClickBox(Entry(*row, row->valueBox, 0));
            TypeKeys(c.typed);
        }
        if (c.tick) {
            ClickId(c.tick);
            EXPECT_EQ(Form()->GetValueByID(c.tick), 1) << c.tick;
        }
        ClickId(1002);
        EXPECT_EQ(Finish(), kStateSpeedtallyDone) << Status();
        if (c.lines > 0) {
            CReportTableWindow* table = LastReportTableWindow();
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(table->Source()->GetRowCount(), c.lines);
            EXPECT_EQ(Titles(table).rfind(kLineTitles, 0), 0u) << Titles(table);
        } else {
            ClickId(1005);  // View
            ASSERT_NE(GetSpeedtallyWindowObject()->ItemPane(), nullptr);
            EXPECT_NE(Rows(GetSpeedtallyWindowObject()->ItemSource()).find(c.typed), std::string::npos);
        }
    }
}

}  // namespace

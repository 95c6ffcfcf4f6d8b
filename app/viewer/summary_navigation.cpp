// The Summary Report window's navigation column, its protocol and filter boxes, and the main
// window's data-source indicator.
#include "viewer/summary_navigation.h"

#include <cstring>

#include "core/analysis_data.h"
#include "core/analysis_records.h"
#include "core/app_windows.h"
#include "core/preferences.h"
#include "core/record_filters.h"
#include "core/vozeveva_app.h"
#include "data/data_set.h"
#include "data/report_controller.h"
#include "data/report_text.h"
#include "fields/button.h"
#include "files/resources/resource_chain.h"
#include "viewer/report_table_window.h"
#include "runtime/services/settings.h"
#include "viewer/report_windows.h"
#include "windows/box.h"
#include "windows/form.h"
#include "windows/form_wind.h"

using report::kAllFiles;

namespace {

// The row number here is also the index into the categories' cells and rowSums and the value of
// SummaryView, so rows cannot be reordered alone. Within a row, pictures and captions follow the
// order of the flags in SummaryEntryFlags; zeros fill unused entries, and the last number counts
// the used ones.
const SummaryCategoryRecord kCategories[kSummaryCategories] = {
    {7089, 1079, {11201, 11207, 11212, 0}, {1, 4, 10, 0}, 3},
    {7088, 1021, {11210, 0, 0, 0}, {11, 0, 0, 0}, 1},
    {7086, 1020, {11215, 11209, 11214, 11208}, {3, 6, 2, 5}, 4},
    {7087, 1080, {11202, 11206, 11204, 0}, {7, 8, 9, 0}, 3},
};

// The whole column is 692 pixels: the buttons after the opened category sit at its foot.
constexpr int kColumnHeight = 692;
constexpr int kButtonHeight = 25;
constexpr int kButtonTop = 8;
// With the first category open, entry 0 has its picture at 94 to 154 and its caption at 155 to
// 172. Entry 3 lies 423 lower, so its caption ends at 595, above the closed buttons at the foot.
constexpr int kEntryStep = 141;
constexpr int kPictureTop = 94, kPictureHeight = 60;
constexpr int kCaptionTop = 155, kCaptionHeight = 17;

// A caption that cannot be found becomes empty, so the box does not keep the text of an earlier
// entry.
std::string CaptionText(int32_t item) {
    std::string text;
    if (!GetListText(kSummaryCaptionList, item, &text)) text.clear();
    return text;
}

void PlaceBox(CBox* box, int top, int height) {
    RECT r = box->Bounds();
    r.top = top;
    r.bottom = top + height;
    box->SetBounds(r);
}

// An entry's picture box shows the picture; its value is the entry's command, which is the
// picture's own id.
void SetEntryPicture(CForm* form, CBox* box, int32_t picture) {
    if (auto* button = dynamic_cast<CButton*>(box)) button->resourceId_ = static_cast<int16_t>(picture);
    else form->SetBoxValue(box, picture);
}

// The disabled bit is added to the box's other attributes, which stay as they are. Callers then
// only show the caption and do not enable it.
void SetCaption(CForm* form, CBox* box, int32_t item) {
    const std::string text = CaptionText(item);
    form->SetBoxText(box, text.data(), static_cast<int32_t>(text.size()));
    box->SetAttrs(box->Attrs() | kBoxDisabled);
}

}  // namespace

// A row out of range gives the first category, so the reference is valid for any argument.
const SummaryCategoryRecord& SummaryCategory(int row) {
    return kCategories[row >= 0 && row < kSummaryCategories ? row : 0];
}

// The result is -1 for an unknown command. BuildSummaryCategoryList uses it as an index without a
// test, so each command in its item table must also stand in kCategories.
int SummaryCategoryRowOf(int32_t command) {
    for (int r = 0; r < kSummaryCategories; ++r)
        if (kCategories[r].command == command) return r;
    return -1;
}

int32_t SelectedSummaryCommand() {
    const int32_t view = GetAnalysisState().SummaryView;
    const int row = view >= 0 && view < kSummaryCategories ? view : 0;
    // A category the column does not show (its settings are off, or the run has none of its
    // data) cannot be the open one: the first one shown opens instead, as when the window opened,
    // so that a lone category does not stand there closed with its entries out of reach.
    const SummaryCategories& categories = CReportController::Categories();
    // With SummaryView 1, rowSums[1] at 0 and rows holding 0 and 2, the result is 7089, the
    // command of row 0. When no category is shown at all, the stored row's own command is
    // returned.
    if (!categories.rows.empty() && categories.rowSums[row] == 0) return SummaryCategory(categories.rows.front()).command;
    return SummaryCategory(row).command;
}

void LayoutSummaryNavigation(CFormWind* window, int32_t command) {
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form) return;
    // The eight boxes are four pairs of picture and caption. All are hidden first, so entries of
    // the category that was open before do not remain.
    for (int16_t id = kEntryPictureBox; id < kEntryPictureBox + 8; ++id) {
        form->EnableBoxByID(id, false);
        form->HideBoxByID(id);
    }
    const SummaryCategories& categories = CReportController::Categories();
    const int n = static_cast<int>(categories.rows.size());
    // This stays 0 up to and including the opened category's button and is 1 for those after it,
    // which moves them to the foot. With four categories and the second open, the tops are 8, 33,
    // 650 and 675.
    int opened = 0;
    for (int j = 0; j < n && j < kSummaryCategories; ++j) {
        // j is the place in the column and r the row in kCategories; they differ as soon as an
        // earlier category is missing.
        const int r = categories.rows[static_cast<size_t>(j)];
        if (r < 0 || r >= kSummaryCategories) continue;
        const SummaryCategoryRecord& record = kCategories[r];
        if (CBox* button = form->FindBox(record.button)) {
            form->HideBoxByID(record.button);
            PlaceBox(button, j * kButtonHeight + (kColumnHeight - n * kButtonHeight) * opened + kButtonTop,
                     kButtonHeight);
            form->EnableBoxByID(record.button, true);
            form->ShowBoxByID(record.button, true);
        }
        if (record.command != command) continue;
        opened = 1;
        for (int p = 0; p < 4; ++p) {
            // An entry keeps its own slot, so the third one of the first category stands at 376
            // whether or not the second is there.
            if (!categories.cells[r][p]) continue;
            if (CBox* picture = form->FindBox(static_cast<int16_t>(kEntryPictureBox + 2 * p))) {
                PlaceBox(picture, j * kButtonHeight + p * kEntryStep + kPictureTop, kPictureHeight);
                SetEntryPicture(form, picture, record.pictures[p]);
                form->EnableBoxByID(picture->ID(), true);
                form->ShowBoxByID(picture->ID(), true);
            }
            if (CBox* caption = form->FindBox(static_cast<int16_t>(kEntryPictureBox + 2 * p + 1))) {
                PlaceBox(caption, j * kButtonHeight + p * kEntryStep + kCaptionTop, kCaptionHeight);
                SetCaption(form, caption, record.captions[p]);
                form->ShowBoxByID(caption->ID(), true);
            }
        }
    }
    form->ShowBoxByID(1400, true);
    form->Invalidate();
}

// Fills the four flags in the entry order of kCategories. The answer depends on the file chosen at
// the moment, so callers read the chooser first; an unknown command leaves all four false.
void SummaryEntryFlags(int32_t command, bool flags[4]) {
    AnalysisDataSet ds = LiveDataSet();
    const std::string selected = CReportWindows::SelectedFile();
    const bool all = selected == kAllFiles;
    const Preferences& p = GetPreferences();
    auto nonZero = [&](size_t key) { return p.GetInt(key) != 0; };
    bool hasIp = false, hasOu = false;
    if (all) {
        hasIp = GetAnalysisState().HasIpColumn != 0;
        hasOu = GetAnalysisState().HasOuColumn != 0;
    } else {
        // If the file's flags cannot be had, both columns count as absent, and the entries that
        // need them stay off.
        int32_t ipFlag = 0, ouLayout = 0;
        if (CReportController::GetFileColumnFlags(ds, selected, &ipFlag, &ouLayout)) {
            hasIp = ipFlag == 1;
            hasOu = ouLayout == 2;
        }
    }
    flags[0] = flags[1] = flags[2] = flags[3] = false;
    switch (command) {
        case 7086:
            flags[0] = p.IsOn(pref::UsersDailyActivity);
            // The pointer is tested before its count, because a data set may have no list of
            // units. The IP entry below does the same.
            flags[1] = nonZero(pref::OuActivity) && hasOu && ds.orgUnits && ds.orgUnits->GetCount() > 0;
            flags[2] = p.IsOn(pref::Actions);
            flags[3] = nonZero(pref::ActivityByIp) && hasIp && ds.ipAddresses && ds.ipAddresses->GetCount() > 0;
            break;
        case 7087: {
            // A saved analysis keeps no container opens.
            const bool live = AnalysisLoadedFromFile == 0;
            const int32_t file = all ? -1 : CReportController::GetFileIndex(ds, selected);
            // The setting stands before each call, so the table of a file is not built for an
            // entry that is switched off. For one file the whole table is built just to see
            // whether it is empty, and a missing table counts as empty.
            auto opens = [&](int32_t kind) {
                if (!live) return false;
                if (all) return CReportController::HasContainerOpens(ds, kind);
                return !CReportController::BuildContainerTableOfFile(ds, file, kind).value_or("").empty();
            };
            flags[0] = nonZero(pref::Conference) && opens(0);
            flags[1] = nonZero(pref::Folder) && opens(1);
            flags[2] = nonZero(pref::Document) && opens(2);
            break;
        }
        case 7088: flags[0] = nonZero(pref::Performance); break;
        case 7089:
            flags[0] = p.IsOn(pref::Charts);
            flags[1] = p.IsOn(pref::LoginDetails);
            flags[2] = nonZero(pref::CreateReport) && p.GetByte(pref::ReportFolderReady) != 0 && p.IsOn(pref::Report);
            break;
        default: break;
    }
}

void ShowSummaryCategoryItems(CFormWind* window, int32_t command) {
    CForm* form = window ? window->GetForm() : nullptr;
    const int row = SummaryCategoryRowOf(command);
    if (!form || row < 0) return;
    // The chooser has to be read before SummaryEntryFlags, which asks for the selected file.
    CReportWindows::ReadFileChooser(window);
    bool flags[4];
    SummaryEntryFlags(command, flags);
    const SummaryCategoryRecord& record = kCategories[row];
    // Entries that are on are packed into the first box pairs. For 7089 with flags 0 and 2 set,
    // picture 11212 and caption item 10 go into the second pair. The boxes are only filled here,
    // not shown or moved.
    int k = 0;
    for (int e = 0; e < 4; ++e) {
        if (!flags[e]) continue;
        if (CBox* picture = form->FindBox(static_cast<int16_t>(kEntryPictureBox + 2 * k)))
            SetEntryPicture(form, picture, record.pictures[e]);
        if (CBox* caption = form->FindBox(static_cast<int16_t>(kEntryPictureBox + 2 * k + 1)))
            SetCaption(form, caption, record.captions[e]);
        ++k;
    }
}

// The flag works in reverse: 1 disables the box and any other value enables it. The result says
// whether the box was found, not its state.
int SetBoxEnabledIfPresent(CFormWind* window, int16_t boxId, int32_t flag) {
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form || !form->FindBox(boxId)) return 0;
    form->EnableBoxByID(boxId, flag != 1);
    return 1;
}

// All items that are on are returned, although only the first eight get boxes. Without a window or
// a form no box is touched, and the list is still built for the file selected at the time.
std::vector<int32_t> BuildSummaryCategoryList(CFormWind* window) {
    // The flat list's items in their order, each with its category command and entry.
    struct Item {
        int32_t item, command, entry;
    };
    // The table's order is the order on the page, which is why item 11 stands before item 4. Item
    // 3 is entry 0 of 7086, so it is listed when flags[2][0] is set.
    static const Item kItems[] = {{1, 7089, 0},  {2, 7086, 2}, {3, 7086, 0}, {11, 7088, 0},
                                  {4, 7089, 1},  {5, 7086, 3}, {6, 7086, 1}, {7, 7087, 0},
                                  {8, 7087, 1},  {9, 7087, 2}, {10, 7089, 2}};
    // Position: picture box, caption box.
    static const int16_t kPositions[8][2] = {{2010, 1016}, {2011, 1026}, {2012, 1027}, {2013, 1025},
                                             {2014, 1028}, {2015, 1022}, {2016, 1029}, {2017, 2030}};
    // Item: picture resource, caption item of list 29981.
    static const int32_t kItemPictures[12] = {0,     14211, 14209, 13500, 14208, 14212,
                                              14213, 13501, 24051, 23024, 14214, 23062};
    CForm* form = window ? window->GetForm() : nullptr;
    if (window) CReportWindows::ReadFileChooser(window);
    if (form && form->FindBox(2001)) form->EnableBoxByID(2001, false);
    bool flags[4][4] = {};
    for (int row = 0; row < kSummaryCategories; ++row) SummaryEntryFlags(kCategories[row].command, flags[row]);
    std::vector<int32_t> items;
    for (const Item& it : kItems)
        if (flags[SummaryCategoryRowOf(it.command)][it.entry]) items.push_back(it.item);
    if (form) {
        // More than eight items: the button that pages on (2000) is offered.
        if (items.size() > 8) SetBoxEnabledIfPresent(window, 2000, 0);
        else SetBoxEnabledIfPresent(window, 2001, 1);
        // The item number is the index into kItemPictures, whose element 0 only fills the place
        // before item 1. Positions past the end of the list are left as they were.
        for (size_t i = 0; i < items.size() && i < 8; ++i) {
            if (CBox* picture = form->FindBox(kPositions[i][0])) SetEntryPicture(form, picture, kItemPictures[items[i]]);
            if (CBox* caption = form->FindBox(kPositions[i][1])) SetCaption(form, caption, items[i]);
        }
    }
    return items;
}

void UpdateMainSourceIndicator() {
    auto* main = dynamic_cast<CFormWind*>(GetMainWindow());
    CForm* form = main ? main->GetForm() : nullptr;
    if (form && form->FindBox(5555)) form->EnableBoxByID(5555, false);
}

void UpdateSummaryProtocolBoxes(CFormWind* window) {
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form) return;
    // All twelve filter marks are disabled first, so a mark whose filter has been cleared does not
    // stay enabled. With filtering off, none is enabled again.
    for (int16_t id = 3000; id < 3012; ++id) form->EnableBoxByID(id, false);
    // Count order: the method's box and its report switch.
    static const struct {
        int16_t box;
        size_t key;
    } kBoxes[12] = {{1002, pref::Quillane}, {1008, pref::Web},  {1007, pref::Voice}, {1011, pref::Pop},
                    {1012, pref::Imap},     {1013, pref::Smtp}, {1014, pref::Nntp},  {1015, pref::Ftp},
                    {1031, pref::Cifs},     {1046, pref::Finger}, {1051, pref::Ldap}, {1030, pref::GatewayActivity}};
    const Preferences& p = GetPreferences();
    const AnalysisState& a = GetAnalysisState();
    // One index stands for the same method in kBoxes, ProtocolLogins, kByMethod and the marks from
    // 3000. Index 4 is IMAP: box 1012, the flag at kColImap and mark 3004. A new method needs its
    // place in all of them.
    for (int i = 0; i < 12; ++i) {
        // A method's box needs both its report switch and at least one login.
        const bool off = p.GetInt(kBoxes[i].key) == 0 || a.ProtocolLogins[i] == 0;
        form->EnableBoxByID(kBoxes[i].box, !off);
    }
    if (p.GetInt(pref::EnableFiltering) != 1) return;
    const uint8_t* filters = FilterSettings();
    for (int i = 0; i < 12; ++i) {
        // The flags follow the methods: GUI ... FTP, then for CIFS the byte after FTP's, which no
        // filter column sets, then Finger, LDAP, Gateway.
        static const int kByMethod[12] = {kColGui, kColHttp, kColVoice, kColPop, kColImap, kColSmtp,
                                          kColNntp, kColFtp, kColFtp + 1, kColFinger, kColLdap, kColGateway};
        // The mark depends on the filter alone, so it can appear for a method whose own box was
        // disabled above for want of logins.
        if (filters && filters[kByMethod[i]] != 0) {
            form->EnableBoxByID(static_cast<int16_t>(3000 + i), true);
            form->ShowBoxByID(static_cast<int16_t>(3000 + i), true);
        }
    }
}

// The title and the file name are passed on as C strings and so end at their first zero byte,
// while the text goes on whole.
int32_t SetTableText(const std::string& title, const std::string& text, int32_t columnListId,
                     const std::string& fileName) {
    return ShowReportTable(title.c_str(), text, columnListId, fileName.c_str());
}

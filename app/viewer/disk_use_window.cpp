// The Disk Use window: its tables (all entries, privileged entries, largest users and the
// totals, all counted in 64 bits), its two panes, the five-slot volume strip and the tool bar's
// tab and Settings commands.
#include "viewer/disk_use_window.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "core/analysis_data.h"
#include "core/app_windows.h"
#include "core/preferences.h"
#include "core/reader_tables.h"
#include "data/data_set.h"
#include "fields/mem_data_source.h"
#include "fields/tab_group.h"
#include "runtime/memhandle.h"
#include "runtime/pstring.h"
#include "viewer/protocol_panes.h"
#include "viewer/report_kinds.h"
#include "viewer/report_windows.h"
#include "windows/box.h"
#include "windows/form.h"
#include "windows/menu_state.h"
#include "windows/pane_box.h"

namespace {

// Shows disk use per volume and user in two panes, one with the rows of all volumes and one for
// the current volume, with a strip of five slots to pick that volume. OpenView gets the main rows,
// builds the main pane, sets the current volume and then has CreateDetailsPane build the second
// pane from it. A click on a slot sets the volume and rebuilds only the details pane. The form
// decides by the current tab which pane is visible. The current volume is shared state outside the
// window, and the records are read from Readers() each time.
constexpr const char* kAllVolume = "All Volume";
constexpr const char* kCacheKey = "DISKUSE";
constexpr int16_t kTabs = 1001, kTabMain = 5000, kTabDetails = 5001, kMainPlace = 1038, kDetailsPlace = 1036;
constexpr int16_t kNext = 2000, kPrevious = 2001, kVolumeName = 1111, kUsers = 1003, kSpace = 1008, kFiles = 1010;
constexpr int16_t kFileText = 3333;
// Slot i owns two boxes, the icon 2010 + 2i and the name 2011 + 2i, so five slots fill exactly the
// ids 2010 to 2019 used below. A change here needs the form and those ranges changed too.
constexpr int kSlots = 5;
constexpr int kMainSlot = 0, kDetailsSlot = 1;
constexpr int32_t kTitles = 1578;

// Either kAllVolume or the name of one volume, and empty until SetCurrentVolume first runs. It
// outlives the window, and OpenView leaves it as it was when there are no volumes.
std::string gCurrentVolume;

// Space (kilobytes) and files of an entry.
int32_t SpaceOf(const DiskUseRecord& r) { return r.numbers[2]; }
int32_t FilesOf(const DiskUseRecord& r) { return r.numbers[3]; }
// The length is bounded by the field, as a full field need not end in a zero byte.
std::string PrivilegesOf(const DiskUseRecord& r) { return std::string(r.text, strnlen(r.text, sizeof r.text)); }

// An index outside the user table gives an empty name instead of reading past it. The result is a
// reference, so the static empty string has to live on.
const std::string& UserName(int32_t user) {
    static const std::string none;
    const CKeyedTable& users = Analysis().UserIdTable;
    return user >= 0 && user < users.GetCount() ? users.KeyAt(user) : none;
}

// Writes volume, user, privileges, space and files, parted by tabs and ended by a carriage return.
// The columns of the main pane count on this order, and WriteDiskUseRows writes the same one.
void AppendRow(std::string& out, const std::string& volume, const std::string& user, const std::string& privileges,
               int64_t space, int64_t files) {
    out += volume;
    out += '\t';
    out += user;
    out += '\t';
    out += privileges;
    out += '\t';
    char numbers[48];
    // Two 64-bit numbers of at most 20 characters each, the tab, the return and the closing zero
    // make 43 bytes, which fit in the 48.
    const int n = std::snprintf(numbers, sizeof numbers, "%" PRId64 "\t%" PRId64 "\r", space, files);
    out.append(numbers, static_cast<size_t>(n));
}

bool SpaceDescending(const DiskUseRecord* a, const DiskUseRecord* b) { return SpaceOf(*a) > SpaceOf(*b); }

void SetFormText(CForm* form, int16_t id, const std::string& text) {
    if (CBox* box = form->FindBox(id)) form->SetBoxText(box, text.data(), static_cast<int32_t>(text.size()));
}

std::vector<std::string> VolumeNames() {
    std::vector<std::string> names;
    for (const auto& entry : Readers().DiskUseByVolume) names.push_back(entry.first);
    return names;
}

// Loads rows into a pane's data source and lays the pane out.
void LoadRows(CZwtPane* pane, CMemDataSource* source, const std::string& text) {
    MemHandle h = 0;
    // What LoadText leaves in the handle is freed here. The pane is synced even when no handle
    // could be made, so that it matches its source in either case.
    if (HandleFromBytes(text.data(), &h, static_cast<uint32_t>(text.size())) == kNoErr) {
        source->LoadText(&h, '\t');
        if (h) FreeHandle(&h);
    }
    pane->SyncWithSource();
}

// A null pane is accepted, because the details pane is missing when its place or its creation
// failed.
void ShowPane(CZwtPane* pane, bool shown) {
    if (!pane) return;
    if (shown) pane->Unhide();
    else pane->Hide();
    pane->Invalidate();
}

class CDiskUseTablePane : public CReportTablePane {
public:
    // Command 268 is answered here and goes no further; the rest goes straight to CZwtPane.
    int DoCommand(int32_t command) override { return command == 268 ? 1 : CZwtPane::DoCommand(command); }
};

class CDiskUseDetailsTablePane : public CReportTablePane {
public:
    int DoCommand(int32_t command) override {
        if (command == 268) return 1;
        // The menu item of the command is checked before the pane carries the command out.
        if (gMenuBar) gMenuBar->CheckItem(command);
        return CZwtPane::DoCommand(command);
    }
};

// Set by the constructor. Dispose and the destructor clear it only while it still names their own
// window, so that an old window going away does not wipe out a newer one.
CDiskUseWindow* gDiskUseWindow = nullptr;

// The text cached for this analysis; null before the first window built it.
const std::string* CachedText(const std::map<std::string, std::string>& cache) {
    auto it = cache.find(kCacheKey);
    return it == cache.end() ? nullptr : &it->second;
}

CReportWindow* MakeDiskUseWindow() { return new CDiskUseWindow(); }

}  // namespace

const std::string& CurrentVolumeName() { return gCurrentVolume; }

CDiskUseWindow* GetDiskUseReportWindow() { return gDiskUseWindow; }

// Takes kilobytes and changes to GB only above 1 GB: 1572864 gives "1.50 GB", while exactly
// 1048576 still gives "1024.00 MB".
std::string DiskUseSpaceText(int64_t spaceKb) {
    const double bytes = static_cast<double>(spaceKb) * 1024.0;
    const double g = bytes / 1073741824.0;
    char text[64];
    if (g > 1) std::snprintf(text, sizeof text, "%.2f GB", g);
    else std::snprintf(text, sizeof text, "%.2f MB", bytes / 1048576.0);
    return text;
}

// ---- Tables

namespace {

// Digits of a 64-bit number as "%" PRId64 writes it, the sign included.
size_t NumberLength(int64_t v) {
    // Starts with one digit, plus one for a sign, and adds one for each division by ten: -45
    // starts at 2, is divided once and gives 3.
    size_t n = v < 0 ? 2 : 1;
    // The negation is done unsigned, because the lowest 64-bit value has no positive counterpart
    // and negating it signed would overflow.
    uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    while (u >= 10) {
        u /= 10;
        ++n;
    }
    return n;
}

char* PutText(char* p, const char* text, size_t n) {
    std::memcpy(p, text, n);
    return p + n;
}

// Must write exactly as many characters as NumberLength counts, since WriteDiskUseRows takes no
// more memory than was counted. The 24 is only an upper limit; a 64-bit number needs at most 20.
char* PutNumber(char* p, int64_t v) {
    return std::to_chars(p, p + 24, v).ptr;
}

// Calls row(volume, user, privileges, privilegeLength, space, files) for every entry, grouped by
// volume in name order.
template <typename Row>
void ForEachDiskUseRow(Row row) {
    // Runs once to count and once to write, so both passes must see the same records in the same
    // order; nothing may change the reader tables between them.
    for (const auto& [volume, records] : Readers().DiskUseByVolume)
        for (const DiskUseRecord& r : records)
            row(volume, UserName(r.user), r.text, strnlen(r.text, sizeof r.text), static_cast<int64_t>(SpaceOf(r)),
                static_cast<int64_t>(FilesOf(r)));
}

// The rows of every entry as the table holds them, written into a block of exactly their length:
// the lengths are counted first, so that a million rows are written once, into memory taken once.
template <typename Allocate>
char* WriteDiskUseRows(Allocate allocate) {
    size_t length = 0;
    ForEachDiskUseRow([&](const std::string& volume, const std::string& user, const char*, size_t privileges,
                          int64_t space, int64_t files) {
        // The 5 stands for four tabs and the closing return. Volume "Vol1", user "ann", no
        // privileges, space 20 and 7 files count 4 + 3 + 0 + 2 + 1 + 5 = 15 bytes.
        length += volume.size() + user.size() + privileges + NumberLength(space) + NumberLength(files) + 5;
    });
    char* p = allocate(length);
    // A null block ends the work before anything is written; otherwise the answer is the end of
    // the written rows.
    if (!p) return nullptr;
    ForEachDiskUseRow([&](const std::string& volume, const std::string& user, const char* text, size_t privileges,
                          int64_t space, int64_t files) {
        p = PutText(p, volume.data(), volume.size());
        *p++ = '\t';
        p = PutText(p, user.data(), user.size());
        *p++ = '\t';
        p = PutText(p, text, privileges);
        *p++ = '\t';
        p = PutNumber(p, space);
        *p++ = '\t';
        p = PutNumber(p, files);
        *p++ = '\r';
    });
    return p;
}

// The rows of every entry, grouped by volume in name order.
std::string DiskUseRows() {
    std::string out;
    WriteDiskUseRows([&out](size_t length) {
        out.resize(length);
        return out.data();
    });
    return out;
}

// The same rows, straight into a handle for a pane (a large handle lies on huge pages, where a
// string's memory is touched a small page at a time). Null when the memory is not there.
MemHandle DiskUseRowsHandle() {
    MemHandle h = 0;
    bool tooLong = false;
    char* end = WriteDiskUseRows([&h, &tooLong](size_t length) -> char* {
        // Handle sizes are 32 bits wide, so a longer table is refused before the cast could cut
        // its length.
        if (length >= UINT32_MAX) {
            tooLong = true;
            return nullptr;
        }
        h = AllocHandle(static_cast<uint32_t>(length));
        return h ? static_cast<char*>(LockHandle(h)) : nullptr;
    });
    // The lock was taken in the allocator above and lasts through the writing. A handle that could
    // not be locked gives no end pointer and is freed on the next line.
    if (h) UnlockHandle(h);
    if (!end && h) FreeHandle(&h);
    return tooLong ? 0 : h;
}

}  // namespace

std::string CDiskUseWindow::BuildDiskUseTable(const AnalysisDataSet& ds) {
    std::string out = DiskUseRows();
    // This is the entry that OpenView looks for through CachedText. Without side data the table is
    // only returned.
    if (ds.side) ds.side->AllFilesCache[kCacheKey] = out;
    return out;
}

std::string CDiskUseWindow::BuildVolumeTable(const std::string& volume) {
    std::string out;
    const auto& byVolume = Readers().DiskUseByVolume;
    auto rows = [&](const std::string& name, const std::vector<DiskUseRecord>& records, bool all) {
        for (const DiskUseRecord& r : records) {
            // Only entries with privileges belong in this table; the others are passed over. A
            // volume name that is not known gives an empty text.
            if (r.text[0] == '\0') continue;
            // The space is widened before it is multiplied: 3000000 KB become 3072000000 bytes,
            // more than 32 bits signed can hold.
            AppendRow(out, name, UserName(r.user), all ? PrivilegesOf(r) : std::string(),
                      static_cast<int64_t>(SpaceOf(r)) * 1024, FilesOf(r));
        }
    };
    if (volume == kAllVolume) {
        for (const auto& [name, records] : byVolume) rows(name, records, true);
    } else if (auto it = byVolume.find(volume); it != byVolume.end()) {
        rows(volume, it->second, false);
    }
    return out;
}

// Returns the rows of the largest entries as user, megabytes and files, and fills totals over the
// whole source, not just over the rows returned. For an unknown volume the text is empty and the
// totals are zero.
std::string CDiskUseWindow::BuildTopUsersTable(const AnalysisDataSet& ds, const std::string& volume,
                                               DiskUseVolumeTotals* totals) {
    const ReaderData& r = Readers();
    const std::vector<DiskUseRecord>* source = nullptr;
    if (volume == kAllVolume) {
        source = &r.DiskUseRecords;
    } else if (auto it = r.DiskUseByVolume.find(volume); it != r.DiskUseByVolume.end()) {
        source = &it->second;
    }
    // Without preferences the list takes 10 entries and leaves out "admin".
    const int32_t wanted = ds.prefs ? ds.prefs->GetInt(pref::Top10List) : 10;
    const bool addAdmin = ds.prefs && ds.prefs->GetInt(pref::AddAdmin) != 0;
    DiskUseVolumeTotals sums;
    std::string out;
    if (source) {
        // The n largest by a bounded heap over one pass: a list of a million entries is never sorted.
        const size_t n = wanted > 0 ? std::min(static_cast<size_t>(wanted), source->size()) : 0;
        std::vector<const DiskUseRecord*> top;
        top.reserve(n);
        // The comparison is turned round on purpose: the standard heap keeps its greatest element
        // in front, and with this order that is the entry with the least space, the next one to be
        // pushed out.
        auto smallerFirst = [](const DiskUseRecord* a, const DiskUseRecord* b) { return SpaceOf(*a) > SpaceOf(*b); };
        for (const DiskUseRecord& e : *source) {
            // The sums come before the check of n, so a list length of zero or less still gives
            // full totals.
            sums.spaceKb += SpaceOf(e);
            sums.files += FilesOf(e);
            if (n == 0) continue;
            // With n = 2 and spaces 50, 20, 70, 10 the heap fills with 50 and 20, then 70 replaces
            // 20, and 10 is passed over because it does not exceed 50. On a tie the entry already
            // held stays.
            if (top.size() < n) {
                top.push_back(&e);
                std::push_heap(top.begin(), top.end(), smallerFirst);
            } else if (SpaceOf(e) > SpaceOf(*top.front())) {
                // pop_heap moves the smallest entry to the back, where it is overwritten, and
                // push_heap puts the order right again.
                std::pop_heap(top.begin(), top.end(), smallerFirst);
                top.back() = &e;
                std::push_heap(top.begin(), top.end(), smallerFirst);
            }
        }
        // A heap is only partly ordered, so the few entries kept are sorted here, largest first.
        std::sort(top.begin(), top.end(), SpaceDescending);
        sums.users = static_cast<int64_t>(source->size());
        for (const DiskUseRecord* e : top) {
            const std::string& user = UserName(e->user);
            // A skipped "admin" still takes its place among the n.
            if (!addAdmin && user == "admin") continue;
            char rest[96];
            // Kilobytes become megabytes here: 2048 gives "2.00 MB".
            const int k = std::snprintf(rest, sizeof rest, "\t%.2f MB\t%d\r",
                                        static_cast<double>(SpaceOf(*e)) * 1024.0 / 1048576.0, FilesOf(*e));
            out += user;
            out.append(rest, static_cast<size_t>(k));
        }
    }
    if (totals) *totals = sums;
    return out;
}

// ---- The window

CDiskUseWindow::CDiskUseWindow() {
    gDiskUseWindow = this;
}

CDiskUseWindow::~CDiskUseWindow() {
    if (gDiskUseWindow == this) gDiskUseWindow = nullptr;
}

CForm* CDiskUseWindow::NewForm() { return new CDiskUseForm(); }

void CDiskUseWindow::Dispose() {
    // The shared pointers to this window go first, so that nobody can fetch it through them while
    // its parts are being taken down.
    if (gDiskUseWindow == this) gDiskUseWindow = nullptr;
    if (GetAppWindow(AppWindow::DiskUse) == this) SetAppWindow(AppWindow::DiskUse, nullptr);
    // Both panes go with the window, each before its data source.
    DropDetailsPane();
    if (CZwtPane* main = Pane(kMainSlot)) {
        // The window and the form both let go of the pane before it is disposed, so neither keeps
        // a pointer to it.
        SetPane(kMainSlot, nullptr);
        if (CReportForm* f = ReportForm()) f->SetRolePane(kMainSlot, nullptr);
        main->Dispose();
    }
    if (mainSource_) mainSource_->Dispose();
    mainSource_ = nullptr;
    CReportWindow::Dispose();
}

void CDiskUseWindow::UpdateMenus() {
    if (gMenuBar)
        for (int32_t command : {276, 4, 1, 249, 250, 2}) gMenuBar->EnableItem(command);
    CTBWind::UpdateMenus();
}

int CDiskUseWindow::DoCommand(int32_t command) {
    // The tool bar's own commands are the form's, wherever they arrive.
    if (command == 249 || command == 250 || command == 2 || command == 276) {
        // If the form is not a CDiskUseForm, the command falls through to the base class.
        if (auto* form = dynamic_cast<CDiskUseForm*>(GetForm())) return form->DoCommand(command);
    }
    return CReportWindow::DoCommand(command);
}

// The file name is not used, as the rows come from the reader tables. Returns 0 when the window
// stands and -1 when the form or the main pane could not be made.
int CDiskUseWindow::OpenView(const std::string&) {
    AnalysisDataSet ds = LiveDataSet();
    const Preferences& p = GetPreferences();
    // The rows go into the pane's handle once. A table of a million entries is tens of megabytes
    // and fresh memory is slow to touch: the rows are written where the pane keeps them.
    MemHandle rows = 0;
    auto toHandle = [&rows](const std::string& text) {
        // When the memory is not there, rows stays 0 and the window opens with an empty table.
        if (HandleFromBytes(text.data(), &rows, static_cast<uint32_t>(text.size())) != kNoErr) rows = 0;
    };
    // With privilege grouping on, the rows are built afresh and the cached text is not looked at,
    // because it holds the entries without privileges as well.
    if (p.GetInt(pref::PrivGroup) != 0) {
        toHandle(BuildVolumeTable(kAllVolume));
    } else if (const std::string* cached = ds.side ? CachedText(ds.side->AllFilesCache) : nullptr) {
        toHandle(*cached);
    } else {
        // Written straight into the pane's handle: the pane holds the only copy of the rows.
        rows = DiskUseRowsHandle();
    }
    const AnalysisState& a = GetAnalysisState();
    // The tool bar 11106 needs files of both sorts; one sort alone gives 11103.
    const int32_t bar = a.DiskUseFileCount > 0 && a.OtherFileCount > 0 ? 11106 : 11103;
    if (OpenForm(1023, -1, 0, 0, -1, 0, 0, nullptr) != 0 || !GetForm()) {
        // Until LoadText the handle belongs to this method, so both failing returns have to free
        // it.
        if (rows) FreeHandle(&rows);
        return -1;
    }
    CForm* form = GetForm();
    CReportWindows::SetupToolBar(this, bar);
    UpdateMenus();
    RECT bounds{};
    auto* pane = new CDiskUseTablePane();
    auto* source = new CMemDataSource();
    if (!form->GetBoxBounds(kMainPlace, &bounds) || pane->CreateWithDataSource(bounds, form, nullptr, source, 27) != 0) {
        delete source;
        delete pane;
        if (rows) FreeHandle(&rows);
        return -1;
    }
    pane->StandOver(kMainPlace);
    SetPane(kMainSlot, pane);
    mainSource_ = source;
    if (CReportForm* f = ReportForm()) f->SetRolePane(kMainSlot, pane);
    pane->PutIndentColumn(1);
    // Widths and title items go in pairs, in the order of the fields in a row: volume, user,
    // privileges, space, files.
    const int32_t widths[5] = {145, 120, 90, 90, 90};
    const int32_t items[5] = {2, 1, 7, 5, 6};
    CReportWindows::AddListColumnsEx(pane, 5, widths, 0, kTitles, items);
    // Grouped by volume before the rows come: the million rows are grouped once, not laid out
    // flat and then grouped again.
    pane->SetGroupSortColumn(0);
    if (rows) {
        source->LoadText(&rows, '\t');
        if (rows) FreeHandle(&rows);
    }
    pane->SyncWithSource();
    form->EnableBoxByID(kFileText, true);
    // The name is length-prefixed: its length is in byte 0 and the text starts at byte 1.
    SetFormText(form, kFileText, std::string(reinterpret_cast<const char*>(a.SingleFileName + 1), a.SingleFileName[0]));
    pane->AdjustScrollBars();
    pane->Unhide();
    pane->Invalidate();
    const auto& volumes = Readers().DiskUseByVolume;
    // The volume has to be set before CreateDetailsPane, which reads it. Several volumes start
    // with all of them together, a single one with its own name.
    if (volumes.size() > 1) SetCurrentVolume(kAllVolume);
    else if (volumes.size() == 1) SetCurrentVolume(volumes.begin()->first.c_str());
    CreateDetailsPane();
    return 0;
}

// Stores the name even when there is no form to show it in. It does not touch the details pane;
// the caller rebuilds that afterwards with CreateDetailsPane.
bool CDiskUseWindow::SetCurrentVolume(const char* name) {
    if (!name) return false;
    gCurrentVolume = name;
    if (CForm* form = GetForm()) SetFormText(form, kVolumeName, gCurrentVolume);
    return true;
}

void CDiskUseWindow::ShowVolumeTotals(int64_t spaceKb, int64_t files, int64_t users) {
    CForm* form = GetForm();
    if (!form) return;
    SetFormText(form, kSpace, DiskUseSpaceText(spaceKb));
    SetFormText(form, kFiles, std::to_string(files));
    SetFormText(form, kUsers, std::to_string(users));
}

// Does nothing when there is no pane or source, so it serves both the rebuilding and the closing
// of the window. Clearing the pointers keeps a second call from disposing them again.
void CDiskUseWindow::DropDetailsPane() {
    if (CZwtPane* old = Pane(kDetailsSlot)) {
        SetPane(kDetailsSlot, nullptr);
        if (CReportForm* f = ReportForm()) f->SetRolePane(kDetailsSlot, nullptr);
        old->Dispose();
    }
    if (detailsSource_) detailsSource_->Dispose();
    detailsSource_ = nullptr;
}

// Replaces the details pane with one for the current volume. The old pane goes first, so after a
// failure the window has no details pane until the next call succeeds.
void CDiskUseWindow::CreateDetailsPane() {
    CForm* form = GetForm();
    if (!form) return;
    DropDetailsPane();
    AnalysisDataSet ds = LiveDataSet();
    const bool privileged = GetPreferences().GetInt(pref::PrivGroup) != 0;
    std::string text;
    if (privileged) {
        text = BuildVolumeTable(gCurrentVolume);
    } else {
        DiskUseVolumeTotals totals;
        text = BuildTopUsersTable(ds, gCurrentVolume, &totals);
        // Only the list of largest users brings totals; in the privileged view the three total
        // boxes are not written.
        ShowVolumeTotals(totals.spaceKb, totals.files, totals.users);
    }
    RECT bounds{};
    auto* pane = new CDiskUseDetailsTablePane();
    auto* source = new CMemDataSource();
    if (!form->GetBoxBounds(kDetailsPlace, &bounds) ||
        pane->CreateWithDataSource(bounds, form, nullptr, source, 11) != 0) {
        delete source;
        delete pane;
        return;
    }
    pane->StandOver(kDetailsPlace);
    SetPane(kDetailsSlot, pane);
    detailsSource_ = source;
    if (CReportForm* f = ReportForm()) f->SetRolePane(kDetailsSlot, pane);
    pane->PutIndentColumn(1);
    if (privileged) {
        // The privileged rows carry all five fields: they keep the main table's columns.
        const int32_t widths[5] = {110, 100, 70, 90, 70};
        const int32_t items[5] = {2, 1, 7, 5, 6};
        CReportWindows::AddListColumnsEx(pane, 5, widths, 0, kTitles, items);
    } else {
        const int32_t widths[3] = {134, 134, 134};
        const int32_t items[3] = {1, 5, 6};
        CReportWindows::AddListColumnsEx(pane, 3, widths, 0, kTitles, items);
    }
    // A rebuilt pane must not appear over the main pane, so it is shown only while the details tab
    // is the current one.
    auto* tabs = dynamic_cast<CMainTabGroup*>(form->FindBox(kTabs));
    const bool shown = tabs && tabs->GetCurrentTab() && tabs->GetCurrentTab()->ID() == kTabDetails;
    LoadRows(pane, source, text);
    // The details rows are not grouped, unlike those of the main pane, which are grouped by
    // volume.
    pane->SetGroupSortColumn(-1);
    pane->AdjustScrollBars();
    ShowPane(pane, shown);
}

// ---- The form

int CDiskUseForm::DoCommand(int32_t command) {
    switch (command) {
        case 101:
            // Command 101 only hides the window here; its panes and sources stay until Dispose.
            if (CView* window = GetWindow()) window->Hide();
            return 1;
        case 2:
        case 276:
            // The DiskUse Log page of the Settings window; never the program's own command 2.
            CReportWindows::OpenSettingsWindow(4);
            return 1;
        case 249:
            ShowTab(kTabMain);
            return 1;
        case 250:
            ShowTab(kTabDetails);
            return 1;
        default:
            // Any other command goes to the report windows first and then to the base form, whose
            // answer is returned.
            CReportWindows::DispatchReportCommand(command);
            return CForm::DoCommand(command);
    }
}

void CDiskUseForm::ShowTab(int16_t tab) {
    auto* tabs = dynamic_cast<CMainTabGroup*>(FindBox(kTabs));
    if (!tabs) return;
    // SelectTab wants a position, so the tab's id is looked up first; the loop ends at the first
    // null tab.
    for (int i = 0; CSingleTabGroup* t = tabs->TabAt(i); ++i) {
        if (t->ID() == tab) {
            tabs->SelectTab(i, true);
            break;
        }
    }
    // Runs even when no tab matched, which brings the panes in line with whichever tab is current.
    TabChosen();
}

void CDiskUseForm::TabChosen() {
    auto* window = dynamic_cast<CDiskUseWindow*>(GetWindow());
    auto* tabs = dynamic_cast<CMainTabGroup*>(FindBox(kTabs));
    if (!window || !tabs || !tabs->GetCurrentTab()) return;
    // Exactly one of the two panes is shown for each tab. Coming to the details tab also starts
    // the volume strip again from its first volume.
    if (tabs->GetCurrentTab()->ID() == kTabMain) {
        ShowPane(window->MainPane(), true);
        ShowPane(window->DetailsPane(), false);
    } else if (tabs->GetCurrentTab()->ID() == kTabDetails) {
        ShowPane(window->MainPane(), false);
        ShowPane(window->DetailsPane(), true);
        ShowVolumeList();
    }
}

void CDiskUseForm::ShowVolumeList() {
    first_ = 0;
    EnableBoxByID(kPrevious, false);
    EnableBoxByID(kNext, false);
    for (int16_t id = 2010; id <= 2019; ++id) EnableBoxByID(id, false);
    const std::vector<std::string> names = VolumeNames();
    // first_ and last_ are the positions of the first and last volume in the strip. Seven volumes
    // give 0 and 4 with Next enabled; three give 0 and 2 with two slots hidden; none gives last_ =
    // -1.
    int k = static_cast<int>(names.size());
    if (k > kSlots) {
        EnableBoxByID(kNext, true);
        k = kSlots;
    }
    last_ = k - 1;
    // A slot without a volume is not shown: an icon with no name would stand for no volume.
    for (int i = 0; i < kSlots; ++i) {
        ShowBoxByID(static_cast<int16_t>(2010 + 2 * i), i < k);
        ShowBoxByID(static_cast<int16_t>(2011 + 2 * i), i < k);
    }
    for (int i = 0; i < k; ++i) {
        EnableBoxByID(static_cast<int16_t>(2010 + 2 * i), true);
        EnableBoxByID(static_cast<int16_t>(2011 + 2 * i), true);
        SetFormText(this, static_cast<int16_t>(2011 + 2 * i), names[static_cast<size_t>(i)]);
    }
}

// Fills the slots again for the present first_ and last_. With seven volumes and the range 1 to 5,
// slot 0 shows the second volume and both arrows are enabled.
void CDiskUseForm::ScrollVolumeList() {
    const std::vector<std::string> names = VolumeNames();
    const int count = static_cast<int>(names.size());
    EnableBoxByID(kPrevious, first_ > 0);
    EnableBoxByID(kNext, last_ < count - 1);
    for (int i = std::max(first_, 0); i <= last_ && i < count; ++i) {
        const int slot = i - first_;
        if (slot >= kSlots) break;
        EnableBoxByID(static_cast<int16_t>(2010 + 2 * slot), true);
        EnableBoxByID(static_cast<int16_t>(2011 + 2 * slot), true);
        SetFormText(this, static_cast<int16_t>(2011 + 2 * slot), names[static_cast<size_t>(i)]);
    }
}

void CDiskUseForm::MouseDown(int x, int y) {
    // The base class handles the click first, so that TabChosen further down reads the tab as it
    // stands after the click.
    CForm::MouseDown(x, y);
    CBox* box = protocolpanes::BoxUnderPoint(this, x, y, true);
    if (!box) return;
    const int16_t id = box->ID();
    const int count = static_cast<int>(Readers().DiskUseByVolume.size());
    if (id == kNext) {
        // Both ends move together and stop at the last volume, which keeps the number of volumes
        // in the strip the same.
        if (last_ < count - 1) {
            ++first_;
            ++last_;
        }
        ScrollVolumeList();
        return;
    }
    if (id == kPrevious) {
        if (first_ > 0) {
            --first_;
            --last_;
        }
        ScrollVolumeList();
        return;
    }
    if (id >= 2010 && id <= 2019) {
        // Icons have even ids and their names the odd id after them, so a click on 2014 reads the
        // text of 2015.
        const int16_t nameBox = (id % 2 == 0) ? static_cast<int16_t>(id + 1) : id;
        unsigned char name[256] = {};
        if (!GetPStringByID(nameBox, name)) return;
        const std::string chosen(reinterpret_cast<const char*>(name + 1), name[0]);
        if (auto* window = dynamic_cast<CDiskUseWindow*>(GetWindow())) {
            // The volume is set first because the rebuilt pane takes its rows from it.
            window->SetCurrentVolume(chosen.c_str());
            window->CreateDetailsPane();
        }
        return;
    }
    // The click may have hit a box inside the tab group, so its parents are searched too. The
    // strip's own boxes have returned above; reaching TabChosen from them would set the strip back
    // to its start.
    for (CBox* b = box; b; b = b->GetParent()) {
        if (b->ID() == kTabs) {
            TabChosen();
            return;
        }
    }
}

void InstallDiskUseWindow() {
    ReportKindOps ops;
    // Only a maker is installed and no table is handed over, because OpenView fetches its own
    // rows.
    ops.make = &MakeDiskUseWindow;
    SetReportKindOps(ReportKind::DiskUse, ops);
}

// The table window and its pane: building the window over a text table, column titles from the
// string lists or the event layouts, layout save and restore, the pane's commands, keys, split
// and free-layout geometry.
#include "viewer/report_table_window.h"

#include <cstring>
#include <memory>

#include "core/analysis_records.h"
#include "core/code_tables.h"
#include "core/preferences.h"
#include "core/table_lookups.h"
#include "data/data_set.h"
#include "fields/split_bar.h"
#include "graphics/drawing/drawing_shapes.h"
#include "runtime/debuglog.h"
#include "runtime/objects/prop_list_stream.h"
#include "runtime/resource_hooks.h"
#include "viewer/report_window.h"
#include "windows/application.h"
#include "windows/command_handler.h"
#include "windows/menu_state.h"
#include "windows/prop_edit_form.h"

namespace {
constexpr uint32_t kTableWindowFlags = 377;
constexpr int16_t kTableWindowPlacement = 101;
constexpr int32_t kTableToolBar = 11115;
constexpr int32_t kPlainToolBar = 658;
constexpr int32_t kTableStatusBar = 758;
constexpr int32_t kTableAttributes = 27;
constexpr int32_t kColumnWidth = 80;
constexpr int32_t kRowTitleWidth = 12;
constexpr int16_t kRowTitleJustify = 1;
constexpr int32_t kLayoutTitleList = 1500;
// Also the answer when a text could not be copied into a memory handle.
constexpr StatusCode kNoSource = 1002;
constexpr int16_t kListGrouped = 2;
// The layout entries titled "Date" and "Time", and the layout of the logs' header line.
constexpr int32_t kLayoutDateColumn = 42;
constexpr int32_t kLayoutTimeColumn = 43;
constexpr int32_t kStatsFormatLayout = 169;

// The table window shown last, not owned here. It is set only after a complete build and cleared
// by that window's destructor, so it can be null while older table windows are still open.
CReportTableWindow* gLastTableWindow = nullptr;
// One layout shared by all table windows: command 810 in one window saves it and command 811 in
// another can apply it. It is made at the first save and lives until ForgetSavedTableLayout.
CPropListStream* gSavedTableLayout = nullptr;

// A length-prefixed copy of a text (cut at 255 bytes).
void ToPString(const std::string& text, unsigned char out[256]) {
    // 255 characters and the length byte fill the 256 bytes exactly.
    const size_t n = text.size() < 255 ? text.size() : 255;
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out + 1, text.data(), n);
}

// Kind and own delimiter of an analysed file; kind 0 (tab) when the name is not one.
struct FileKind {
    int32_t kind = 0;
    char delimiter = 0;
};
FileKind LookUpFileKind(const char* name) {
    FileKind result;
    AnalysisDataSet ds = LiveDataSet();
    if (!name || !ds.inputFiles) return result;
    auto it = ds.inputFiles->find(name);
    if (it == ds.inputFiles->end()) return result;
    result.kind = it->second.kind();
    result.delimiter = it->second.delimiter();
    return result;
}

// A kind-1 file's text splits on the file's own delimiter: the configured separator belongs to
// whichever such file was read last, not necessarily this one.
uint8_t SeparatorFor(const FileKind& file) {
    if (file.kind != kKindStatsFormat7) return '\t';
    // A zero delimiter means that the file has none of its own; the configured separator is tried
    // next, and the tab is the last resort, so the answer is never zero.
    if (file.delimiter) return static_cast<uint8_t>(file.delimiter);
    const char configured = GetPreferences().GetChar(pref::FieldSeparator);
    return configured ? static_cast<uint8_t>(configured) : '\t';
}

// The common path of the four public functions: load the text into a source, build a window over
// it, remember the window. It takes over the text handle, which the caller must not use or free
// afterwards, whatever the answer. The answer is 0 or the status of the step that failed.
int32_t Show(const char* title, MemHandle text, int32_t columnListId, const char* name, bool file) {
    auto* source = new CMemDataSource();
    if (!source) {
        FreeHandle(&text);
        return kNoSource;
    }
    const bool named = name && *name;
    FileKind kind;
    // Only the file variant treats "All Files" as a kind of its own; otherwise the name is looked
    // up, and a name not found leaves kind 0 and thus the tab as separator.
    if (file && named && std::strcmp(name, "All Files") == 0) kind.kind = kAllFilesInputKind;
    else if (named) kind = LookUpFileKind(name);
    const StatusCode status = source->LoadText(&text, SeparatorFor(kind));
    // LoadText receives the address of the handle and can clear it; whatever it leaves set is
    // freed here, on success and on failure alike.
    if (text) FreeHandle(&text);
    if (status != 0) {
        // No window exists yet to own the source, so it is disposed of here.
        source->Dispose();
        return status;
    }
    auto* window = new CReportTableWindow();
    if (!window) {
        source->Dispose();
        return kNoSource;
    }
    // The size of the table is known only after loading, since the text itself decides it.
    const int32_t rows = source->GetRowCount(), columns = source->GetColumnCount();
    int32_t built;
    // A table without a name gets the plain window, and the columnListId passed in is then
    // replaced by 0.
    if (file) built = window->BuildFileTable(rows, columns, source, title, columnListId, kColumnWidth, kind.kind);
    else if (named) built = window->BuildTable(rows, columns, source, title, columnListId, kColumnWidth, kind.kind);
    else built = window->BuildPlainTable(rows, columns, source, title, 0, kColumnWidth);
    if (built != 0) {
        // Build stores the source in the window as its first step, and the window's destructor
        // disposes of it. The source is therefore disposed of here only if the window has not
        // taken it; otherwise it would be freed twice.
        if (!window->Source()) source->Dispose();
        window->Dispose();
        return built;
    }
    gLastTableWindow = window;
    return 0;
}

// Answers 0 when the copy fails; the callers turn that into status 1002.
MemHandle HandleOf(const std::string& text) {
    MemHandle handle = 0;
    if (HandleFromBytes(text.data(), &handle, static_cast<uint32_t>(text.size())) != 0) return 0;
    return handle;
}
}  // namespace

// Titles come from the event layouts or, for kinds without them, from string list columnListId.
// The handle belongs to this call from here on.
int32_t ShowReportTable(const char* title, MemHandle text, int32_t columnListId, const char* reportName) {
    return Show(title, text, columnListId, reportName, false);
}

int32_t ShowFileReportTable(const char* title, MemHandle text, int32_t columnListId, const char* fileName) {
    return Show(title, text, columnListId, fileName, true);
}

int32_t ShowReportTable(const char* title, const std::string& text, int32_t columnListId, const char* reportName) {
    // The size is checked before HandleOf casts it to 32 bits: a text of 5 GB would otherwise be
    // cut to 1 GB without notice.
    if (text.size() >= 0x80000000u) return 6001;
    const MemHandle handle = HandleOf(text);
    if (!handle) return kNoSource;
    return ShowReportTable(title, handle, columnListId, reportName);
}

int32_t ShowFileReportTable(const char* title, const std::string& text, int32_t columnListId, const char* fileName) {
    if (text.size() >= 0x80000000u) return 6001;
    const MemHandle handle = HandleOf(text);
    if (!handle) return kNoSource;
    return ShowFileReportTable(title, handle, columnListId, fileName);
}

CReportTableWindow* LastReportTableWindow() { return gLastTableWindow; }

CPropListStream* SavedTableLayout() { return gSavedTableLayout; }

// The pointer is cleared as well, because the menu update and command 811 take a non-null pointer
// as a saved layout.
void ForgetSavedTableLayout() {
    if (gSavedTableLayout) gSavedTableLayout->Dispose();
    gSavedTableLayout = nullptr;
}

// The order matters: a pane made by Split is also a child and reads the same source, so all
// children must be gone before the source is disposed of.
CReportTableWindow::~CReportTableWindow() {
    if (gLastTableWindow == this) gLastTableWindow = nullptr;
    // The pane is a child view and goes with the window; the source is the window's.
    DisposeChildren();
    pane_ = nullptr;
    if (source_) {
        source_->Dispose();
        source_ = nullptr;
    }
}

// Gives the window's source to each table pane that is added. Panes rebuilt by command 811 depend
// on this, since the old ones were disposed of before the layout was read. If a layout holds two
// panes, pane_ ends as the one added last.
StatusCode CReportTableWindow::AddChildObject(CPropertyRoot** child) {
    if (child && *child && (*child)->IsClass(kZwtPaneClassId)) {
        auto* pane = dynamic_cast<ZwtPaneTest*>(*child);
        if (pane) {
            pane_ = pane;
            pane->SetMemSource(source_);
        } else {
            // A table pane of another class still gets the source, through the base setter, but is
            // not remembered in pane_.
            static_cast<CZwtPane*>(*child)->SetDataSource(source_);
        }
    }
    // The base adds the child last, when the pane already has its source.
    return CTBWind::AddChildObject(child);
}

void CReportTableWindow::UpdateMenus() {
    if (gMenuBar) {
        gMenuBar->EnableItem(810);
        // Restoring is offered only once a layout has been saved, in this window or in another.
        if (gSavedTableLayout) gMenuBar->EnableItem(811);
    }
    CTBWind::UpdateMenus();
}

int CReportTableWindow::DoCommand(int32_t command) {
    if (command == 810) {
        // The stream is reused for later saves; it is reset before writing so that the new layout
        // does not follow the former one.
        if (!gSavedTableLayout) gSavedTableLayout = new CPropListStream();
        else gSavedTableLayout->Reset();
        if (gSavedTableLayout) WriteProperties(gSavedTableLayout);
        return 1;
    }
    if (command == 811) {
        // Without a saved layout the command counts as handled and the present panes stay.
        if (!gSavedTableLayout) return 1;
        // The present panes go first, or the restored ones would be added beside them. pane_ is
        // cleared at once, as it would point to a disposed pane until AddChildObject sets it
        // again.
        DisposeChildren();
        pane_ = nullptr;
        gSavedTableLayout->ReadObject(this);
        Invalidate();
        return 1;
    }
    return CTBWind::DoCommand(command);
}

// Titles::Layout lets Build fall back on the string list when the input kind has no event layouts.
int32_t CReportTableWindow::BuildTable(int32_t rows, int32_t columns, CMemDataSource* source, const char* title,
                                       int32_t columnListId, int32_t columnWidth, int32_t inputKind) {
    return Build(rows, columns, source, title, columnListId, columnWidth, inputKind, kTableToolBar, true,
                 Titles::Layout);
}

// Titles::LayoutOnly rules out that fallback: a column without a layout entry stays untitled.
// Build also sets the group sort column for this variant.
int32_t CReportTableWindow::BuildFileTable(int32_t rows, int32_t columns, CMemDataSource* source, const char* title,
                                           int32_t columnListId, int32_t columnWidth, int32_t inputKind) {
    const int32_t status = Build(rows, columns, source, title, columnListId, columnWidth, inputKind, kTableToolBar,
                                 false, Titles::LayoutOnly);
    return status;
}

// Input kind 0 and Titles::List take all titles straight from string list columnListId.
int32_t CReportTableWindow::BuildPlainTable(int32_t rows, int32_t columns, CMemDataSource* source, const char* title,
                                            int32_t columnListId, int32_t columnWidth) {
    return Build(rows, columns, source, title, columnListId, columnWidth, 0, kPlainToolBar, false, Titles::List);
}

// Makes the window, then the pane, then the columns, and shows the result last, so no half-built
// table appears. On failure it answers a non-zero status and leaves the disposal of the window to
// the caller.
int32_t CReportTableWindow::Build(int32_t rows, int32_t columns, CMemDataSource* source, const char* title,
                                  int32_t columnListId, int32_t columnWidth, int32_t inputKind, int32_t bar0,
                                  bool openBars, Titles titles) {
    // Taken before anything can fail, so that from here on the window's destructor frees the
    // source.
    source_ = source;
    const int status = Create(kTableWindowFlags, nullptr, gApplication, kTableWindowPlacement, bar0, kTableStatusBar,
                              -1, nullptr, 0, 0);
    if (status != 0) return status;
    if (openBars) {
        OpenBar(nullptr, false, false, bar0, 0, nullptr, 0, 0);
        OpenBar(nullptr, false, false, kTableStatusBar, 3, nullptr, 0, 0);
    }
    auto* pane = new ZwtPaneTest();
    if (!pane) return -1;
    pane->SetMemSource(source);
    RECT content{};
    GetLocalClientRect(&content);
    if (pane->CreateWithDataSource(content, this, nullptr, source, kTableAttributes) != 0) {
        // pane_ is not set yet at this point, so the pane is disposed of by hand.
        pane->Dispose();
        return -1;
    }
    pane_ = pane;
    // The table takes the whole client area and follows the window's size (maximised or dragged).
    pane->SetSizing(0, 0);
    pane->SetRowCount(rows);
    unsigned char text[256];
    ToPString(title ? title : "", text);
    SetTitle(text);

    // The row-title column numbers the rows while they are not grouped.
    auto* rowTitles = new CZwtColumn(kGroupDataSourceColumn, kRowTitleWidth, nullptr, kColumnImage,
                                     kRowTitleJustify, 0, 0, 0, 0);
    // A non-zero answer means that the pane did not take the column, which then still belongs to
    // this function.
    if (pane->InsertColumn(&rowTitles, 0) != 0) delete rowTitles;
    pane->SetNumberedRows(true);

    // A layout is a row of item numbers in string list 1500, one for each column, ended by 0. It
    // stays null when the kind has no event table or the table has nothing for columnListId.
    const int32_t* layout = nullptr;
    if (titles != Titles::List) {
        if (inputKind == kKindStatsFormat7) layout = FindEventLayout(columnListId, EventColumnTable());
        else if (inputKind == kKindStatsFormat8 || inputKind == 5)
            layout = FindEventLayout(columnListId, EventColumnTable2());
    }
    // The list gives the titles when asked for directly, or when a Titles::Layout table is of a
    // kind without event layouts. A Format 8 file whose columnListId has no layout keeps blank
    // titles.
    const bool fromList = titles == Titles::List || (titles == Titles::Layout && !layout && inputKind != 1 &&
                                                     inputKind != kKindStatsFormat8 && inputKind != 5);
    // Set at the 0 that ends a layout, so that nothing after it is read. With 42, 43, 0 the first
    // two columns become date and time, and the third and later ones are untitled text. Columns
    // from the sixteenth on are never looked up.
    bool layoutEnded = false;
    for (int32_t i = 0; i < columns; ++i) {
        std::string name;
        int16_t format = kColumnText;
        if (fromList) {
            // List items count from 1 and source columns from 0, so column 0 is titled by item 1.
            HookedListString(static_cast<int16_t>(columnListId), i + 1, &name);
        } else if (layout && !layoutEnded && i < 15) {
            if (layout[i] == 0) layoutEnded = true;
            else HookedListString(kLayoutTitleList, layout[i], &name);
            if (!layoutEnded) format = LayoutColumnFormat(layout[i]);
        }
        ToPString(name, text);
        auto* column = new CZwtColumn(i, columnWidth, text, format, 0, 0, 0, 0, 0);
        // Position 0 belongs to the row titles, so source column i goes to i + 1.
        if (pane->InsertColumn(&column, i + 1) != 0) delete column;
    }
    if (titles == Titles::LayoutOnly) pane->SetGroupSortColumn(0);
    // Called after the row count and all columns are set, because the fit depends on the cells and
    // titles present.
    pane->FitColumnsToContent();
    Show();
    return 0;
}

// Build and ShownLogLines both use this choice, so a date or time reads the same in the table and
// in the log text.
int16_t LayoutColumnFormat(int32_t layoutEntry) {
    if (layoutEntry == kLayoutDateColumn) return kColumnDateDigits;
    if (layoutEntry == kLayoutTimeColumn) return kColumnTimeDigits;
    return kColumnText;
}

// Rewrites the cells of a log text the way the table shows them and keeps every separator and line
// end. A file of a kind without a layout gets its text back unchanged.
std::string ShownLogLines(const std::string& text, const char* fileName) {
    FileKind kind;
    if (fileName && std::strcmp(fileName, "All Files") == 0) kind.kind = kAllFilesInputKind;
    else kind = LookUpFileKind(fileName);
    const EventColumnRow* table = kind.kind == kKindStatsFormat7 ? EventColumnTable()
                                  : kind.kind == kKindStatsFormat8 || kind.kind == 5 ? EventColumnTable2()
                                                                                      : nullptr;
    // Every event's layout has the date and the time where the log's header line has them.
    const int32_t* layout = table ? FindEventLayout(kStatsFormatLayout, table) : nullptr;
    if (!layout) return text;
    const char separator = static_cast<char>(SeparatorFor(kind));
    std::string out;
    // A quarter more than the text is reserved, since shown dates and times can be longer than
    // their digits; the string still grows if that is too little.
    out.reserve(text.size() + text.size() / 4);
    size_t column = 0, start = 0;
    // Runs one step past the last character so that a final cell without a line end is written
    // too: in a text of three characters, a, tab, b, the a is written at position 1 and the b at
    // position 3.
    for (size_t at = 0; at <= text.size(); ++at) {
        const bool end = at == text.size();
        const char c = end ? '\0' : text[at];
        if (!end && c != separator && c != '\r' && c != '\n') continue;
        const int16_t format = column < 15 ? LayoutColumnFormat(layout[column]) : int16_t{kColumnText};
        out += CellDisplayText(format, text.data() + start, static_cast<int32_t>(at - start), false, 0, true);
        if (!end) out += c;
        start = at + 1;
        // Any line end starts again at column 0. In a CR LF pair the LF closes an empty cell and
        // resets the column once more, so the next line still begins at 0.
        column = c == separator ? column + 1 : 0;
    }
    return out;
}

// ---- the pane ----

namespace {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The properties that a pane writes to and reads from a layout stream, both for a split and for a
// saved layout. The row with the empty name ends the table.
const PropertyTableEntry kZwtPaneTestTable[] = {
    {"ZwtPaneTest", propCString, 0, 0, kZwtPaneTestClassId},
    {"XRowHeight", propShort, QN_PROPERTY_OFFSET(CZwtPane, xRowHeight_), 0, 62},
    {"XTitleHeight", propShort, QN_PROPERTY_OFFSET(CZwtPane, xTitleHeight_), 0, 63},
    {"RowTitleWidth", propShort, QN_PROPERTY_OFFSET(CZwtPane, rowTitleWidth_), 0, 64},
    QN_DISPLAY_LIST_PROPERTY_ROWS(CZwtPane),
    QN_PANE_PROPERTY_ROWS,
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop
}  // namespace

// The bit is added to the attributes that the base constructor set, which are kept.
ZwtPaneTest::ZwtPaneTest() { displayListAttrs_ = static_cast<int16_t>(displayListAttrs_ | kListGrouped); }

ZwtPaneTest::~ZwtPaneTest() = default;

StatusCode ZwtPaneTest::ReadProperties(CPropListStream* stream, void* context) {
    const StatusCode status = LoadFromStream(stream);
    // The number of rows follows the source, not the stream: a layout saved over 50 rows and read
    // over a source of 200 must show 200. This needs the source to be set before the properties
    // are read.
    if (status == 0 && !context && memSource_) SetRowCount(memSource_->GetRowCount());
    return status;
}

const PropertyTableEntry* ZwtPaneTest::GetPropertyTable() const { return kZwtPaneTestTable; }

// Also true for the base class id, which is what AddChildObject in the window asks for.
bool ZwtPaneTest::IsClass(int32_t classId) const {
    return classId == kZwtPaneTestClassId || CZwtPane::IsClass(classId);
}

void ZwtPaneTest::UpdateMenus() {
    if (gMenuBar) {
        if (GetProcessingState().State == 7) {
            gMenuBar->EnableItem(276);
            gMenuBar->EnableItem(207);
        }
        gMenuBar->EnableItem(6);
        gMenuBar->EnableItem(4);
        gMenuBar->EnableItem(1);
        // The pane splits itself (its tool bar's Side by Side and Top and Bottom): they are
        // offered whenever the pane is in front.
        gMenuBar->EnableItem(818);
        gMenuBar->EnableItem(819);
    }
    CZwtPane::UpdateMenus();
}

// Commands that return inside the switch end here. The others go to the report routing first and
// reach the base pane only if that does not take them.
int ZwtPaneTest::DoCommand(int32_t command) {
    switch (command) {
    case 5:
        // Command 5 runs in a fixed order: the base pane's command 6, then the report routing of
        // 5, then the base pane's own 5, whose answer is returned.
        CZwtPane::DoCommand(6);
        RouteReportCommand(this, 5);
        return CZwtPane::DoCommand(5);
    case 23:
        // Goes straight to the display list, past the handling in CZwtPane.
        CDisplayList::DoCommand(23);
        return 1;
    case 181:
        SetDisplayMode(2);
        return 1;
    case 183:
        SetDisplayMode(0);
        return 1;
    case 188:
        SetDisplayMode(1);
        return 1;
    case 268:
        if (gMenuBar) {
            gMenuBar->EnableItem(4);
            gMenuBar->EnableItem(6);
            gMenuBar->EnableItem(9);
            // Items 0 and 23 are offered only when the table has rows.
            if (RowCount() > 0) {
                gMenuBar->EnableItem(0);
                gMenuBar->EnableItem(23);
            }
        }
        return 1;
    case 812:
    case 813:
    case 814:
        // Taken without effect, so that neither the report routing nor the base pane sees these
        // commands.
        return 1;
    case 818:
    case 819:
        Split(command);
        // Leaves the switch instead of returning, so the command still passes through the report
        // routing and, if not taken there, the base pane.
        break;
    case 821:
        OpenPropEditForm(this, 0, nullptr);
        return 1;
    default:
        break;
    }
    if (RouteReportCommand(this, command)) return 1;
    return CZwtPane::DoCommand(command);
}

// Puts a second pane beside or below this one, under the same parent and over the same source,
// with a bar between them. It answers the new pane, or null on failure; this pane's frame changes
// only at the end, so a failed split leaves it at full size.
ZwtPaneTest* ZwtPaneTest::Split(int32_t command) {
    CView* parent = GetParent();
    if (!parent) return nullptr;
    const bool sideBySide = command == 818;
    RECT frame{};
    GetFrame(&frame);
    RECT first = frame, second = frame, bar = frame;
    if (sideBySide) {
        // Half of the bar lies on each side of the middle. A frame from 0 to 400 with a bar 4
        // thick gives a first pane up to 198, the bar from 198 to 202 and the second pane from
        // 202.
        const int middle = frame.left + (frame.right - frame.left) / 2;
        first.right = middle - kSplitBarThickness / 2;
        bar.left = first.right;
        bar.right = bar.left + kSplitBarThickness;
        second.left = bar.right;
    } else {
        const int middle = frame.top + (frame.bottom - frame.top) / 2;
        first.bottom = middle - kSplitBarThickness / 2;
        bar.top = first.bottom;
        bar.bottom = bar.top + kSplitBarThickness;
        second.top = bar.bottom;
    }
    CPropListStream properties;
    WriteProperties(&properties);
    auto* other = new ZwtPaneTest();
    if (!other) return nullptr;
    other->SetMemSource(memSource_);
    if (other->CreateWithDataSource(second, parent, nullptr, memSource_, tableAttrs_) != 0) {
        other->Dispose();
        return nullptr;
    }
    // Copies this pane's columns and settings. The frame is set again right after, so the new pane
    // ends in its own half whatever the properties brought.
    other->ReadProperties(&properties, nullptr);
    other->SetFrame(second);
    auto* splitBar = new CSplitBar();
    if (!splitBar || splitBar->Attach(1, bar, parent, this, other, sideBySide ? 1 : 0, nullptr) != 0) {
        delete splitBar;
        // Without the bar the new pane is dropped too, so no pane is left lying over this one.
        other->Dispose();
        return nullptr;
    }
    if (sideBySide) {
        SetSizing(1, 0);
        other->SetSizing(1, 0);
    } else {
        SetSizing(0, 3);
        other->SetSizing(0, 3);
    }
    SetFrame(first);
    parent->Invalidate();
    return other;
}

void ZwtPaneTest::MouseDown(int h, int v) {
    // An open cell editor is closed before the click is handled, and the pointer is cleared so
    // that the next click does not dispose of it again.
    if (cellEditor_) {
        cellEditor_->Dispose();
        cellEditor_ = nullptr;
    }
    CDisplayList::MouseDown(h, v);
}

int32_t ZwtPaneTest::SetDSCellBounds(int32_t row, int32_t h, int32_t v) {
    if (!memSource_) {
        DebugPrint("ZwtPaneTest::SetDSCellBounds pMemDS is NULL\n");
        return 0;
    }
    // Turns the source's status around: its 0 for success becomes 1 here, and a failure becomes 0.
    return memSource_->SetRowPoint(row, h, v) == 0 ? 1 : 0;
}

bool ZwtPaneTest::GetDSCellBounds(int32_t row, int32_t part, RECT* rect, int32_t) {
    if (!memSource_) {
        DebugPrint("ZwtPaneTest::GetDSCellBounds pMemDS is NULL\n");
        return false;
    }
    int32_t h = 0, v = 0;
    if (!rect || memSource_->GetRowPoint(row, &h, &v) != 0) return false;
    // C++ remainders keep the dividend's sign, as the geometry wants.
    const int32_t a = (4 * row) % 32 + 16, b = (3 * row) % 32 + 16, w = (10 * row) % 150;
    const RECT icon{h - a / 2, v - b, h - a / 2 + a, v};
    const RECT label{h - w / 2, v, h - w / 2 + w, v + 15};
    // Part 0 is the icon, 1 the label below it, -4 the bare point as an empty rectangle, and -2
    // the smallest rectangle around icon and label, 75, 69, 125, 115 for the row above. For
    // another part rect is left untouched.
    switch (part) {
    case 0:
        *rect = icon;
        return true;
    case 1:
        *rect = label;
        return true;
    case -4:
        *rect = RECT{h, v, h, v};
        return true;
    case -2:
        *rect = RECT{icon.left < label.left ? icon.left : label.left, v - b,
                     icon.right > label.right ? icon.right : label.right, v + 15};
        return true;
    default:
        return false;
    }
}

int32_t ZwtPaneTest::DblClick(int h, int v, int32_t row, int32_t column, int32_t rowId, int32_t sourceColumn) {
    DebugPrint("CZwtPane::DblClick pt.h:%d pt.v:%d ZwtRow:%d ZwtCol:%d ZWRow:%d DSCol:%d\n", h, v,
               static_cast<int>(row), static_cast<int>(column), static_cast<int>(rowId),
               static_cast<int>(sourceColumn));
    int32_t position = 0;
    bool first = true;
    // The first call starts the search and the later ones go on from position, so the flag must be
    // cleared inside the loop or it would find the same row again.
    while (RowIndex()->NextSelectedRow(&position, first)) {
        first = false;
        DebugPrint("SelectedRow:%d \n", static_cast<int>(position));
    }
    return 1;
}

void ZwtPaneTest::HandleKey(int character, int keyCode) {
    int32_t selected = 0;
    // Finds the first selected row only: the plus and minus keys open or close that one group,
    // even when more rows are selected.
    const bool any = RowIndex()->NextSelectedRow(&selected, true);
    switch (character) {
    case '+':
    case '=':
        if (any) ExpandGroup(selected);
        return;
    case '-':
    case '_':
        if (any) CollapseGroup(selected);
        return;
    case '\t':
        // Tab switches between modes 0 and 2; from mode 1 it goes to 0.
        SetDisplayMode(displayMode_ == 0 ? 2 : 0);
        return;
    case '.':
        // Goes from the last row up, because opening or closing an outline changes the numbers of
        // the rows below it while those still to be visited keep theirs.
        for (int32_t row = RowCount() - 1; row >= 0; --row)
            if (RowIndex()->RowSelected(row, 0, false)) ToggleOutline(row, 1);
        return;
    default:
        // The base pane's handling of the keys its dispatcher passed on (type-ahead, the display
        // list's keys, then the window). Its dispatcher itself would hand the key straight back
        // here, without end.
        CZwtPane::HandleKey(character, keyCode);
    }
}

void ZwtPaneTest::DrawCell(int32_t sourceRow, int32_t sourceColumn, const RECT& rect, bool selected, int32_t row,
                           int32_t column, bool hot) {
    CZwtPane::DrawCell(sourceRow, sourceColumn, rect, selected, row, column, hot);
    // The frame comes after the cell so that the cell's own drawing does not cover it. Mode 0 and
    // cells without a source row get none.
    if (sourceRow >= 0 && displayMode_ != 0) FrameRectangle(rect);
}

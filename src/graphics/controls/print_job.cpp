// The print job and the printing module: the printer context and its page mapping in units of 79
// per inch, the counting and printing passes, header and footer rows, the destination (a PDF file
// or a queue) and the progress window between pages.
#include "graphics/controls/print_job.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "files/zwfile.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/drawing_text.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_pdf.h"
#include "platform/os/folders.h"
#include "platform/os/print_queues.h"
#include "platform/ui/input.h"
#include "platform/ui/printdlg.h"
#include "platform/ui/window.h"
#include "runtime/debuglog.h"
#include "runtime/formatter.h"
#include "runtime/objects/property_root.h"
#include "runtime/resource_hooks.h"
#include "runtime/services/settings.h"
#include "windows/message_box.h"
#include "windows/pane.h"
#include "windows/view.h"
#include "windows/wind.h"

namespace {

// Prints a view by running the same layout code twice: CountPages walks it without drawing to
// learn the page total, then RunPrintPass walks it again and draws the chosen range into a PDF,
// which is kept or sent to a queue. Print drives the order: printer context, count, setup,
// printing, clean-up, Dispose. The panes pull the pages: PrintContent hands the job to each pane,
// and the pane calls NextPage when it runs out of room. Context, destination, cancel flag and
// progress window live in one Module shared by the jobs.
constexpr int kUnitsPerInch = 79;
constexpr int kMaxPanes = 100;
constexpr int16_t kLabelsList = 266;
constexpr int16_t kProgramTitleList = 161;
constexpr int32_t kSaveCancelled = 4109;

// The printer context belongs to the living jobs together: the first that needs it creates it, and
// the destructor of the last deletes it, guided by liveJobs.
struct Module {
    HDC printer = nullptr;
    std::string destination = kPdfDestination;
    bool cancelled = false;
    HWND progress = nullptr;
    int liveJobs = 0;
    std::string ownerName, titleOverride;  // nothing in this system sets them
};

Module& M() {
    static Module m;
    return m;
}

std::string ListText(int16_t list, int index) {
    std::string text;
    HookedListString(list, index, &text);
    return text;
}

std::string TitleOf(CView* object) {
    Str255 title = {0};
    if (object) object->GetTitle(title);
    return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
}

// Measuring and drawing both take their length from here, so a long text is cut at the same byte
// in both.
int TextLength(const std::string& s) { return static_cast<int>(std::min<size_t>(s.size(), 255)); }

// GDI can delete a font only once no context holds it, so the stock font is selected first and the
// font the pass left behind is then freed. The comparison keeps the stock font itself from being
// deleted.
void SelectSystemFontInto(HDC dc) {
    if (!dc) return;
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    if (old && old != GetStockObject(SYSTEM_FONT)) DeleteObject(old);
}

// The current drawing state, kept while a pass draws on the printer.
struct SavedDrawing {
    HDC dc = nullptr;
    LOGFONTA font{};
    int32_t fontNumber = 0;
    void Save() {
        dc = GetCurrentDrawingContext();
        font = GetLogicalFont();
        fontNumber = GetCurrentFontNumber();
    }
    // The context goes back before the font values, and the font is marked changed last, once both
    // are in place.
    void Restore() {
        SetCurrentDrawingContext(dc);
        SetLogicalFont(font);
        SetCurrentFontNumber(fontNumber);
        MarkFontChanged();
    }
};

// The windows layer's hooks.
void PrintHook(CView* object, int modifier, int withDialog) {
    // Print ends with Dispose(), so the job must not be touched after that call.
    auto* job = new CPrintJob();
    if (job) job->Print(object, modifier, withDialog);
}

// A temporary file for a queue's PDF, in the temporary folder.
std::string QueueTempPath() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    std::string pattern = folder + "/qn-print-XXXXXX";
    // mkstemp writes the letters it picks over the X's, so it needs a writable, zero-terminated
    // copy of the pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0) return std::string();
    close(fd);
    return std::string(buffer.data()) + ".pdf";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The module

void InitPrinting() {
    SetPrinting(false);
    M().cancelled = false;
    M().destination = kPdfDestination;
    PrintHooks hooks;
    hooks.print = &PrintHook;
    hooks.printSetup = &ShowPrintSetup;
    hooks.cancelled = &PrintJobCancelled;
    SetPrintHooks(hooks);
}

bool PrintJobCancelled() { return M().cancelled; }
void SetPrintCancelled(bool on) { M().cancelled = on; }
const std::string& GetPrintDestination() { return M().destination; }
void SetPrintDestination(const std::string& destination) { M().destination = destination; }
HWND GetPrintProgressWindow() { return M().progress; }
int LivePrintJobs() { return M().liveJobs; }

// Margins are in page units, 79 to the inch, so the default of 36 is a little under half an inch.
// GetPageRect subtracts them from sizes in the same unit.
void GetPrintMargins(RECT* out) {
    if (!out) return;
    out->left = GetSettingInt("QNSetup", "PrintLMargin", 36);
    out->top = GetSettingInt("QNSetup", "PrintTMargin", 36);
    out->right = GetSettingInt("QNSetup", "PrintRMargin", 36);
    out->bottom = GetSettingInt("QNSetup", "PrintBMargin", 36);
}

namespace {

// The destinations offered: "PDF file" first, then the queues `lpstat` lists. A remembered queue
// that is no longer listed falls back to "PDF file".
std::vector<std::string> Destinations(int* current) {
    std::vector<std::string> names{kPdfDestination};
    for (const std::string& q : qnos::ListPrintQueues()) names.push_back(q);
    *current = 0;
    for (size_t i = 1; i < names.size(); ++i)
        if (names[i] == M().destination) *current = static_cast<int>(i);
    if (*current == 0) M().destination = kPdfDestination;
    return names;
}

HWND FrontWindowHandle() {
    HWND h = GetActiveWindow();
    return h;
}

}  // namespace

void ShowPrintSetup() {
    qnui::PrintDialogState state;
    state.destinations = Destinations(&state.destination);
    state.setupOnly = true;
    // A dismissed dialog leaves the destination as Destinations() left it, which may already be
    // the PDF entry if the remembered queue has gone.
    if (qnui::RunPrintDialog(FrontWindowHandle(), &state))
        M().destination = state.destinations[static_cast<size_t>(state.destination)];
}

int ReportPrintError(int code) {
    // Code 128 is passed back without a message; other codes are shown first.
    if (code == 128) return code;
    ShowErrorMessage(code, 0, "");
    return code;
}

// ---------------------------------------------------------------------------------------------
// The job

CPrintJob::CPrintJob() { ++M().liveJobs; }

CPrintJob::~CPrintJob() {
    // The current drawing context is cleared first if it is the printer's, so that later drawing
    // does not use a deleted handle.
    if (--M().liveJobs == 0 && M().printer) {
        if (GetCurrentDrawingContext() == M().printer) SetCurrentDrawingContext(nullptr);
        DeleteDC(M().printer);
        M().printer = nullptr;
    }
}

HDC CPrintJob::GetPrinterContext() const { return M().printer; }

POINT CPrintJob::GetPrinterOrigin() const {
    POINT p{0, 0};
    if (M().printer) GetWindowOrgEx(M().printer, &p);
    return p;
}

void CPrintJob::Print(CView* object, int modifier, int withDialog) {
    modifier_ = modifier;
    object_ = object;
    // window_ is the window that holds the object, or the object itself when it is a window. It
    // may stay null, and later steps check for that.
    window_ = object ? dynamic_cast<CWin*>(object->GetWindow()) : nullptr;
    if (!window_) window_ = dynamic_cast<CWin*>(object);
    M().cancelled = false;
    if (object_ && ChoosePrinter(false, true)) {
        object_->PrintBegin(this);
        // Counting comes before the setup because the dialog's page range and the "page n of m"
        // item need the total. A count of zero skips setup and printing, but PrintEnd still
        // follows PrintBegin.
        pageCount_ = static_cast<int16_t>(CountPages());
        M().progress = nullptr;
        if (pageCount_ > 0 && SetupPrint(withDialog)) {
            RunPrintPass();
            EndPrintUI();
        }
        object_->PrintEnd(this);
    }
    Dispose();
}

bool CPrintJob::ChoosePrinter(bool, bool) {
    // The printer context is a page device of the paper in force; it is made again for each job
    // after the last one deleted it. The destination stays chosen until the program ends.
    if (!M().printer) M().printer = GdiCreatePrinterDC(GdiDefaultPaper());
    return M().printer != nullptr;
}

int CPrintJob::CountPages() {
    SetCursorById(4);
    // With printing_ at 0 IsPageToPrint() is false, so no printer page opens. currentPage_ ends as
    // the number of StartNewPage calls: one from PrintContent plus one for each NextPage, so two
    // page breaks give 3.
    printing_ = 0;
    currentPage_ = 0;
    SavedDrawing saved;
    saved.Save();
    // Texts are measured against the printer context in this pass too, so that lines and page
    // breaks match those of the printing pass.
    SetCurrentDrawingContext(M().printer);
    SetPrinting(true);
    PrintContent();
    // This must precede Restore(), while the pass's font is still the one selected in the printer
    // context.
    SelectSystemFontInto(M().printer);
    saved.Restore();
    SetPrinting(false);
    SetCursorById(137);
    return currentPage_;
}

bool CPrintJob::SetupPrint(int withDialog) {
    qnui::PrintDialogState state;
    state.destinations = Destinations(&state.destination);
    state.pageCount = pageCount_;
    state.from = 1;
    state.to = pageCount_;
    HWND owner = window_ ? window_->GetHWND() : nullptr;
    if (withDialog) {
        if (!qnui::RunPrintDialog(owner, &state)) return false;
        M().destination = state.destinations[static_cast<size_t>(state.destination)];
    }
    // Without a dialog both choices give 1 to pageCount_. The range is then forced into the
    // document and into order: 8 to 9 of 6 pages prints page 6, and 4 to 2 prints page 4.
    int first = state.all ? 1 : state.from, last = state.all ? pageCount_ : state.to;
    first = std::min<int>(first, pageCount_);
    last = std::min<int>(last, pageCount_);
    if (last < first) last = first;
    firstPage_ = static_cast<int16_t>(first);
    lastPage_ = static_cast<int16_t>(last);

    const std::string title = TitleOf(object_);
    if (M().destination == kPdfDestination) {
        // An empty queue_ marks a PDF the user keeps. The later steps test it to decide whether to
        // send the file and delete it afterwards.
        queue_.clear();
        std::string proposed = ProposedTextFileName(title);
        // The proposed name may end in ".txt", which is taken off so that "Report.txt" becomes
        // "Report.pdf".
        if (proposed.size() >= 4 && proposed.compare(proposed.size() - 4, 4, ".txt") == 0) proposed.resize(proposed.size() - 4);
        proposed += ".pdf";
        ZWFile* file = ZWFile::New();
        if (!file) return false;
        file->SetSpecialFolder(0);
        file->SetName(proposed.c_str(), true);
        StatusCode status = file->ChooseFile(0, 1, 5, nullptr);
        std::vector<char> path(4096, '\0');
        if (status == 0) status = file->GetFullPath(path.data(), path.size());
        file->Dispose();
        // A cancelled save dialog ends the job quietly; a name that cannot be used is reported.
        if (status != 0 && status != kSaveCancelled) ReportPrintError(status);
        if (status != 0) return false;
        output_ = path.data();
    } else {
        queue_ = M().destination;
        output_ = QueueTempPath();
        if (output_.empty()) {
            ShowErrorMessage(0, 0, ("Could not print to \"" + queue_ + "\": no temporary file").c_str());
            return false;
        }
    }
    // The window is disabled after the last failing return, because Print calls EndPrintUI, which
    // enables it again, only when this method returns true. A new early exit must stay above this
    // line.
    if (window_ && window_->GetHWND()) EnableWindow(window_->GetHWND(), FALSE);
    qnui::PrintProgressTexts texts;
    texts.caption = ListText(kProgramTitleList, 1);
    texts.printing = ListText(kLabelsList, 5);
    texts.page = ListText(kLabelsList, 6);
    texts.cancel = ListText(kLabelsList, 7);
    M().progress = qnui::CreatePrintProgress(owner, texts);
    return true;
}

void CPrintJob::RunPrintPass() {
    SetCursorById(4);
    SavedDrawing saved;
    saved.Save();
    SetCurrentDrawingContext(M().printer);
    SetPrinting(true);
    started_ = 1;
    PrintDocument();
    SelectSystemFontInto(M().printer);
    saved.Restore();
    SetPrinting(false);
    SetCursorById(137);
}

void CPrintJob::PrintDocument() {
    printing_ = 1;
    // Page numbers start again from zero, so that they match the numbers of the counting pass and
    // the chosen range.
    currentPage_ = 0;
    if (StartDocument() != 0) return;
    PrintContent();
    if (const int dropped = GdiPrinterDroppedInversions(M().printer); dropped > 0)
        DebugPrint("Print: %d inverting drawings left out\n\r", dropped);
    // Cancelling is checked before EndDoc, so an abandoned document is aborted rather than
    // completed. A queue's temporary file is removed here as well, since it will not be sent.
    if (M().cancelled) {
        AbortDoc(M().printer);
        if (!queue_.empty()) unlink(output_.c_str());
        return;
    }
    if (EndDoc(M().printer) <= 0) {
        if (GdiPrinterPageCount(M().printer) > 0)
            ShowErrorMessage(0, 0, ("The PDF file \"" + output_ + "\" could not be written.").c_str());
        return;
    }
    if (!queue_.empty()) {
        // The temporary file is deleted right after this call, whether or not it succeeded, so the
        // send must be finished with the file when it returns.
        const qnos::QueueSendResult sent = qnos::SendToPrintQueue(queue_, output_);
        unlink(output_.c_str());
        if (!sent.ok) ShowErrorMessage(0, 0, ("Printing to \"" + queue_ + "\" failed: " + sent.message).c_str());
    }
}

int CPrintJob::StartDocument() {
    const std::string name = TitleOf(object_);
    if (M().progress) qnui::SetPrintProgressDocument(M().progress, name);
    DOCINFOA info;
    // The record borrows these characters: name and output_ must stay unchanged until StartDocA
    // returns.
    info.lpszDocName = name.c_str();
    info.lpszOutput = output_.c_str();
    const int rc = StartDocA(M().printer, &info);
    // StartDoc answers a positive job number on success. Failures are reported here, so
    // PrintDocument simply stops when it gets -1.
    if (rc > 0) return 0;
    DebugPrint("StartDoc: rc:%d GetLastError:%d\n\r", rc, 0);
    if (queue_.empty())
        ShowErrorMessage(0, 0, ("The PDF file \"" + output_ + "\" could not be written.").c_str());
    else
        ShowErrorMessage(0, 0, ("Could not print to \"" + queue_ + "\".").c_str());
    return -1;
}

void CPrintJob::PrintContent() {
    // The printable panes in tree order (a view that is not printable hides its subtree too).
    std::vector<CPane*> panes;
    // An explicit stack replaces recursion. Children are pushed in reverse so that the first child
    // is popped first, which gives parent before children and siblings in order. The walk stops
    // once 100 panes are collected.
    std::vector<CView*> stack;
    if (object_)
        for (CView* c = object_->FirstChild(); c; c = c->NextSibling()) stack.push_back(c);
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty() && panes.size() < kMaxPanes) {
        CView* v = stack.back();
        stack.pop_back();
        if (!v->IsPrintable()) continue;
        if (v->IsPane())
            if (auto* pane = dynamic_cast<CPane*>(v)) panes.push_back(pane);
        std::vector<CView*> children;
        for (CView* c = v->FirstChild(); c; c = c->NextSibling()) children.push_back(c);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    std::vector<std::pair<RECT, CPane*>> placed;
    for (CPane* p : panes) {
        // Screen coordinates let panes with different parents be compared with each other.
        RECT r{};
        p->GetClientScreenRect(&r);
        placed.emplace_back(r, p);
    }
    // Panes print from top to bottom, then left to right: (top 10, left 200), (10, 50), (5, 300)
    // become (5, 300), (10, 50), (10, 200). The stable sort leaves panes at the same place in tree
    // order.
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        if (a.first.top != b.first.top) return a.first.top < b.first.top;
        return a.first.left < b.first.left;
    });
    // A window wider than the page's printable width is printed smaller, never cut at the right.
    int widest = 0;
    for (const auto& entry : placed) widest = std::max<int>(widest, entry.first.right - entry.first.left);
    // The width must be known before the first page starts, because StartNewPage derives the
    // page's scale from it.
    SetLayoutWidth(widest);
    StartNewPage();
    for (auto& [rect, pane] : placed) {
        if (M().cancelled) break;
        // The previous pane may have lowered content_.top or gone on to a new page, so the origin
        // is set again from the present content_. This is what stacks the panes down the page.
        SetPageOrigin(content_, 0, 0);
        pane->PrintInto(this);
    }
    FinishPage();
}

void CPrintJob::SetPageOrigin(const RECT& rect, int x, int y) {
    HDC dc = GetCurrentDrawingContext();
    if (!dc) return;
    // Logical (x, y) lands on the rectangle's corner: with left and top at 36 and x and y at 0,
    // the window origin becomes (-36, -36), and a pane drawing at (0, 0) appears at page position
    // (36, 36).
    SetWindowOrgEx(dc, x - rect.left, y - rect.top, nullptr);
    // The clip covers the rectangle on the page: logical (x, y) to the rectangle's size.
    const RECT clip{x, y, x + (rect.right - rect.left), y + (rect.bottom - rect.top)};
    SetClipRect(&clip);
}

// This is the gate for visible output. Pages before the range are still laid out but not drawn:
// for pages 3 to 4, pages 1 and 2 merely move the content forward.
bool CPrintJob::IsPageToPrint() { return printing_ && currentPage_ >= firstPage_ && currentPage_ <= lastPage_; }

bool CPrintJob::GetPageRect(RECT* out, bool withMargins) {
    if (!out || !M().printer) return false;
    // Device pixels become page units: 2400 pixels at 300 per inch are 8 inches, or 632 units.
    const int width = MulDivInt(GetDeviceCaps(M().printer, HORZRES), kUnitsPerInch, GetDeviceCaps(M().printer, LOGPIXELSX));
    const int height = MulDivInt(GetDeviceCaps(M().printer, VERTRES), kUnitsPerInch, GetDeviceCaps(M().printer, LOGPIXELSY));
    RECT m{};
    GetPrintMargins(&m);
    // Everything in page units is multiplied by layout / printable when the content is wider.
    const int printable = width - m.left - m.right;
    int num = 1, den = 1;
    // Wider content enlarges the unit count, not the paper. With width 632, margins of 36 and
    // content 1120 wide, printable is 560 and the factor 2: the page becomes 1264 units, the
    // margins 72, and exactly 1120 remain. Narrower content keeps factor 1, so nothing is
    // enlarged.
    if (layoutWidth_ > printable && printable > 0) {
        num = layoutWidth_;
        den = printable;
    }
    const auto scaled = [&](int v) { return MulDivInt(v, num, den); };
    *out = RECT{0, 0, scaled(width), scaled(height)};
    if (withMargins)
        *out = RECT{scaled(m.left), scaled(m.top), scaled(width) - scaled(m.right), scaled(height) - scaled(m.bottom)};
    return true;
}

void CPrintJob::StartNewPage() {
    ++currentPage_;
    if (M().progress && printing_) {
        if (currentPage_ <= lastPage_) qnui::SetPrintProgressPage(M().progress, currentPage_);
        // Between pages only the progress window is served: its Cancel ends the job.
        if (qnui::PollPrintProgress(M().progress)) M().cancelled = true;
    }
    // Pages outside the range open no printer page, but the mapping and content_ below are still
    // set, since the layout needs them to find the next break.
    if (IsPageToPrint()) StartPrinterPage();
    SetupPageMapping();
    if (!header_.Empty()) content_.top += DrawHeader();
    if (!footer_.Empty()) {
        // The footer takes the bottom strip of the content: if content_ ends at 700 and the footer
        // measures 40, content_ now ends at 660 and footerRect_ runs from 660 to 700.
        footerRect_ = content_;
        content_.bottom -= MeasureFooter();
        footerRect_.top = content_.bottom;
    }
    SetPageOrigin(content_, 0, 0);
}

void CPrintJob::SetupPageMapping() {
    HDC dc = GetCurrentDrawingContext();
    if (!dc || !M().printer) return;
    RECT page{};
    GetPageRect(&page, false);
    // The mode comes first because GDI ignores window and viewport extents in its fixed mapping
    // modes.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, page.right, page.bottom, nullptr);
    // The viewport is the page's device area in its own units, whatever the units' size now.
    const int width = MulDivInt(GetDeviceCaps(M().printer, HORZRES), kUnitsPerInch, GetDeviceCaps(M().printer, LOGPIXELSX));
    const int height = MulDivInt(GetDeviceCaps(M().printer, VERTRES), kUnitsPerInch, GetDeviceCaps(M().printer, LOGPIXELSY));
    // The viewport uses the unscaled size, while the window extent above uses the scaled one, and
    // their ratio shrinks wide content: 1264 units over 2400 pixels print at half the size of 632
    // units.
    SetViewportExtEx(dc, MulDivInt(width, GetDeviceCaps(M().printer, LOGPIXELSX), kUnitsPerInch),
                     MulDivInt(height, GetDeviceCaps(M().printer, LOGPIXELSY), kUnitsPerInch), nullptr);
    // With TA_UPDATECP text starts at the current position and moves it on; the coordinates passed
    // to a text call are not used.
    SetTextAlign(dc, TA_BASELINE | TA_UPDATECP);
    MarkFontChanged();
    SetTextFont(0);
    SetTextSize(9);
    SetTextStyle(0);
    SetSystemColor(31, 0);
    SetBackMode(TRANSPARENT);
    // content_ returns to the full area inside the margins, dropping what panes and the header
    // took from it on the previous page.
    GetPageRect(&content_, true);
    SetPageOrigin(content_, 0, 0);
}

void CPrintJob::FinishPage() {
    if (!IsPageToPrint()) return;
    // The footer is drawn last because DrawFooter replaces content_ with the footer's rectangle;
    // the next StartNewPage sets it again.
    if (!footer_.Empty()) DrawFooter();
    EndPrinterPage();
}

int CPrintJob::StartPrinterPage() { return StartPage(M().printer); }
int CPrintJob::EndPrinterPage() { return EndPage(M().printer); }

int CPrintJob::NextPage() {
    // The old page is finished before currentPage_ advances, so its footer carries its own number
    // and the range test applies to the right page.
    FinishPage();
    StartNewPage();
    // Counting goes on to the end of the content. When printing, 0 tells the pane to stop, as the
    // range is done or the job was cancelled.
    if (!printing_) return 1;
    return (currentPage_ > lastPage_ || M().cancelled) ? 0 : 1;
}

void CPrintJob::EndPrintUI() {
    // The owner is enabled before the progress window goes; otherwise Windows could not activate
    // it and might bring another window forward.
    if (window_ && window_->GetHWND()) EnableWindow(window_->GetHWND(), TRUE);
    if (M().progress) {
        if (IsWindow(M().progress)) DestroyWindow(M().progress);
        M().progress = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Header and footer

std::string CPrintJob::ItemLabel(int kind) const {
    char buffer[512] = {0};
    switch (kind) {
    case 1: return ListText(kLabelsList, 1);
    case 2: return ListText(kLabelsList, 4);
    case 3: {
        uint32_t now = 0;
        GetNowSeconds(&now);
        unsigned char date[256], time[256];
        DateToPStr(now, 1, date);
        TimeToPStr(now, 1, time);
        return std::string(reinterpret_cast<const char*>(date + 1), date[0]) + "  " +
               std::string(reinterpret_cast<const char*>(time + 1), time[0]);
    }
    case 4:
        // pageCount_ comes from the counting pass, so it is the document's total even when a
        // shorter range is printed.
        FormatText(buffer, "%s %d %s %d", ListText(kLabelsList, 2).c_str(), currentPage_, ListText(kLabelsList, 3).c_str(),
                   pageCount_);
        return buffer;
    case 5: FormatText(buffer, "%s %d", ListText(kLabelsList, 2).c_str(), currentPage_); return buffer;
    case 6: return std::to_string(currentPage_);
    case 7: return ListText(kLabelsList, 8);
    default: return std::string();
    }
}

std::string CPrintJob::ItemValue(int kind, const PrintItemRecord& record) const {
    switch (kind) {
    case 1: return M().ownerName;
    case 2: return M().titleOverride.empty() ? TitleOf(object_) : M().titleOverride;
    case 7: return std::string(reinterpret_cast<const char*>(record.custom + 1), record.custom[0]);
    // Kinds 3 to 6 carry their whole text in the label, so they have no value.
    default: return std::string();
    }
}

// An item is a label in style 0 followed by a value in style 1; the result is the height it takes,
// 1 for a blank item. The left item of a row must be handled first, since it sets *leftEnd, which
// the right item must not overlap.
int CPrintJob::DrawItem(int kind, int x, int y, int* leftEnd, bool rightSide, bool alone, const PrintItemRecord& record) {
    const std::string label = ItemLabel(kind), value = ItemValue(kind, record);
    if (label.empty() && value.empty()) return 1;
    const int width = content_.right - content_.left;
    const int middle = width / 2;
    const int limit = alone ? width : width / 2;
    // Measuring follows the same path with the drawing switched off, so the measured and drawn
    // heights agree.
    const bool draw = drawRows_ && IsPageToPrint();
    FontInfo info{};
    SetTextStyle(0);
    GetFontMetrics(&info);
    const int labelWidth = TextWidth(label.c_str(), TextLength(label));
    SetTextStyle(1);
    const int valueWidth = TextWidth(value.c_str(), TextLength(value));
    SetTextStyle(0);
    if (rightSide) {
        // On the right side x arrives as the right edge. In a row 600 wide, a label of 50 and a
        // value of 100 start at 450; if the left item ends at 460, they start at 465. Beside
        // another item the start is kept at or right of the middle.
        x = x - labelWidth - valueWidth;
        if (x < *leftEnd) x = *leftEnd + 5;
        if (!alone) x = std::max(x, middle);
    }
    int labelHeight = 0, labelTop = y;
    if (!label.empty()) {
        RECT measured{};
        MeasureTextBox(label.c_str(), TextLength(label), &measured, 0);
        labelHeight = measured.bottom - measured.top;
        labelTop = y - labelHeight;
        const RECT box{x, labelTop, std::min(width, x + limit - 1), y + 1};
        if (draw) DrawTextAligned(box, info.ascent, label.c_str(), TextLength(label), kAlignBaseline);
        x = std::min(x + labelWidth, width);
        if (!rightSide && !alone) x = std::min(x, middle);
    }
    int valueHeight = 0;
    if (!value.empty()) {
        SetTextStyle(1);
        RECT measured{};
        MeasureTextBox(value.c_str(), TextLength(value), &measured, 0);
        valueHeight = measured.bottom - measured.top;
        // Beside a label the value takes the label's top, so both share a baseline; alone it is
        // placed by its own height above y.
        const int top = label.empty() ? y - valueHeight : labelTop;
        const RECT box{x, top, std::min(width, x + limit - 1), top + valueHeight + 1};
        if (draw) DrawTextAligned(box, info.ascent, value.c_str(), TextLength(value), kAlignBaseline);
        SetTextStyle(0);
        x += valueWidth;
    }
    if (!rightSide) *leftEnd = x;
    return std::max(labelHeight, valueHeight) + 1;
}

int CPrintJob::DrawRows(const PrintItemRecord& record) {
    SetTextFont(0);
    SetTextSize(9);
    SetTextStyle(0);
    FontInfo info{};
    GetFontMetrics(&info);
    const int base = info.ascent + info.leading;
    const int width = content_.right - content_.left;
    int total = 0, y = base;
    for (int row = 0; row < 2; ++row) {
        // kinds holds the items as left and right of the first row, then left and right of the
        // second. A kind of 0 on one side lets the other use the full width.
        const int left = record.kinds[row * 2], right = record.kinds[row * 2 + 1];
        int leftEnd = -1;
        const int a = DrawItem(left, 0, y, &leftEnd, false, right == 0, record);
        const int b = DrawItem(right, width, y, &leftEnd, true, left == 0, record);
        const int height = std::max(a, b);
        total += height;
        // The second row's position follows the first row's height: with base 10 and a height of
        // 12 it is placed at 22.
        y = base + height;
    }
    return total;
}

int CPrintJob::DrawHeader() {
    SetPageOrigin(content_, 0, 0);
    const int height = DrawRows(header_);
    if (drawRows_ && IsPageToPrint()) {
        MoveToPoint(0, height + 3);
        LineToPoint(content_.right - content_.left, height + 3);
    }
    // The rule is drawn 3 units below the rows and 3 more separate it from the content.
    return height + 6;
}

int CPrintJob::MeasureHeader() {
    const bool was = drawRows_;
    // Switching drawRows_ off turns the drawing code into a measurement; the old value is put back
    // so that calls can nest.
    drawRows_ = false;
    const int height = DrawHeader();
    drawRows_ = was;
    return height;
}

int CPrintJob::MeasureFooter() {
    const bool was = drawRows_;
    drawRows_ = false;
    const int height = DrawRows(footer_);
    drawRows_ = was;
    // The 18 units are the 12 DrawFooter leaves above its rule plus the 6 it adds to the rows;
    // change them together.
    return height + 18;
}

int CPrintJob::DrawFooter() {
    footerRect_.top += 12;
    content_ = footerRect_;
    SetPageOrigin(footerRect_, 0, 0);
    if (drawRows_ && IsPageToPrint()) {
        MoveToPoint(0, 0);
        LineToPoint(footerRect_.right - footerRect_.left, 0);
    }
    return DrawRows(footer_) + 6;
}

// ---------------------------------------------------------------------------------------------
// Operations without callers

void CPrintJob::SetOrientation(int kind) {
    // The page device has one orientation; the choice is recorded as the record would have it.
    orientation_ = kind;
}

bool CPrintJob::GetPrintableRect(RECT* out, CView* object, int) {
    if (!out || !ChoosePrinter(false, true)) return false;
    const RECT savedContent = content_;
    CView* savedObject = object_;
    // Both members are borrowed for the measuring: a title item reads object_, and the row width
    // comes from content_. They are put back before returning.
    object_ = object;
    RECT r{};
    GetPageRect(&r, true);
    content_ = r;
    if (!header_.Empty()) r.top += MeasureHeader();
    if (!footer_.Empty()) r.bottom -= MeasureFooter();
    *out = r;
    content_ = savedContent;
    object_ = savedObject;
    return true;
}

void CPrintJob::GetUnitsPerLength(int kind, double* x, double* y) {
    double ux = 0, uy = 0;
    if (M().printer) {
        const double px = GetDeviceCaps(M().printer, LOGPIXELSX), py = GetDeviceCaps(M().printer, LOGPIXELSY);
        // Kind 0 gives printer pixels per centimetre and kind 1 per millimetre: 300 per inch gives
        // about 118.1 and 11.81. Other kinds give current pixels per printer pixel, such as 96 /
        // 300 = 0.32. Without a printer both results are 0.
        if (kind == 0) {
            ux = px / 2.54;
            uy = py / 2.54;
        } else if (kind == 1) {
            ux = px / 25.4;
            uy = py / 25.4;
        } else {
            HDC current = GetCurrentDrawingContext();
            const double cx = current ? GetDeviceCaps(current, LOGPIXELSX) : 96, cy = current ? GetDeviceCaps(current, LOGPIXELSY) : 96;
            ux = cx / px;
            uy = cy / py;
        }
    }
    if (x) *x = ux;
    if (y) *y = uy;
}

void CPrintJob::GetPhysicalOffset(double* x, double* y) {
    double ux = 0, uy = 0;
    GetUnitsPerLength(2, &ux, &uy);
    const double ox = M().printer ? GetDeviceCaps(M().printer, PHYSICALOFFSETX) : 0;
    const double oy = M().printer ? GetDeviceCaps(M().printer, PHYSICALOFFSETY) : 0;
    if (x) *x = ox * ux;
    // The offset is in printer pixels, and the ratio turns it into pixels of the current context:
    // 75 at 0.32 gives 24.
    if (y) *y = oy * uy;
}

void CPrintJob::LoadHeaderFooter(CPropertyRoot* object, int32_t firstId, const unsigned char* custom) {
    // Read as rows, the header defaults are 1 left and 3 right, then 2 left and 4 right.
    static const int32_t kHeaderDefaults[4] = {1, 3, 2, 4};
    for (int i = 0; i < 8; ++i) {
        PrintItemRecord& record = i < 4 ? header_ : footer_;
        int32_t value = i < 4 ? kHeaderDefaults[i] : 0;
        int32_t v = 0, length = static_cast<int32_t>(sizeof v);
        // Properties firstId to firstId + 3 fill the header and the next four the footer. A failed
        // read keeps the default, which for the footer is 0, a blank item.
        if (object && object->GetProperty(firstId + i, &v, &length, propLong) == 0) value = v;
        record.kinds[i % 4] = value;
    }
    for (PrintItemRecord* record : {&header_, &footer_}) {
        std::memset(record->custom, 0, sizeof record->custom);
        // The count is the length byte plus the text it announces, so custom must be a valid
        // length-prefixed string. Header and footer get the same text, shown by items of kind 7.
        if (custom) std::memcpy(record->custom, custom, static_cast<size_t>(custom[0]) + 1);
    }
}

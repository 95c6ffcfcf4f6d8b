// The print job: a window's printable panes laid out on pages of a printer context (a PDF file
// or a print queue), counted in a first pass with drawing off, then printed for the chosen range
// while a progress window offers Cancel. Also the module's Print Setup, cancel flag and margins.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win_types.h"
#include "runtime/objectbase.h"
#include "runtime/pstring.h"
#include "windows/print_pages.h"

class CPropertyRoot;
class CView;
class CWin;

// Header and footer items: four kinds (row 1 left, row 1 right, row 2 left, row 2 right) and a
// custom text for kind 7. Empty when all four kinds are 0.
struct PrintItemRecord {
    int32_t kinds[4] = {0, 0, 0, 0};
    Str255 custom = {0};
    bool Empty() const { return !kinds[0] && !kinds[1] && !kinds[2] && !kinds[3]; }
};

// The destination every job goes to: "PDF file" or a CUPS queue; kept until the program ends.
constexpr const char* kPdfDestination = "PDF file";

class CPrintJob : public CObjectBase, public CPrintPages {
public:
    CPrintJob();
    ~CPrintJob() override;

    // Runs a whole job on the object's printable panes; the job disposes of itself at the end.
    void Print(CView* object, int modifier, int withDialog);
    // The layout pass: the printable panes, top first then left, each printing into the pages.
    virtual void PrintContent();

    RECT& ContentRect() override { return content_; }
    void SetPageOrigin(const RECT& rect, int x, int y) override;
    int NextPage() override;
    bool IsPageToPrint() override;
    int CurrentPage() const override { return currentPage_; }

    // The page (or the page inside the margins) in page units; false without a printer context.
    // With a layout width wider than the margins leave, the units shrink so that the content
    // rectangle is that wide: the page keeps its size and margins on paper.
    bool GetPageRect(RECT* out, bool withMargins);
    // The width the printed content needs (the widest printable pane); 0 for the page's own units.
    void SetLayoutWidth(int width) { layoutWidth_ = width; }
    int LayoutWidth() const { return layoutWidth_; }
    int PageCount() const { return pageCount_; }
    int FirstPage() const { return firstPage_; }
    int LastPage() const { return lastPage_; }
    bool IsPrintingPass() const { return printing_ != 0; }

    PrintItemRecord& Header() { return header_; }
    PrintItemRecord& Footer() { return footer_; }
    const RECT& FooterRect() const { return footerRect_; }
    int DrawRows(const PrintItemRecord& record);
    int DrawHeader();
    int MeasureHeader();
    int MeasureFooter();
    int DrawFooter();
    void EndPrintUI();

    // Operations no caller in this system uses.
    void SetOrientation(int kind);
    int Orientation() const { return orientation_; }
    bool GetPrintableRect(RECT* out, CView* object, int withDialog);
    void GetUnitsPerLength(int kind, double* x, double* y);
    void GetPhysicalOffset(double* x, double* y);
    // The header's kinds from integer properties first..first+3 of the object and the footer's
    // from first+4..first+7 (a property the object lacks keeps 1, 3, 2, 4 and 0); the custom text
    // (length-prefixed, may be null) goes to both.
    void LoadHeaderFooter(CPropertyRoot* object, int32_t firstId, const unsigned char* custom);
    HDC GetPrinterContext() const;
    POINT GetPrinterOrigin() const;

    // For tests: the range and count the job would use without a dialog.
    void SetRange(int first, int last) {
        firstPage_ = static_cast<int16_t>(first);
        lastPage_ = static_cast<int16_t>(last);
    }

protected:
    // The printer's page calls (tests record them).
    virtual int StartPrinterPage();
    virtual int EndPrinterPage();
    bool ChoosePrinter(bool withDialog, bool quiet);
    int CountPages();
    bool SetupPrint(int withDialog);
    void RunPrintPass();
    void PrintDocument();
    int StartDocument();
    void StartNewPage();
    void SetupPageMapping();
    void FinishPage();
    int DrawItem(int kind, int x, int y, int* leftEnd, bool rightSide, bool alone, const PrintItemRecord& record);
    std::string ItemLabel(int kind) const;
    std::string ItemValue(int kind, const PrintItemRecord& record) const;

    CWin* window_ = nullptr;
    CView* object_ = nullptr;
    int32_t printing_ = 0;
    int16_t firstPage_ = 0, lastPage_ = 0, currentPage_ = 0, pageCount_ = 0;
    int32_t started_ = 0;
    int32_t modifier_ = 0;
    PrintItemRecord header_, footer_;
    RECT content_{}, footerRect_{};
    int32_t orientation_ = 0;
    int layoutWidth_ = 0;
    bool drawRows_ = true;  // cleared while rows are measured only
    std::string output_;    // the PDF written by this job
    std::string queue_;     // the queue it goes to, or empty for a PDF file
};

// ---- The module
// Installs the window layer's print hooks (the window's Print, Print Setup, the cancel flag).
void InitPrinting();
// Print Setup (command 8): chooses the destination for the jobs that follow.
void ShowPrintSetup();
bool PrintJobCancelled();
void SetPrintCancelled(bool on);
// The margins from the settings (PrintLMargin, PrintTMargin, PrintRMargin, PrintBMargin; 36 each).
void GetPrintMargins(RECT* out);
// The destination jobs use now ("PDF file" or a queue's name); the setter is Print Setup's answer.
const std::string& GetPrintDestination();
void SetPrintDestination(const std::string& destination);
// Code 128 comes back unchanged; others are reported to the user. Gives the code.
int ReportPrintError(int code);
// The progress window of the job in progress, or null.
HWND GetPrintProgressWindow();
// How many jobs are alive now.
int LivePrintJobs();

// The printer context: a 300-dpi page device whose pages go to a PDF file through Cairo's PDF
// surface. Drawing on it makes vectors and real text, not pixels; the document is written to a
// temporary file beside the chosen path and renamed over it only when it ends with pages.
#pragma once
#include "platform/gdi/gdi.h"

constexpr int DT_RASPRINTER = 2;
constexpr int PHYSICALWIDTH = 110, PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113;
constexpr int SP_ERROR = -1;

struct DOCINFOA {
    int cbSize = sizeof(DOCINFOA);
    const char* lpszDocName = nullptr;
    const char* lpszOutput = nullptr;  // the PDF path; required here
    const char* lpszDatatype = nullptr;
    DWORD fwType = 0;
};

// Paper: A4, or Letter when $PAPERSIZE (else /etc/papersize) says "letter".
enum class PaperKind { A4, Letter };
PaperKind GdiDefaultPaper();
// A printer context for a page of that paper at 300 dpi (A4 2480 x 3508 device pixels).
HDC GdiCreatePrinterDC(PaperKind paper);
bool GdiIsPrinterDC(HDC hdc);

// The document: 1 or more on success, SP_ERROR on failure (no file is left behind then).
int StartDocA(HDC hdc, const DOCINFOA* info);
int StartPage(HDC hdc);
int EndPage(HDC hdc);
// Finishes the file and renames it over the output path when at least one page ended; a document
// of no pages leaves no file and any old file untouched.
int EndDoc(HDC hdc);
// Forgets the document: the temporary file goes, the old file stays.
int AbortDoc(HDC hdc);

// Pages ended so far in the current (or last) document.
int GdiPrinterPageCount(HDC hdc);
// How many inverting operations the context left out since the document started (a page has no
// pixels to invert).
int GdiPrinterDroppedInversions(HDC hdc);

// The print dialog (destination, all pages or a range), the Print Setup dialog (destination
// only) and the progress window a job shows while it prints: our own small modal windows.
#pragma once
#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace qnui {

struct PrintDialogState {
    std::vector<std::string> destinations;  // UTF-8; "PDF file" first
    int destination = 0;
    bool setupOnly = false;  // Print Setup: the destination only
    bool all = true;         // all pages, else from..to
    int from = 1, to = 1;
    int pageCount = 1;
    int result = 0;  // 0 while open, then IDOK or IDCANCEL
};

void RegisterPrintDialogClasses();
// The dialog window on the state (which must outlive it); null on failure. The caller runs it.
HWND CreatePrintDialog(HWND owner, PrintDialogState* state);
// Runs the dialog; true on OK. The answer hook (kind "print" or "print-setup") is asked first:
// its answer "DEST" or "DEST FROM TO" names a destination (letter case ignored; "pdf" is the
// first) and a range. Headless without an answer: cancelled.
bool RunPrintDialog(HWND owner, PrintDialogState* state);
// Queues the answer of the next print or Print Setup dialog ("DEST" or "DEST FROM TO"), taken
// before the answer hook (scripted runs).
void AnswerNextPrintDialog(const std::string& answer);
size_t PendingPrintDialogAnswers();
// Parses an answer onto the state; false when it names no destination.
bool ApplyPrintAnswer(const std::string& answer, PrintDialogState* state);

// The progress window: caption, "Printing:" and the document, "Page:" and the number, Cancel.
struct PrintProgressTexts {
    std::string caption, printing, document, page, cancel;
};
HWND CreatePrintProgress(HWND owner, const PrintProgressTexts& texts);
void SetPrintProgressPage(HWND progress, int page);
void SetPrintProgressDocument(HWND progress, const std::string& document);
// Repaints the window and runs only the input aimed at it (Cancel, Escape); other messages wait.
// True once it was cancelled.
bool PollPrintProgress(HWND progress);
bool IsPrintProgressCancelled(HWND progress);

}  // namespace qnui

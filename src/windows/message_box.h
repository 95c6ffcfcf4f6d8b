// Error message boxes, the list-driven alert and text dialogs, the modal dialog runner and the
// parameter substitution of dialog texts.
#pragma once
#include <cstdint>
#include <string>

#include "platform/os/base_types.h"
#include "platform/win_types.h"
#include "runtime/pstring.h"

// Logs ("Msg: ...") and shows an error: the texts of the codes, the text and the code tag.
void ShowErrorMessage(int32_t codeA, int32_t codeB, const char* text);
void ShowErrorMessageP(int32_t codeA, int32_t codeB, ConstStringPtr text);
// How many error boxes are open now (at most 3 are shown at once).
int OpenErrorMessageBoxes();

struct LastErrorRecord {
    int32_t code = 0;
    const void* object = nullptr;
    std::string text;
    bool set = false;
};
void RecordLastError(int32_t code, const void* object, const char* text);
const LastErrorRecord& GetLastErrorRecord();

using DialogTransferProc = void (*)(HWND dialog, void* data, int direction);
struct DialogParams {
    void* data = nullptr;
    int32_t escapeResult = 2;
    DialogTransferProc transfer = nullptr;
    HWND dialog = nullptr;
};

// The id that ended the dialog, or -1 when the dialog cannot be made (no template exists).
int RunModalDialog(int templateId, DialogTransferProc transfer, void* data, int32_t escapeResult);
HWND CurrentModalDialog();
// The file dialogs make themselves the modal window in front while they are up.
void SetCurrentModalDialog(HWND window);
// 1 to 4 for the buttons, the number of buttons when cancelled, 2 when the list has no item 1,
// -1001 when the dialog cannot be made.
int ShowAlert(int32_t listId, ConstStringPtr p0, ConstStringPtr p1, ConstStringPtr p2, ConstStringPtr p3);
int RunTextDialog(int32_t listId, StringPtr buffer, int capacity);
// Items of a list up to its first missing one, at most 10.
int CountDialogStrings(int32_t listId);
// "^0" to "^3" replaced by the parameters (null: empty); "^x" gives x; a final "^" is dropped.
void SubstituteParamText(StringPtr text, int capacity, ConstStringPtr p0, ConstStringPtr p1, ConstStringPtr p2,
                         ConstStringPtr p3);
std::string SubstituteParamText(const std::string& text, int capacity, const std::string* params[4]);

// Dialog item operations on any window and its child items (by control id).
// Writing shows the text with every "&" doubled; reading takes at most capacity - 1 characters.
int TransferDialogItemText(HWND dialog, int item, StringPtr text, int capacity, bool set);
int32_t TransferInteger(HWND dialog, int item, int32_t value, bool set);
void HideDialogItem(HWND dialog, int item);
void SetDialogTitle(HWND dialog, ConstStringPtr title);
// Writes list item `index` of the record's list (parameters substituted) into the item; hides the
// item and gives false when the list has no such item.
struct DialogTextRecord {
    int32_t listId = 0;
    ConstStringPtr params[4] = {nullptr, nullptr, nullptr, nullptr};
    StringPtr text = nullptr;
    int16_t capacity = 0;
};
bool SetDialogItemFromList(HWND dialog, int index, int item, const DialogTextRecord& record);
// The one-line width of the item's text plus 20; the item is widened to it when narrower.
int MeasureButtonText(HWND dialog, int item);
void WidenToText(HWND dialog, int item);
// Gives the focus to the first "EDIT" item within five steps of the first child, all selected.
int FocusFirstEdit(HWND dialog);

void EnableTopLevelWindows(HWND window, bool enable);
bool IsWindowOfThisProcess(HWND window);

// The runtime's alert hook: a message box with the buttons of the kind (0-3), answered as the
// runtime counts answers. On a screen nobody sees the text also goes to the debug log and stderr.
int ShowAlertBox(const char* text, const char* caption, int kind);

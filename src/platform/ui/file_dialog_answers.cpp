// Scripted answers of the open, save and folder dialogs: the paths queued for the next dialogs,
// typed into a dialog's name field and confirmed as a user does, and whether anybody can answer a
// dialog at all.
#include <deque>
#include <string>

#include "platform/ui/edit.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/file_dialog_parts.h"
#include "platform/ui/input.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/wm_internal.h"

namespace qnui {

namespace {

std::deque<std::string>& Answers() {
    static std::deque<std::string> answers;
    return answers;
}
HWND gRunningDialog = nullptr;

}  // namespace

bool TakeFileDialogAnswer(std::string* path) {
    if (Answers().empty()) return false;
    *path = Answers().front();
    Answers().pop_front();
    return true;
}

HWND SetRunningFileDialog(HWND dialog) {
    HWND previous = gRunningDialog;
    gRunningDialog = dialog;
    return previous;
}

void TypeAnswer(HWND dialog, const std::string& path) {
    HWND name = GetDlgItem(dialog, kFileDialogName);
    if (!name) return;
    SetFocus(name);
    SendMessageW(name, EM_SETSEL, 0, -1);
    const std::u16string wide = DialogPathToWide(path);
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        }
        InjectKeyPress(0, c);
    }
    // OK pressed by the pointer, as a user presses it, so that an answered dialog takes the path
    // of a user's click on its button; Return where there is no button to press.
    HWND ok = GetDlgItem(dialog, IDOK);
    if (ok && IsWindowVisible(ok)) InjectClickOn(ok);
    else InjectKeyPress(VK_RETURN, u'\r');
}

bool SomebodyCanAnswerDialog() {
    EnsureStarted();
    State& s = S();
    if (s.backend && s.backend->kind() != BackendKind::Headless) return true;
    return !Answers().empty() || !s.rawInput.empty() || !s.cooked.empty();
}

void AnswerNextFileDialog(const std::string& path) {
    Answers().push_back(path);
    // a dialog waiting for input wakes up to take it
    if (gRunningDialog && IsWindow(gRunningDialog)) PostMessageW(gRunningDialog, WM_NULL, 0, 0);
}

size_t PendingFileDialogAnswers() { return Answers().size(); }
void ClearFileDialogAnswers() { Answers().clear(); }

}  // namespace qnui

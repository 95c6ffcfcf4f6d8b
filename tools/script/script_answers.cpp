// qn-script's answers: the message boxes, popup menus and file and print dialogs a line opens take
// the `answer`, `pick`, `choose` and `print` lines that follow it.
#include <cstdio>

#include "platform/ui/file_dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/printdlg.h"
#include "script_desktop_parts.h"

namespace scriptplay {

// The buttons of a message box kind, and its default answer.
int DefaultAnswer(UINT type) {
    static const int kButtons[6][3] = {{IDOK, 0, 0}, {IDOK, IDCANCEL, 0}, {IDABORT, IDRETRY, IDIGNORE},
                                       {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, 0}, {IDRETRY, IDCANCEL, 0}};
    const UINT kind = type & 0xF;
    if (kind > 5) return IDOK;
    UINT index = (type >> 8) & 0xF;
    while (index > 0 && kButtons[kind][index] == 0) --index;
    return kButtons[kind][index > 2 ? 0 : index];
}

int AnswerBox(const qnui::BoxRequest& request, unsigned* afterMs) {
    *afterMs = 0;
    std::printf("box %s: %s\n", request.caption.c_str(), request.text.c_str());
    std::fflush(stdout);
    if (P.answers.empty()) return DefaultAnswer(request.type);
    const int line = P.answers.front();
    P.answers.pop_front();
    return static_cast<int>(Lines()[static_cast<size_t>(line)].number);
}

// The command's item in a menu or its submenus, depth first: its state, or false when absent.
bool FindMenuCommand(HMENU menu, UINT command, UINT* state, int depth = 0) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count && depth < 10; ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (FindMenuCommand(sub, command, state, depth + 1)) return true;
            continue;
        }
        if (GetMenuItemID(menu, i) == command) {
            *state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
            return true;
        }
    }
    return false;
}

// A popup menu as a user chooses in it: the armed `pick` line's command when the menu holds it
// enabled; otherwise the menu is left with nothing chosen and the line fails.
bool AnswerPopup(HMENU menu, UINT* command) {
    if (P.picks.empty()) return false;
    const int line = P.picks.front();
    P.picks.pop_front();
    const UINT wanted = static_cast<UINT>(Lines()[static_cast<size_t>(line)].number);
    UINT state = 0;
    if (FindMenuCommand(menu, wanted, &state) && !(state & (MF_GRAYED | MF_DISABLED))) {
        *command = wanted;
        std::printf("pick=%u\n", wanted);
    } else {
        *command = 0;
        if (P.badPick < 0) P.badPick = line;
    }
    return true;
}

void ArmChoice(size_t j) {
    qnui::AnswerNextFileDialog(Lines()[j].text);
    P.choices.push_back(static_cast<int>(j));
}

// The `answer` and `choose` lines right after line i wait for the boxes and dialogs its actions
// open.
void ArmAnswersAfter(size_t i) {
    for (size_t j = i + 1; j < Lines().size() && !P.done[j]; ++j) {
        if (Lines()[j].kind == ScriptLine::kAnswer) P.answers.push_back(static_cast<int>(j));
        else if (Lines()[j].kind == ScriptLine::kChoose) ArmChoice(j);
        else if (Lines()[j].kind == ScriptLine::kPrint) qnui::AnswerNextPrintDialog(Lines()[j].text);
        else if (Lines()[j].kind == ScriptLine::kPick) P.picks.push_back(static_cast<int>(j));
        else break;
        P.done[j] = true;
    }
}

}  // namespace scriptplay

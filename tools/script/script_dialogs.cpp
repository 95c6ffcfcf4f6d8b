// qn-script's points of dialog buttons and drop-down rows (see script_dialogs.h).
#include "script_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "fields/choice_field.h"
#include "fields/choice_list.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/printdlg.h"
#include "platform/ui/testhooks.h"
#include "script_player.h"
#include "windows/form.h"

namespace {

bool PrintButton(HWND dialog, int id, const char* name) {
    RECT r{};
    HWND button = GetDlgItem(dialog, id);
    if (!button || !GetWindowRect(button, &r)) return false;
    std::printf("dialog-%s=at %d %d\n", name, static_cast<int>((r.left + r.right) / 2),
                static_cast<int>((r.top + r.bottom) / 2));
    return true;
}

}  // namespace

bool PrintDialogPoints(const std::string& kind, HWND owner) {
    std::u16string file(1024, u'\0');
    OPENFILENAMEW record;
    record.hwndOwner = owner;
    record.lpstrFile = file.data();
    record.nMaxFile = static_cast<DWORD>(file.size());
    qnui::FileDialogRun fileRun{&record, kind == "save"};
    BROWSEINFOW info;
    info.hwndOwner = owner;
    qnui::FolderDialogRun folderRun;
    folderRun.info = &info;
    qnui::PrintDialogState print;
    print.destinations = {"PDF file"};
    HWND dialog = nullptr;
    if (kind == "open" || kind == "save") dialog = qnui::CreateFileDialog(owner, &fileRun);
    else if (kind == "folder") dialog = qnui::CreateFolderDialog(owner, &folderRun);
    else if (kind == "print") dialog = qnui::CreatePrintDialog(owner, &print);
    if (!dialog) return false;
    const bool ok = PrintButton(dialog, IDOK, "ok") && PrintButton(dialog, IDCANCEL, "cancel");
    DestroyWindow(dialog);
    qnui::PumpMessages();
    return ok;
}

bool PrintChoicePoint(CForm* form, const ScriptPoint& at, long row) {
    auto* field = dynamic_cast<CFieldWithChoices*>(ScriptBox(form, at));
    if (!field || row < 0 || row >= CountChoices(field->ChoiceItems())) return false;
    RECT r{};
    // The rows' height is the field's font's, measured in the form's drawing state.
    form->BeginDraw();
    field->GetPopupRect(&r);
    form->EndDraw();
    const long rows = std::min<long>(CountChoices(field->ChoiceItems()), 20);
    if (rows <= 0 || row >= rows) return false;
    const long line = (r.bottom - r.top) / rows;
    // The list lies inside its one-pixel border, a row's text from its left.
    POINT p{static_cast<LONG>(r.left + std::min<long>(20, (r.right - r.left) / 2)),
            static_cast<LONG>(r.top + 1 + row * line + line / 2)};
    form->LocalToScreen(&p);
    const std::string entry = at.entry >= 0 ? ":" + std::to_string(at.entry) : std::string();
    // Where one click opens the list: a field that takes typing opens it on its arrow only (a click
    // on its text edits the text), any other on its middle.
    const RECT& arrow = field->ArrowRect();
    const RECT& box = field->AbsoluteRect();
    POINT open = (field->Attrs() & kBoxEditable) && !field->IsChoiceOnly() && arrow.right > arrow.left
                     ? POINT{(arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2}
                     : POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    form->LocalToScreen(&open);
    std::printf("#%d%s open=at %d %d\n", at.boxId, entry.c_str(), static_cast<int>(open.x), static_cast<int>(open.y));
    std::printf("#%d%s item %d=at %d %d\n", at.boxId, entry.c_str(), static_cast<int>(row), static_cast<int>(p.x),
                static_cast<int>(p.y));
    return true;
}

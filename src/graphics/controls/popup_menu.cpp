// The pop-up menu.
#include "graphics/controls/popup_menu.h"

#include <algorithm>
#include <string>

#include "platform/ui/input.h"
#include "windows/application.h"
#include "windows/window_utils.h"

namespace {

// Builds a menu item by item and tracks it until the user chooses or dismisses it. items_ counts
// the items added successfully and numbers the next indexed command; ShowIndexed calls Show and
// takes kIndexBase off the answer. The choice is also kept in gLastChosen, which the menus share,
// so showing another menu overwrites it.
int32_t gLastChosen = 0;

std::u16string Wide(ConstStringPtr text) {
    if (!text) return std::u16string();
    return Utf8ToUtf16(std::string(reinterpret_cast<const char*>(text + 1), text[0]));
}

HWND MenuOwner() {
    if (gFrameWindowHandle) return gFrameWindowHandle;
    return GetActiveWindow();
}

}  // namespace

int32_t CPopupMenu::LastChosen() { return gLastChosen; }

CPopupMenu::CPopupMenu(StatusCode* status) {
    menu_ = CreatePopupMenu();
    if (status) *status = menu_ ? 0 : 6001;
}

CPopupMenu::~CPopupMenu() {
    if (menu_) DestroyMenu(menu_);
}

void CPopupMenu::AppendItem(ConstStringPtr text, int32_t command) {
    if (!menu_) return;
    const std::u16string wide = Wide(text);
    UINT flags = (!wide.empty() && wide[0] == u'-') ? MF_SEPARATOR : MF_STRING;
    // After 24 items the next call makes column_ 25, so that item opens a new column and counts as
    // its first.
    if (++column_ > kColumnItems) {
        column_ = 1;
        flags |= MF_MENUBREAK;
    }
    if (AppendMenuW(menu_, flags, static_cast<uintptr_t>(command), wide.c_str())) ++items_;
}

void CPopupMenu::AppendIndexedItem(ConstStringPtr text) { AppendItem(text, kIndexBase + items_); }

void CPopupMenu::InsertItem(ConstStringPtr text, int32_t position) {
    if (!menu_) return;
    const std::u16string wide = Wide(text);
    if (InsertMenuW(menu_, static_cast<UINT>(position), MF_BYPOSITION | MF_STRING,
                    static_cast<uintptr_t>(kIndexBase + items_), wide.c_str())) {
        ++items_;
        ++column_;
    }
}

void CPopupMenu::GetItemText(int32_t position, StringPtr text) {
    if (!text) return;
    text[0] = 0;
    if (!menu_) return;
    const std::string utf8 = GetMenuStringUtf8(menu_, static_cast<UINT>(position), MF_BYPOSITION);
    // The length byte cannot express more than 255, so longer UTF-8 text is cut there.
    const size_t n = std::min<size_t>(utf8.size(), 255);
    text[0] = static_cast<unsigned char>(n);
    std::copy_n(utf8.data(), n, text + 1);
}

int32_t CPopupMenu::Show(int x, int y, int32_t mark) {
    if (!menu_) return -1;
    gLastChosen = 0;
    if (mark >= 0) CheckMenuItem(menu_, static_cast<UINT>(mark), MF_BYPOSITION | MF_CHECKED);
    // The choice comes back from the tracking itself, never from the queue.
    const int32_t chosen = static_cast<int32_t>(
        TrackPopupMenu(menu_, TPM_LEFTBUTTON | TPM_RETURNCMD, x, y, 0, MenuOwner(), nullptr));
    gLastChosen = chosen;
    return chosen;
}

int32_t CPopupMenu::ShowIndexed(int x, int y, int32_t mark) {
    const int32_t chosen = Show(x, y, mark);
    // A dismissed menu (0), a missing menu (-1) and plain commands below 10000 all end here; 10002
    // passes and gives position 2.
    if (chosen < kIndexBase) return -1;
    const int32_t position = chosen - kIndexBase;
    return position < items_ ? position : -1;
}

// The menu bar as a popup, list popups and context menus. Tracking gives the chosen command back
// directly (TPM_RETURNCMD) and posts nothing: a command already waiting in the frame's queue can
// never be mistaken for the choice.
#include "windows/menu_popup.h"

#include <algorithm>
#include <string>

#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "windows/application.h"
#include "windows/command_handler.h"
#include "windows/menu_builder.h"
#include "windows/view.h"

bool gBuildingContextMenu = false;

namespace {
HWND TrackingOwner() {
    if (gFrameWindowHandle && IsWindow(gFrameWindowHandle)) return gFrameWindowHandle;
    return GetActiveWindow();
}

int32_t TrackHandle(HMENU menu, int x, int y) {
    HWND owner = TrackingOwner();
    if (!menu || !owner) return 0;
    return TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, owner, nullptr);
}

void WindowContextMenu(CWin* window, POINT p) { ShowWindowContextMenu(p.x, p.y, window); }
}  // namespace

int CContextMenu::Init(CMenuBar* bar) {
    bar_ = bar;
    suspended_ = false;
    HMENU popup = CreatePopupMenu();
    if (!popup) return 6001;
    if (menu_) DestroyMenuTree(menu_);
    menu_ = popup;
    return 0;
}

int CContextMenu::AddCommand(int32_t command) {
    if (!menu_) return 0;
    int count = GetMenuItemCount(menu_);
    if (command == 0) {
        if (count > 0 && !(GetMenuState(menu_, static_cast<UINT>(count - 1), MF_BYPOSITION) & MF_SEPARATOR))
            AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
        return 0;
    }
    if (command == 260) {
        suspended_ = true;
        return 0;
    }
    if (command == 261) {
        suspended_ = false;
        return 0;
    }
    if (suspended_) return 0;
    std::string text;
    if (!GetMenuCatalogText(command, true, &text) || text.empty()) {
        if (bar_) bar_->GetItemText(command, &text);
        if (text.empty()) text = "-";
    }
    if (FindMenuItem(menu_, command, nullptr) >= 0) return 0;  // once only
    Str255 s;
    StringToPStr(text, s);
    std::u16string wide = MenuTextToWide(s);
    AppendMenuW(menu_, MF_STRING, static_cast<uintptr_t>(command & 0xFFFF), wide.c_str());
    return 0;
}

void CContextMenu::AddSubmenuCopy(int32_t command, int range) {
    if (suspended_ || !bar_ || !menu_) return;
    HMENU source = nullptr, parent = nullptr;
    int parentPosition = -1;
    int16_t pos = FindMenuItemWithParent(bar_->GetMenu(), command, &source, &parent, &parentPosition);
    if (pos < 0 || !source || !parent) return;  // absent, or directly in the bar
    HMENU copy = CreatePopupMenu();
    if (!copy) return;
    std::u16string title(static_cast<size_t>(std::max(GetMenuStringW(parent, static_cast<UINT>(parentPosition), nullptr, 0,
                                                                      MF_BYPOSITION), 0)) + 1,
                         u'\0');
    GetMenuStringW(parent, static_cast<UINT>(parentPosition), title.data(), static_cast<int>(title.size()), MF_BYPOSITION);
    title.resize(title.size() - 1);
    AppendMenuW(menu_, MF_POPUP, reinterpret_cast<uintptr_t>(copy), title.c_str());
    int count = GetMenuItemCount(source);
    int from = range == 0 ? pos : 0, to = range == 1 ? pos : count - 1;
    for (int i = from; i <= to; ++i) {
        if (GetSubMenu(source, i)) continue;  // nested submenus are not copied
        UINT state = GetMenuState(source, static_cast<UINT>(i), MF_BYPOSITION);
        int n = GetMenuStringW(source, static_cast<UINT>(i), nullptr, 0, MF_BYPOSITION);
        std::u16string text(static_cast<size_t>(std::max(n, 0)) + 1, u'\0');
        GetMenuStringW(source, static_cast<UINT>(i), text.data(), n + 1, MF_BYPOSITION);
        text.resize(static_cast<size_t>(std::max(n, 0)));
        AppendMenuW(copy, state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR), GetMenuItemID(source, i),
                    text.c_str());
    }
}

int32_t CContextMenu::Track(int x, int y) {
    if (!menu_) return 0;
    int count = GetMenuItemCount(menu_);
    if (count > 0 && (GetMenuState(menu_, static_cast<UINT>(count - 1), MF_BYPOSITION) & MF_SEPARATOR))
        DeleteMenu(menu_, static_cast<UINT>(count - 1), MF_BYPOSITION);
    return TrackHandle(menu_, x, y);
}

int32_t TrackMenuBarPopupAtPointer() {
    POINT p{};
    GetCursorPos(&p);
    return TrackMenuBarPopup(p.x, p.y);
}

int32_t TrackMenuBarPopup(int x, int y) {
    if (!gMenuBar || !gMenuBar->GetMenu()) return 0;
    HMENU temporary = CreatePopupMenu();
    if (!temporary) return 0;
    HMENU bar = gMenuBar->GetMenu();
    InsertMenuW(temporary, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<uintptr_t>(bar), u"A");
    int32_t command = TrackHandle(bar, x, y);
    RemoveMenu(temporary, 0, MF_BYPOSITION);
    DestroyMenu(temporary);
    return command;
}

int32_t TrackListPopupMenu(int x, int y, int32_t listId) {
    CMenuBar popup;
    if (!popup.BeginPopupBuild()) return 0;
    ParseMenuList(MenuParser{&popup, true}, listId);
    popup.EndSubmenu();
    return TrackHandle(popup.GetMenu(), x, y);
}

namespace {

// Puts the menu bar's menus under a context menu's own items, as submenus that are the bar's own
// (its items with the states they have now). Gives the position of the first one; they are taken
// out again before the context menu is destroyed (ReturnBarMenus), so the bar keeps them.
int LendBarMenus(HMENU popup, HMENU bar) {
    int first = GetMenuItemCount(popup);
    if (!popup || !bar) return first;
    if (first > 0 && !(GetMenuState(popup, static_cast<UINT>(first - 1), MF_BYPOSITION) & MF_SEPARATOR)) {
        AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
        ++first;
    }
    const int count = GetMenuItemCount(bar);
    for (int i = 0; i < count; ++i) {
        HMENU sub = GetSubMenu(bar, i);
        if (!sub) continue;
        const int n = GetMenuStringW(bar, static_cast<UINT>(i), nullptr, 0, MF_BYPOSITION);
        std::u16string text(static_cast<size_t>(std::max(n, 0)) + 1, u'\0');
        GetMenuStringW(bar, static_cast<UINT>(i), text.data(), n + 1, MF_BYPOSITION);
        text.resize(static_cast<size_t>(std::max(n, 0)));
        const UINT state = GetMenuState(bar, static_cast<UINT>(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED);
        AppendMenuW(popup, MF_POPUP | state, reinterpret_cast<uintptr_t>(sub), text.c_str());
    }
    return first;
}

void ReturnBarMenus(HMENU popup, int first) {
    if (!popup) return;
    for (int i = GetMenuItemCount(popup) - 1; i >= first; --i) RemoveMenu(popup, static_cast<UINT>(i), MF_BYPOSITION);
}

// The context menu of a handler. The real bar is brought up to date by `refresher` (and, for the
// application's menu, by the application and its build command too, so that every item the menu
// offers passes the dispatcher's test against the bar); `withBar` adds the bar's menus.
void RunContextMenu(CCommandHandler* cut, CCommandHandler* handler, CCommandHandler* refresher, int x, int y,
                    int32_t buildCommand, bool withBar) {
    if (!gMenuBar) return;
    CContextMenu menu;
    if (menu.Init(gMenuBar) != 0 || !handler) return;
    // the handlers may go while the menu is open: their references are checked before use
    HandlerRef cutRef = MakeHandlerRef(cut), handlerRef = MakeHandlerRef(handler);
    CCommandHandler* savedNext = cut ? cut->GetNextHandler() : nullptr;
    gBuildingContextMenu = true;
    gMenuBar->DisableAllItems();
    if (!refresher) refresher = handler;
    refresher->UpdateMenus();
    if (withBar) {
        if (gApplication && refresher != gApplication) gApplication->UpdateMenus();
        if (ResolveHandlerRef(handlerRef)) handler->DoCommand(buildCommand);
    }
    CMenuBar* bar = gMenuBar;
    gMenuBar = &menu;
    if (cut && ResolveHandlerRef(cutRef)) cut->SetNextHandler(nullptr);
    if (ResolveHandlerRef(handlerRef)) handler->DoCommand(buildCommand);
    gMenusUpdated = true;
    gMenuBar = bar;
    const int lent = withBar ? LendBarMenus(menu.GetMenu(), bar ? bar->GetMenu() : nullptr) : -1;
    int32_t command = menu.Track(x, y);
    if (lent >= 0) ReturnBarMenus(menu.GetMenu(), lent);
    if (cut && ResolveHandlerRef(cutRef)) cut->SetNextHandler(savedNext);
    gBuildingContextMenu = false;
    if (command) DispatchCommand(command);
}

}  // namespace

void ShowContextMenu(CCommandHandler* cut, CCommandHandler* handler, int x, int y, int32_t buildCommand) {
    RunContextMenu(cut, handler, handler, x, y, buildCommand, false);
}

void ShowWindowContextMenu(int x, int y, CCommandHandler* handler) {
    CCommandHandler* h = handler ? handler : gCurrentHandler;
    if (!h) return;
    ShowContextMenu(h->GetNextHandler(), h, x, y, 268);
}

void ShowAppContextMenu(int x, int y) {
    // The application's menu: what the application offers (its build command 267) and, below,
    // the menu bar's menus, which no window of single-document mode shows. The bar's states are
    // those the window in front gives them, and a chosen command goes to that window, as a
    // command from the bar would.
    CCommandHandler* front = gCurrentHandler ? gCurrentHandler : gApplication;
    RunContextMenu(gApplication, gApplication, front, x, y, 267, true);
}

void InstallContextMenus() { SetWindowContextMenuHook(&WindowContextMenu); }

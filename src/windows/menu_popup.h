// Popping menus up: the whole menu bar as a popup, a popup from a menu string list, and context
// menus built by asking a command handler which commands it enables.
#pragma once
#include <cstdint>

#include "windows/menu_state.h"

class CCommandHandler;
class CWin;

// Set while a context menu is being built: the menus' initialisation leaves the bar alone then.
extern bool gBuildingContextMenu;

// A popup that answers "enable" by appending the command, so that a handler's UpdateMenus also
// defines its context menu.
class CContextMenu : public CMenuBar {
public:
    CContextMenu() = default;
    // 0, or 6001 when no popup menu could be made.
    int Init(CMenuBar* bar);
    int AddCommand(int32_t command);
    void AddSubmenuCopy(int32_t command, int range);
    // The chosen command, 0 when none.
    int32_t Track(int x, int y);
    bool EnableItem(int32_t command) override {
        AddCommand(command);
        return true;
    }
    void EnableItemRange(int32_t command, int range) override { AddSubmenuCopy(command, range); }

private:
    CMenuBar* bar_ = nullptr;
    bool suspended_ = false;
};

// The chosen command or 0.
int32_t TrackMenuBarPopup(int x, int y);
// The whole menu bar as a pop-up at the pointer (command 662): the chosen command or 0.
int32_t TrackMenuBarPopupAtPointer();
int32_t TrackListPopupMenu(int x, int y, int32_t listId);
void ShowContextMenu(CCommandHandler* cut, CCommandHandler* handler, int x, int y, int32_t buildCommand);
void ShowWindowContextMenu(int x, int y, CCommandHandler* handler);
void ShowAppContextMenu(int x, int y);
// Makes the windows' context menus (WM_CONTEXTMENU) show through ShowWindowContextMenu.
void InstallContextMenus();

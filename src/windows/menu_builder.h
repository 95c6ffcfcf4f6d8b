// Menus and shortcuts from text: the reader of menu item lines and accelerator lines in string
// lists, the table of parsed shortcuts, the program's accelerator table and the colour table.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ui/messages.h"
#include "runtime/pstring.h"

class CMenuBar;

// The reader's context: the menu being built and whether plain items copy the disabled state of
// the current menu bar (list popups do).
struct MenuParser {
    CMenuBar* menu = nullptr;
    bool mirrorState = false;
};

// The program's one accelerator table, translated by the message loop.
extern HACCEL gAccelerators;

// 0, or -1 when the list has no item 1.
int ParseMenuList(const MenuParser& parser, int32_t listId);
void ParseMenuItemSpec(const MenuParser& parser, const std::string& line);
void AddSubmenuFromList(const MenuParser& parser, int32_t titleCommand, int32_t listId);
void FillSubmenuFromMenuBar(int32_t listId, CMenuBar* menu);
// Builds the accelerator table (list 960) and the bar of gMenuBar (list 900); gives 1.
int BuildMenuBarFromText();
// 0, or -1 when the list has no item 1 or the entry table is full.
int LoadAcceleratorList(int32_t listId);
void ParseAcceleratorSpec(const std::string& line);
HACCEL BuildAcceleratorTable();
// Appends "\t", the modifier names of list 999 and the key's name for the command's first
// shortcut; nothing when it has none. Stays within the capacity.
void AppendAcceleratorText(int32_t command, StringPtr text, int capacity);
// Redraws the bar of every top-level window that shows the menu.
void RefreshAllMenuBars(HMENU menu);
// The command's menu text: its catalogue text, first variant, this platform's part, "&" kept
// unless asked to drop it; false when the catalogue has none.
bool GetMenuCatalogText(int32_t command, bool dropMnemonics, std::string* out);

// The framework's menu object: one window-system menu (a bar or a popup) that is the single
// authority on which commands are enabled and checked, with its operations by command number,
// the search of items, the application menus' range and the text builder's stack operations.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ui/messages.h"
#include "runtime/objectbase.h"
#include "runtime/pstring.h"

// Colours of the colour commands 451 to 459 as the builder wrote them (0xRRGGBB00).
extern uint32_t gMenuColourTable[9];
// Items per column: the screen height divided by a menu-bar line, computed on first use.
int ItemsPerColumn();

class CMenuBar : public CObjectBase {
public:
    CMenuBar();
    // Wraps an existing menu and begins an insert-mode build on it.
    explicit CMenuBar(HMENU menu);
    ~CMenuBar() override;

    // By command; a command is an item identifier compared in its low 16 bits.
    virtual bool EnableItem(int32_t command);
    virtual bool DisableItem(int32_t command);
    // True when the menu has no item with the command, or its item is neither grayed nor disabled.
    virtual bool IsItemEnabled(int32_t command) const;
    // In the submenu that holds the command: from its item to the end (0), from the start through
    // it (1), all (2); other ranges do nothing.
    virtual void EnableItemRange(int32_t command, int range);
    virtual bool CheckItem(int32_t command);
    virtual bool UncheckItem(int32_t command);
    // New text followed by the shortcut hint, keeping the state; the negative search result when
    // the command is absent.
    virtual int SetItemText(int32_t command, ConstStringPtr text);
    // The item's text in the framework's code page, at most 255 bytes and the capacity; empty
    // when the command is absent.
    virtual void GetItemText(int32_t command, StringPtr out, int capacity) const;
    // Disables and unchecks every item of the application menus, at every depth.
    virtual void DisableAllItems();
    virtual bool IsItemChecked(int32_t command) const;

    // Conveniences over the two text operations above.
    bool GetItemText(int32_t command, std::string* text) const;  // false when the command is absent
    virtual bool HasItem(int32_t command) const;
    bool ReplaceItem(int32_t oldCommand, int32_t newCommand, const std::string& text);
    // Builds by hand (tests, simple windows): a string item, grayed, appended to the bar's
    // submenu at position `submenu`; the bar and the submenus up to it are made as needed.
    void AddItem(int32_t command, const std::string& text, int submenu);

    // Life and attachment.
    int LoadMenuBar();
    CMenuBar* AttachToWindow(HWND window);
    int DetachFromWindow(HWND window);
    uint32_t GetColourSwatch() const { return colourSwatch_; }
    void SetColourSwatch(uint32_t value) { colourSwatch_ = value; }
    HMENU GetMenu() const { return menu_; }
    int AttachCount() const { return attachCount_; }

    // Search: the 16-bit position of the first item with the command, depth-first, and the menu
    // that holds it; negative (bit 15 set) and null when absent.
    static int16_t FindMenuItem(HMENU menu, int32_t command, HMENU* holder);
    // The same search, also giving the holder's parent menu and the holder's place in it.
    static int16_t FindMenuItemWithParent(HMENU menu, int32_t command, HMENU* holder, HMENU* parent, int* parentPosition);
    void GetAppMenuRange(int* first, int* last) const;
    static void DestroyMenuTree(HMENU menu);

    // Changing items by command.
    int16_t InsertItemBefore(ConstStringPtr text, int32_t newCommand, int32_t reference);
    int16_t InsertItemAfter(ConstStringPtr text, int32_t newCommand, int32_t reference);
    bool ReplaceItem(int32_t oldCommand, int32_t newCommand, ConstStringPtr text);
    bool ReplaceItemFromList(int32_t oldCommand, int32_t newCommand, int32_t listId, int32_t index);
    int16_t SetItemTextFromList(int32_t command, int32_t listId, int32_t index);
    int16_t InsertOwnerDrawnItem(uintptr_t itemData, int32_t newCommand, int32_t reference);
    int16_t TruncateSubmenuAfter(int32_t command);
    // The program holds no menu resources: nothing is inserted (-1).
    int InsertMenuFromResource(int32_t resourceId);
    int RemoveInsertedMenu();

    // The text builder's operations on the shared build stack (menu_builder.cpp).
    int BeginMenuBuild(int mode);
    int BeginPopupBuild();
    int BeginSubmenu(ConstStringPtr text, int32_t command);
    int EndSubmenu();
    int BuildAppendNewItem(ConstStringPtr text, int32_t icon, uint32_t colour, uint8_t style, int32_t command);
    int EndMenuBuild();
    int InsertMenuFromList(int32_t titleCommand, int mode, int32_t listId);
    int RemoveMenuFromList(int32_t ignored);

    // The colour table, shared by every menu object.
    uint32_t (&colourTable)[9];

protected:
    int16_t InsertNear(ConstStringPtr text, int32_t newCommand, int32_t reference, bool after);
    void SetMenuHandle(HMENU menu) { menu_ = menu; }

    uint32_t colourSwatch_ = 0x01010100;  // "none"
    int insertMode_ = 0;
    HMENU menu_ = nullptr;
    int attachCount_ = 0;
    int insertedPosition_ = 0;
};

// UTF-8 text of the framework and the window system's UTF-16, both ways (at most 255 bytes out).
std::u16string MenuTextToWide(ConstStringPtr text);
void WideToMenuText(const std::u16string& wide, StringPtr out, int capacity);

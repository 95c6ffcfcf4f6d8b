// The menu object the command machinery asks about enabled and marked commands, and the command
// state table that tool bars are refreshed from. Items are known by command number.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/objectbase.h"

class CMenuBar : public CObjectBase {
public:
    CMenuBar() = default;
    ~CMenuBar() override = default;

    // Adds (or renames) the item of a command in submenu `submenu`; new items start disabled.
    virtual void AddItem(int32_t command, const std::string& text, int submenu);
    virtual void RemoveItem(int32_t command);
    // Every item disabled and unmarked.
    virtual void DisableAllItems();
    virtual void EnableItem(int32_t command, bool enable = true);
    // Kind 2: every item of the submenu that holds the command.
    virtual void EnableItemRange(int32_t command, int kind);
    virtual void CheckItem(int32_t command, bool mark = true);
    // Modifier bits of the command are ignored; a command without an item counts as enabled.
    virtual bool IsItemEnabled(int32_t command) const;
    virtual bool IsItemChecked(int32_t command) const;
    virtual bool HasItem(int32_t command) const;
    virtual bool GetItemText(int32_t command, std::string* text) const;
    // The item of oldCommand becomes the item of newCommand with the text.
    virtual void ReplaceItem(int32_t oldCommand, int32_t newCommand, const std::string& text);
    virtual void SetColourSwatch(uint32_t colour) { swatch_ = colour; }
    // The submenu that holds the command (-1 when none) and the commands of a submenu.
    int SubmenuOf(int32_t command) const;
    std::vector<int32_t> CommandsInSubmenu(int submenu) const;
    uint32_t GetColourSwatch() const { return swatch_; }
    // Colour table of the colour commands 451 to 459 (filled by the menu builder).
    uint32_t colourTable[9] = {};

protected:
    struct Item {
        std::string text;
        int submenu = 0;
        bool enabled = false;
        bool marked = false;
    };
    std::map<int32_t, Item> items_;
    uint32_t swatch_ = 0;
};

// Two bits per command for commands 0 to 11999, with the requests of a menu object, so that
// UpdateMenus can run against it. Commands outside the range count as enabled and unmarked.
class CCommandStateTable : public CMenuBar {
public:
    static constexpr int32_t kCommands = 12000;
    explicit CCommandStateTable(CMenuBar* menu) : menu_(menu) {}
    void DisableAllItems() override;
    void EnableItem(int32_t command, bool enable = true) override;
    void EnableItemRange(int32_t command, int kind) override;
    void CheckItem(int32_t command, bool mark = true) override;
    bool IsItemEnabled(int32_t command) const override;
    bool IsItemChecked(int32_t command) const override;
    bool HasItem(int32_t command) const override;
    bool GetItemText(int32_t command, std::string* text) const override;

private:
    CMenuBar* menu_;
    uint8_t bits_[kCommands] = {};  // bit 0 enabled, bit 1 marked
};

// The application's command state: a menu object that keeps the enabled and checked state of
// every command in a bit table instead of a window-system menu, so that tool bars, palettes and
// menus ask one place.
#pragma once
#include <cstdint>

#include "windows/menu_state.h"

class CCommandStateMenu : public CMenuBar {
public:
    static constexpr int32_t kLastCommand = 11999;
    static constexpr int kStateBytes = 3001;

    // The owner is the menu object whose submenus give the command ranges and whose bars are
    // redrawn on request.
    explicit CCommandStateMenu(CMenuBar* owner);
    ~CCommandStateMenu() override;

    // 1 when 0 <= id <= 11999, else 0 and nothing changes.
    int EnableCommand(int32_t id);
    int DisableCommand(int32_t id);
    int CheckCommand(int32_t id);
    int UncheckCommand(int32_t id);
    // The bit; 0 outside the range.
    int IsCommandEnabled(int32_t id) const;
    int IsCommandChecked(int32_t id) const;
    // In the owner's submenu that holds the command: from it to the end (0), from the start
    // through it (1), all (other modes).
    void EnableMenuCommands(int32_t menuId, int mode);
    void Redraw();
    void ClearAll();

    int32_t LastFontCommand() const { return lastFont_; }
    int32_t LastSizeCommand() const { return lastSize_; }
    int32_t LastColourCommand() const { return lastColour_; }
    CMenuBar* Owner() const { return owner_; }

    // The menu object's requests answered from the table.
    bool EnableItem(int32_t command) override { return EnableCommand(command) != 0; }
    bool DisableItem(int32_t command) override { return DisableCommand(command) != 0; }
    bool IsItemEnabled(int32_t command) const override { return IsCommandEnabled(command) != 0; }
    void EnableItemRange(int32_t command, int range) override { EnableMenuCommands(command, range); }
    bool CheckItem(int32_t command) override { return CheckCommand(command) != 0; }
    bool UncheckItem(int32_t command) override { return UncheckCommand(command) != 0; }
    bool IsItemChecked(int32_t command) const override { return IsCommandChecked(command) != 0; }
    void DisableAllItems() override { ClearAll(); }
    // Texts are the owner's.
    void GetItemText(int32_t command, StringPtr out, int capacity) const override;
    using CMenuBar::GetItemText;
    bool HasItem(int32_t command) const override { return owner_ && owner_->HasItem(command); }

private:
    int Set(int32_t id, int bit, bool on);
    CMenuBar* owner_;
    uint8_t* bits_ = nullptr;
    int32_t lastFont_ = 0;
    int32_t lastSize_ = 0;
    int32_t lastColour_ = 0;
};

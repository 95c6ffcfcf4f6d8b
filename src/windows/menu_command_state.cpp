// The command state table: two bits per command (enabled, checked) for commands 0 to 11999, and
// the last font, size and colour commands that were checked.
#include "windows/menu_command_state.h"

#include "platform/ui/menu.h"
#include "runtime/memblock.h"
#include "runtime/pstring.h"
#include "windows/command_handler.h"
#include "windows/menu_builder.h"

// Keeps an enabled bit and a checked bit for each command in a zeroed byte table, so that a new
// object has all commands disabled and unchecked. Changes go through Set and the queries read the
// same bits; if the table could not be allocated, both give 0. The owner menu supplies item texts,
// command ranges and the bar to redraw.
CCommandStateMenu::CCommandStateMenu(CMenuBar* owner) : owner_(owner) {
    bits_ = static_cast<uint8_t*>(AllocBlock(kStateBytes));
    if (bits_) ZeroBytes(bits_, kStateBytes);
}

CCommandStateMenu::~CCommandStateMenu() {
    FreeBlock(bits_);
    bits_ = nullptr;
}

int CCommandStateMenu::Set(int32_t id, int bit, bool on) {
    if (id < 0 || id > kLastCommand || !bits_) return 0;
    // Four commands share a byte: for command 4001, checked is bit 3 of byte 1000.
    uint8_t mask = static_cast<uint8_t>(1u << ((id % 4) * 2 + bit));
    uint8_t& b = bits_[id / 4];
    b = static_cast<uint8_t>(on ? (b | mask) : (b & ~mask));
    return 1;
}

int CCommandStateMenu::EnableCommand(int32_t id) { return Set(id, 0, true); }
int CCommandStateMenu::DisableCommand(int32_t id) { return Set(id, 0, false); }
int CCommandStateMenu::UncheckCommand(int32_t id) { return Set(id, 1, false); }

int CCommandStateMenu::CheckCommand(int32_t id) {
    if (!Set(id, 1, true)) return 0;
    if (id >= 3999 && id <= 4998) lastFont_ = id;
    // Records the current text size instead of the command, 5012 for size 12, so the style must be
    // updated before the check.
    if (id >= 461 && id <= 469) lastSize_ = 5000 + static_cast<int16_t>(gCurrentTextStyle.size);
    if (id >= 452 && id <= 458) lastColour_ = id;
    return 1;
}

int CCommandStateMenu::IsCommandEnabled(int32_t id) const {
    if (id < 0 || id > kLastCommand || !bits_) return 0;
    return (bits_[id / 4] >> ((id % 4) * 2)) & 1;
}

int CCommandStateMenu::IsCommandChecked(int32_t id) const {
    if (id < 0 || id > kLastCommand || !bits_) return 0;
    return (bits_[id / 4] >> ((id % 4) * 2 + 1)) & 1;
}

void CCommandStateMenu::EnableMenuCommands(int32_t menuId, int mode) {
    if (!owner_) return;
    HMENU holder = nullptr;
    int16_t pos = CMenuBar::FindMenuItem(owner_->GetMenu(), menuId, &holder);
    if (pos < 0 || !holder) return;
    int count = GetMenuItemCount(holder);
    // With the command at position 3 of 8 items, mode 0 covers 3 to 7 and mode 1 covers 0 to 3.
    int from = mode == 0 ? pos : 0, to = mode == 1 ? pos : count - 1;
    for (int i = from; i <= to; ++i) {
        if (GetSubMenu(holder, i)) continue;
        EnableCommand(static_cast<int32_t>(GetMenuItemID(holder, i) & 0xFFFF));
    }
}

void CCommandStateMenu::Redraw() {
    if (owner_) RefreshAllMenuBars(owner_->GetMenu());
}

void CCommandStateMenu::ClearAll() {
    // Clears the checks too, but the last font, size and colour commands stay.
    if (bits_) ZeroBytes(bits_, kStateBytes);
}

void CCommandStateMenu::GetItemText(int32_t command, StringPtr out, int capacity) const {
    if (!out) return;
    out[0] = 0;
    if (owner_) owner_->GetItemText(command, out, capacity);
}

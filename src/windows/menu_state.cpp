// Menu object and command state table: the enabled and marked state of commands.
#include "windows/menu_state.h"

namespace {
int32_t Bare(int32_t command) { return command & 0xFFFFFF; }
}  // namespace

void CMenuBar::AddItem(int32_t command, const std::string& text, int submenu) {
    Item& item = items_[Bare(command)];
    item.text = text;
    item.submenu = submenu;
}

void CMenuBar::RemoveItem(int32_t command) { items_.erase(Bare(command)); }

void CMenuBar::DisableAllItems() {
    for (auto& [command, item] : items_) {
        item.enabled = false;
        item.marked = false;
    }
}

void CMenuBar::EnableItem(int32_t command, bool enable) {
    auto it = items_.find(Bare(command));
    if (it != items_.end()) it->second.enabled = enable;
}

void CMenuBar::EnableItemRange(int32_t command, int kind) {
    auto it = items_.find(Bare(command));
    if (it == items_.end() || kind != 2) {
        EnableItem(command);
        return;
    }
    int submenu = it->second.submenu;
    for (auto& [c, item] : items_)
        if (item.submenu == submenu) item.enabled = true;
}

void CMenuBar::CheckItem(int32_t command, bool mark) {
    auto it = items_.find(Bare(command));
    if (it != items_.end()) it->second.marked = mark;
}

bool CMenuBar::IsItemEnabled(int32_t command) const {
    auto it = items_.find(Bare(command));
    return it == items_.end() || it->second.enabled;
}

bool CMenuBar::IsItemChecked(int32_t command) const {
    auto it = items_.find(Bare(command));
    return it != items_.end() && it->second.marked;
}

bool CMenuBar::HasItem(int32_t command) const { return items_.count(Bare(command)) != 0; }

bool CMenuBar::GetItemText(int32_t command, std::string* text) const {
    auto it = items_.find(Bare(command));
    if (it == items_.end()) return false;
    if (text) *text = it->second.text;
    return true;
}

int CMenuBar::SubmenuOf(int32_t command) const {
    auto it = items_.find(Bare(command));
    return it == items_.end() ? -1 : it->second.submenu;
}

std::vector<int32_t> CMenuBar::CommandsInSubmenu(int submenu) const {
    std::vector<int32_t> out;
    for (const auto& [c, item] : items_)
        if (item.submenu == submenu) out.push_back(c);
    return out;
}

void CMenuBar::ReplaceItem(int32_t oldCommand, int32_t newCommand, const std::string& text) {
    auto it = items_.find(Bare(oldCommand));
    if (it == items_.end()) return;
    Item item = it->second;
    items_.erase(it);
    item.text = text;
    items_[Bare(newCommand)] = item;
}

void CCommandStateTable::DisableAllItems() {
    for (uint8_t& b : bits_) b = 0;
}

void CCommandStateTable::EnableItem(int32_t command, bool enable) {
    command = Bare(command);
    if (command < 0 || command >= kCommands) return;
    bits_[command] = static_cast<uint8_t>(enable ? (bits_[command] | 1) : (bits_[command] & ~1));
}

void CCommandStateTable::EnableItemRange(int32_t command, int kind) {
    // the submenu layout lives in the menu object this table was built over
    if (menu_ && kind == 2) {
        int submenu = menu_->SubmenuOf(command);
        if (submenu >= 0) {
            for (int32_t c : menu_->CommandsInSubmenu(submenu)) EnableItem(c);
            return;
        }
    }
    EnableItem(command);
}

void CCommandStateTable::CheckItem(int32_t command, bool mark) {
    command = Bare(command);
    if (command < 0 || command >= kCommands) return;
    bits_[command] = static_cast<uint8_t>(mark ? (bits_[command] | 2) : (bits_[command] & ~2));
}

bool CCommandStateTable::IsItemEnabled(int32_t command) const {
    command = Bare(command);
    if (command < 0 || command >= kCommands) return true;
    return (bits_[command] & 1) != 0;
}

bool CCommandStateTable::IsItemChecked(int32_t command) const {
    command = Bare(command);
    if (command < 0 || command >= kCommands) return false;
    return (bits_[command] & 2) != 0;
}

bool CCommandStateTable::HasItem(int32_t command) const { return menu_ && menu_->HasItem(command); }

bool CCommandStateTable::GetItemText(int32_t command, std::string* text) const {
    return menu_ && menu_->GetItemText(command, text);
}

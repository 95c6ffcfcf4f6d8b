// Menu item lines and accelerator lines read from string lists and built into menus, the
// accelerator entry table and the program's accelerator table. Lines come from resources that a
// localisation file may replace, so every number, name and depth is bounded.
#include "windows/menu_builder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "files/resources/resource_chain.h"
#include "platform/ui/menu.h"
#include "runtime/debuglog.h"
#include "runtime/memblock.h"
#include "runtime/resource_hooks.h"
#include "windows/command_handler.h"
#include "windows/menu_state.h"

// Turns text lines from string lists into Windows menus and shortcut keys. ParseMenuList hands
// each line to ParseMenuItemSpec, which adds a plain item or opens a submenu and reads another
// list into it, so the two call each other for nested menus. The CMenuBar build methods share one
// stack of open menus, so a Begin call has to come before items are added. Shortcut lines go into
// the shared entry table and, in reading order, into gEntryOrder, from which the Windows table is
// made. Shortcuts must be loaded before the menus, because item texts look them up while being
// appended.
HACCEL gAccelerators = nullptr;

namespace {

// The build stack: entry 0 is the menu being built, each open submenu above it.
constexpr int kMaxDepth = 10;
// Level 10 is the deepest usable slot, hence the extra element. The stack belongs to no single
// CMenuBar, and a depth of -1 means that no build has begun.
HMENU gBuildStack[kMaxDepth + 1] = {};
int gBuildDepth = -1;
// Lines read by one build at most: lists that name each other cannot make it endless.
constexpr int kLineBudget = 20000;
// Refilled when an outermost ParseMenuList starts; nested lists draw on what is left.
int gLinesLeft = kLineBudget;
int gParseNesting = 0;

// The range is tested before the narrowing cast, since 66436 would otherwise wrap to list 900.
// Lines are cut to 255 bytes, the most a Pascal string can hold.
bool ListLine(int32_t listId, int index, std::string* out) {
    if (listId < -32768 || listId > 32767) return false;
    if (!HookedListString(static_cast<int16_t>(listId), index, out)) return false;
    if (out->size() > 255) out->resize(255);
    return true;
}

// Leaves the index alone and gives false when no digit is there. Large values stick at INT32_MAX
// instead of overflowing: 5000000000 reads as 2147483647, and its digits are still consumed.
bool ReadNumber(const std::string& s, size_t* i, int32_t* value) {
    size_t start = *i;
    int64_t v = 0;
    while (*i < s.size() && std::isdigit(static_cast<unsigned char>(s[*i]))) {
        v = std::min<int64_t>(v * 10 + (s[*i] - '0'), INT32_MAX);
        ++*i;
    }
    if (*i == start) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Needs exactly the given number of digits. The index and the value change only on success, so a
// failed read consumes nothing.
bool ReadHex(const std::string& s, size_t* i, int digits, uint32_t* value) {
    uint32_t v = 0;
    for (int k = 0; k < digits; ++k) {
        if (*i + static_cast<size_t>(k) >= s.size()) return false;
        int d = HexDigit(s[*i + static_cast<size_t>(k)]);
        if (d < 0) return false;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    *i += static_cast<size_t>(digits);
    *value = v;
    return true;
}

// A quoted name: backslash takes the next character; the end of the line ends it too.
std::string ReadQuoted(const std::string& s, size_t* i) {
    std::string name;
    ++*i;  // the opening quote
    while (*i < s.size() && s[*i] != '"') {
        // A backslash that is the last character of the line has nothing to escape and is kept as
        // itself.
        if (s[*i] == '\\' && *i + 1 < s.size()) ++*i;
        // Characters beyond 255 are dropped but still stepped over, so the index reaches the
        // closing quote and parsing goes on in the right place.
        if (name.size() < 255) name += s[*i];
        ++*i;
    }
    if (*i < s.size()) ++*i;  // the closing quote
    return name;
}

void ToPString(const std::string& text, StringPtr out) { StringToPStr(text, out); }

// The entries in the order read (the shared table is searched by command only). Entries are only
// added here and only ever removed all at once, so a shorter shared table means it was emptied.
std::vector<AcceleratorEntry> gEntryOrder;
void SyncEntryOrder() {
    size_t shared = static_cast<size_t>(std::max(CountAcceleratorEntries(), 0));
    if (shared < gEntryOrder.size()) gEntryOrder.clear();
}

}  // namespace

// The catalogue holds 16 texts per list from list 800 on: command 17 is item 1 of list 801, and
// command 100 is item 4 of list 806. The output is cleared first, so a failure leaves it empty.
bool GetMenuCatalogText(int32_t command, bool dropMnemonics, std::string* out) {
    out->clear();
    if (command < 1) return false;
    int64_t listId = 800 + (static_cast<int64_t>(command) - 1) / 16;
    if (listId > 32767) return false;
    std::string text;
    if (!ListLine(static_cast<int32_t>(listId), (command - 1) % 16 + 1, &text)) return false;
    Str255 s;
    ToPString(text, s);
    if (!SelectStringVariant(s, 255, 0, dropMnemonics, 'w')) return false;
    *out = PStrToString(s);
    return true;
}

// Item 1 is read once as a test that the list exists, without using the budget, and then again by
// the loop, which ends at the first missing item.
int ParseMenuList(const MenuParser& parser, int32_t listId) {
    std::string line;
    if (!ListLine(listId, 1, &line)) return -1;
    // Resetting at the outermost level alone is what makes the budget work. The depth limit is not
    // enough: a list with three lines that each open the same list would triple the work at each
    // level.
    if (gParseNesting == 0) gLinesLeft = kLineBudget;
    ++gParseNesting;
    for (int index = 1; gLinesLeft > 0 && ListLine(listId, index, &line); ++index) {
        --gLinesLeft;
        ParseMenuItemSpec(parser, line);
    }
    --gParseNesting;
    return 0;
}

// A line is an optional w, then a command number or a dash, then option letters. "w12S905" opens a
// submenu titled with the text of command 12 and fills it from list 905. "w452CFF0000" adds colour
// item 452 with the colour FF0000.
void ParseMenuItemSpec(const MenuParser& parser, const std::string& line) {
    if (line.empty() || !parser.menu) return;
    size_t i = 0;
    char first = line[0];
    if (first == 'w') {
        i = 1;
    } else if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '-')) {
        return;  // a line for another platform
    }
    int32_t command = 0;
    bool separator = false;
    if (i < line.size() && line[i] == '-') {
        separator = true;
        command = -1;
        ++i;
    } else if (!ReadNumber(line, &i, &command)) {
        DebugPrint("Could not parse command %s\n", line.c_str());
        return;
    }
    int32_t subList = 0, icon = 0;
    uint32_t colour = 0;
    uint8_t style = 0;
    bool copyMode = false;
    while (i < line.size()) {
        // Cleared for each option, so D must be the last option on the line for the copying path
        // to be taken.
        copyMode = false;
        char option = line[i++];
        bool stop = false;
        switch (option) {
        case 'C':
            if (!ReadHex(line, &i, 6, &colour)) {
                DebugPrint("Could not parse 6 hex digits %s\n", line.c_str());
                stop = true;
            }
            break;
        case 'S': case 'D': case 'I': {
            int32_t n = 0;
            if (!ReadNumber(line, &i, &n)) {
                DebugPrint("Could not parse command %s\n", line.c_str());
                stop = true;
                break;
            }
            // Of several S or D options the last number wins, and a number of 0 leaves a plain
            // item.
            if (option == 'I') icon = n;
            else subList = n;
            if (option == 'D') copyMode = true;
            break;
        }
        case 'b': style |= 0x01; break;
        case 'i': style |= 0x02; break;
        case 'u': style |= 0x04; break;
        case 'o': style |= 0x08; break;
        case 's': style |= 0x10; break;
        case 'c': style |= 0x20; break;
        case 'e': style |= 0x40; break;
        default:
            DebugPrint("unrecognized Option in menu parser remainder skipped %s char:%c\n", line.c_str(), option);
            stop = true;
            break;
        }
        // This leaves the option loop, not the function: after a bad option the item is still
        // built from what was read before it.
        if (stop) break;
    }
    Str255 text;
    // The single dash is the text by which BuildAppendNewItem recognises a separator. The -1 set
    // during parsing is replaced by command 0.
    if (separator) {
        command = 0;
        ToPString("-", text);
    } else {
        std::string t;
        if (!GetMenuCatalogText(command, false, &t)) {
            // A missing text becomes a blank so that the item still appears and keeps its command.
            t = " ";
            if (command <= 1000) DebugPrint("Cannot get MenuItem Cmd=%d\n", static_cast<int>(command));
        }
        ToPString(t, text);
    }
    if (subList && !separator) {
        // a submenu that cannot be opened (ten levels deep) leaves its lines out
        if (!parser.menu->BeginSubmenu(text, command)) return;
        if (copyMode) FillSubmenuFromMenuBar(subList, parser.menu);
        else ParseMenuList(parser, subList);
        // Reached only after a successful BeginSubmenu, which keeps the stack balanced even when
        // the nested list was missing or the budget ran out.
        parser.menu->EndSubmenu();
        return;
    }
    if (!parser.menu->BuildAppendNewItem(text, icon, colour, style, command)) {
        DebugPrint("BuildAppendNewItem Fails\n");
        return;
    }
    // Submenu titles have returned above, so their own state is not mirrored. The items inside
    // them are, because the same parser context is passed down.
    if (parser.mirrorState && gMenuBar && !gMenuBar->IsItemEnabled(command)) parser.menu->DisableItem(command);
}

// Writes a line such as "120S905" and lets the item parser do the work. The title command must not
// be negative: a leading minus would be read as a separator.
void AddSubmenuFromList(const MenuParser& parser, int32_t titleCommand, int32_t listId) {
    char line[64];
    std::snprintf(line, sizeof line, "%dS%d", static_cast<int>(titleCommand), static_cast<int>(listId));
    ParseMenuItemSpec(parser, line);
}

// The list serves as a pointer into the current bar: its first line must begin with a digit, and
// that number names a command whose containing menu is copied item by item. A leading w makes the
// number unreadable and nothing is copied.
void FillSubmenuFromMenuBar(int32_t listId, CMenuBar* menu) {
    std::string first;
    if (!menu || !gMenuBar || !ListLine(listId, 1, &first)) return;
    size_t i = 0;
    int32_t x = 0;
    if (!ReadNumber(first, &i, &x)) return;
    HMENU bar = nullptr;
    if (CMenuBar::FindMenuItem(gMenuBar->GetMenu(), x, &bar) < 0 || !bar) return;
    Str255 text;
    gMenuBar->GetItemText(listId, text, 255);
    menu->SetItemText(listId, text);
    int count = GetMenuItemCount(bar);
    for (int pos = 0; pos < count; ++pos) {
        if (GetSubMenu(bar, pos)) continue;  // nested submenus are not copied
        UINT state = GetMenuState(bar, static_cast<UINT>(pos), MF_BYPOSITION);
        int32_t command = static_cast<int32_t>(GetMenuItemID(bar, pos) & 0xFFFF);
        if (state & MF_SEPARATOR) {
            ToPString("-", text);
            menu->BuildAppendNewItem(text, 0, 0, 0, 0);
            continue;
        }
        gMenuBar->GetItemText(command, text, 255);
        // the bar's text already carries the shortcut: it is not added twice
        std::string plain = PStrToString(text);
        // "Copy", a tab and "Ctrl+C" is cut back to "Copy"; BuildAppendNewItem then looks the
        // shortcut up and appends it again.
        size_t tab = plain.find('\t');
        if (tab != std::string::npos) plain.resize(tab);
        ToPString(plain, text);
        menu->BuildAppendNewItem(text, 0, 0, 0, command);
        if (!gMenuBar->IsItemEnabled(command)) menu->DisableItem(command);
    }
}

// The shortcuts come first because BuildAppendNewItem reads them for the item texts. They are
// loaded even when there is no menu bar to build.
int BuildMenuBarFromText() {
    FreeAcceleratorList();
    LoadAcceleratorList(960);
    if (!gAccelerators) gAccelerators = BuildAcceleratorTable();
    if (!gMenuBar) return 1;
    gMenuBar->BeginMenuBuild(0);
    // State mirroring is off because the bar being built is gMenuBar itself, the one that
    // mirroring would ask.
    ParseMenuList(MenuParser{gMenuBar, false}, 900);
    return gMenuBar->EndMenuBuild();
}

int LoadAcceleratorList(int32_t listId) {
    std::string line;
    if (!ListLine(listId, 1, &line) || CountAcceleratorEntries() >= kMaxAccelerators) return -1;
    // The room left is checked before each line, but one line can hold several shortcuts; any that
    // no longer fit are refused by AddAcceleratorEntry.
    for (int index = 1; CountAcceleratorEntries() < kMaxAccelerators && index <= 10000 && ListLine(listId, index, &line); ++index)
        ParseAcceleratorSpec(line);
    return 0;
}

// A command number is followed by one or more platform blocks. In "12w0943" the flags are 09,
// FVIRTKEY with FCONTROL, and the key is 43, the C key. Blocks read before a faulty one stay in
// the table.
void ParseAcceleratorSpec(const std::string& line) {
    size_t i = 0;
    int32_t command = 0;
    if (!ReadNumber(line, &i, &command)) {
        DebugPrint("Could not parse command %s\n", line.c_str());
        return;
    }
    while (i < line.size()) {
        char c = line[i];
        if (c == 'm' || c == 'u') {
            // Skips the letter and its four characters. A quoted name after them is read and
            // thrown away, so that letters inside it are not taken for new blocks.
            i = std::min(line.size(), i + 5);
            if (i < line.size() && line[i] == '"') ReadQuoted(line, &i);
            continue;
        }
        if (c != 'w') {
            DebugPrint("unrecognized Option in accel parser remainder skipped %s char:%c\n", line.c_str(), c);
            return;
        }
        ++i;
        uint32_t flags = 0, key = 0;
        if (!ReadHex(line, &i, 2, &flags) || !ReadHex(line, &i, 2, &key)) {
            DebugPrint("Could not parse 4 hex digits %s\n", line.c_str());
            return;
        }
        AcceleratorEntry entry;
        entry.flags = static_cast<uint8_t>(flags);
        entry.key = static_cast<uint8_t>(key);
        // The command field of a Windows accelerator is 16 bits wide, so higher bits are dropped
        // here.
        entry.commandId = static_cast<uint16_t>(command & 0xFFFF);
        if (i < line.size() && line[i] == '"') {
            std::string name = ReadQuoted(line, &i);
            if (auto* block = static_cast<char*>(AllocBlock(name.size() + 1))) {
                std::copy(name.begin(), name.end(), block);
                block[name.size()] = 0;
                entry.keyName = block;
            }
        }
        // Must run before the add. If the shared table was emptied and one entry then added, a
        // stale order list of one entry would match the new count and go unnoticed.
        SyncEntryOrder();
        if (AddAcceleratorEntry(entry)) {
            // The name block stays with the shared table's entry. The order list stores a null
            // name, so it holds no pointer that could outlive the block.
            gEntryOrder.push_back(AcceleratorEntry{entry.flags, entry.key, entry.commandId, nullptr});
        } else if (entry.keyName) {
            FreeBlock(entry.keyName);  // the table is full
        }
    }
}

// Gives null when there are no entries. The smaller of the two counts is used, so the loop cannot
// run past the order list.
HACCEL BuildAcceleratorTable() {
    SyncEntryOrder();
    int count = std::min(CountAcceleratorEntries(), static_cast<int>(gEntryOrder.size()));
    if (count <= 0) return nullptr;
    std::vector<ACCEL> records;
    records.reserve(static_cast<size_t>(count));
    for (int n = 0; n < count; ++n) {
        const AcceleratorEntry* e = &gEntryOrder[static_cast<size_t>(n)];
        ACCEL a{};
        a.fVirt = e->flags;
        a.cmd = e->commandId;
        if (e->flags & FVIRTKEY) {
            a.key = e->key;
        } else {
            uint8_t ch = e->key;
            if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 32);
            a.key = ch;
            // Control and a character: the control character itself
            if (e->flags & FCONTROL) {
                // Without FVIRTKEY the key is matched as a typed character, and Ctrl+C types
                // character 3. So c (0x63) becomes C (0x43), then 0x43 - 0x40 = 3, and the Control
                // flag is removed because the character already implies it.
                a.key = static_cast<WORD>(static_cast<uint8_t>(ch - 0x40));
                a.fVirt = static_cast<BYTE>(a.fVirt & ~FCONTROL);
            }
        }
        records.push_back(a);
    }
    if (records.empty()) return nullptr;
    return CreateAcceleratorTableW(records.data(), static_cast<int>(records.size()));
}

// Extends the text in place. Parts that do not fit are cut off at the capacity, while text already
// longer than that is left as it was.
void AppendAcceleratorText(int32_t command, StringPtr text, int capacity) {
    if (!text) return;
    const AcceleratorEntry* e = FindAcceleratorEntry(command);
    if (!e) return;
    std::string s = PStrToString(text);
    size_t cap = static_cast<size_t>(std::clamp(capacity, 0, 255));
    auto add = [&](const std::string& part) {
        for (char c : part)
            if (s.size() < cap) s += c;
    };
    add("\t");
    const struct {
        uint8_t flag;
        int item;
    } parts[] = {{kAccelControl, 1}, {kAccelAlt, 2}, {kAccelShift, 3}};
    for (const auto& p : parts) {
        std::string name;
        // The order is Control, Alt, Shift whatever the flags' values. A modifier with no name in
        // list 999 is left out silently.
        if ((e->flags & p.flag) && ListLine(999, p.item, &name)) {
            if (name.size() > 39) name.resize(39);
            add(name);
        }
    }
    // An explicit key name takes precedence; without one the key code itself is shown as a single
    // uppercase character.
    if (e->keyName) {
        add(e->keyName);
    } else {
        add(std::string(1, static_cast<char>(std::toupper(e->key))));
    }
    ToPString(s, text);
}

namespace {
// Returning TRUE keeps the enumeration going, as several windows may show the same menu. Windows
// does not repaint a bar by itself when its menu changes.
BOOL CALLBACK_Refresh(HWND h, LPARAM menu) {
    if (GetMenu(h) == reinterpret_cast<HMENU>(menu)) DrawMenuBar(h);
    return TRUE;
}
}  // namespace

void RefreshAllMenuBars(HMENU menu) {
    if (menu) EnumWindows(&CALLBACK_Refresh, reinterpret_cast<LPARAM>(menu));
}

// ---------------------------------------------------------------------------------------------
// The build stack (operations of CMenuBar)

int CMenuBar::BeginMenuBuild(int mode) {
    // Whatever an earlier build left on the stack is forgotten. A positive mode keeps the present
    // menu for an insertion; otherwise it is emptied but its handle is kept, so a window already
    // showing it stays valid.
    gBuildDepth = 0;
    if (mode > 0) {
        insertMode_ = mode;
    } else {
        insertMode_ = 0;
        if (menu_) {
            while (GetMenuItemCount(menu_) > 0) DeleteMenu(menu_, 0, MF_BYPOSITION);
        } else {
            menu_ = CreateMenu();
        }
    }
    gBuildStack[0] = menu_;
    return 1;
}

int CMenuBar::BeginPopupBuild() {
    // levels whose menus are gone (a popup built and dropped without its EndSubmenu) are let go
    while (gBuildDepth >= 0 && !IsMenu(gBuildStack[gBuildDepth])) --gBuildDepth;
    if (gBuildDepth + 1 > kMaxDepth) return 0;
    HMENU popup = CreatePopupMenu();
    if (!popup) return 0;
    // The old menu is destroyed only once the new popup exists, so a failure leaves the object
    // with the menu it had.
    if (menu_) DestroyMenuTree(menu_);
    menu_ = popup;
    insertMode_ = 0;
    gBuildStack[++gBuildDepth] = popup;
    return 1;
}

int CMenuBar::BeginSubmenu(ConstStringPtr text, int32_t) {
    if (gBuildDepth < 0 || gBuildDepth >= kMaxDepth) return 0;
    HMENU popup = CreatePopupMenu();
    if (!popup) return 0;
    // By position, this value means the end of the menu.
    UINT position = 0xFFFFFFFFu;
    // An inserted top-level menu goes right behind the application's own menus: with last = 3 it
    // lands at position 4, which is kept for RemoveMenuFromList. Deeper submenus are appended as
    // usual.
    if (insertMode_ > 0 && gBuildDepth == 0) {
        int first, last;
        GetAppMenuRange(&first, &last);
        position = static_cast<UINT>(std::max(last + 1, 0));
        insertedPosition_ = static_cast<int>(position);
    }
    std::u16string wide = MenuTextToWide(text);
    if (!InsertMenuW(gBuildStack[gBuildDepth], position, MF_BYPOSITION | MF_POPUP, reinterpret_cast<uintptr_t>(popup),
                     wide.c_str())) {
        // Until it is attached, the popup belongs to no menu and has to be destroyed here;
        // afterwards it is destroyed along with its parent.
        DestroyMenu(popup);
        return 0;
    }
    gBuildStack[++gBuildDepth] = popup;
    return 1;
}

// Level 0 is never popped, so a surplus call gives 0 and does no harm to the stack.
int CMenuBar::EndSubmenu() {
    if (gBuildDepth <= 0) return 0;
    --gBuildDepth;
    return 1;
}

int CMenuBar::BuildAppendNewItem(ConstStringPtr text, int32_t, uint32_t colour, uint8_t, int32_t command) {
    if (gBuildDepth < 0 || gBuildDepth > kMaxDepth) return 0;
    // A local copy is needed because the shortcut text is appended in place and the caller's text
    // is constant.
    Str255 plain;
    PStrCopyMax(plain, text ? text : reinterpret_cast<ConstStringPtr>("\0"), 255);
    HMENU target = gBuildStack[gBuildDepth];
    UINT flags = MF_BYPOSITION;
    uintptr_t id = static_cast<uintptr_t>(static_cast<uint32_t>(command) & 0xFFFF);
    // Compares Pascal strings: the first byte is the length, so only a lone dash matches.
    if (plain[0] == 1 && plain[1] == '-') {
        return AppendMenuW(target, MF_SEPARATOR, 0, nullptr) ? 1 : 0;
    }
    if (command >= 451 && command <= 459) {
        // colour items are drawn by their owner from the colour table
        gMenuColourTable[command - 451] = colour << 8;
        return AppendMenuW(target, flags | MF_OWNERDRAW, id, reinterpret_cast<const WCHAR*>(static_cast<uintptr_t>(colour)))
                   ? 1
                   : 0;
    }
    if (command > 0) AppendAcceleratorText(command, plain, 255);
    std::u16string wide = MenuTextToWide(plain);
    return AppendMenuW(target, flags | MF_STRING, id, wide.c_str()) ? 1 : 0;
}

int CMenuBar::EndMenuBuild() { return 1; }

// One inserted menu at a time: a nonzero insertedPosition_ turns further calls into no-ops until
// RemoveMenuFromList clears it. The mode should be positive, as 0 empties the whole bar first.
int CMenuBar::InsertMenuFromList(int32_t titleCommand, int mode, int32_t listId) {
    if (insertedPosition_) return 0;
    BeginMenuBuild(mode);
    AddSubmenuFromList(MenuParser{this, false}, titleCommand, listId);
    EndMenuBuild();
    RefreshAllMenuBars(menu_);
    return 0;
}

// Deletes by the remembered position, so no top-level menu before it may be added or removed in
// the meantime.
int CMenuBar::RemoveMenuFromList(int32_t) {
    if (!insertedPosition_ || !menu_) return -1;
    DeleteMenu(menu_, static_cast<UINT>(insertedPosition_), MF_BYPOSITION);
    insertedPosition_ = 0;
    RefreshAllMenuBars(menu_);
    return 0;
}

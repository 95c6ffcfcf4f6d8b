// Accelerator tables: creation, copying and translation of key messages into commands.
#include <unordered_map>
#include <vector>

#include "platform/ui/input.h"
#include "platform/ui/menu_internal.h"

namespace {
// Turns key messages into commands by way of tables kept in a map shared by the whole process. A
// handle is only a key into that map, a counter value and not a pointer, and the map owns a copy
// of the caller's entries. Copying and translating find the entries through TableOf, so an unknown
// or destroyed handle yields 0.
struct AccelTables {
    std::unordered_map<uintptr_t, std::vector<ACCEL>> tables;
    uintptr_t next = 0x50010;
};
AccelTables& A() {
    static AccelTables a;
    return a;
}
std::vector<ACCEL>* TableOf(HACCEL h) {
    auto it = A().tables.find(reinterpret_cast<uintptr_t>(h));
    return it == A().tables.end() ? nullptr : &it->second;
}
bool Down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }
}  // namespace

HACCEL CreateAcceleratorTableW(const ACCEL* entries, int count) {
    if (!entries || count <= 0 || count > 32767) return nullptr;
    HACCEL h = reinterpret_cast<HACCEL>(A().next);
    A().next += 4;
    A().tables[reinterpret_cast<uintptr_t>(h)] = std::vector<ACCEL>(entries, entries + count);
    return h;
}

BOOL DestroyAcceleratorTable(HACCEL table) { return A().tables.erase(reinterpret_cast<uintptr_t>(table)) ? TRUE : FALSE; }

int CopyAcceleratorTableW(HACCEL table, ACCEL* out, int max) {
    std::vector<ACCEL>* t = TableOf(table);
    if (!t) return 0;
    int n = static_cast<int>(t->size());
    if (!out) return n;
    // A negative max counts as 0; with 5 entries and max 3, the first 3 are copied.
    int k = std::min(n, std::max(max, 0));
    for (int i = 0; i < k; ++i) out[i] = (*t)[static_cast<size_t>(i)];
    return k;
}

HACCEL LoadAcceleratorsW(HINSTANCE, const WCHAR*) { return nullptr; }

int TranslateAcceleratorW(HWND hwnd, HACCEL table, MSG* msg) {
    std::vector<ACCEL>* t = TableOf(table);
    if (!t || !msg || !IsWindow(hwnd)) return 0;
    UINT m = msg->message;
    bool keyDown = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    bool character = m == WM_CHAR || m == WM_SYSCHAR;
    if (!keyDown && !character) return 0;
    bool alt = m == WM_SYSKEYDOWN || m == WM_SYSCHAR || Down(VK_MENU);
    BYTE mods = static_cast<BYTE>((Down(VK_SHIFT) ? FSHIFT : 0) | (Down(VK_CONTROL) ? FCONTROL : 0) | (alt ? FALT : 0));
    for (const ACCEL& a : *t) {
        bool match;
        if (a.fVirt & FVIRTKEY) {
            // The modifiers must be equal, not just present: Ctrl+Shift gives mods 0x0C, which
            // does not match an entry with FCONTROL (0x08) alone.
            match = keyDown && a.key == (msg->wParam & 0xFFFF) && (a.fVirt & (FSHIFT | FCONTROL | FALT)) == mods;
        } else {
            match = character && a.key == (msg->wParam & 0xFFFF) && ((a.fVirt & FALT) != 0) == alt;
        }
        if (!match) continue;
        if (a.cmd >= 0xF000) SendMessageW(hwnd, WM_SYSCOMMAND, a.cmd, 0);
        else SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        // Returning straight after the send means the loop never touches the table again, even if
        // the handler destroyed it.
        return 1;
    }
    return 0;
}

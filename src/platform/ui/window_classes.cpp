// The window class registry: registering and unregistering classes, finding them by name (case-
// blind), and their class bytes and longs.
#include <algorithm>
#include <cstring>

#include "platform/ui/wm_internal.h"

using namespace qnui;

// ---------------------------------------------------------------------------------------------
// Classes

WindowClass* qnui::FindClass(const std::u16string& name) {
    // Names are compared only by their upper-case keys, so "Button" and "BUTTON" find the same
    // class. The pointer handed back stays good while other classes are added: the list holds
    // unique_ptrs, so its growth moves the owners and not the classes.
    std::u16string key = UpperKey(name);
    for (auto& c : S().classes)
        if (c->key == key) return c.get();
    return nullptr;
}

static ATOM AddClass(const WNDCLASSEXW& wc) {
    EnsureStarted();
    if (!wc.lpszClassName || !wc.lpfnWndProc) return 0;
    std::u16string name = wc.lpszClassName;
    // A name that differs from a registered one only in case counts as a duplicate. It is refused
    // with 0 and the class already there stays as it was.
    if (name.empty() || FindClass(name)) return 0;
    auto c = std::make_unique<WindowClass>();
    c->name = name;
    c->key = UpperKey(name);
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    // A negative count becomes 0 and 5000 becomes 4096, so the cast to size_t below never sees a
    // negative number.
    c->clsExtra = std::clamp(wc.cbClsExtra, 0, 4096);
    c->wndExtra = std::clamp(wc.cbWndExtra, 0, 4096);
    // The zeroed block gets its size here, and GetClassLongPtrW and SetClassLongPtrW check their
    // offsets against that size.
    c->classBytes.assign(static_cast<size_t>(c->clsExtra), 0);
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    S().classes.push_back(std::move(c));
    // The count is taken after the push, so the first class gets 0xC001 and 0 is left to mean
    // failure.
    return static_cast<ATOM>(0xC000 + S().classes.size());
}

ATOM RegisterClassExW(const WNDCLASSEXW* cls) {
    if (!cls) return 0;
    return AddClass(*cls);
}

ATOM RegisterClassW(const WNDCLASSW* cls) {
    if (!cls) return 0;
    WNDCLASSEXW ex{sizeof(WNDCLASSEXW), cls->style, cls->lpfnWndProc, cls->cbClsExtra, cls->cbWndExtra,
                   cls->hInstance, cls->hIcon, cls->hCursor, cls->hbrBackground, cls->lpszMenuName,
                   cls->lpszClassName, nullptr};
    return AddClass(ex);
}

BOOL UnregisterClassW(const WCHAR* className, HINSTANCE) {
    if (!className) return FALSE;
    WindowClass* c = FindClass(className);
    if (!c || c->system) return FALSE;
    // Windows point straight at their class, so it may not go while a live one uses it. Windows
    // already marked dead do not hold it back.
    for (auto& [h, w] : S().windows)
        if (!w->dead && w->cls == c) return FALSE;  // still in use
    auto& v = S().classes;
    // Erasing the owner frees the class, so c must not be used after this.
    v.erase(std::remove_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; }), v.end());
    return TRUE;
}

BOOL GetClassInfoW(HINSTANCE, const WCHAR* className, WNDCLASSW* out) {
    EnsureStarted();
    WindowClass* c = className ? FindClass(className) : nullptr;
    // The name given out points into the class's own string and lasts only until the class is
    // unregistered.
    if (!c || !out) return FALSE;
    *out = WNDCLASSW{c->style, c->proc, c->clsExtra, c->wndExtra, c->instance, c->icon, c->cursor,
                     c->background, nullptr, c->name.c_str()};
    return TRUE;
}

int GetClassNameW(HWND hwnd, WCHAR* out, int max) {
    Window* w = W(hwnd);
    if (!w || !out || max <= 0) return 0;
    // The room in max includes the closing zero: with max 5, "Button" is cut to "Butt" and 4 is
    // returned.
    int n = std::min<int>(max - 1, static_cast<int>(w->cls->name.size()));
    std::memcpy(out, w->cls->name.data(), static_cast<size_t>(n) * sizeof(WCHAR));
    out[n] = 0;
    return n;
}

uintptr_t GetClassLongPtrW(HWND hwnd, int index) {
    Window* w = W(hwnd);
    if (!w) return 0;
    switch (index) {
    case GCLP_HCURSOR: return reinterpret_cast<uintptr_t>(w->cls->cursor);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<uintptr_t>(w->cls->background);
    case GCL_STYLE: return w->cls->style;
    case GCLP_WNDPROC: return reinterpret_cast<uintptr_t>(w->cls->proc);
    default:
        // The sign is tested before the cast, which would turn -1 into a huge offset. With 16
        // class bytes and an 8-byte LONG_PTR, offsets 0 to 8 pass and 9 does not.
        if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->cls->classBytes.size()) {
            LONG_PTR v;
            std::memcpy(&v, w->cls->classBytes.data() + index, sizeof v);
            return static_cast<uintptr_t>(v);
        }
        return 0;
    }
}

uintptr_t SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    Window* w = W(hwnd);
    if (!w) return 0;
    // The old value is read before anything is written, by the getter's own index rules. The class
    // is shared, so a change made through one window holds for the others of that class.
    uintptr_t old = GetClassLongPtrW(hwnd, index);
    switch (index) {
    case GCLP_HCURSOR: w->cls->cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HBRBACKGROUND: w->cls->background = reinterpret_cast<HBRUSH>(value); break;
    case GCL_STYLE: w->cls->style = static_cast<UINT>(value); break;
    case GCLP_WNDPROC: w->cls->proc = reinterpret_cast<WNDPROC>(value); break;
    default:
        if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->cls->classBytes.size())
            std::memcpy(w->cls->classBytes.data() + index, &value, sizeof value);
        else
            return 0;
    }
    return old;
}

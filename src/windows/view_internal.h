// Helpers shared by the files of CView, CWin and CWind (view.cpp, win.cpp, win_paint.cpp, win_proc.cpp, wind.cpp).
#pragma once
#include <cstdint>

#include "platform/ui/messages.h"
#include "windows/view.h"

namespace view_detail {

// The framework's window class name and the registered mouse-wheel message.
extern const char16_t kWindowClass[];
extern UINT gWheelMessageId;

inline bool EmptyRect(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

inline CWin* AsWin(CView* view) { return dynamic_cast<CWin*>(view); }

// The nearest native window at or above a view.
inline CWin* NativeAncestor(CView* view) {
    for (CView* v = view; v; v = v->GetParent())
        if (CWin* w = AsWin(v); w && w->GetHWND()) return w;
    return nullptr;
}

inline int32_t MessageTicks() { return static_cast<int32_t>(GetMessageTime()) >> 4; }

}  // namespace view_detail

// A window's paints held back while a view fills it (boxes, charts, panes and tabs that would
// each draw at once), then the whole window drawn once.
#pragma once
#include <algorithm>
#include <vector>

#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "windows/view.h"

class HeldPaints {
public:
    // A window already held by an outer fill stays held until that one ends.
    explicit HeldPaints(HWND hwnd) {
        std::vector<HWND>& held = Held();
        if (!hwnd || std::find(held.begin(), held.end(), hwnd) != held.end()) return;
        hwnd_ = hwnd;
        held.push_back(hwnd);
        SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    }
    ~HeldPaints() {
        if (!hwnd_) return;
        std::vector<HWND>& held = Held();
        held.erase(std::remove(held.begin(), held.end(), hwnd_), held.end());
        // A window that went during the fill has nothing left to draw.
        if (!IsWindow(hwnd_)) return;
        SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
        InvalidateWindowTree(hwnd_);
    }
    HeldPaints(const HeldPaints&) = delete;
    HeldPaints& operator=(const HeldPaints&) = delete;

private:
    static std::vector<HWND>& Held() {
        static std::vector<HWND> held;
        return held;
    }
    HWND hwnd_ = nullptr;
};

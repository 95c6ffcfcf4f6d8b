// CTBWind: bar form ids, the content area and bounds without the bars, the top line drawn below
// a window's own menu bar, and the recorded frame size.
#include "windows/tbwind.h"

#include "graphics/drawing/theme_state.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "windows/application.h"
#include "windows/bar_form.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const PropertyTableEntry* CTBWind::GetPropertyTable() const {
    static const PropertyTableEntry kTable[] = {
        {"CTBWind", propCString, 0, 0, 88},
        QN_CWIN_PROPERTY_ROWS,
        {"", 0, 0, 0, 0},
    };
    return kTable;
}
#pragma GCC diagnostic pop

bool CTBWind::IsClass(int32_t classId) const { return classId == 88 || CWind::IsClass(classId); }

int CTBWind::Create(uint32_t flags, const RECT* rect, CCommandHandler* nextHandler, int16_t placementId,
                    int32_t bar0FormId, int32_t bar3FormId, int menuMode, CEmbeddingParent* embeddingParent,
                    int32_t bar2FormId, int32_t bar1FormId) {
    barFormIds_[0] = bar0FormId;
    barFormIds_[1] = bar1FormId;
    barFormIds_[2] = bar2FormId;
    barFormIds_[3] = bar3FormId;
    return CWind::Create(flags, rect, nextHandler, placementId, menuMode, embeddingParent, nullptr);
}

int32_t CTBWind::GetBarFormID(int position) const {
    return position >= 0 && position <= 3 ? barFormIds_[position] : 0;
}

void CTBWind::SetBarFormID(int position, int32_t id) {
    if (position >= 0 && position <= 3) barFormIds_[position] = id;
}

BarSlot* CTBWind::GetBar(int position) const { return position >= 0 && position <= 3 ? bars_[position] : nullptr; }

void CTBWind::GetAreaWithoutToolBar(RECT* rect) {
    CWind::GetLocalClientRect(rect);
    // Below a window's own menu bar the top pixel row is the line WM_ERASEBKGND draws.
    if (!IsVisualThemeActive() && !IsMdiChild() && hwnd_ && GetMenu(hwnd_)) rect->top += 1;
    if (CBarForm* status = GetBarForm(3)) {
        RECT b{};
        status->GetFrame(&b);
        rect->bottom = b.top;
    }
}

void CTBWind::GetLocalClientRect(RECT* rect) {
    GetAreaWithoutToolBar(rect);
    if (CBarForm* tool = GetBarForm(0)) {
        RECT b{};
        tool->GetFrame(&b);
        switch (tool->Edge()) {
        case 0: rect->top = b.bottom; break;
        case 1: rect->bottom = b.top; break;
        case 2: rect->left = b.right; break;
        case 3: rect->right = b.left; break;
        default: break;
        }
    }
}

void CTBWind::GetBounds(RECT* rect) {
    // The client area without the bars, so that a window reopened at its saved placement comes back
    // at the same size once its bars are opened again.
    GetClientScreenRect(rect);
    AdjustRectForBars(rect, -1);
}

void CTBWind::DoKey(int character, int keyCode) {
    if (closesOnEscape_ && keyCode == 27) {
        PostCommand(101, 0);
        return;
    }
    if (closesOnEscape_ && character == 27 && keyCode == 0) return;
    CWind::DoKey(character, keyCode);
}

void CTBWind::Resized(int width, int height) {
    RECT frame{};
    GetFrame(&frame);
    lastWidth_ = frame.right - frame.left;
    lastHeight_ = frame.bottom - frame.top;
    CWind::Resized(width, height);
}

LRESULT CTBWind::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (dockArmed_) {
        // Move Tool Bar from a menu: the next press starts the drag; anything else gives it up.
        if (message == WM_LBUTTONDOWN) {
            dockArmed_ = false;
            ReleaseCapture();
            TrackDockingDrag();
            return 0;
        }
        if (message == WM_RBUTTONDOWN || message == WM_CAPTURECHANGED || (message == WM_KEYDOWN && wParam == 27)) {
            dockArmed_ = false;
            if (message != WM_CAPTURECHANGED && GetCapture() == hwnd_) ReleaseCapture();
            if (message != WM_CAPTURECHANGED) return 0;
        }
    }
    if (message == WM_MENUSELECT) {
        const UINT flags = HIWORD(wParam);
        if (lParam == 0 && flags == 0xFFFF) {
            // The menu closed: the status bar's message comes back.
            if (!SetStatusText(2, nullptr) && gApplication) gApplication->ShowStatusText(2, nullptr);
        } else if (lParam != 0) {
            if (flags & MF_POPUP) ShowMenuHelp(0, nullptr);
            else if (LOWORD(wParam) == 0) SetHelpText("");
            else ShowMenuHelp(LOWORD(wParam), nullptr);
        }
    }
    if (message == WM_ERASEBKGND && !IsVisualThemeActive()) {
        CWind::WindowProc(message, wParam, lParam);
        HDC dc = reinterpret_cast<HDC>(wParam);
        RECT client{};
        if (dc && hwnd_ && GetClientRect(hwnd_, &client)) {
            const RECT line{client.left, client.top, client.right, client.top + 1};
            FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
        }
        return 0;
    }
    return CWind::WindowProc(message, wParam, lParam);
}

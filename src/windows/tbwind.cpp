// CTBWind: bar form ids, the content area and bounds without the bars, the top line drawn below
// a window's own menu bar, and the recorded frame size.
#include "windows/tbwind.h"

#include "graphics/drawing/theme_state.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/window.h"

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

void CTBWind::GetLocalClientRect(RECT* rect) {
    CWind::GetLocalClientRect(rect);
    // Below a window's own menu bar the top pixel row is the line WM_ERASEBKGND draws.
    if (!IsVisualThemeActive() && !IsMdiChild() && hwnd_ && GetMenu(hwnd_)) rect->top += 1;
}

void CTBWind::GetBounds(RECT* rect) {
    // The client area without the bars, so that a window reopened at its saved placement comes back
    // at the same size once its bars are opened again. No bar is open until a bar form is attached.
    GetClientScreenRect(rect);
}

void CTBWind::Resized(int width, int height) {
    RECT frame{};
    GetFrame(&frame);
    lastWidth_ = frame.right - frame.left;
    lastHeight_ = frame.bottom - frame.top;
    CWind::Resized(width, height);
}

LRESULT CTBWind::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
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

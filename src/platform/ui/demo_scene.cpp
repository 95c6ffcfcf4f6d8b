// The demo scene: a frame window whose left pane draws text and shapes and has a vertical scroll
// bar, and whose MDI client holds one child window.
#include "platform/ui/demo_scene.h"

#include "platform/gdi/gdi.h"
#include "platform/ui/mdi.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"

namespace {

// Builds a frame window with a painted pane on the left and an MDI client on the right, then shows
// it. BuildPlatformDemoScene registers the three classes before creating any window, and creates
// the frame first because the others are its children. DemoFrameProc reads gClient for its default
// handling; it is null until the MDI client exists and again after the frame is destroyed.
HWND gClient = nullptr;

LRESULT DemoPaneProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        // The pane's class has no background brush, so the pane fills its own client area before
        // drawing.
        FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
        HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Arial");
        HGDIOBJ oldFont = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        RECT t{10, 10, r.right - 10, 60};
        DrawTextW(dc, u"Quillane window system", -1, &t, DT_LEFT | DT_NOPREFIX);
        RECT t2{10, 30, r.right - 10, 80};
        DrawTextW(dc, u"Text, shapes and scroll bars", -1, &t2, DT_LEFT | DT_NOPREFIX);
        // The old font goes back in before the delete, because GDI does not free an object that is
        // still selected.
        SelectObject(dc, oldFont);
        DeleteObject(font);
        HBRUSH red = CreateSolidBrush(RGB(200, 40, 40));
        HBRUSH blue = CreateSolidBrush(RGB(40, 70, 200));
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, red);
        Rectangle(dc, 10, 70, 110, 130);
        SelectObject(dc, blue);
        Ellipse(dc, 130, 70, 230, 150);
        // MoveToEx sets the start point, so the line runs from (10,170) to (230,200).
        MoveToEx(dc, 10, 170, nullptr);
        LineTo(dc, 230, 200);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        DeleteObject(red);
        DeleteObject(blue);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

LRESULT DemoChildProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
        SetBkMode(dc, TRANSPARENT);
        // A stock font belongs to the system, so it is deselected afterwards but not deleted.
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        RECT t{8, 8, r.right - 8, r.bottom - 8};
        DrawTextW(dc, u"An MDI child window", -1, &t, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
        SelectObject(dc, old);
        EndPaint(h, &ps);
        return 0;
    }
    return DefMDIChildProcW(h, msg, wp, lp);
}

LRESULT DemoFrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // DefFrameProcW would answer WM_SIZE by stretching the MDI client over the whole client area,
    // covering the pane.
    if (msg == WM_SIZE) return 0;  // the demo lays its panes out once
    if (msg == WM_DESTROY) {
        gClient = nullptr;
        return 0;
    }
    return DefFrameProcW(h, gClient, msg, wp, lp);
}

void Register(const char16_t* name, WNDPROC proc, HBRUSH bg) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    wc.hbrBackground = bg;
    RegisterClassW(&wc);
}

}  // namespace

HWND BuildPlatformDemoScene() {
    Register(u"QnDemoFrame", DemoFrameProc, GetSysColorBrush(COLOR_BTNFACE));
    Register(u"QnDemoPane", DemoPaneProc, nullptr);
    Register(u"QnDemoChild", DemoChildProc, nullptr);
    HWND frame = CreateWindowExW(0, u"QnDemoFrame", u"Quillane platform demo", WS_OVERLAPPEDWINDOW, 40, 30, 760, 520,
                                 nullptr, nullptr, nullptr, nullptr);
    RECT cr;
    // Measured before the children are made, since both take their height from it and the MDI
    // client takes the width left after 260 pixels.
    GetClientRect(frame, &cr);
    HWND pane = CreateWindowExW(WS_EX_CLIENTEDGE, u"QnDemoPane", nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 260,
                                cr.bottom, frame, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    // Range 0 to 99 with a page of 25 makes the thumb a quarter of the track; position 30 puts it
    // away from either end.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 25, 30, 0};
    SetScrollInfo(pane, SB_VERT, &si, TRUE);
    CLIENTCREATESTRUCT ccs{nullptr, 100};
    gClient = CreateWindowExW(WS_EX_CLIENTEDGE, kMdiClientClass, nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 260, 0,
                              cr.right - 260, cr.bottom, frame, reinterpret_cast<HMENU>(2), nullptr, &ccs);
    MDICREATESTRUCTW mcs{u"QnDemoChild", u"Report", nullptr, 20, 20, 300, 200, 0, 0};
    // MDI children are created by the client on request, so gClient must exist by now.
    SendMessageW(gClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs));
    ShowWindow(frame, SW_SHOW);
    UpdateWindow(frame);
    qnui::PumpMessages();
    return frame;
}

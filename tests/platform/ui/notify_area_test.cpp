// The desktop's notification area: icons added, changed and removed, drawn at the screen's bottom
// right, and the clicks on them as their windows' callback messages; WM_ACTIVATEAPP when the
// program gains or loses the user's input; a minimised window asked before it is maximised.
#include <cairo.h>

#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ui/notify_area.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

constexpr UINT kCallback = WM_USER + 80;

uint32_t ScreenPixel(int x, int y) {
    cairo_surface_t* screen = GetComposedScreen();
    cairo_surface_flush(screen);
    const unsigned char* row = cairo_image_surface_get_data(screen) + y * cairo_image_surface_get_stride(screen);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

HICON RedIcon() {
    std::vector<uint32_t> red(16 * 16, 0xFFFF0000u);
    std::vector<uint8_t> clear(2 * 16, 0);
    HBITMAP colour = CreateBitmap(16, 16, 1, 32, red.data());
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, clear.data());
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
}

NOTIFYICONDATAW Data(HWND hwnd, UINT id, HICON icon, const char16_t* tip) {
    NOTIFYICONDATAW d;
    d.hWnd = hwnd;
    d.uID = id;
    d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    d.uCallbackMessage = kCallback;
    d.hIcon = icon;
    for (int i = 0; tip && tip[i] && i < 127; ++i) d.szTip[i] = tip[i];
    return d;
}

// The callback messages the window got: (icon id, mouse message).
std::vector<std::pair<WPARAM, LPARAM>> Callbacks(HWND hwnd) {
    std::vector<std::pair<WPARAM, LPARAM>> out;
    for (const Seen& s : Log())
        if (s.hwnd == hwnd && s.msg == kCallback) out.emplace_back(s.wp, s.lp);
    return out;
}

using NotifyAreaTest = UiTest;

TEST_F(NotifyAreaTest, IconsStandAtTheBottomRightAndAnswerAsTheirCallbacks) {
    HWND owner = MakeTop(100, 100, 300, 200);
    HICON icon = RedIcon();
    ASSERT_NE(icon, nullptr);
    RECT area{};
    EXPECT_FALSE(GetNotifyAreaRect(&area));  // no icon: no area
    const uint32_t desktop = ScreenPixel(GetScreenWidth() - 5, GetScreenHeight() - 5);

    NOTIFYICONDATAW d = Data(owner, 7, icon, u"Tip text");
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &d));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &d));  // already there
    EXPECT_EQ(GetNotifyIconCount(), 1);
    EXPECT_EQ(GetNotifyIconTip(owner, 7), u"Tip text");
    ASSERT_TRUE(GetNotifyAreaRect(&area));
    EXPECT_EQ(area.right, GetScreenWidth());
    EXPECT_EQ(area.bottom, GetScreenHeight());
    RECT r{};
    ASSERT_TRUE(GetNotifyIconRect(owner, 7, &r));
    EXPECT_EQ(r.right - r.left, 16);
    EXPECT_TRUE(r.left >= area.left && r.right <= area.right && r.top >= area.top && r.bottom <= area.bottom);
    // drawn: the icon's pixels, and the area's face where the desktop was
    EXPECT_EQ(ScreenPixel(r.left + 8, r.top + 8), 0xFF0000u);
    EXPECT_NE(ScreenPixel(GetScreenWidth() - 5, GetScreenHeight() - 5), desktop);

    // left, a second left soon after (a double click), right
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    qnui::InjectClick(x, y, 0);
    qnui::AdvanceFakeTime(50);
    qnui::InjectClick(x, y, 0);
    qnui::AdvanceFakeTime(1000);
    qnui::InjectClick(x, y, 1);
    qnui::PumpMessages();
    const std::vector<std::pair<WPARAM, LPARAM>> want = {
        {7, WM_LBUTTONDOWN}, {7, WM_LBUTTONUP}, {7, WM_LBUTTONDBLCLK}, {7, WM_LBUTTONUP},
        {7, WM_RBUTTONDOWN}, {7, WM_RBUTTONUP}};
    EXPECT_EQ(Callbacks(owner), want);
    // a click beside the area is the desktop's: nothing
    Log().clear();
    qnui::InjectClick(area.left - 20, y, 0);
    qnui::PumpMessages();
    EXPECT_TRUE(Callbacks(owner).empty());

    // a new tip; then removed, or gone with its window
    d.uFlags = NIF_TIP;
    d.szTip[0] = u'X';
    d.szTip[1] = 0;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &d));
    EXPECT_EQ(GetNotifyIconTip(owner, 7), u"X");
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &d));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &d));
    EXPECT_EQ(GetNotifyIconCount(), 0);
    EXPECT_EQ(ScreenPixel(GetScreenWidth() - 5, GetScreenHeight() - 5), desktop);
    d = Data(owner, 8, icon, u"Gone");
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &d));
    DestroyWindow(owner);
    EXPECT_EQ(GetNotifyIconTip(owner, 8), u"");  // gone at once, before anything draws or counts
    EXPECT_EQ(GetNotifyIconCount(), 0);
    d.hWnd = owner;
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &d));  // a dead window gets none
    DestroyIcon(icon);
}

TEST_F(NotifyAreaTest, TheProgramGainingOrLosingTheInputTellsItsTopLevelWindowsOnce) {
    HWND a = MakeTop(10, 10, 200, 100), b = MakeTop(50, 50, 200, 100);
    HWND hidden = MakeTop(80, 80, 100, 100, WS_OVERLAPPEDWINDOW);
    qnui::PumpMessages();
    Log().clear();
    EXPECT_TRUE(IsApplicationActive());
    SetApplicationActive(true);  // no change: nothing
    SetApplicationActive(false);
    SetApplicationActive(false);
    qnui::PumpMessages();
    EXPECT_EQ(MessagesOf(a, {WM_ACTIVATEAPP}).size(), 1u);
    EXPECT_EQ(MessagesOf(b, {WM_ACTIVATEAPP}).size(), 1u);
    EXPECT_TRUE(MessagesOf(hidden, {WM_ACTIVATEAPP}).empty());
    EXPECT_EQ(Log()[static_cast<size_t>(Find(a, WM_ACTIVATEAPP))].wp, 0u);
    Log().clear();
    SetApplicationActive(true);
    qnui::PumpMessages();
    ASSERT_GE(Find(b, WM_ACTIVATEAPP), 0);
    EXPECT_EQ(Log()[static_cast<size_t>(Find(b, WM_ACTIVATEAPP))].wp, 1u);
    EXPECT_TRUE(IsApplicationActive());
    for (HWND h : {a, b, hidden}) DestroyWindow(h);
}

TEST_F(NotifyAreaTest, AMinimisedWindowIsAskedBeforeItIsMaximisedAsBeforeItIsRestored) {
    HWND h = MakeTop(100, 100, 300, 200);
    bool open = false;
    SetHandler(h, [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_QUERYOPEN) return false;
        *r = open ? TRUE : FALSE;
        return true;
    });
    ShowWindow(h, SW_MINIMIZE);
    for (UINT command : {static_cast<UINT>(SC_MAXIMIZE), static_cast<UINT>(SC_RESTORE)}) {
        Log().clear();
        SendMessageW(h, WM_SYSCOMMAND, command, 0);
        EXPECT_EQ(MessagesOf(h, {WM_QUERYOPEN}).size(), 1u);
        EXPECT_TRUE(IsIconic(h));
    }
    open = true;
    SendMessageW(h, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_FALSE(IsIconic(h));
    EXPECT_TRUE(IsZoomed(h));
    DestroyWindow(h);
}

}  // namespace

// Shared set-up of the window-system tests.
#include "ui_fixture.h"

#include <map>

namespace uitest {

// Builds the fresh window system each test starts from and records what the windows of one test
// class receive. RecProc appends each message to the log, then offers it to the window's handler,
// and passes it to DefWindowProcW when there is no handler or it returns false. The log and the
// handler map are shared by the whole process, so SetUp and TearDown both empty them. TearDown
// does so after the shutdown, which also wipes whatever the shutdown still logs.
const WCHAR kRecClass[] = u"QnTestRecorder";

std::vector<Seen>& Log() {
    static std::vector<Seen> log;
    return log;
}

static std::map<HWND, Handler>& Handlers() {
    static std::map<HWND, Handler> h;
    return h;
}

void SetHandler(HWND hwnd, Handler h) { Handlers()[hwnd] = std::move(h); }

static LRESULT RecProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Log().push_back({h, msg, wp, lp});
    auto it = Handlers().find(h);
    if (it != Handlers().end() && it->second) {
        LRESULT r = 0;
        // The handler runs from a copy because it may call SetHandler for its own window, which
        // would otherwise replace the function object while it is executing.
        Handler copy = it->second;
        if (copy(h, msg, wp, lp, &r)) return r;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

HWND MakeTop(int x, int y, int w, int h, DWORD style, DWORD exStyle) {
    return CreateWindowExW(exStyle, kRecClass, u"Top", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

HWND MakeChild(HWND parent, int x, int y, int w, int h, DWORD style) {
    return CreateWindowExW(0, kRecClass, u"Child", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

std::vector<UINT> MessagesOf(HWND hwnd, std::initializer_list<UINT> only) {
    std::vector<UINT> out;
    for (const Seen& s : Log())
        if (s.hwnd == hwnd && std::find(only.begin(), only.end(), s.msg) != only.end()) out.push_back(s.msg);
    return out;
}

int Find(HWND hwnd, UINT msg, size_t from) {
    for (size_t i = from; i < Log().size(); ++i)
        if (Log()[i].hwnd == hwnd && Log()[i].msg == msg) return static_cast<int>(i);
    return -1;
}

void UiTest::SetUp() {
    ShutdownWindowSystem();
    InitWindowSystem(1280, 1024, true);
    qnui::UseFakeClock(true, 100000);
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = RecProc;
    wc.lpszClassName = kRecClass;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(5 + 1));  // the window colour
    RegisterClassW(&wc);
    Log().clear();
    Handlers().clear();
}

void UiTest::TearDown() {
    ShutdownWindowSystem();
    Handlers().clear();
    Log().clear();
}

}  // namespace uitest

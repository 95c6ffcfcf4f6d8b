// The application windows' instance pointers.
#include "core/app_windows.h"

namespace {
CWin* gWindows[static_cast<int>(AppWindow::Count)] = {};
}  // namespace

CWin* GetAppWindow(AppWindow kind) {
    const int i = static_cast<int>(kind);
    return i >= 0 && i < static_cast<int>(AppWindow::Count) ? gWindows[i] : nullptr;
}

void SetAppWindow(AppWindow kind, CWin* window) {
    const int i = static_cast<int>(kind);
    if (i >= 0 && i < static_cast<int>(AppWindow::Count)) gWindows[i] = window;
}

void DoNothing() {}

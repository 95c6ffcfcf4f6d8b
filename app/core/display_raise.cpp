// Raising the program's X window. Xlib's names stay in this file: its macros clash with ours.
#include "core/display_raise.h"

#include "platform/ui/screen.h"

#include <X11/Xlib.h>

void RaiseDisplayWindow() {
    if (GetBackendKind() != BackendKind::X11) return;
    auto* display = static_cast<Display*>(GetX11Display());
    const unsigned long window = GetX11WindowId();
    if (!display || !window) return;
    XRaiseWindow(display, window);
    XFlush(display);
}

// Demo of the window system: shows the demo scene on the display, or, with --png FILE, writes the
// composed screen to a PNG file and ends.
#include <cstdio>
#include <cstring>

#include "platform/ui/demo_scene.h"
#include "platform/ui/messages.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

int main(int argc, char** argv) {
    const char* png = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
            png = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--png FILE]\n", argv[0]);
            return 2;
        }
    }
    InitWindowSystem(0, 0, png != nullptr);
    HWND frame = BuildPlatformDemoScene();
    if (!frame) {
        std::fprintf(stderr, "the demo window could not be created\n");
        return 1;
    }
    if (png) {
        int rc = WriteScreenPng(png);
        if (rc != 0) std::fprintf(stderr, "could not write %s\n", png);
        ShutdownWindowSystem();
        return rc == 0 ? 0 : 1;
    }
    if (GetBackendKind() == BackendKind::Headless) {
        std::fprintf(stderr, "no display: use --png FILE\n");
        ShutdownWindowSystem();
        return 1;
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (!IsWindow(frame)) break;
    }
    ShutdownWindowSystem();
    return 0;
}

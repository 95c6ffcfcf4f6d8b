// The drawing layer's probe: shows a framed window with a page of everything the layer draws.
// --png FILE writes the screen headless; --x11-grab FILE shows the window on the display and
// writes the pixels read back from the X window; --fonts lists the font table; --page pictures
// shows the pictures page (drawn through the image layer) instead.
#include <cairo.h>

#include <cstdio>
#include <cstring>

#include "graphics/drawing/app_palette.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/font_table.h"
#include "graphics/drawing/theme_state.h"
#include "graphics/image_layer.h"
#include "platform/ui/messages.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"
#include "pictures_page.h"
#include "probe_page.h"

namespace {

bool gPicturesPage = false;

// A small screen keeps the written picture to the window and its surroundings.
constexpr int kScreenWidth = 860, kScreenHeight = 720;

LRESULT ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        // the standing state every paint starts from
        HDC previous = SetCurrentDrawingContext(dc);
        SetTextAlign(dc, TA_BASELINE | TA_UPDATECP);
        SetTextFont(1);
        SetTextSize(0);
        SetTextStyle(0);
        SetBackMode(TRANSPARENT);
        SetBackColorRGB(GetSysColor(COLOR_WINDOW));
        SetSystemColor(kColorWindowText, 0);
        MarkFontChanged();
        RECT client;
        GetClientRect(hwnd, &client);
        if (gPicturesPage) DrawPicturesPage(client);
        else DrawProbePage(client);
        HGDIOBJ font = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        if (font && font != GetStockObject(SYSTEM_FONT)) DeleteObject(font);
        SetCurrentDrawingContext(previous);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND OpenProbeWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ProbeProc;
    wc.lpszClassName = u"QnDrawProbe";
    RegisterClassW(&wc);
    HWND frame = CreateWindowExW(0, u"QnDrawProbe", u"Quillane drawing probe", WS_OVERLAPPEDWINDOW, 20, 20, 820, 680,
                                 nullptr, nullptr, nullptr, nullptr);
    if (!frame) return nullptr;
    ShowWindow(frame, SW_SHOW);
    UpdateWindow(frame);
    qnui::PumpMessages();
    return frame;
}

int Usage(const char* self) {
    std::fprintf(stderr, "usage: %s [--page pictures] [--png FILE | --x11-grab FILE | --fonts]\n", self);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // icons and pictures by id come from the image cache, as in the program
    InstallImageLayer();
    const char* png = nullptr;
    const char* grab = nullptr;
    bool fonts = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
            png = argv[++i];
        } else if (std::strcmp(argv[i], "--x11-grab") == 0 && i + 1 < argc) {
            grab = argv[++i];
        } else if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc && std::strcmp(argv[i + 1], "pictures") == 0) {
            gPicturesPage = true;
            ++i;
        } else if (std::strcmp(argv[i], "--fonts") == 0) {
            fonts = true;
        } else {
            return Usage(argv[0]);
        }
    }
    if (int(png != nullptr) + int(grab != nullptr) + int(fonts) > 1) return Usage(argv[0]);

    if (fonts) {
        InitWindowSystem(kScreenWidth, kScreenHeight, true);
        StartDrawingWithDefaults();  // the user's font settings would change the page
        CFontTable* table = GetCurrentFontTable();
        if (!table || table->Count() == 0) {
            std::fprintf(stderr, "the font table is empty\n");
            ShutdownWindowSystem();
            return 1;
        }
        for (int i = 0; i < table->Count(); ++i) {
            const FontEntry* e = table->EntryAt(i);
            std::printf("%d\t%s\n", int(e->number), PStrToString(e->name).c_str());
        }
        ShutdownDrawing();
        ShutdownWindowSystem();
        return 0;
    }

    if (grab) {
        if (!InitWindowSystemX11(kScreenWidth, kScreenHeight)) {
            std::fprintf(stderr, "no display: the X window cannot be opened\n");
            return 1;
        }
    } else {
        InitWindowSystem(kScreenWidth, kScreenHeight, png != nullptr);
    }
    StartDrawingWithDefaults();  // the user's font settings would change the page
    if (gPicturesPage) StartPicturesPage();
    HWND frame = OpenProbeWindow();
    if (!frame) {
        std::fprintf(stderr, "the probe window could not be created\n");
        ShutdownWindowSystem();
        return 1;
    }
    int rc = 0;
    if (png) {
        if (WriteScreenPng(png) != 0) {
            std::fprintf(stderr, "could not write %s\n", png);
            rc = 1;
        }
    } else if (grab) {
        PresentScreen();
        cairo_surface_t* shown = GrabDisplayedScreen();
        if (!shown || GdiWriteSurfacePng(shown, grab) != 0) {
            std::fprintf(stderr, "could not read the X window back into %s\n", grab);
            rc = 1;
        }
        if (shown) cairo_surface_destroy(shown);
    } else if (GetBackendKind() == BackendKind::Headless) {
        std::fprintf(stderr, "no display: use --png FILE\n");
        rc = 1;
    } else {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            if (!IsWindow(frame)) break;
        }
    }
    ShutdownDrawing();
    ShutdownWindowSystem();
    return rc;
}

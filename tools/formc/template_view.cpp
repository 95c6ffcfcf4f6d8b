// The `view` command: builds the tree into a pane box held by a pane inside a framed window, lets
// the window system paint it and writes the screen (or what the display shows) as a PNG file.
#include "template_view.h"

#include <cairo.h>

#include <cstdio>

#include "graphics/drawing/drawing_context.h"
#include "graphics/form_field_classes.h"
#include "platform/ui/messages.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "windows/form_template.h"
#include "windows/pane.h"
#include "windows/pane_box.h"

namespace {

// The pane that shows the tree; it answers for the form the boxes look for (format version).
class TemplateViewPane : public CPane, public CBoxFormLink {
public:
    TemplateViewPane() { root_.SetPane(this); }
    CBoxFormLink* FormLink() override { return this; }
    CPaneBox* FormRootBox() override { return &root_; }
    void Draw(const RECT& rect) override {
        root_.Draw(7);
        CPane::Draw(rect);
    }
    void GetContentRect(RECT* rect) override { *rect = root_.AbsoluteRect(); }
    // As a form does: the tree follows the pane's growth by its children's anchoring bits.
    void SizeChanged(int dw, int dh) override {
        if (dw || dh) root_.ResizeBy(dw, dh);
        CPane::SizeChanged(dw, dh);
    }
    CPaneBox& Root() { return root_; }

private:
    CPaneBox root_;
};

void PumpMessages() {
    MSG msg;
    for (int guard = 0; guard < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace

int ViewTemplate(const std::vector<uint8_t>& bytes, const ViewOptions& options) {
    FormTemplateHeader header;
    if (ReadFormTemplateHeaderFromBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), &header) != 0) {
        std::fprintf(stderr, "qn-formc: %s is not a readable property-list template\n", options.source.c_str());
        return 1;
    }
    const int clientW = header.bounds.right - header.bounds.left, clientH = header.bounds.bottom - header.bounds.top;
    if (clientW <= 0 || clientH <= 0 || clientW > 4096 || clientH > 4096) {
        std::fprintf(stderr, "qn-formc: the template's bounds give no window\n");
        return 1;
    }
    // The framed window: caption and border, outside any MDI frame.
    const uint32_t frameAttrs = 0x0020 | 0x0100 | 0x0040 | 0x0400;
    // The window opens at the header's size and is then sized to the one asked for.
    const int wantedW = options.width ? options.width : clientW, wantedH = options.height ? options.height : clientH;
    RECT frame{0, 0, wantedW, wantedH};
    AdjustWindowRectEx(&frame, WS_OVERLAPPED | WS_CAPTION | WS_BORDER, FALSE, 0);
    const int screenW = frame.right - frame.left, screenH = frame.bottom - frame.top;
    if (options.grab) {
        if (!InitWindowSystemX11(screenW, screenH)) {
            std::fprintf(stderr, "qn-formc: no X display to show the window on\n");
            return 1;
        }
    } else {
        InitWindowSystem(screenW, screenH, true);
    }
    StartDrawingWithDefaults();
    // The boxes are the program's own field classes, drawn as the program draws them.
    if (!InstallFormFieldClasses()) std::fprintf(stderr, "qn-formc: the program's resources are missing\n");
    int result = 0;
    {
        CWin window;
        RECT client{0, 0, clientW, clientH};
        if (window.Create(&client, 0, frameAttrs, nullptr, nullptr, false) != 0) {
            std::fprintf(stderr, "qn-formc: the window could not be created\n");
            ShutdownWindowSystem();
            return 1;
        }
        // Placed at the screen's corner, whatever the cascade chose.
        RECT placed{};
        window.GetFrame(&placed);
        window.SetFrame(RECT{0, 0, placed.right - placed.left, placed.bottom - placed.top});
        window.SetTitle(header.title);
        window.Show();
        auto* pane = new TemplateViewPane();
        RECT paneRect{0, 0, clientW, clientH};
        if (pane->CreateWithFlags(1, 0x4000, &paneRect, &window, &window) != 0) {
            std::fprintf(stderr, "qn-formc: the pane could not be created\n");
            result = 1;
        } else {
            pane->Root().AttachToPane(pane, false);
            const StatusCode st =
                BuildBoxTreeFromBytes(&pane->Root(), bytes.data(), static_cast<uint32_t>(bytes.size()));
            if (st) std::fprintf(stderr, "qn-formc: the template stream ends in a damaged record (%d)\n", st);
            if (wantedW != clientW || wantedH != clientH) {
                RECT screen{};
                window.GetClientScreenRect(&screen);
                window.SetClientRect(RECT{screen.left, screen.top, screen.left + wantedW, screen.top + wantedH});
                PumpMessages();
            }
            window.Invalidate();
            pane->Invalidate();
            PumpMessages();
            if (options.grab) {
                PresentScreen();
                cairo_surface_t* grabbed = GrabDisplayedScreen();
                if (!grabbed || cairo_surface_write_to_png(grabbed, options.output.c_str()) != CAIRO_STATUS_SUCCESS) {
                    std::fprintf(stderr, "qn-formc: cannot write %s\n", options.output.c_str());
                    result = 1;
                }
                if (grabbed) cairo_surface_destroy(grabbed);
            } else if (WriteScreenPng(options.output.c_str()) != 0) {
                std::fprintf(stderr, "qn-formc: cannot write %s\n", options.output.c_str());
                result = 1;
            }
        }
        window.DisposeChildren();
    }
    ShutdownWindowSystem();
    return result;
}

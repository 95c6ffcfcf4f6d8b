// What the drawing layer needs from the windows layer above it, as hooks that the windows layer
// installs at start-up: text capture and the usable screen area.
#pragma once
#include "platform/gdi/gdi.h"

struct DrawingHooks {
    // True while the windows layer records texts instead of drawing them.
    bool (*isTextCaptureOn)() = nullptr;
    // Receives each text drawn while capture is on; it reads the pen position, font number, size,
    // style and fore colour of the drawing context itself.
    void (*drawTextAtPen)(const char* text, int length) = nullptr;
    // The usable screen area (the monitor's work area) for a rectangle; false when unknown.
    bool (*getScreenArea)(const RECT& forRect, RECT* area) = nullptr;
};

// Installs the hooks (a default record removes them); gives the previous ones.
DrawingHooks SetDrawingHooks(const DrawingHooks& hooks);
const DrawingHooks& GetDrawingHooks();
// Whether texts go to the capture hook now.
bool IsTextCaptureOn();

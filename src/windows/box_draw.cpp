// Drawing of boxes and pane boxes.
#include "windows/pane.h"
#include "windows/pane_box.h"

void CPaneBox::Draw(int how) {
    if (how & 1) DrawChildren();
}

bool CPaneBox::DrawBackground(const RECT& rect, const RECT& clip) {
    if (CBox::DrawBackground(rect, clip)) return true;
    return (attrs_ & kBoxTransparent) != 0;
}

int CPane::PrintContents(void*) { return 0; }

// Docking a window's tool bar by dragging it: the drag over the content area with its four edge
// strips, and the move of the tool bar to the top or bottom edge, kept for the next start.
#include "graphics/drawing/icon_resources.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "windows/application.h"
#include "windows/bar_form.h"
#include "windows/local_drag.h"
#include "windows/tbwind.h"
#include "windows/window_utils.h"

namespace {

constexpr int kStrip = 16;
// Left and right strips lie between 17 pixels from the top and 17 from the bottom.
constexpr int kSideInset = 17;
constexpr int32_t kDockTop = 645, kDockBottom = 646, kDockLeft = 647, kDockRight = 648;
constexpr int32_t kDockCommandType = 22;

// The feedback of the docking drag: the strip under the pointer, drawn as an inverted frame, and
// its command as the drag's data.
class CDockFeedback : public CDragItem {
public:
    CDockFeedback(const RECT& area, POINT origin) : area_(area), origin_(origin) {}

    // The command of the strip at a point of the window, or 0.
    int32_t StripAt(int x, int y, RECT* strip) const {
        const RECT& a = area_;
        if (x < a.left || x >= a.right || y < a.top || y >= a.bottom) return 0;
        RECT r{};
        int32_t command = 0;
        if (y < a.top + kStrip) r = RECT{a.left, a.top, a.right, a.top + kStrip}, command = kDockTop;
        else if (y >= a.bottom - kStrip) r = RECT{a.left, a.bottom - kStrip, a.right, a.bottom}, command = kDockBottom;
        else if (y >= a.top + kSideInset && y < a.bottom - kSideInset && x < a.left + kStrip)
            r = RECT{a.left, a.top + kSideInset, a.left + kStrip, a.bottom - kSideInset}, command = kDockLeft;
        else if (y >= a.top + kSideInset && y < a.bottom - kSideInset && x >= a.right - kStrip)
            r = RECT{a.right - kStrip, a.top + kSideInset, a.right, a.bottom - kSideInset}, command = kDockRight;
        if (strip) *strip = r;
        return command;
    }
    void Choose(int32_t command, const RECT& strip) {
        command_ = command;
        strip_ = strip;
    }

    StatusCode GetData(int32_t index, MemHandle destination, int32_t kind) override {
        if (index != 0) return 6005;
        if (kind != kDockCommandType) return 6004;
        if (!command_) return 6001;
        if (!destination) return 0;
        return SetHandleBytes(&command_, destination, 4);
    }
    // Drawing and erasing alternate: the erase takes back exactly what was drawn.
    void DrawFeedback(int, int) override {
        if (drawn_) {
            InvertFrame(&drawnRect_, 0, 2);
            drawn_ = false;
            return;
        }
        if (!command_) return;
        drawnRect_ = RECT{strip_.left + origin_.x, strip_.top + origin_.y, strip_.right + origin_.x,
                          strip_.bottom + origin_.y};
        InvertFrame(&drawnRect_, 0, 2);
        drawn_ = true;
    }

private:
    RECT area_;
    POINT origin_;
    int32_t command_ = 0;
    RECT strip_ = {0, 0, 0, 0};
    bool drawn_ = false;
    RECT drawnRect_ = {0, 0, 0, 0};
};

}  // namespace

int CTBWind::TrackDockingDrag() {
    CBarForm* tool = GetBarForm(kBarTool);
    if (!tool || !hwnd_) return 0;
    if (!IsMouseDown()) {
        // Chosen from a menu: the next press in the window starts the drag.
        dockArmed_ = true;
        SetCapture(hwnd_);
        return 0;
    }
    RECT area{};
    GetLocalClientRect(&area);  // without the tool bar
    CDragItem* item = new CDockFeedback(area, GlobalPointOf(this, 0, 0));
    return TrackLocalDrag(this, &item, kDragMayCopy, this);
}

int CTBWind::DragMessage(int message, int flags, int x, int y, CDragItem* data) {
    auto* feedback = dynamic_cast<CDockFeedback*>(data);
    if (!feedback) return CWind::DragMessage(message, flags, x, y, data);
    RECT strip{};
    int32_t command = feedback->StripAt(x, y, &strip);
    // Side bars get no room: the left and right strips take nothing.
    if (command == kDockLeft || command == kDockRight) command = 0;
    if (message == 0 || message == 1) {
        feedback->Choose(command, strip);
        return command ? 1 : 0;
    }
    if (message != 3) return 0;
    MemHandle bytes = AllocHandle(0);
    int32_t chosen = 0;
    uint32_t count = 4;
    if (bytes && data->GetData(0, bytes, kDockCommandType) == 0 && CopyHandleBytes(bytes, &chosen, &count) == 0 &&
        count == 4)
        DoCommand(chosen);
    FreeHandle(&bytes);
    return chosen ? 1 : 0;
}

bool CTBWind::DockToolBar(int edge) {
    BarSlot* slot = GetBar(kBarTool);
    CBarForm* tool = slot ? slot->form : nullptr;
    if (!tool || (edge != kEdgeTop && edge != kEdgeBottom)) return false;
    const int from = tool->Edge();
    if (from == edge || (from != kEdgeTop && from != kEdgeBottom)) return false;
    RECT old{};
    tool->GetFrame(&old);
    const int height = old.bottom - old.top;
    InvalidateRect(old);
    // The room goes from one edge to the other: the panes keep their height. (A bar's margin
    // differs by edge, so its height may change by a pixel.)
    ArrangeBars(from, -height);
    slot->MoveToEdge(edge);
    int dx = 0, dy = 0;
    tool->GetExtraMargin(&dx, &dy);
    ArrangeBars(edge, tool->RootHeight() + dy);
    RECT area{};
    GetAreaWithoutToolBar(&area);
    PlaceBar(tool, area);
    tool->Invalidate();
    if (CBarForm* status = GetBarForm(kBarStatus)) status->Invalidate();
    Invalidate();
    if (CFrameApplication* app = dynamic_cast<CFrameApplication*>(gApplication)) {
        BarSpec placement;
        slot->GetBarSpec(&placement);
        placement.position = kBarTool;
        uint8_t record[kBarRecordBytes] = {};
        WriteBarRecord(placement, record);
        app->SaveBarState(record);
    }
    return true;
}

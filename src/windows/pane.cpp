// CPane and CInputPane: scroll bars fitted to the content, child-pane layout after size changes,
// the inverted focus frame, the key filter and the editing defaults.
#include "windows/pane.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graphics/drawing/drawing_hooks.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/drawing_text.h"
#include "graphics/drawing/icon_resources.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/window.h"
#include "windows/local_drag.h"
#include "windows/wind.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The pane's own rows come before the shared window rows, and the row with the empty name stands
// last. The class number 75 in the first row is the one IsClass answers to.
const PropertyTableEntry kPaneTable[] = {
    QN_PANE_PROPERTY_ROWS,
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

// Stays null until a hook is installed, so each call below tests it first.
InputMethodFocusProc gInputMethodFocus = nullptr;

// The text capture of PrintContents: texts go to the sink with line ends and cell separators
// told by the pen positions.
struct TextCapture {
    CTextExportSink* sink;
    bool first;
    // Pen position at which the last text started; its y decides whether the next text is on the
    // same line.
    POINT last;
    // The x at which the last text ended, measured with TextWidth.
    int lastEnd;
};
// Null outside PrintContents. It points to a local of that method, so it must be put back before
// the method returns.
TextCapture* gCapture = nullptr;

bool CaptureOn() { return gCapture != nullptr; }

// Chooses the separator from the pen's move since the last text. After a text at (10, 20) that is
// 30 wide, one at (40, 21) is joined directly, one at (60, 21) gets a tab and one at (10, 36) a
// line break. Differences in y of up to 2 count as the same line.
void CaptureText(const char* text, int length) {
    TextCapture* c = gCapture;
    if (!c || !text || length <= 0) return;
    POINT pen{};
    GetPenPosition(&pen);
    if (!c->first) {
        if (std::abs(pen.y - c->last.y) > 2) c->sink->Write("\r\n", 2);
        else if (pen.x != c->lastEnd) c->sink->Write("\t", 1);
    }
    c->sink->Write(text, static_cast<size_t>(length));
    c->first = false;
    c->last = pen;
    c->lastEnd = pen.x + TextWidth(text, length);
}

}  // namespace

void SetInputMethodFocusHook(InputMethodFocusProc hook) { gInputMethodFocus = hook; }

CPane::CPane() = default;

const PropertyTableEntry* CPane::GetPropertyTable() const { return kPaneTable; }

bool CPane::IsClass(int32_t classId) const { return classId == 75 || CWin::IsClass(classId); }

// Makes the window once the owner is known; a pane that already has one is left alone. The owner
// must be a view (class 74), which becomes both parent and command handler.
StatusCode CPane::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    if (hwnd_) return 0;
    StatusCode st = CWin::AttachToOwner(owner, moreFollows);
    if (st) return st;
    CView* view = owner && owner->IsClass(74) ? dynamic_cast<CView*>(owner) : nullptr;
    if (!view) return kErrRefused;
    // Copied before Create and put back after it, so that the sizing the pane had before survives
    // the making of the window.
    int16_t h = hSizing_, v = vSizing_;
    RECT rect = paneRect_;
    int result = Create(whichView_, &rect, view, view);
    SetSizing(h, v);
    return static_cast<StatusCode>(result);
}

int CPane::Create(int16_t paneId, const RECT* rect, CView* parent, CCommandHandler* handler) {
    // The attributes include 0x1000 and 0x2000, the bits by which AdjustScrollBars allows a
    // horizontal and a vertical bar.
    return CreateWithFlags(paneId, 0x7000, rect, parent, handler);
}

int CPane::CreateWithFlags(int16_t paneId, uint32_t frameAttrs, const RECT* rect, CView* parent,
                           CCommandHandler* handler) {
    return CWin::Create(rect, paneId, frameAttrs, parent, handler, false);
}

void CPane::GetContentRect(RECT* rect) { GetViewRect(rect); }

void CPane::GetViewRect(RECT* rect) { CWin::GetViewRect(rect); }

// Fits ranges and origin to the content, allowing for the room each bar takes from the other. With
// a 200 by 100 pane, content of 250 by 90 and bars 17 thick, maxH is 48, so the height drops to
// 83; now maxV is 7, the width drops to 183 and maxH grows to 65. The ranges become 0 to 67 and 0
// to 7.
void CPane::AdjustScrollBars() {
    const uint32_t attrs = FrameAttrs();
    if (!(attrs & (0x1000 | 0x2000))) return;
    RECT c{};
    GetContentRect(&c);
    c.right -= 2;
    POINT origin{};
    GetScrollOrigin(&origin);
    int w = paneRect_.right - paneRect_.left, h = paneRect_.bottom - paneRect_.top;
    const int minH = c.left, minV = c.top;
    int maxH = c.right - w;
    bool hBar = false;
    if (maxH > minH && (attrs & 0x1000)) {
        h -= GetSystemMetrics(SM_CYHSCROLL);
        hBar = true;
    }
    int maxV = c.bottom - h;
    if (maxV > minV) {
        w -= GetSystemMetrics(SM_CXVSCROLL);
        maxH = c.right - w;
        // The vertical bar may have taken the width the content needed. The flag keeps the
        // horizontal bar's height from being subtracted twice.
        if (!hBar && maxH > minH) {
            h -= GetSystemMetrics(SM_CYHSCROLL);
            maxV = c.bottom - h;
        }
    }
    int x = origin.x, y = origin.y;
    if (attrs & 0x1000) {
        if (maxH > minH) SetHorzScrollInfo(minH, maxH + 2, -1);
        else SetHorzScrollInfo(minH, minH, -1);
        if (x > maxH) x = std::max(maxH, minH);
    }
    if (attrs & 0x2000) {
        const int top = std::max(maxV, minV);
        // The range is set only when it differs or was never given to a window. Without a window
        // vBarSet_ stays false, so a later call sets the range even if the numbers are equal.
        if (!vBarSet_ || vRange_[0] != minV || vRange_[1] != top) {
            SetVertScrollInfo(minV, top, -1);
            vBarSet_ = GetHWND() != nullptr;
        }
        if (maxH <= minH && hRange_[0] != hRange_[1]) SetHorzScrollInfo(minH, minH, -1);
        if (y > maxV) y = std::max(maxV, minV);
    }
    // Scrolls only when the old origin lay beyond the new maximum, as after the pane grew or the
    // content shrank.
    if (x != origin.x || y != origin.y) ScrollTo(x, y);
    RecomputeViewRect();
}

// Two passes: the child panes all get their new size before the first scroll bar is adjusted.
// Children that are not panes are skipped.
void CPane::SizeChanged(int dw, int dh) {
    if (!dw && !dh) return;
    for (CView* c = firstChild_; c; c = c->NextSibling())
        if (c->IsPane()) c->ResizeBy(dw, dh);
    for (CView* c = firstChild_; c; c = c->NextSibling())
        if (c->IsPane()) c->AdjustScrollBars();
}

// The children get the change measured on the frame, not dx and dy, so they follow what the base
// class really did.
void CPane::ResizeBy(int dx, int dy) {
    RECT before{};
    GetFrame(&before);
    CWin::ResizeBy(dx, dy);
    RECT after{};
    GetFrame(&after);
    SizeChanged((after.right - after.left) - (before.right - before.left),
                (after.bottom - after.top) - (before.bottom - before.top));
}

void CPane::SetFrame(const RECT& rect) {
    RECT before{};
    GetClientScreenRect(&before);
    CWin::SetFrame(rect);
    RECT after{};
    GetClientScreenRect(&after);
    SizeChanged((after.right - after.left) - (before.right - before.left),
                (after.bottom - after.top) - (before.bottom - before.top));
}

// Inverting the same frame a second time removes it, so calls must stay in step with frameShown_.
void CPane::InvertPaneFrame() {
    BeginDraw();
    RECT v = viewRect_;
    InvertFrame(&v, 0, 2);
    EndDraw();
}

// Runs the normal Draw with the text hooks replaced, so that drawn texts reach the sink. Hooks and
// outer capture are restored afterwards, which lets captures nest.
int CPane::PrintContents(void* sinkPointer) {
    auto* sink = static_cast<CTextExportSink*>(sinkPointer);
    if (!sink) return 0;
    TextCapture capture{sink, true, {0, 0}, 0};
    TextCapture* outer = gCapture;
    gCapture = &capture;
    const DrawingHooks saved = GetDrawingHooks();
    DrawingHooks hooks = saved;
    hooks.isTextCaptureOn = &CaptureOn;
    hooks.drawTextAtPen = &CaptureText;
    SetDrawingHooks(hooks);
    BeginDraw();
    // The empty clip keeps the drawing off the screen, while the huge rectangle below asks Draw
    // for the whole content.
    const RECT nothing{0, 0, 0, 0};
    SetClipRect(&nothing);
    Draw(RECT{0, 0, 32767, 32767});
    SetClipRect(nullptr);
    EndDraw();
    SetDrawingHooks(saved);
    gCapture = outer;
    sink->Write("\r\n", 2);
    return 0;
}

void CPane::ShowPaneFrame(bool on) {
    const int32_t wanted = on ? 1 : 0;
    // Asking twice for the same state must not invert again, or the frame would vanish.
    if (frameShown_ == wanted) return;
    frameShown_ = wanted;
    InvertPaneFrame();
}

void CPane::Draw(const RECT&) {
    // Painting has covered the old frame, so it is inverted anew while frameShown_ stays as it is.
    if (frameShown_) InvertPaneFrame();
}

void CPane::GetLayoutHints(int32_t* mode, int32_t* a, int32_t* b, int32_t* c) const {
    // Callers pass null for the values they don't need.
    if (mode) *mode = layoutHints_[0];
    if (a) *a = layoutHints_[1];
    if (b) *b = layoutHints_[2];
    if (c) *c = layoutHints_[3];
}

void CPane::SetLayoutHints(int32_t mode, int32_t a, int32_t b, int32_t c) {
    layoutHints_[0] = mode;
    layoutHints_[1] = a;
    layoutHints_[2] = b;
    layoutHints_[3] = c;
}

// ---------------------------------------------------------------------------------------------
// CInputPane

CInputPane::~CInputPane() {
    // The hook is told -1 for a pane being destroyed, 0 for focus lost and 1 for focus gained.
    if (gInputMethodFocus) gInputMethodFocus(this, -1);
}

void CInputPane::FocusLost() {
    if (gInputMethodFocus) gInputMethodFocus(this, 0);
}

void CInputPane::FocusGained() {
    if (gInputMethodFocus) gInputMethodFocus(this, 1);
}

int CInputPane::FilterKey(int character, int keyCode) {
    // Code 0 would match the filter's ending zero in strchr, and codes above 255 would be cut to a
    // char: 260 would be looked up as 4.
    if (!keyFilter_ || !keyFilter_[0] || keyCode <= 0 || keyCode > 255) return 0;
    if (!std::strchr(reinterpret_cast<const char*>(keyFilter_), keyCode)) return 0;
    // Backspace, left and right stay with the pane while the caret has room. In a text of length
    // 5, a caret at 3 keeps all three; at 0 backspace and left go up the chain, at 5 right does.
    if (keyCode == 8 || keyCode == 37 || keyCode == 39) {
        int32_t start = 0, end = 0;
        GetSelection(&start, &end);
        if (start == end) {
            if (keyCode != 39 && start != 0) return 0;
            if (keyCode == 39 && start != GetTextLength()) return 0;
        }
    }
    // The qualified call goes straight to the handler's version, past any override of DoKey in the
    // pane's class.
    CCommandHandler::DoKey(character, keyCode);
    return 1;
}

int CPane::DoDragDrop(CDragItem** holder, int allowed) {
    // move and copy are the answers the framework's own loop knows; a link-only drag has none
    return TrackLocalDrag(this, holder, allowed & (kDragMayMove | kDragMayCopy), nullptr);
}

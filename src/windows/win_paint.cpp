// CWin drawing: the drawing-state stack of nested BeginDraw/EndDraw, painting the view tree, and
// tracking the mouse for drags and rubber bands.
#include "windows/view.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/drawing/app_palette.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/mdi.h"
#include "runtime/debuglog.h"
#include "runtime/objects/prop_list_stream.h"
#include "windows/application.h"
#include "windows/menu_fonts.h"
#include "windows/menu_state.h"
#include "windows/timer_task.h"
#include "windows/view_internal.h"
#include "windows/window_table.h"
#include "windows/window_utils.h"

using view_detail::AsWin;
using view_detail::EmptyRect;
using view_detail::MessageTicks;
using view_detail::NativeAncestor;

namespace {

// The drawing-state stack: what a nested BeginDraw replaced, put back by its EndDraw.
struct SavedDrawingState {
    // Null is a valid value here: a BeginDraw made with no current context pushes that null, and
    // EndDraw sets it again.
    HDC dc;
    LOGFONTA font;
    int32_t fontNumber;
};
// One stack serves every window, so BeginDraw and EndDraw must pair up in last-in, first-out order
// even when the drawing of one window starts inside that of another.
std::vector<SavedDrawingState>& DrawingStack() {
    static std::vector<SavedDrawingState> stack;
    return stack;
}

}  // namespace

// Each call needs its own EndDraw, even when no context could be had, because the nesting count
// and the stack grow either way. Only the outermost call fetches a context; inner calls, and calls
// under Paint, reuse the one in dc_.
void CWin::BeginDraw() {
    // While a job prints, the printer stays the drawing context: the pane draws onto the page.
    const bool printing = IsPrinting();
    if (!dc_ && hwnd_ && !printing) {
        dc_ = GetDC(hwnd_);
        // The origin makes view coordinates usable as they are: with viewRect_.top at 100, a line
        // drawn at y = 100 lands on client row 0.
        if (dc_) SetWindowOrgEx(dc_, viewRect_.left, viewRect_.top, nullptr);
    }
    ++drawNesting_;
    // The push comes before the changes below, since it must hold the outer context and font and
    // not the defaults set here.
    DrawingStack().push_back(SavedDrawingState{GetCurrentDrawingContext(), GetLogicalFont(), GetCurrentFontNumber()});
    if (!printing) SetCurrentDrawingContext(dc_);
    if (dc_ && !printing) {
        if (HPALETTE palette = GetAppPalette()) {
            SelectPalette(dc_, palette, FALSE);
            RealizePalette(dc_);
        }
        // With TA_UPDATECP, text output starts at the context's current position and moves it
        // along, so callers place text by moving that position to the baseline.
        SetTextAlign(dc_, TA_BASELINE | TA_UPDATECP);
    }
    // every paint starts from the standing state: font 1 at the default size, plain style
    SetTextFont(1);
    SetTextSize(GetDefaultTextSize());
    SetTextStyle(0);
    SetBackMode(TRANSPARENT);
    SetBackColorRGB(GetSysColor(COLOR_WINDOW));
    SetSystemColor(kColorWindowText, 0);
    MarkFontChanged();
}

// A call without a matching BeginDraw returns before the stack is touched, so it can't pop a state
// that belongs to another window.
void CWin::EndDraw() {
    if (drawNesting_ <= 0) return;
    if (--drawNesting_ == 0 && dc_) {
        // GDI does not delete a font that is still selected, so the stock font takes its place
        // first. The stock font itself is left out of the delete.
        HGDIOBJ old = SelectObject(dc_, GetStockObject(SYSTEM_FONT));
        if (old && old != GetStockObject(SYSTEM_FONT)) DeleteObject(old);
        // A context equal to paintDc_ belongs to Paint or CopyImageToClipboard, which end it
        // themselves; only one fetched by GetDC is released.
        if (dc_ != paintDc_ && hwnd_) ReleaseDC(hwnd_, dc_);
        dc_ = nullptr;
    }
    if (!DrawingStack().empty()) {
        SavedDrawingState saved = DrawingStack().back();
        DrawingStack().pop_back();
        SetCurrentDrawingContext(saved.dc);
        SetLogicalFont(saved.font);
        SetCurrentFontNumber(saved.fontNumber);
    }
    MarkFontChanged();
}

void CWin::Paint() {
    if (!hwnd_) return;
    PAINTSTRUCT ps{};
    HDC hdc = BeginPaint(hwnd_, &ps);
    // ps.rcPaint is in client coordinates and Draw expects view coordinates: a client left of 10
    // with viewRect_.left at 200 becomes 210.
    RECT update{ps.rcPaint.left + viewRect_.left, ps.rcPaint.top + viewRect_.top, ps.rcPaint.right + viewRect_.left,
                ps.rcPaint.bottom + viewRect_.top};
    if (hdc && !EmptyRect(update)) {
        // A paint can arrive while an outer BeginDraw is open, so its context and nesting count
        // are put aside here and put back after the drawing.
        HDC savedDc = dc_;
        int savedNesting = drawNesting_;
        HDC target = hdc;
        HDC memory = nullptr;
        HGDIOBJ oldBitmap = nullptr;
        int w = update.right - update.left, h = update.bottom - update.top;
        if (doubleBuffer_) {
            // one off-screen bitmap stays between paints; the previous one goes first
            if (offscreen_) DeleteObject(offscreen_);
            offscreen_ = CreateCompatibleBitmap(hdc, w, h);
            memory = offscreen_ ? CreateCompatibleDC(hdc) : nullptr;
            if (!memory) {
                doubleBuffer_ = false;  // painting goes direct from now on
            } else {
                oldBitmap = SelectObject(memory, offscreen_);
                RECT all{0, 0, w, h};
                FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
                // The bitmap covers just the update rectangle, so its pixel 0,0 has to stand for
                // the view point update.left, update.top.
                SetWindowOrgEx(memory, update.left, update.top, nullptr);
                target = memory;
            }
        }
        if (target == hdc) SetWindowOrgEx(hdc, viewRect_.left, viewRect_.top, nullptr);
        dc_ = paintDc_ = target;
        // Counting from zero makes the EndDraw below the outermost one, which takes the last font
        // out of the target before the context goes.
        drawNesting_ = 0;
        BeginDraw();
        Draw(update);
        if (hwnd_) EndDraw();
        if (memory) {
            // BitBlt reads its source in logical coordinates, so the origin returns to 0,0 to copy
            // from the bitmap's first pixel.
            SetWindowOrgEx(memory, 0, 0, nullptr);
            BitBlt(hdc, ps.rcPaint.left, ps.rcPaint.top, w, h, memory, 0, 0, SRCCOPY);
            SelectObject(memory, oldBitmap);
            DeleteDC(memory);
        }
        dc_ = savedDc;
        drawNesting_ = savedNesting;
        paintDc_ = nullptr;
    }
    // EndPaint is due even when the update rectangle was empty and nothing was drawn, because
    // BeginPaint has been called.
    if (hwnd_) EndPaint(hwnd_, &ps);
}

namespace {

RECT RectSpanned(POINT a, POINT b) {
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// LineTo leaves out its end point, so each corner of an ordinary rectangle is drawn once. That
// matters in inverting mode, where a pixel drawn twice would vanish.
void DrawFrameShape(CWin*, HDC dc, POINT anchor, POINT current, void*) {
    RECT r = RectSpanned(anchor, current);
    MoveToEx(dc, r.left, r.top, nullptr);
    LineTo(dc, r.right, r.top);
    LineTo(dc, r.right, r.bottom);
    LineTo(dc, r.left, r.bottom);
    LineTo(dc, r.left, r.top);
}

}  // namespace

// Polls the mouse until the button is up, scrolling while the pointer is outside the view. Returns
// 1 and the last position, or 0 with *point untouched when the window went away during a command.
int CWin::TrackDrag(POINT anchor, POINT* point, TrackDrawProc draw, void* data) {
    if (!draw) draw = &DrawFrameShape;
    HandlerRef self = MakeHandlerRef(this);
    BeginDraw();
    // R2_NOT inverts the pixels, so drawing the same shape a second time erases it. Every shape
    // call below is therefore one half of a draw and erase pair.
    int oldRop = dc_ ? SetROP2(dc_, R2_NOT) : 0;
    auto shape = [&](POINT p) {
        if (dc_) draw(this, dc_, anchor, p, data);
    };
    POINT current = anchor;
    shape(current);
    while (IsMouseDown() && ResolveHandlerRef(self)) {
        POINT p{};
        GetMouseLocal(&p);
        int command = 0;
        // These are the line scroll commands that WindowProc also derives from the scroll bars.
        // The vertical tests come first, so a pointer beyond a corner scrolls vertically.
        if (p.y < viewRect_.top) command = 84;
        else if (p.y >= viewRect_.bottom) command = 85;
        else if (p.x < viewRect_.left) command = 92;
        else if (p.x >= viewRect_.right) command = 93;
        if (command) {
            // The shape is erased before the command, which may move the pixels under it; a later
            // erase would then miss its place.
            shape(current);
            if (dc_) SetROP2(dc_, oldRop);
            EndDraw();
            DoCommand(command);
            if (!ResolveHandlerRef(self)) return 0;
            BeginDraw();
            if (dc_) SetROP2(dc_, R2_NOT);
            shape(current);
        }
        if (p.x != current.x || p.y != current.y) {
            shape(current);
            current = p;
            shape(current);
        }
    }
    if (!ResolveHandlerRef(self)) return 0;
    shape(current);
    if (dc_) SetROP2(dc_, oldRop);
    EndDraw();
    if (point) *point = current;
    return 1;
}

int CWin::TrackRubberBand(int x, int y) {
    if (!EmptyRect(selection_)) {
        RECT s = selection_;
        // Only the four one-pixel edges of the old band are invalidated, not its inside: for {10,
        // 10, 50, 40} the bottom strip is {10, 39, 50, 40}.
        InvalidateRect(RECT{s.left, s.top, s.right, s.top + 1});
        InvalidateRect(RECT{s.left, s.bottom - 1, s.right, s.bottom});
        InvalidateRect(RECT{s.left, s.top, s.left + 1, s.bottom});
        InvalidateRect(RECT{s.right - 1, s.top, s.right, s.bottom});
        Update();
        selection_ = RECT{0, 0, 0, 0};
    }
    BeginDraw();
    bool ran = false;
    if (IsMouseDown()) {
        POINT anchor{x, y}, end{x, y};
        if (TrackDrag(anchor, &end, nullptr, nullptr)) {
            // A click without movement still counts as a run: both corners are equal, so
            // selection_ becomes empty and the result is 1.
            selection_ = RectSpanned(anchor, end);
            ran = true;
        }
    }
    EndDraw();
    return ran ? 1 : 0;
}


namespace {
WindowImageCopyHook gImageCopyHook = nullptr;
// The largest picture a copy makes: sides as the bitmaps allow, and a quarter of a gigabyte.
constexpr int kMaxCopySide = 16384;
// The limit is 67,108,864 pixels of four bytes each. A picture of 16384 by 4096 meets it exactly
// and is still accepted.
constexpr int64_t kMaxCopyPixels = int64_t(1) << 26;
}  // namespace

void SetWindowImageCopyHook(WindowImageCopyHook hook) { gImageCopyHook = hook; }

// Returns 0 on success and 6001 for every failure. A non-empty rect wins; next comes the
// selection, cut to the limits when both are positive; otherwise the whole view is copied.
int CWin::CopyImageToClipboard(const RECT* rect, int maxWidth, int maxHeight) {
    constexpr int kFailed = 6001;
    RECT source{0, 0, 0, 0};
    if (rect && !EmptyRect(*rect)) {
        source = *rect;
    } else if (maxWidth > 0 && maxHeight > 0 && !EmptyRect(selection_)) {
        source = selection_;
        source.right = std::min<LONG>(source.right, source.left + maxWidth);
        source.bottom = std::min<LONG>(source.bottom, source.top + maxHeight);
    } else {
        GetViewRect(&source);
    }
    const int w = source.right - source.left, h = source.bottom - source.top;
    if (!gImageCopyHook || w <= 0 || h <= 0 || w > kMaxCopySide || h > kMaxCopySide ||
        int64_t(w) * h > kMaxCopyPixels)
        return kFailed;
    HDC memory = CreateCompatibleDC(nullptr);
    if (!memory) return kFailed;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top down: rows in the order the picture is read
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a row needs no padding, which lets the pixels be taken out below in a single
    // block of w * h values.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap) DeleteObject(bitmap);
        DeleteDC(memory);
        return kFailed;
    }
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    RECT all{0, 0, w, h};
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // the drawing pass of a paint, its origin at the rectangle's corner
    SetWindowOrgEx(memory, source.left, source.top, nullptr);
    HDC savedDc = dc_, savedPaintDc = paintDc_;
    const int savedNesting = drawNesting_;
    // Setting paintDc_ as well keeps EndDraw from handing the memory context to ReleaseDC.
    dc_ = paintDc_ = memory;
    drawNesting_ = 0;
    BeginDraw();
    Draw(source);
    EndDraw();
    dc_ = savedDc;
    paintDc_ = savedPaintDc;
    drawNesting_ = savedNesting;
    SelectObject(memory, oldBitmap);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    // The bits belong to the bitmap, so they are copied out before it is deleted.
    std::memcpy(pixels.data(), bits, pixels.size() * sizeof(uint32_t));
    // The unused top byte is cleared, leaving red, green and blue: 0xFF102030 becomes 0x00102030.
    for (uint32_t& p : pixels) p &= 0xFFFFFFu;
    DeleteObject(bitmap);
    DeleteDC(memory);
    // The pixels live only until this function returns, so the hook must copy whatever it wants to
    // keep.
    return gImageCopyHook(pixels.data(), w, h) ? 0 : kFailed;
}

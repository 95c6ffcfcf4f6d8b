// CSplitBar: moving the panes on both sides, the drag with its inverted outline drawn over the
// parent, the click that collapses or restores the first side, the relayout after a resize, and
// the splitting geometry.
#include "fields/split_bar.h"

#include <algorithm>

#include "graphics/drawing/app_palette.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/theme_state.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "runtime/objects/prop_list_stream.h"
#include "windows/print_pages.h"
#include "windows/window_utils.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Shares the space of a parent between two sides of panes with a draggable bar, and splits one
// pane into two with such a bar. Relayout, SetSplitPercent and the drag in MouseDown each work out
// an offset from the first main pane's leading edge and pass it to MoveBar, which moves the bar
// and the panes on both sides. Slot 0 of each side is the main pane, and these methods do nothing
// until both are set. A resize posts one command that DoCommand turns into a Relayout. A negative
// collapseMemory_ turns off collapsing, its snap and its arrow.
const PropertyTableEntry kSplitBarTable[] = {
    {"CSplitBar", propCString, 0, 0, 79},
    {"SplitKind", propShort, QN_PROPERTY_OFFSET(CSplitBar, splitKind_), 0, 19},
    QN_PANE_PROPERTY_ROWS,
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

// A drag that ends this close to the first side's start collapses it (with collapse memory on).
constexpr int kCollapseSnap = 10;

CPropertyRoot* MakeSplitBar() { return new CSplitBar(); }

}  // namespace

// MulDiv multiplies in 64 bits and rounds a half up for positive spans, so 50 percent between 0
// and 97 gives 49.
int InterpolatePercent(int a, int b, int percent) {
    const int p = std::clamp(percent, 0, 100);
    return a + MulDiv(b - a, p, 100);
}

// The offset is not limited here, so the caller keeps it inside rect. With left 0, right 100,
// offset 48 and thickness 4 the parts are 0..48, 48..52 and 52..100. They are built in locals
// first, so an output may be the rectangle passed in.
void SplitRect(const RECT& rect, int offset, RECT* first, RECT* second, RECT* bar, int kind, int thickness) {
    if (thickness <= 0) thickness = kSplitBarThickness;
    RECT f = rect, s = rect, b = rect;
    if (kind) {
        f.right = rect.left + offset;
        b.left = f.right;
        b.right = b.left + thickness;
        s.left = b.right;
    } else {
        f.bottom = rect.top + offset;
        b.top = f.bottom;
        b.bottom = b.top + thickness;
        s.top = b.bottom;
    }
    if (first) *first = f;
    if (second) *second = s;
    if (bar) *bar = b;
}

void SplitRectByPercent(const RECT& rect, int percent, RECT* first, RECT* second, RECT* bar, int kind, int thickness) {
    if (thickness <= 0) thickness = kSplitBarThickness;
    const int start = kind ? rect.left : rect.top, end = kind ? rect.right : rect.bottom;
    // The percentage is taken of the extent less the bar, so 100 percent still leaves the bar
    // room: 0..100 at 50 percent with thickness 4 gives 48. InterpolatePercent returns a position,
    // while SplitRect wants a distance, hence the subtraction.
    const int offset = InterpolatePercent(start, end - thickness, percent) - start;
    SplitRect(rect, offset, first, second, bar, kind, thickness);
}

void OffsetRectTo(RECT* rect, int x, int y) {
    if (!rect) return;
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    *rect = RECT{x, y, x + w, y + h};
}

CSplitBar::CSplitBar() {
    SetPrintable(false);
    SetActivatable(false);
}

CSplitBar::~CSplitBar() = default;

const PropertyTableEntry* CSplitBar::GetPropertyTable() const { return kSplitBarTable; }

bool CSplitBar::IsClass(int32_t classId) const { return classId == 79 || CPane::IsClass(classId); }

void CSplitBar::ApplySizing() {
    // A bar between left and right stretches only vertically, one between top and bottom only
    // horizontally.
    if (splitKind_) SetSizing(1, 0);
    else SetSizing(0, 3);
}

// Panes, kind and listener are stored only once creation has succeeded. The bar keeps plain
// pointers and its destructor deletes none of them. Further panes of a side come through
// SetFirstSide or SetSecondSide.
int CSplitBar::Attach(int16_t whichView, const RECT& rect, CView* parent, CPane* first, CPane* second, int kind,
                      CSplitListener* listener) {
    RECT r = rect;
    // A bar has no scroll bars of its own.
    const int st = CreateWithFlags(whichView, 0x4000, &r, parent, parent);
    if (st) return st;
    first_[0] = first;
    second_[0] = second;
    SetActivatable(false);
    splitKind_ = kind ? 1 : 0;
    ApplySizing();
    redraw_ = 1;
    listener_ = listener;
    SetPrintable(false);
    return 0;
}

void CSplitBar::SetSplitKind(int kind) {
    splitKind_ = kind ? 1 : 0;
    ApplySizing();
    Invalidate();
}

// Replaces the whole side, slot 0 included, so the array must hold kSplitSidePanes entries with
// the main pane first. A null array empties the side, after which the bar no longer moves.
void CSplitBar::SetFirstSide(CPane* const panes[kSplitSidePanes]) {
    for (int i = 0; i < kSplitSidePanes; ++i) first_[i] = panes ? panes[i] : nullptr;
}

void CSplitBar::SetSecondSide(CPane* const panes[kSplitSidePanes]) {
    for (int i = 0; i < kSplitSidePanes; ++i) second_[i] = panes ? panes[i] : nullptr;
}

int CSplitBar::GetFirstExtent() {
    if (!first_[0]) return 0;
    RECT f{}, b{};
    first_[0]->GetFrame(&f);
    GetFrame(&b);
    return Start(b) - Start(f);
}

// Takes an offset from the first main pane's leading edge and turns it into one shift d for the
// bar and both sides. With panes at 0..100 and 104..300 and the bar at 100..104, offset 150 gives
// d = 50, a bar at 150..154 and panes at 0..150 and 154..300.
void CSplitBar::MoveBar(int offset) {
    if (!first_[0] || !second_[0]) return;
    RECT bar{}, f{}, s{};
    GetFrame(&bar);
    first_[0]->GetFrame(&f);
    second_[0]->GetFrame(&s);
    if (offset < 1) offset = 0;
    // Together with the line above this holds the bar's leading edge between the first pane's
    // start and the second pane's end, whatever offset a caller passes.
    const int lead = Start(f) + std::min(offset, End(s) - Start(f));
    const int d = lead - Start(bar);
    if (d) {
        // A bar pushed to the second side's end leaves that side empty, never inside out.
        for (CPane* p : second_) {
            if (!p) continue;
            RECT r{};
            p->GetFrame(&r);
            LONG& leading = splitKind_ ? r.left : r.top;
            // The main pane is set right against the bar's new trailing edge, while the side's
            // other panes just shift by d and keep their distance to it.
            leading = p == second_[0] ? Start(bar) + d + Extent(bar) : leading + d;
            leading = std::min(leading, splitKind_ ? r.right : r.bottom);
            p->SetFrame(r);
        }
        if (splitKind_) {
            bar.left += d;
            bar.right += d;
        } else {
            bar.top += d;
            bar.bottom += d;
        }
        SetFrame(bar);
        for (CPane* p : first_) {
            if (!p) continue;
            RECT r{};
            p->GetFrame(&r);
            (splitKind_ ? r.right : r.bottom) += d;
            p->SetFrame(r);
        }
    }
    redraw_ = 1;
    Invalidate();
}

// Mode 2 asks for the extent the first side already has; other modes divide the space in the ratio
// of the content extents. Contents of 300 and 100 over a total of 204 put the bar at 150, three
// quarters of the 200 left beside it.
void CSplitBar::Relayout(int mode) {
    if (!first_[0] || !second_[0]) return;
    RECT f{}, s{}, c1r{}, c2r{};
    first_[0]->GetFrame(&f);
    second_[0]->GetFrame(&s);
    first_[0]->GetContentRect(&c1r);
    second_[0]->GetContentRect(&c2r);
    int c1 = Extent(c1r);
    const int c2 = Extent(c2r);
    const int start = Start(f), end = End(s), total = end - start;
    int position = start;
    if (mode == 2) {
        position = start + GetFirstExtent();
    } else {
        // Keeps the divisor below from being zero. The second side then counts as the empty one
        // and the first takes the space.
        if (c1 == 0 && c2 == 0) c1 = 1;
        position = start + MulDiv(c1, total - kSplitBarThickness, c1 + c2);
        // a side that was all but empty stays collapsed
        if (c1 <= 4 && c1 < c2) position = std::min(start + c1, end);
        else if (c2 <= 4 && c2 < c1) position = std::max(end - c2, start);
    }
    if (parent_) {
        // Keeps the bar inside a parent that has become smaller than the first side. A client area
        // without size is passed over, since it would give a limit of -4 and close the first side.
        RECT client{};
        parent_->GetLocalClientRect(&client);
        if (client.right > client.left && client.bottom > client.top)
            position = std::min(position, End(client) - kSplitBarThickness);
    }
    MoveBar(position - start);
}

int CSplitBar::GetSplitPercent() {
    if (!first_[0]) return 0;
    if (!second_[0]) return 100;
    RECT f{}, s{};
    first_[0]->GetFrame(&f);
    second_[0]->GetFrame(&s);
    // The bar's own thickness is not counted, and the division drops the fraction: extents of 100
    // and 200 read as 33. SetSplitPercent uses the same sum, so 33 then gives an offset of 99.
    const int sum = Extent(f) + Extent(s);
    return sum > 0 ? Extent(f) * 100 / sum : 0;
}

void CSplitBar::SetSplitPercent(int percent) {
    if (!first_[0] || !second_[0]) return;
    RECT f{}, s{};
    first_[0]->GetFrame(&f);
    second_[0]->GetFrame(&s);
    MoveBar(percent * (Extent(f) + Extent(s)) / 100);
}

// Works from the current frames, so it has to run after MoveBar. A pane 150 wide with maximum 120
// and minimum 130 ends with both preferred and minimum at 120.
void CSplitBar::LimitPanes() {
    for (int side = 0; side < 2; ++side)
        for (CPane* p : side ? second_ : first_) {
            if (!p) continue;
            int32_t mode = 0, preferred = -1, minimum = -1, maximum = -1;
            p->GetLayoutHints(&mode, &preferred, &minimum, &maximum);
            if (!(mode & 0x02)) continue;
            RECT r{};
            p->GetFrame(&r);
            preferred = Extent(r);
            if (maximum > 0 && maximum < preferred) preferred = maximum;
            // An unset minimum stays unset: taken as the extent just given, it would stop the
            // next drag from making the pane any smaller.
            if (minimum > preferred) minimum = preferred;
            p->SetLayoutHints(mode, preferred, minimum, maximum);
        }
}

int CSplitBar::DoCommand(int32_t command) {
    if (command != kSplitRelayoutCommand) return CPane::DoCommand(command);
    Relayout(2);
    // Cleared after Relayout, so a ResizeBy that arrives while the bar is being moved does not
    // post another command.
    relayoutPosted_ = 0;
    return 1;
}

void CSplitBar::ResizeBy(int dx, int dy) {
    CPane::ResizeBy(dx, dy);
    // Several resizes before the command runs lead to a single relayout.
    if (relayoutPosted_) return;
    PostEvent(this, kSplitRelayoutCommand, 0);
    relayoutPosted_ = 1;
}

// Tracks the mouse in its own loop until the button is released, showing just an outline; the
// panes move once, at the end. Negative minimum and maximum hints count as unset.
void CSplitBar::MouseDown(int x, int y) {
    if (!first_[0] || !second_[0]) return;
    int32_t mode1 = 0, min1 = -1, max1 = -1, mode2 = 0, min2 = -1, max2 = -1, preferred = -1;
    first_[0]->GetLayoutHints(&mode1, &preferred, &min1, &max1);
    second_[0]->GetLayoutHints(&mode2, &preferred, &min2, &max2);
    // With Control held the sides are shared by content and no drag starts; neither LimitPanes nor
    // the listener is called on this path.
    if (gControlDown) {
        Relayout(0);
        return;
    }
    RECT bar{}, f{}, s{};
    GetFrame(&bar);
    first_[0]->GetFrame(&f);
    second_[0]->GetFrame(&s);
    const int thickness = Extent(bar);
    // the grab offset inside the bar, and the point in the parent's coordinates
    const int grab = splitKind_ ? x - viewRect_.left : y - viewRect_.top;
    int low = Start(f) + grab, high = End(s);
    if (min1 >= 0) low += min1 - 1;
    if (min2 >= 0) high += 1 - min2;
    if (!(mode1 & 0x01) && max1 >= 0) high = std::min(high, Start(f) + max1);
    // Mode bit 0x01 lifts a pane's maximum. Otherwise, with the second side ending at 300, maximum
    // 120 and thickness 4, the bar's leading edge may not go below 176, where the second pane
    // starts at 180.
    if (!(mode2 & 0x01) && max2 >= 0) low = std::max(low, End(s) - max2 - thickness + grab);

    HandlerRef self = MakeHandlerRef(this);
    // Clipping to the parent lets the outline show outside the bar, while coordinates still start
    // at the bar's corner. Without a context the drag works, but unseen.
    HDC dc = hwnd_ ? GetDCEx(hwnd_, nullptr, DCX_PARENTCLIP | DCX_CLIPSIBLINGS | DCX_CACHE) : nullptr;
    int oldRop = dc ? SetROP2(dc, R2_NOT) : 0;
    const int w = bar.right - bar.left, h = bar.bottom - bar.top;
    // Inverting the same rectangle twice restores the pixels, so each outline drawn has to be
    // taken away by a second call with the same delta before delta changes or the loop ends.
    auto outline = [&](int delta) {
        if (!dc) return;
        RECT r = splitKind_ ? RECT{delta, 0, delta + w, h} : RECT{0, delta, w, delta + h};
        InvertRect(dc, &r);
    };
    int delta = 0;
    // Stays set even if the pointer returns to where it began, so such a drag is not taken for a
    // click.
    bool moved = false;
    outline(delta);
    while (IsMouseDown() && ResolveHandlerRef(self)) {
        POINT m{};
        GetMouseLocal(&m);
        const int along = Start(bar) + (splitKind_ ? m.x - viewRect_.left : m.y - viewRect_.top);
        // std::clamp needs low <= high; when the panes' limits contradict each other the bar is
        // held at low.
        const int at = low <= high ? std::clamp(along, low, high) : low;
        const int next = at - grab - Start(bar);
        if (next != delta) {
            outline(delta);
            delta = next;
            outline(delta);
            moved = true;
        }
    }
    // The bar is gone here, so no member may be read, hwnd_ included; only the local context is
    // released.
    if (!ResolveHandlerRef(self)) {
        if (dc) ReleaseDC(nullptr, dc);
        return;
    }
    outline(delta);
    if (dc) {
        SetROP2(dc, oldRop);
        ReleaseDC(hwnd_, dc);
    }

    if (collapseMemory_ >= 0 && !moved) {
        // a click: collapse the first side, or give it back the extent it had
        if (Extent(f) < min1 + kCollapseSnap) {
            MoveBar(collapseMemory_);
        } else {
            // Read before MoveBar(0), after which the extent would be 0. A first side of 200
            // collapses and stores 200; the next click finds it under the threshold and moves the
            // bar back to 200.
            collapseMemory_ = GetFirstExtent();
            MoveBar(0);
        }
        Invalidate();
    } else {
        int offset = Start(bar) + delta - Start(f);
        if (collapseMemory_ >= 0 && offset < kCollapseSnap) offset = 0;
        MoveBar(offset);
        // A drag that collapses the side leaves the memory alone, so a later click can restore the
        // last open extent.
        if (collapseMemory_ >= 0 && offset >= kCollapseSnap) collapseMemory_ = offset;
    }
    // Runs once the frames are final, and before the listener, which thus sees the finished
    // layout.
    LimitPanes();
    if (listener_) listener_->SplitBarMoved(this);
}

void CSplitBar::PrintInto(CPrintPages* job) {
    if (!job) return;
    RECT& area = job->ContentRect();
    // Only drawing depends on the page being wanted. The space is used up either way, so what
    // follows falls in the same place when some pages are left out.
    if (job->IsPageToPrint()) {
        job->SetPageOrigin(area, 0, 0);
        if (HDC dc = GetCurrentDrawingContext()) {
            const RECT line{0, 0, area.right - area.left, 1};
            FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
    }
    area.top += 2;
}

void CSplitBar::Draw(const RECT&) {
    redraw_ = 1;
    HDC dc = GetCurrentDrawingContext();
    if (!dc) return;
    RECT v{};
    GetViewRect(&v);
    const bool threeD = Use3DColours() != 0;
    const COLORREF lead = threeD ? GetSysColor(COLOR_BTNHIGHLIGHT) : GetSysColorEx(31);
    const COLORREF trail = threeD ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_MENUBAR);
    const COLORREF face = threeD ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_MENUBAR);
    auto fill = [&](RECT r, COLORREF colour) {
        if (r.right <= r.left || r.bottom <= r.top) return;
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    };
    if (splitKind_) {
        fill(RECT{v.left, v.top, v.left + 1, v.bottom}, lead);
        fill(RECT{v.right - 1, v.top, v.right, v.bottom}, trail);
        fill(RECT{v.left + 1, v.top, v.right - 1, v.bottom}, face);
    } else {
        fill(RECT{v.left, v.top, v.right, v.top + 1}, lead);
        fill(RECT{v.left, v.bottom - 1, v.right, v.bottom}, trail);
        fill(RECT{v.left, v.top + 1, v.right, v.bottom - 1}, face);
    }
    if (collapseMemory_ < 0) return;
    // The collapse arrow: its base spans the bar less a pixel each side, and it narrows by a
    // pixel on each side per step towards its tip.
    const int thickness = splitKind_ ? v.right - v.left : v.bottom - v.top;
    const int base = thickness - 2;
    if (base <= 0) return;
    const int steps = (base + 1) / 2;
    // The arrow points the way a click will move the bar. For a bar at 0..8, base is 6 and steps
    // 3: a collapsed first side puts the base at 1 and the tip at 4, an open one the base at 7 and
    // the tip at 4.
    const bool towardsSecond = GetFirstExtent() < 1;
    const int across = splitKind_ ? (v.left + v.right) / 2 : (v.top + v.bottom) / 2;
    const int mid = splitKind_ ? (v.top + v.bottom) / 2 : (v.left + v.right) / 2;
    POINT pts[3];
    const int baseAt = across + (towardsSecond ? -base / 2 : base / 2);
    const int tipAt = baseAt + (towardsSecond ? steps : -steps);
    if (splitKind_) {
        pts[0] = POINT{baseAt, mid - base / 2 - steps};
        pts[1] = POINT{baseAt, mid + base / 2 + steps};
        pts[2] = POINT{tipAt, mid};
    } else {
        pts[0] = POINT{mid - base / 2 - steps, baseAt};
        pts[1] = POINT{mid + base / 2 + steps, baseAt};
        pts[2] = POINT{mid, tipAt};
    }
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNTEXT));
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
    Polygon(dc, pts, 3);
    // The old objects go back first because GDI does not delete a brush or pen that is still
    // selected.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

void CSplitBar::AdjustCursor(int, int) {
    // The program has no cursors 135 and 136: the window system's sizing cursors stand for them.
    SetCursor(LoadCursorW(nullptr, splitKind_ ? IDC_SIZEWE : IDC_SIZENS));
}

CSplitBar* SplitPaneInTwo(CPane* pane, int kind, CPane** newPane) {
    if (newPane) *newPane = nullptr;
    if (!pane || !pane->GetHWND()) return nullptr;
    CView* parent = pane->GetParent();
    if (!parent) return nullptr;
    RECT frame{}, first{}, second{}, barRect{};
    pane->GetFrame(&frame);
    SplitRectByPercent(frame, 50, &first, &second, &barRect, kind, 0);

    // the copy: a pane of the same class with the same properties
    const PropertyTableEntry* table = pane->GetPropertyTable();
    // The first row of a property table carries the class's own id, which makes an object of the
    // same class as the pane.
    CPropertyRoot* made = table ? CreateObjectById(table[0].id) : nullptr;
    auto* copy = dynamic_cast<CPane*>(made);
    if (!copy) {
        delete made;
        return nullptr;
    }
    CPropListStream stream;
    if (pane->WriteProperties(&stream) != 0 || stream.ReadObject(copy) != 0) {
        delete copy;
        return nullptr;
    }
    int16_t h = 0, v = 0;
    // Read before the pane's own sizing is replaced below: the copy takes over how the pane used
    // to stretch, while the pane gets the same sizing as the bar.
    pane->GetSizing(&h, &v);
    // Reading the properties may already have given the copy a window, which then just needs its
    // frame.
    if (copy->GetHWND()) {
        copy->SetFrame(second);
    } else if (copy->Create(pane->WhichView(), &second, parent, parent) != 0) {
        delete copy;
        return nullptr;
    }
    copy->SetSizing(h, v);
    if (kind) pane->SetSizing(1, 0);
    else pane->SetSizing(0, 3);
    auto* bar = new CSplitBar();
    if (bar->Attach(pane->WhichView(), barRect, parent, pane, copy, kind, nullptr) != 0) {
        delete bar;
        copy->Close();
        return nullptr;
    }
    // The original shrinks last, so a failure above leaves its frame as it was.
    pane->SetFrame(first);
    if (newPane) *newPane = copy;
    return bar;
}

void InstallSplitBarFactory() { InstallFrameworkClassFactory(79, "CSplitBar", &MakeSplitBar); }

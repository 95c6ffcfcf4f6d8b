// CLayoutPane and CSplitterLayoutPane: the pane table, placing the shown panes one after another,
// growing and shrinking them by their limits when the layout pane changes size, and the split
// bar between the two panes of a splitter.
#include "fields/layout_pane.h"

#include <algorithm>

#include "windows/window_utils.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Lays out panes along one axis from a table whose entries hold a pane, a shown mark and an
// extent. Relayout rebuilds the extents from the panes' limits, while SizeChanged adjusts the
// present ones through GrowPanes or ShrinkPanes; both end in SetPaneExtent, which moves the
// windows. Hidden panes keep their entries but take no room. The splitter adds a bar as the middle
// entry and remembers the split position, so that hiding and showing a pane can restore it.
const PropertyTableEntry kLayoutPaneTable[] = {
    {"CLayoutPane", propCString, 0, 0, 104},
    QN_PANE_PROPERTY_ROWS,
    {"", 0, 0, 0, 0},
};
const PropertyTableEntry kSplitterLayoutPaneTable[] = {
    {"CSplitterLayoutPane", propCString, 0, 0, 105},
    QN_PANE_PROPERTY_ROWS,
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

CPropertyRoot* MakeLayoutPane() { return new CLayoutPane(); }
CPropertyRoot* MakeSplitterLayoutPane() { return new CSplitterLayoutPane(); }

}  // namespace

const PropertyTableEntry* CLayoutPane::GetPropertyTable() const { return kLayoutPaneTable; }

bool CLayoutPane::IsClass(int32_t classId) const { return classId == 104 || CPane::IsClass(classId); }

int CLayoutPane::CreateLayoutPane(int16_t whichView, const RECT& rect, CView* parent, bool vertical) {
    RECT r = rect;
    vertical_ = vertical ? 1 : 0;
    return CreateWithFlags(whichView, 0x4000, &r, parent, parent);
}

void CLayoutPane::SetPanes(CPane* const* panes, int count) {
    count_ = 0;
    for (int i = 0; i < kLayoutPaneSlots; ++i) entries_[i] = Entry{};
    // Filling stops at the first null pane or when the slots run out, so the used entries have no
    // gaps: {a, null, b} keeps only a. Extents start at 0 until a layout sets them.
    for (int i = 0; panes && i < std::min(count, kLayoutPaneSlots) && panes[i]; ++i) {
        entries_[i] = Entry{panes[i], 1, 0};
        count_ = i + 1;
    }
}

int CLayoutPane::FindPaneEntry(CPane* pane) const {
    for (int i = 0; i < count_; ++i)
        if (entries_[i].pane == pane) return i;
    return -1;
}

void CLayoutPane::RemovePaneEntry(CPane* pane) {
    const int at = FindPaneEntry(pane);
    if (at < 0) return;
    // Later entries move down one place, keeping their order, and the freed last slot is cleared.
    // The pane window itself is not touched and no layout is run.
    for (int i = at; i + 1 < count_; ++i) entries_[i] = entries_[i + 1];
    entries_[--count_] = Entry{};
}

int CLayoutPane::CountShownPanes() const {
    int n = 0;
    for (int i = 0; i < count_; ++i) n += entries_[i].shown ? 1 : 0;
    return n;
}

int CLayoutPane::InsertPaneEntry(CPane* pane, CPane* anchor) {
    if (!pane || count_ >= kLayoutPaneSlots) return -1;
    anchor_ = anchor;
    const int after = anchor ? FindPaneEntry(anchor) : -1;
    const int at = after >= 0 ? after + 1 : count_;
    // Entries move up from the end so that none is overwritten. With a, b, c in the table and a as
    // anchor, the new pane goes to index 1; an absent or unknown anchor puts it last.
    for (int i = count_; i > at; --i) entries_[i] = entries_[i - 1];
    entries_[at] = Entry{pane, 1, 0};
    ++count_;
    return at;
}

int CLayoutPane::IsPaneShown(CPane* pane) {
    const int at = FindPaneEntry(pane);
    return at < 0 ? 0 : entries_[at].shown;
}

void CLayoutPane::SetVertical(bool vertical) { vertical_ = vertical ? 1 : 0; }

void CLayoutPane::HidePane(CPane* pane) {
    const int at = FindPaneEntry(pane);
    if (at < 0) return;
    entries_[at].shown = 0;
    pane->Hide();
    Relayout();
}

void CLayoutPane::ShowPane(CPane* pane) {
    const int at = FindPaneEntry(pane);
    if (at < 0) return;
    entries_[at].shown = 1;
    pane->Unhide();
    Relayout();
}

int CLayoutPane::OwnExtent() {
    RECT v{};
    GetLocalClientRect(&v);
    return vertical_ ? v.bottom - v.top : v.right - v.left;
}

PaneLimits CLayoutPane::LimitsOf(int index) {
    PaneLimits l;
    // An entry without a pane gives the limits' default values.
    if (CPane* p = entries_[index].pane) p->GetLayoutHints(&l.flags, &l.preferred, &l.minimum, &l.maximum);
    return l;
}

void CLayoutPane::SetPaneExtent(int index, int position, int extent) {
    Entry& e = entries_[index];
    // The extent is recorded even if there is no pane or its frame already fits, since later
    // growing and shrinking start from this number.
    e.extent = extent;
    if (!e.pane) return;
    RECT v{};
    GetLocalClientRect(&v);
    const int across = vertical_ ? v.right - v.left : v.bottom - v.top;
    const RECT wanted = vertical_ ? RECT{0, position, across, position + extent}
                                  : RECT{position, 0, position + extent, across};
    RECT frame{};
    e.pane->GetFrame(&frame);
    // An unchanged frame returns early and spares the pane a SetFrame and a scroll bar update.
    if (frame.left == wanted.left && frame.top == wanted.top && frame.right == wanted.right &&
        frame.bottom == wanted.bottom)
        return;
    e.pane->SetFrame(wanted);
    e.pane->AdjustScrollBars();
}

void CLayoutPane::PlaceShown() {
    int position = 0;
    for (int i = 0; i < count_; ++i) {
        if (!entries_[i].shown) continue;
        SetPaneExtent(i, position, entries_[i].extent);
        position += entries_[i].extent;
    }
}

void CLayoutPane::Relayout() {
    int position = 0;
    for (int i = 0; i < count_; ++i) {
        if (!entries_[i].shown) continue;
        PaneLimits l = LimitsOf(i);
        // A preferred extent of -1 means the whole length of the view, and a minimum of -1 means
        // the preferred one, so the preferred value must be settled first.
        if (l.preferred == -1) l.preferred = OwnExtent();
        if (l.minimum == -1) l.minimum = l.preferred;
        SetPaneExtent(i, position, l.minimum);
        position += l.minimum;
    }
    // Shown panes start at their minimums and the rest, less one pixel, is shared out. In a view
    // of 300 with minimums 50 and 100, GrowPanes gets 300 - 150 - 1 = 149.
    GrowPanes(OwnExtent() - position - 1);
}

void CLayoutPane::ArrangeBars(int, int) { Relayout(); }

// A single shown pane takes the whole view; gives whether that was the case.
static bool PlaceSinglePane(CLayoutPane* layout, CPane* pane) {
    RECT v{};
    layout->GetLocalClientRect(&v);
    OffsetRectTo(&v, 0, 0);
    pane->SetFrame(v);
    return true;
}

void CLayoutPane::GrowPanes(int extra) {
    if (count_ == 0) return;
    if (CountShownPanes() == 1) {
        for (int i = 0; i < count_; ++i)
            if (entries_[i].shown && entries_[i].pane) PlaceSinglePane(this, entries_[i].pane);
        return;
    }
    const int own = OwnExtent();
    int sum = 0;
    for (int i = 0; i < count_; ++i)
        if (entries_[i].shown) sum += entries_[i].extent;
    // If the panes already overrun the view there is nothing to give away; they are only placed
    // again at their present extents.
    if (own < sum) extra = 0;
    int position = 0;
    for (int i = 0; i < count_; ++i) {
        if (!entries_[i].shown) continue;
        PaneLimits l = LimitsOf(i);
        if (l.preferred == -1) l.preferred = own;
        int e = entries_[i].extent;
        if (extra > 0 && e < l.preferred) {
            // Earlier panes are served first, each up to its preferred extent. With 149 to share,
            // extents 50 and 100 and preferred 80 and 120, the panes take 30 and 20, and 99 is
            // left over.
            const int grown = std::min(extra, l.preferred - e);
            e += grown;
            extra -= grown;
        }
        SetPaneExtent(i, position, e);
        position += e;
    }
    if (extra <= 0) return;
    // what the preferred extents leave goes to the first pane that stretches
    for (int i = 0; i < count_; ++i) {
        if (!entries_[i].shown) continue;
        const PaneLimits l = LimitsOf(i);
        // Just the first shown pane with bit 0x01 set and bit 0x02 clear gets the remainder. If
        // there is none, the space stays free at the end.
        if ((l.flags & 0x01) && !(l.flags & 0x02)) {
            entries_[i].extent += extra;
            break;
        }
    }
    PlaceShown();
}

void CLayoutPane::ShrinkPanes(int amount) {
    if (count_ == 0) return;
    if (CountShownPanes() == 1) {
        // A lone pane fills the view whatever its limits, and GrowPanes already handles that case.
        GrowPanes(0);
        return;
    }
    const int own = OwnExtent();
    auto minimumOf = [&](int i) {
        PaneLimits l = LimitsOf(i);
        if (l.preferred == -1) l.preferred = own;
        return l.minimum == -1 ? l.preferred : l.minimum;
    };
    bool any = false;
    for (int i = 0; i < count_; ++i)
        if (entries_[i].shown && minimumOf(i) <= entries_[i].extent) any = true;
    // If every shown pane is already below its minimum, nothing is cut or moved.
    if (!any) return;
    // The first pass cuts down to preferred extents, the second to minimums, both from the last
    // pane back. Take extents 100 and 150, preferred 80 and 120, minimums 50 and 100, and 70 to
    // remove: the first pass takes 30 and then 20, the second takes the last 20 from the second
    // pane, leaving 80 and 100. An amount that the minimums do not allow is dropped.
    for (int pass = 0; pass < 2 && amount > 0; ++pass) {
        for (int i = count_ - 1; i >= 0 && amount > 0; --i) {
            if (!entries_[i].shown) continue;
            PaneLimits l = LimitsOf(i);
            if (l.preferred == -1) l.preferred = own;
            const int floor = pass == 0 ? l.preferred : minimumOf(i);
            const int room = entries_[i].extent - floor;
            if (room <= 0) continue;
            const int cut = std::min(room, amount);
            entries_[i].extent -= cut;
            amount -= cut;
        }
        PlaceShown();
    }
}

int CLayoutPane::Focus() {
    // The search follows the order of the child views, not that of the pane table, and falls back
    // to the layout pane itself.
    for (CView* c = firstChild_; c; c = c->NextSibling())
        if (c->IsPane() && c->IsVisible() && c->IsActivatable()) return c->Focus();
    return CPane::Focus();
}

void CLayoutPane::SizeChanged(int dw, int dh) {
    const int change = vertical_ ? dh : dw;
    // A change of 0 along the axis still goes to GrowPanes, because the view may have changed
    // across it and the panes must take the new cross size.
    if (change >= 0) GrowPanes(change);
    else ShrinkPanes(-change);
    for (CView* c = firstChild_; c; c = c->NextSibling())
        if (c->IsPane()) c->AdjustScrollBars();
}

// ---------------------------------------------------------------------------------------------
// CSplitterLayoutPane

const PropertyTableEntry* CSplitterLayoutPane::GetPropertyTable() const { return kSplitterLayoutPaneTable; }

bool CSplitterLayoutPane::IsClass(int32_t classId) const { return classId == 105 || CLayoutPane::IsClass(classId); }

int CSplitterLayoutPane::SetSplitPanes(CPane* first, CPane* second, const RECT& barRect,
                                       const PaneLimits& firstLimits, const PaneLimits& secondLimits) {
    if (!first) return -1;
    if (!second) {
        CPane* only[1] = {first};
        SetPanes(only, 1);
        first->SetLayoutHints(firstLimits.flags, firstLimits.preferred, firstLimits.minimum, firstLimits.maximum);
        return 0;
    }
    auto* bar = new CSplitBar();
    const int st = bar->Attach(1, barRect, this, first, second, vertical_ ? 0 : 1, &listener_);
    // If the bar cannot be attached it is deleted here, and bar_ and the table stay as they were.
    if (st) {
        delete bar;
        return st;
    }
    bar_ = bar;
    // The order matters: the extents below are written to entries 0, 1 and 2 as first pane, bar
    // and second pane.
    CPane* panes[3] = {first, bar, second};
    SetPanes(panes, 3);
    first->SetLayoutHints(firstLimits.flags, firstLimits.preferred, firstLimits.minimum, firstLimits.maximum);
    second->SetLayoutHints(secondLimits.flags, secondLimits.preferred, secondLimits.minimum, secondLimits.maximum);
    RECT b{};
    bar->GetFrame(&b);
    const int thickness = vertical_ ? b.bottom - b.top : b.right - b.left;
    // Equal preferred and minimum extents keep the bar's thickness fixed in both growing and
    // shrinking, and flags of 0 keep it from taking left-over space.
    bar->SetLayoutHints(0, thickness, thickness, 0);
    // the table starts from the panes' present frames
    RECT f{}, s{};
    first->GetFrame(&f);
    second->GetFrame(&s);
    // SetPanes has just set the extents to 0, so they are filled from the frames; otherwise the
    // next size change would grow or shrink from nothing.
    entries_[0].extent = vertical_ ? f.bottom - f.top : f.right - f.left;
    entries_[1].extent = thickness;
    entries_[2].extent = vertical_ ? s.bottom - s.top : s.right - s.left;
    return 0;
}

int CSplitterLayoutPane::GetSplitPos() { return bar_ ? bar_->GetFirstExtent() : 0; }

void CSplitterLayoutPane::SetSplitPos(int offset) {
    if (bar_) {
        bar_->MoveBar(offset);
        bar_->LimitPanes();
    }
    Relayout();
    // The position is read back after the layout, so what is remembered is where the bar ended up
    // and not the offset asked for.
    rememberedSplit_ = GetSplitPos();
}

void CSplitterLayoutPane::ArrangeBars(int, int) {
    if (bar_) bar_->LimitPanes();
    Relayout();
    rememberedSplit_ = GetSplitPos();
}

void CSplitterLayoutPane::SetVertical(bool vertical) {
    if ((vertical ? 1 : 0) == vertical_) return;
    // The percentage is read while the bar still has its old direction and applied once the new
    // one is set, which keeps the proportion rather than the pixel offset.
    const int percent = bar_ ? bar_->GetSplitPercent() : 0;
    vertical_ = vertical ? 1 : 0;
    if (!bar_) return;
    bar_->SetSplitKind(vertical ? 0 : 1);
    bar_->SetSplitPercent(percent);
}

void CSplitterLayoutPane::HidePane(CPane* pane) {
    if (!pane || !IsWindowAlive(pane)) return;
    // The position must be taken before anything is hidden, as ShowPane returns to it.
    rememberedSplit_ = GetSplitPos();
    if (bar_) {
        const int at = FindPaneEntry(bar_);
        // The bar's entry is marked hidden before the base class lays out, so the remaining pane
        // counts as the only one shown and fills the view.
        if (at >= 0) entries_[at].shown = 0;
        bar_->Hide();
    }
    CLayoutPane::HidePane(pane);
}

void CSplitterLayoutPane::ShowPane(CPane* pane) {
    if (!pane || !IsWindowAlive(pane)) return;
    if (bar_) {
        const int at = FindPaneEntry(bar_);
        if (at >= 0) entries_[at].shown = 1;
        bar_->Unhide();
    }
    CLayoutPane::ShowPane(pane);
    // The layout inside the base call works from limits alone, so the remembered split is applied
    // after it.
    SetSplitPos(rememberedSplit_);
}

// The numbers are the class ids that the IsClass methods answer to; a splitter also answers to 104
// through its base class.
void InstallLayoutPaneFactories() {
    InstallFrameworkClassFactory(104, "CLayoutPane", &MakeLayoutPane);
    InstallFrameworkClassFactory(105, "CSplitterLayoutPane", &MakeSplitterLayoutPane);
}

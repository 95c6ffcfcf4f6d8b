// Tab groups: header layout with the narrowing rule, selecting, enabling and disabling tabs,
// Control+Tab, adding and deleting tabs, the classic drawing of headers and page, and the
// page-background stack.
#include "fields/tab_group.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/resources/resource_chain.h"
#include "graphics/controls/edit_pane.h"
#include "graphics/drawing/app_palette.h"
#include "graphics/drawing/bevel_frames.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/drawing_text.h"
#include "graphics/drawing/icon_resources.h"
#include "graphics/drawing/theme_state.h"
#include "windows/command_handler.h"
#include "windows/form.h"
#include "windows/pane.h"

namespace {

// The height a tab's picture may take: the tab's height less its top edge (and the raised edge
// of a tab drawn with a picture frame).
int TabIconHeight(int tabHeight, bool picture) { return std::max(1, tabHeight - 2 - (picture ? 2 : 0)); }

// A picture's size fitted to a height, proportions kept; a picture that fits keeps its size.
SIZE FitIconToHeight(const RECT& icon, int height) {
    // The width is scaled in 64-bit arithmetic, so the product cannot overflow before the
    // division. For a height of 18, a 48 by 32 picture becomes 48 * 18 / 32 = 27 wide and 18 high.
    // Very narrow pictures keep a width of at least 1.
    const int w = icon.right - icon.left, h = icon.bottom - icon.top;
    // Small pictures are not enlarged. Past this test h is above zero, which the division below
    // relies on.
    if (h <= height || h <= 0) return SIZE{w, h};
    return SIZE{std::max(1, static_cast<int>(static_cast<int64_t>(w) * height / h)), height};
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The 63 in the first row is the class number that IsClass answers to and InstallTabGroupFactories
// registers, so the three must agree. OriginalTab holds the tab index that WriteProperties
// refreshes just before the group is written.
const PropertyTableEntry kMainTabTable[] = {
    {"CMainTabGroup", propCString, 0, 0, 63},
    QN_BOX_PROPERTY_ROWS(CMainTabGroup),
    {"ChildType", propShort, QN_PROPERTY_OFFSET(CMainTabGroup, childType_), 0, 4},
    {"OriginalTab", propShort, QN_PROPERTY_OFFSET(CMainTabGroup, originalTab_), 0, 11},
    {"", 0, 0, 0, 0},
};
// The last number of a row is the property's id. IconID has 12, the id that
// CMainTabGroup::SetProperty passes on to the current tab and follows with a new header layout.
const PropertyTableEntry kSingleTabTable[] = {
    {"CSingleTabGroup", propCString, 0, 0, 66},
    QN_BOX_PROPERTY_ROWS(CSingleTabGroup),
    {"ChildType", propShort, QN_PROPERTY_OFFSET(CSingleTabGroup, childType_), 0, 4},
    {"hTabTitle", propTextHandle, QN_PROPERTY_OFFSET(CSingleTabGroup, hTabTitle_), 0, 25},
    {"IconID", propShort, QN_PROPERTY_OFFSET(CSingleTabGroup, iconId_), 0, 12},
    {"SendClickToServer", propShort, QN_PROPERTY_OFFSET(CSingleTabGroup, sendClickToServer_), 0, 103},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

CPropertyRoot* MakeMainTabGroup() { return new CMainTabGroup(); }
CPropertyRoot* MakeSingleTabGroup() { return new CSingleTabGroup(); }

// This is both the longest title drawn and the size of the title buffers. Titles are handled as
// bytes with a length and get no closing zero, so all 255 bytes may be used.
constexpr int kTabTitleMax = 255;
// The string list whose item 2 gives AddTab the word for new titles.
constexpr int kNewTabList = 445;

// The page-background stack: ten levels are stored; deeper pushes are only counted so that every
// pop still pairs with its push.
constexpr int kPageStackLevels = 10;
// One state shared by all tab groups. depth counts pushes and may exceed the stored levels, so use
// it as an index only after limiting it. current is kept apart from levels so that a page pushed
// beyond the tenth is still the one reported.
struct PageBackground {
    RECT levels[kPageStackLevels];
    int depth = 0;
    bool set = false;
    RECT current{};
} gPage;

// The title editor's pane id and the keys it passes on: Tab, Return, Enter and Escape.
constexpr int16_t kTitleEditorId = 32000;
const uint8_t kTitleEditorKeys[] = {9, 13, 145, 27, 0};

// A null tab gives length 0 and leaves the buffer untouched, so callers must go by the returned
// length. The buffer must hold kTabTitleMax bytes.
int32_t TitleOf(CSingleTabGroup* tab, char* buffer) {
    const int32_t n = tab ? tab->GetData(buffer, kTabTitleMax) : 0;
    return std::clamp(n, 0, kTabTitleMax);
}

// The right and bottom edges count as inside, unlike the usual Windows rectangle test. Headers are
// laid out with the next left at right + 1, so with headers 2..66 and 67..131 a click at 66 hits
// the first and at 67 the second.
bool Contains(const RECT& r, int x, int y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

}  // namespace

// Walks up from the box, itself included, to the nearest CMainTabGroup and pushes that group's
// page. A box with no such group above it pushes nothing, and a pop made for it would remove
// another caller's level. TabPageBackgroundDepth before and after tells whether a push took place.
void PushTabPageBackground(CBox* box) {
    for (CBox* b = box; b; b = b->GetParent()) {
        if (!b->IsClass(63)) continue;
        RECT page{};
        static_cast<CMainTabGroup*>(b)->GetPageRect(&page);
        if (gPage.depth < kPageStackLevels) gPage.levels[gPage.depth] = page;
        ++gPage.depth;
        gPage.current = page;
        gPage.set = true;
        return;
    }
}

// Drops one level and makes the one below current again. Going from depth 3 to 2 restores
// levels[1], and going from 12 to 11 restores levels[9], the deepest one stored. A pop on an empty
// stack does nothing.
void PopTabPageBackground() {
    if (gPage.depth <= 0) return;
    --gPage.depth;
    if (gPage.depth == 0) {
        gPage.set = false;
        return;
    }
    // a level beyond the stored ones leaves the deepest stored page in place
    gPage.current = gPage.levels[std::min(gPage.depth, kPageStackLevels) - 1];
}

// The result tells whether a page is in force. When it is false the rectangle is left as it was,
// and a null rect may be passed just to ask.
bool GetTabPageBackground(RECT* rect) {
    if (gPage.set && rect) *rect = gPage.current;
    return gPage.set;
}

int TabPageBackgroundDepth() { return gPage.depth; }

// Scales all headers by one percentage and closes them up from the first one's left edge, one
// pixel apart. Headers 2..101, 102..201 and 202..301 in a space of 0..200 span 299, which gives
// 20000 / 299 - 1 = 65 percent. Each width of 99 becomes 64, and the result is 2..66, 67..131 and
// 132..196.
void NarrowTabHeaders(std::vector<RECT>* headers, int left, int right) {
    if (!headers || headers->empty()) return;
    std::vector<RECT>& h = *headers;
    const int span = h.back().right - h.front().left;
    // The same limit that LayoutTabs tests. Headers that already fit are not widened, and a span
    // of zero never reaches the division.
    if (span <= 0 || h.back().right + 1 <= right) return;
    // The one percent taken off makes room for the gaps and for the left inset of the first
    // header, which the plain ratio does not count.
    const int percent = (right - left) * 100 / span - 1;
    int next = h.front().left;
    for (RECT& r : h) {
        const int width = (r.right - r.left) * percent / 100;
        r.left = next;
        r.right = next + width;
        next = r.right + 1;
    }
}

// ---------------------------------------------------------------------------------------------
// CMainTabGroup

const PropertyTableEntry* CMainTabGroup::GetPropertyTable() const { return kMainTabTable; }

bool CMainTabGroup::IsClass(int32_t classId) const { return classId == 63 || CGroup::IsClass(classId); }

// A child that is not a CSingleTabGroup gives null, so callers must check the result even for an
// index below CountChildren.
CSingleTabGroup* CMainTabGroup::TabAt(int index) const {
    CBox* child = GetChild(index);
    return child && child->IsClass(66) ? static_cast<CSingleTabGroup*>(child) : nullptr;
}

// Some properties set on the group are meant for the page in front: ids 3, 12, 40 and 41 go to the
// current tab when there is one. The rest, and all ids while no tab is current, stay with the
// group.
StatusCode CMainTabGroup::SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) {
    if (current_ && (id == 3 || id == 12 || id == 40 || id == 41)) {
        if (id == 3 && data && length >= 4) {
            uint32_t attrs = 0;
            std::memcpy(&attrs, data, 4);
            // Attributes that leave the current tab's own-colours bit as it is belong to the group
            // itself. Only a change of that bit is passed to the tab, which then adjusts its
            // colours and transparency.
            if (((attrs ^ current_->Attrs()) & kBoxOwnColours) == 0) return CGroup::SetProperty(id, data, length, sourceType);
        }
        // An icon change alters header widths, so id 12 is repainted after LayoutTabs instead of
        // before the change.
        if (id != 12) Invalidate(7);
        const StatusCode st = current_->SetProperty(id, data, length, sourceType);
        if (id == 12) {
            LayoutTabs();
            Invalidate(7);
        }
        return st;
    }
    return CGroup::SetProperty(id, data, length, sourceType);
}

StatusCode CMainTabGroup::WriteProperties(CPropListStream* stream) {
    // Must come before the base call, which writes originalTab_ through the property table.
    originalTab_ = currentIndex_;
    return CGroup::WriteProperties(stream);
}

// The headers are kept in window coordinates and do not follow the group by themselves, so they
// are shifted by the distance it moves. A group going from left 10 to left 25 shifts each header
// by 15.
void CMainTabGroup::SetBounds(const RECT& rect) {
    // Measured against the old bounds, hence before the base call at the end takes the new
    // rectangle.
    const int dx = rect.left - bounds_.left, dy = rect.top - bounds_.top;
    for (RECT& h : headers_) {
        h.left += dx;
        h.right += dx;
        h.top += dy;
        h.bottom += dy;
    }
    // Tabs are placed relative to the group, so the page starts at x = 0 whatever the group's own
    // position.
    const RECT page{0, headerHeight_, rect.right - rect.left, rect.bottom - rect.top};
    for (CBox* child : children_) child->SetBounds(page);
    CGroup::SetBounds(rect);
}

// The group's value is the zero-based index of the current tab, and a null pointer is accepted.
StatusCode CMainTabGroup::GetValue(int32_t* value) {
    if (value) *value = currentIndex_;
    return 1;
}

// Answers 1 even when SelectTab refuses a disabled or missing tab. Read the value back to learn
// which tab is in front.
StatusCode CMainTabGroup::SetValue(int32_t value) {
    SelectTab(value, true);
    return 1;
}

// The page in window coordinates, with the header band cut off the top. Its top equals the bottom
// edge LayoutTabs gives the headers, so headers and page meet without a gap; change the 3 in both
// places together.
void CMainTabGroup::GetPageRect(RECT* rect) const {
    if (!rect) return;
    *rect = absRect_;
    rect->top = absRect_.top + headerHeight_ + 3;
}

// Both limits are needed because headers_ is not shortened when a tab is deleted. headerCount_
// drops at once, while the vector keeps an old rectangle at its end.
bool CMainTabGroup::GetTabHeaderRect(int index, RECT* rect) const {
    if (index < 0 || index >= headerCount_ || index >= static_cast<int>(headers_.size())) return false;
    if (rect) *rect = headers_[static_cast<size_t>(index)];
    return true;
}

// The header without its slanted right part, the same space DrawTabHeader leaves for icon and
// title.
bool CMainTabGroup::GetTabCaptionRect(int index, RECT* rect) const {
    RECT header{};
    if (!GetTabHeaderRect(index, &header)) return false;
    header.right -= HeaderSlant(header.bottom - header.top);
    if (rect) *rect = header;
    return true;
}

// LayoutTabs adds this amount to each header's width and the drawing takes it off again, so the
// title keeps its room in either look. A header 18 high slants over 9 pixels, or over none above a
// colour picture.
int CMainTabGroup::HeaderSlant(int height) const {
    // Over a background picture in colour the headers are raised, with straight edges; the plain
    // look runs the top edge down to the right over half the header's height.
    if (GetBackgroundPicture() && GetDrawingDepth() > 2) return 0;
    return std::max(0, height / 2);
}

// Takes window coordinates, like the stored headers. A miss sets the index to -1 and returns null.
CSingleTabGroup* CMainTabGroup::TabAtPoint(int x, int y, int* index) const {
    const int n = std::min<int>(CountChildren(), static_cast<int>(headers_.size()));
    for (int i = 0; i < n; ++i)
        if (Contains(headers_[static_cast<size_t>(i)], x, y)) {
            if (index) *index = i;
            return TabAt(i);
        }
    if (index) *index = -1;
    return nullptr;
}

// Measures the header height from the group's font, then gives the tabs their page and lays out
// the headers. The height must come first because both later steps use it. Without a window there
// is no font to measure, so the old layout stays.
void CMainTabGroup::UpdateAbsoluteRects() {
    CGroup::UpdateAbsoluteRects();
    CPane* window = GetWindow();
    if (!window) return;
    window->BeginDraw();
    SelectFont();
    FontInfo info;
    GetFontMetrics(&info);
    // An ascent of 11, a descent of 3 and no leading give 18.
    headerHeight_ = info.ascent + info.descent + info.leading + 4;
    window->EndDraw();
    if (children_.empty()) return;
    const RECT page{0, headerHeight_ + 3, bounds_.right - bounds_.left, bounds_.bottom - bounds_.top};
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) (*it)->SetBounds(page);
    LayoutTabs();
}

// Places the headers from left to right, shows the current tab and hides the others, and sets
// current_ again from currentIndex_. The index is therefore what decides which tab is in front;
// code that changes only current_ loses its change here.
void CMainTabGroup::LayoutTabs() {
    const int count = CountChildren();
    // The list only grows here. After a deletion it may be longer than the number of tabs, so
    // loops over it must be limited by CountChildren.
    if (headerCount_ < count) {
        headers_.assign(static_cast<size_t>(count), RECT{0, 0, 0, 0});
        headerCount_ = count;
    }
    // DeleteChild can leave -1 behind when the first tab was current. The tab now at index 0 then
    // comes to the front.
    if (currentIndex_ == -1) currentIndex_ = 0;
    const int top = absRect_.top + 2, bottom = absRect_.top + headerHeight_ + 3;
    int left = absRect_.left + 2;
    CPane* window = GetWindow();
    if (window) {
        window->BeginDraw();
        SelectFont();
    }
    for (int i = 0; i < count; ++i) {
        CSingleTabGroup* tab = TabAt(i);
        char title[kTabTitleMax];
        const int32_t length = TitleOf(tab, title);
        // Cancels part of the fixed 12 pixels below when there is no icon. A 40 pixel title in a
        // header 18 high with a slant of 9 takes 40 - 3 + 12 + 9 = 58 pixels, while a 16 pixel
        // icon makes it 77.
        int iconWidth = -3;
        if (tab && tab->GetIconID() != 0) {
            RECT icon{};
            if (GetPictureResourceBounds(&icon, tab->GetIconID(), 0) != 0)
                iconWidth = FitIconToHeight(icon, TabIconHeight(bottom - top, false)).cx;
        }
        if (tab) tab->SetVisible(i == currentIndex_);
        // Text cannot be measured without a window, so each header then gets a provisional width
        // of 70.
        const int right =
            window ? left + TextWidth(title, length) + iconWidth + 12 + HeaderSlant(bottom - top) : left + 70;
        headers_[static_cast<size_t>(i)] = RECT{left, top, right, bottom};
        left = right + 1;
    }
    if (window) window->EndDraw();
    // left is already one past the last header. Narrowing works on a copy of the first count
    // entries, because NarrowTabHeaders takes its span from the last element and an old entry at
    // the end would spoil it.
    if (count > 0 && left > absRect_.right) {
        std::vector<RECT> laid(headers_.begin(), headers_.begin() + count);
        NarrowTabHeaders(&laid, absRect_.left, absRect_.right);
        std::copy(laid.begin(), laid.end(), headers_.begin());
    }
    current_ = TabAt(currentIndex_);
}

// Brings a tab to the front and returns the one that was there before. A missing, disabled or not
// shown tab is refused and current_ is returned unchanged, so the result alone does not tell
// whether the switch happened.
CSingleTabGroup* CMainTabGroup::SelectTab(int index, bool redraw) {
    CSingleTabGroup* tab = TabAt(index);
    if (!tab || (tab->Attrs() & kBoxDisabled) || !tab->IsShown()) return current_;
    CSingleTabGroup* old = current_;
    // The old tab is hidden before the new one is shown. When both are the same tab, this order
    // leaves it visible.
    if (old) old->SetAttrs(old->Attrs() | kBoxHidden);
    current_ = tab;
    tab->SetVisible(true);
    // Tabs that ask for it get a selection event, sent whether or not the group is redrawn.
    if (tab->SendsClickToServer()) tab->HandleMouseEvent(kTabSelectedEvent, 0, 0, 0, 0);
    currentIndex_ = static_cast<int16_t>(index);
    if (redraw) {
        if (CPane* window = GetWindow()) {
            window->BeginDraw();
            SelectFont();
            window->EndDraw();
        }
        RedrawNow(7);
    }
    // The focus moves into the new page only if that page can really be seen. If the form finds no
    // box there to take it, the focus is cleared so that it does not stay in the hidden page.
    if (!tab->IsHiddenInChain())
        if (auto* form = dynamic_cast<CForm*>(GetForm()))
            if (!form->ChooseInitialFocus(true, tab)) form->SetFocusBox(nullptr, 5);
    return old;
}

// Returns the tab itself if it is already in front and null if it is not a child of this group.
// Otherwise the result is SelectTab's, normally the tab that was left.
CSingleTabGroup* CMainTabGroup::SelectTabBox(CSingleTabGroup* tab) {
    if (tab && tab == current_) return tab;
    const int index = IndexOf(tab);
    if (index < 0) return nullptr;
    return SelectTab(index, true);
}

// Looks to the right of index and wraps round, without coming back to index itself. With four tabs
// and index 2 the order is 3, 0, 1. If all the others are disabled, the selection stays.
void CMainTabGroup::SelectNextEnabledTab(int index, bool redraw) {
    const int count = CountChildren();
    if (count <= 0) return;
    for (int step = 1; step < count; ++step) {
        const int i = (index + step) % count;
        CSingleTabGroup* tab = TabAt(i);
        if (tab && !(tab->Attrs() & kBoxDisabled)) {
            SelectTab(i, redraw);
            return;
        }
    }
}

// Only clears the bit; the current tab does not change.
void CMainTabGroup::EnableTab(int index, bool redraw) {
    CSingleTabGroup* tab = TabAt(index);
    if (!tab) return;
    tab->SetAttrs(tab->Attrs() & ~kBoxDisabled);
    if (redraw) Invalidate(7);
}

// A current tab hands over to the next enabled one before its bit is set. With no other enabled
// tab it stays in front although disabled, a state HeaderFlags provides for.
void CMainTabGroup::DisableTab(int index, bool redraw) {
    CSingleTabGroup* tab = TabAt(index);
    if (!tab) return;
    if (tab == current_ && headerCount_ >= 2) SelectNextEnabledTab(index, redraw);
    tab->SetAttrs(tab->Attrs() | kBoxDisabled);
    if (redraw) Invalidate(7);
}

// Only a hit on the header of another tab has an effect. With no current tab the click is handled
// as in a plain group.
void CMainTabGroup::Click(int x, int y) {
    if (!current_) {
        CGroup::Click(x, y);
        return;
    }
    int index = -1;
    CSingleTabGroup* tab = TabAtPoint(x, y, &index);
    if (tab && tab != current_) SelectTab(index, true);
}

// Control+Tab goes forward and Control+Shift+Tab back, both wrapping round: of three tabs, index 2
// is followed by 0, and 0 is preceded by 2.
bool CMainTabGroup::PreviewKey(int keyCode) {
    if (headerCount_ < 2 || keyCode != 9 || !gControlDown) return false;
    const int count = CountChildren();
    if (count < 2) return false;
    const int target = gShiftDown ? (currentIndex_ <= 0 ? count - 1 : currentIndex_ - 1)
                                  : (currentIndex_ >= count - 1 ? 0 : currentIndex_ + 1);
    auto* form = dynamic_cast<CForm*>(GetForm());
    // The field being edited must be accepted before its page is hidden. If the form refuses, the
    // tab does not change and the key is reported as not handled.
    if (!form || !form->EndEdit()) return false;
    SelectTab(target, true);
    return true;
}

// The headers are not boxes of their own, so the base search reports the group for a point on
// them. Such a hit is turned into the tab that owns the header, unless the low byte of flags is
// zero.
CBox* CMainTabGroup::FindBoxAt(int x, int y, BoxFilterProc filter, void* userData, int flags) {
    CBox* found = CGroup::FindBoxAt(x, y, filter, userData, flags);
    if (found != this || (flags & 0xFF) == 0) return found;
    // the point is the group's own; the header rectangles are kept in window coordinates
    int ax = x, ay = y;
    for (const CBox* b = this; b; b = b->GetParent()) {
        ax += b->Bounds().left;
        ay += b->Bounds().top;
    }
    if (CSingleTabGroup* tab = TabAtPoint(ax, ay, nullptr)) return tab;
    return found;
}

// Stepping through the fields enters the current page only, so boxes on hidden pages are not
// reached from here.
CBox* CMainTabGroup::GetEdgeChild(bool last) const { return current_ ? current_->GetEdgeChild(last) : nullptr; }

// With Control held, moving to a neighbour means changing the page: the next or previous tab is
// selected, wrapping round, and the edge child of the page then in front is returned.
CBox* CMainTabGroup::GetAdjacentChild(CBox* child, bool previous) {
    if (!gControlDown) return CGroup::GetAdjacentChild(child, previous);
    const int count = CountChildren();
    if (count <= 0) return nullptr;
    const int target = previous ? (currentIndex_ <= 0 ? count - 1 : currentIndex_ - 1)
                                : (currentIndex_ >= count - 1 ? 0 : currentIndex_ + 1);
    SelectTab(target, true);
    return current_ ? current_->GetEdgeChild(false) : nullptr;
}

// Tabs become children of the group, while other boxes go into the current page and are refused
// when there is none. Both cases pass true for growing, whatever the caller asked.
bool CMainTabGroup::AddChild(CBox* child, int32_t where, bool grow) {
    if (!child) return false;
    if (child->IsClass(66)) return CGroup::AddChild(child, where, true);
    (void)grow;
    if (!current_) return false;
    RECT b = child->Bounds();
    // The box arrives with a position relative to the group and needs one relative to the page.
    // With a header height of 18, a top of 60 becomes 42.
    b.top -= headerHeight_;
    b.bottom -= headerHeight_;
    child->SetBounds(b);
    return current_->AddChild(child, where, true);
}

// The last remaining tab cannot be deleted, and a box that is not a direct child is refused.
bool CMainTabGroup::DeleteChild(CBox* child) {
    const int index = IndexOf(child);
    if (headerCount_ <= 1 || index < 0) return false;
    // the current tab keeps its place: deleting one before it (or it) moves the index down
    if (currentIndex_ >= index) --currentIndex_;
    // Cleared first so that the group does not hold a pointer to a tab while the base class
    // removes it. LayoutTabs sets it again in both outcomes.
    current_ = nullptr;
    if (!CGroup::DeleteChild(child)) {
        LayoutTabs();
        return false;
    }
    --headerCount_;
    current_ = TabAt(currentIndex_);
    LayoutTabs();
    Invalidate(7);
    return true;
}

// Adds a tab at the end, or at the current index when append is false. Returns null if the group
// could not take it.
CSingleTabGroup* CMainTabGroup::AddTab(bool append) {
    auto* tab = new CSingleTabGroup();
    RECT bounds{};
    if (CSingleTabGroup* first = TabAt(0)) {
        bounds = first->Bounds();
    } else {
        bounds = RECT{0, headerHeight_ + 3, bounds_.right - bounds_.left, bounds_.bottom - bounds_.top};
    }
    // The new tab starts with the group's own attributes, but not its mark.
    tab->Init(attrs_ & ~kBoxMarked, 0, bounds);
    const int index = append ? CountChildren() : std::max<int>(0, currentIndex_);
    std::string word;
    char text[32];
    if (!GetListText(kNewTabList, 2, &word)) word = "Tab";
    if (word.size() > 9) word.resize(9);
    // The number is the position counted from one, so a tab appended to two others is called "Tab
    // 3" if the list gives no word. With the word cut to 9 bytes the text always fits the buffer.
    const int n = std::snprintf(text, sizeof text, "%s %d", word.c_str(), index + 1);
    tab->SetData(text, std::clamp(n, 0, static_cast<int>(sizeof text) - 1));
    const uint32_t saved = attrs_;
    // The group counts as hidden only while the child is added. The saved attributes are put back
    // before the result is tested, so a failure restores them too.
    attrs_ |= kBoxHidden;
    const bool added = CGroup::AddChild(tab, index, true);
    attrs_ = saved;
    if (!added) {
        // The group did not take the tab, so it still belongs to this method and must be disposed
        // of here.
        tab->Dispose();
        return nullptr;
    }
    LayoutTabs();
    Invalidate(7);
    return tab;
}

int32_t CMainTabGroup::SetCurrentTabTitle(const void* bytes, int32_t length) {
    if (!current_) return 0;
    const int32_t result = current_->SetData(bytes, length);
    LayoutTabs();
    Invalidate(7);
    return result;
}

void CMainTabGroup::DeleteCurrentTab() {
    if (current_) DeleteChild(current_);
}

// Starts editing the current title inside its header, inset by 3 pixels on each side. It needs
// form state 2 and a header already laid out. edited_ remembers the tab, so EndEdit stores the
// text there even if another tab has come to the front.
CInputPane* CMainTabGroup::CreateEditor() {
    if (!current_) return nullptr;
    CBoxFormLink* form = GetForm();
    if (!form || form->FormState() != 2) return nullptr;
    RECT header{};
    if (!GetTabHeaderRect(currentIndex_, &header)) return nullptr;
    edited_ = current_;
    titleEditor_ = current_->CreateTitleEditor(RECT{header.left + 3, header.top + 3, header.right - 3, header.bottom - 3});
    return titleEditor_;
}

// Returns -1 when no title was being edited, otherwise the tab's result, where 0 means success.
// The group forgets the editor pane here but does not delete it. The layout is redone because the
// title's width may have changed.
int CMainTabGroup::EndEdit(CInputPane* editor) {
    if (!edited_) return -1;
    CSingleTabGroup* tab = edited_;
    const int result = tab->EndEdit(editor);
    edited_ = nullptr;
    titleEditor_ = nullptr;
    LayoutTabs();
    return result;
}

// A disabled tab loses its edge flag, and a single tab counts as first, not last.
int CMainTabGroup::HeaderFlags(int index) const {
    CSingleTabGroup* tab = TabAt(index);
    if (!tab) return 0;
    const int count = CountChildren();
    const bool disabled = (tab->Attrs() & kBoxDisabled) != 0;
    const int edge = index == 0 ? kTabFirst : (index == count - 1 ? kTabLast : 0);
    if (index == currentIndex_) return disabled ? (kTabCurrent | kTabDisabled) : (kTabCurrent | edge);
    return disabled ? kTabDisabled : edge;
}

// Paints the page contents first, then the frames, then the headers. The current header comes last
// because over a picture it is widened by 2 pixels on each side and must cover its neighbours.
void CMainTabGroup::Draw(int how) {
    if (!(how & 1) || !GetWindow()) return;
    RECT page{};
    GetPageRect(&page);
    DrawChildren();
    const BackgroundPictureProc picture = GetBackgroundPicture();
    DrawBevelFrame(RECT{absRect_.left, absRect_.top, absRect_.right, page.top}, 7, 1, picture ? 1 : 0, 0);
    DrawBevelFrame(page, 8, 0, picture ? 1 : 0, 1);
    SelectFont();
    const int count = std::min<int>(CountChildren(), static_cast<int>(headers_.size()));
    for (int i = 0; i < count; ++i) {
        CSingleTabGroup* tab = TabAt(i);
        if (!tab || i == currentIndex_ || !tab->IsShown()) continue;
        DrawTabHeader(headers_[static_cast<size_t>(i)], HeaderFlags(i), tab);
    }
    if (currentIndex_ >= 0 && currentIndex_ < count)
        if (CSingleTabGroup* tab = TabAt(currentIndex_))
            DrawTabHeader(headers_[static_cast<size_t>(currentIndex_)], HeaderFlags(currentIndex_), tab);
}

void CMainTabGroup::DrawTabHeader(const RECT& rectIn, int flags, CSingleTabGroup* tab) {
    if (!GetWindow() || !tab) return;
    char title[kTabTitleMax];
    const int32_t length = TitleOf(tab, title);
    const bool picture = GetBackgroundPicture() != nullptr;
    const bool current = (flags & kTabCurrent) != 0;
    RECT rect = rectIn;
    // Over a picture the current header is widened and the others start 2 pixels lower, so that it
    // stands out.
    if (picture) {
        if (current) {
            rect.left -= 2;
            rect.right += 2;
        } else {
            rect.top += 2;
        }
    }
    // The frame follows the tab's place: 0 for the current one, 2 for the last one in the plain
    // look and 1 for the rest.
    const int kind = current ? 0 : ((flags & kTabLast) && !picture ? 2 : 1);
    const bool own = (tab->Attrs() & kBoxOwnColours) != 0;
    if (own) {
        HDC dc = GetCurrentDrawingContext();
        const uint32_t back = tab->GetBackClr();
        // Colours are packed with red in the top byte and the lowest byte unused: 0xFF800000 gives
        // red 255, green 128 and blue 0.
        const COLORREF colour = RGB((back >> 24) & 0xFF, (back >> 16) & 0xFF, (back >> 8) & 0xFF);
        if (dc) {
            HBRUSH brush = CreateSolidBrush(colour);
            RECT fill{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom};
            FillRect(dc, &fill, brush);
            DeleteObject(brush);
        }
        DrawBevelFrame(rect, kind, 0, picture ? 1 : 0, 1);
        // Paints one row just below the header, where the page's top edge runs, so that header and
        // page join in the tab's colour.
        if (current && dc) {
            HBRUSH brush = CreateSolidBrush(colour);
            RECT join{rect.left + 1, rect.bottom, rect.left + 1 + (rect.right - rect.left - 1), rect.bottom + 1};
            FillRect(dc, &join, brush);
            DeleteObject(brush);
        }
    } else {
        DrawBevelFrame(rect, kind, 1, picture ? 1 : 0, 0);
    }
    RECT content = rect;
    content.right -= HeaderSlant(rect.bottom - rect.top);
    if (picture) content.top += 2;
    if (tab->GetIconID() != 0) {
        RECT icon{};
        if (GetPictureResourceBounds(&icon, tab->GetIconID(), 0) != 0) {
            const int margin = current ? 6 : 3;
            // A picture taller than the tab is drawn smaller, keeping its proportions, so that it
            // stays inside the tab.
            const SIZE fitted = FitIconToHeight(icon, TabIconHeight(rect.bottom - rect.top, picture));
            // The icon may not run past the header's content when the headers have been narrowed;
            // the title then takes what is left to its right.
            const int w = std::min<int>(fitted.cx, content.right - content.left - margin);
            const int h = fitted.cy;
            const int x = content.left + margin;
            const int y = (content.bottom + content.top - h - 1) / 2;
            DrawIconResource(RECT{x, y, x + w, y + h}, tab->GetIconID(), (flags & kTabDisabled) ? 0x800 : 0);
            content.left = x + w;
        }
    }
    // The text is drawn one pixel right and down, then again in place in the shadow colour, which
    // makes it look engraved. This goes before the tab's own text colour.
    if (flags & kTabDisabled) {
        SetForeColorRGB(GetSysColorEx(30));
        DrawTextBox(title, length, RECT{content.left + 1, content.top + 1, content.right + 1, content.bottom + 1}, 1);
        SetForeColorRGB(GetSysColor(COLOR_BTNSHADOW));
        DrawTextBox(title, length, content, 1);
        SetForeColorRGB(GetSysColorEx(31));
    } else if (own) {
        const uint32_t fore = tab->GetForeClr();
        const COLORREF saved = SetForeColorRGB(RGB((fore >> 24) & 0xFF, (fore >> 16) & 0xFF, (fore >> 8) & 0xFF));
        DrawTextBox(title, length, content, 1);
        SetForeColorRGB(saved);
    } else {
        DrawTextBox(title, length, content, 1);
    }
}

// ---------------------------------------------------------------------------------------------
// CSingleTabGroup

CSingleTabGroup::CSingleTabGroup() { hTabTitle_ = AllocHandle(0); }

CSingleTabGroup::~CSingleTabGroup() { FreeHandle(&hTabTitle_); }

const PropertyTableEntry* CSingleTabGroup::GetPropertyTable() const { return kSingleTabTable; }

bool CSingleTabGroup::IsClass(int32_t classId) const { return classId == 66 || CGroup::IsClass(classId); }

// Null for a tab that is not inside a CMainTabGroup, for example one not yet added. Callers then
// skip the header layout.
CMainTabGroup* CSingleTabGroup::TabParent() const {
    CGroup* p = GetParent();
    return p && p->IsClass(63) ? static_cast<CMainTabGroup*>(p) : nullptr;
}

// The base call comes first because the test below needs the new attributes. Taking own colours
// away also resets both colours to 0.
StatusCode CSingleTabGroup::SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) {
    const StatusCode st = CGroup::SetProperty(id, data, length, sourceType);
    if (id == 3) {
        // a tab with its own colours paints its own page
        if (attrs_ & kBoxOwnColours) {
            attrs_ |= kBoxTransparent;
        } else {
            foreClr_ = backClr_ = 0;
            attrs_ &= ~kBoxTransparent;
        }
    }
    return st;
}

StatusCode CSingleTabGroup::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    // A tab read on its own (a pasted tab) gets a fresh id unless its id was given on purpose.
    if (!owner && id_ < 1000) id_ = 0;
    return CGroup::AttachToOwner(owner, moreFollows);
}

// A tab's value is its icon id. A hook result of 1 means the form has dealt with it, and 0 means
// the value is stored here. With other results nothing is stored, but the headers are still laid
// out again.
StatusCode CSingleTabGroup::SetValue(int32_t value) {
    if (CBoxFormLink* form = GetForm()) {
        const int hook = form->SetValueHook(this, value);
        if (hook == 1) return 1;
        if (hook == 0) {
            if (iconId_ == value) return 1;
            iconId_ = static_cast<int16_t>(value);
        }
    } else {
        if (iconId_ == value) return 1;
        iconId_ = static_cast<int16_t>(value);
    }
    if (CMainTabGroup* parent = TabParent()) parent->LayoutTabs();
    return 1;
}

// Replaces the title and lays out the headers for its new width. A length of 0 is allowed with
// null bytes and empties the title. Refusals also return 0, so that result alone does not tell the
// two apart.
StatusCode CSingleTabGroup::SetData(const void* bytes, int32_t length) {
    if (length < 0 || (length > 0 && !bytes)) return 0;
    if (!hTabTitle_) hTabTitle_ = AllocHandle(0);
    if (!hTabTitle_ || SetHandleBytes(bytes, hTabTitle_, static_cast<uint32_t>(length)) != 0) return 0;
    if (CMainTabGroup* parent = TabParent()) parent->LayoutTabs();
    return length;
}

// Copies at most capacity bytes and adds no closing zero. GetDataLength gives the full length.
int32_t CSingleTabGroup::GetData(void* buffer, int32_t capacity) {
    const uint32_t length = GetHandleLength(hTabTitle_);
    if (!buffer || capacity <= 0 || length == 0) return 0;
    const uint32_t n = std::min<uint32_t>(length, static_cast<uint32_t>(capacity));
    const void* p = LockHandle(hTabTitle_);
    if (!p) return 0;
    std::memcpy(buffer, p, n);
    UnlockHandle(hTabTitle_);
    return static_cast<int32_t>(n);
}

int32_t CSingleTabGroup::GetDataLength() { return static_cast<int32_t>(GetHandleLength(hTabTitle_)); }

// Inside a group this goes through the parent, which first brings another tab to the front if this
// one is current. Setting the bit directly would miss that step.
void CSingleTabGroup::SetDisabled(bool on) {
    CMainTabGroup* parent = TabParent();
    if (!parent) {
        CGroup::SetDisabled(on);
        return;
    }
    const int index = parent->IndexOf(this);
    if (on) parent->DisableTab(index, true);
    else parent->EnableTab(index, true);
}

// Fills the page with the tab's own colour if it has one, then draws the children clipped to the
// page so that they cannot paint over headers or neighbours.
void CSingleTabGroup::Draw(int how) {
    if (IsHidden()) return;
    HDC dc = GetCurrentDrawingContext();
    if ((attrs_ & kBoxOwnColours) && dc) {
        const COLORREF colour = RGB((backClr_ >> 24) & 0xFF, (backClr_ >> 16) & 0xFF, (backClr_ >> 8) & 0xFF);
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &absRect_, brush);
        DeleteObject(brush);
    }
    RECT saved{};
    GetClipRect(&saved);
    RECT clip{std::max(saved.left, absRect_.left), std::max(saved.top, absRect_.top),
              std::min(saved.right, absRect_.right), std::min(saved.bottom, absRect_.bottom)};
    // If the page lies outside the old clip, the intersection comes out reversed: a clip of 0..100
    // and a page of 150..200 give left 150 and right 100. It is collapsed to an empty rectangle
    // here.
    if (clip.right < clip.left) clip.right = clip.left;
    if (clip.bottom < clip.top) clip.bottom = clip.top;
    SetClipRect(&clip);
    CGroup::Draw(how);
    // The clip is shared by whatever is drawn next, so the saved one must be put back.
    SetClipRect(&saved);
}

void CSingleTabGroup::UpdateAbsoluteRects() {
    CGroup::UpdateAbsoluteRects();
    contentRect_ = RECT{absRect_.left + 1, absRect_.top + 1, absRect_.right - 1, absRect_.bottom - 1};
}

// Opens an edit pane over the given rectangle and loads the title. Text and key filter are set
// only once the control exists. If it cannot be created, the pane is deleted here and null is
// returned.
CInputPane* CSingleTabGroup::CreateTitleEditor(const RECT& rect) {
    CPane* window = GetWindow();
    if (!window) return nullptr;
    SelectFont();
    auto* editor = new CEditPane();
    editor->CInputPane::SetEditable(true);
    RECT r = rect;
    if (editor->CreateControl(kTitleEditorId, attrs_, &r, window, window) != 0) {
        delete editor;
        return nullptr;
    }
    char title[kTabTitleMax];
    const int32_t length = TitleOf(this, title);
    editor->SetText(title, length);
    editor->SetKeyFilter(kTitleEditorKeys);
    return editor;
}

// Copies the editor's text into the title handle and returns 0, or an error code. It does not lay
// out the headers; CMainTabGroup::EndEdit does that afterwards.
int CSingleTabGroup::EndEdit(CInputPane* editor) {
    if (!editor) return 6001;
    const int32_t length = editor->GetTextLength();
    if (length < 0) return 6001;
    if (!hTabTitle_) hTabTitle_ = AllocHandle(0);
    if (const StatusCode st = SetHandleLength(hTabTitle_, static_cast<uint32_t>(length)); st != 0) return st;
    auto* bytes = static_cast<char*>(LockHandle(hTabTitle_));
    if (!bytes && length > 0) return 6001;
    std::string text(static_cast<size_t>(length), '\0');
    const int32_t got = length > 0 ? std::clamp(editor->GetText(text.data(), length), 0, length) : 0;
    if (got > 0) std::memcpy(bytes, text.data(), static_cast<size_t>(got));
    UnlockHandle(hTabTitle_);
    // The handle was sized for the announced length and is now cut to what was really read: 12
    // announced and 10 read leave 10 bytes. It is unlocked before its size changes.
    SetHandleLength(hTabTitle_, static_cast<uint32_t>(got));
    return 0;
}

CSingleTabGroup* CSingleTabGroup::SelectInParent() {
    CMainTabGroup* parent = TabParent();
    return parent ? parent->SelectTabBox(this) : nullptr;
}

// Must run before forms with tab groups are read, so that class numbers 63 and 66 can be turned
// into objects.
void InstallTabGroupFactories() {
    InstallFrameworkClassFactory(63, "CMainTabGroup", &MakeMainTabGroup);
    InstallFrameworkClassFactory(66, "CSingleTabGroup", &MakeSingleTabGroup);
}

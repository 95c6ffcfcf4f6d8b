// The status bar's parts and drawing, the navigation bar's rows and strip, and the bar forms'
// factories.
#include "fields/status_nav_bars.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fields/button.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/icon_resources.h"
#include "graphics/drawing/theme_state.h"
#include "platform/gdi/gdi.h"
#include "runtime/services/settings.h"
#include "runtime/resource_hooks.h"
#include "windows/application.h"
#include "windows/group.h"
#include "windows/menu_state.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Lays out, updates and draws two kinds of bar form. The status bar finds its boxes by command
// number in RebuildBar, and SetPart then routes texts and progress records to them, trading width
// between neighbours as parts appear and go. The navigation bar stacks its boxes as rows in
// LayoutButtons and puts those that no longer fit into a strip of small cells at the bottom;
// UpdateOverflow, which must run after it, hides the cells past the edge and stores the count that
// NavBarPaneBox::Draw reads. The end registers the factories for making these forms.
const PropertyTableEntry kStatusTable[] = {
    {"StatusBarForm", propCString, 0, 0, 57},
    {"", 0, 0, 0, 0},
};
const PropertyTableEntry kNavTable[] = {
    {"NavBarForm", propCString, 0, 0, 107},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

// The status bar whose busy period has just ended: its message box waits for the bar's next
// drawing instead of being redrawn on its own.
StatusBarForm* gEndedBusyBar = nullptr;

// Rows stop kRowHeight above the bar's bottom, and the strip fills the last kStripHeight of that
// space, so the strip must not become taller than a row.
constexpr int kRowHeight = 32;
constexpr int kStripHeight = 30;
constexpr int kStripOverflowWidth = 15;


// A missing box and a failed read both give 0, which a caller cannot tell from a stored 0.
int32_t LongProperty(CBox* box, int32_t id) {
    if (!box) return 0;
    int32_t value = 0, length = 4;
    if (box->GetProperty(id, &value, &length, propLong) != 0) return 0;
    return value;
}

void SetLong(CBox* box, int32_t id, int32_t value) {
    if (box) box->SetProperty(id, &value, 4, propLong);
}

// The left edge stays, so the box grows or shrinks towards its right neighbour. The absolute
// rectangles follow from the bounds and are worked out again. The box must not be null.
void MoveRight(CBox* box, int right) {
    RECT b = box->Bounds();
    b.right = right;
    box->SetBounds(b);
    box->UpdateAbsoluteRects();
}

bool IsNavButton(CBox* box) {
    if (!box) return false;
    const int32_t c = box->GetClassId();
    return c == 35 || c == 44 || c == 46 || c == 98 || box->IsClass(35);
}

// Icons of 12000 and above have small forms 1000 below them, when those exist.
void UseSmallerIcon(CButton* button) {
    // An id of 12500 becomes 11500 if that picture exists. It is then below 12000, so the next
    // layout does not lower it again.
    if (button->resourceId_ < 12000) return;
    RECT r{};
    if (GetPictureResourceBounds(&r, button->resourceId_ - 1000, 0)) button->resourceId_ -= 1000;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// StatusBarForm

StatusBarForm::StatusBarForm(BarSlot* holder, intptr_t target) : ToolBarForm(holder, target) { position_ = kBarStatus; }

StatusBarForm::~StatusBarForm() {
    // Without this the global would go on pointing at a destroyed bar, and a new bar at the same
    // address would be taken for it.
    if (gEndedBusyBar == this) gEndedBusyBar = nullptr;
}

const PropertyTableEntry* StatusBarForm::GetPropertyTable() const { return kStatusTable; }
bool StatusBarForm::IsClass(int32_t classId) const { return classId == 57 || ToolBarForm::IsClass(classId); }

void StatusBarForm::GetFirstBoxOffset(int* x, int* y) {
    *x = 2;
    *y = 2;
}

void StatusBarForm::GetExtraMargin(int* dx, int* dy) {
    if (dx) *dx = 2;
    if (dy) *dy = 2;
}

void StatusBarForm::ClearBoxes() {
    ToolBarForm::ClearBoxes();
    // These point into the box tree that the base class clears; SetPart takes null as a part that
    // is absent.
    messageBox_ = progressBox_ = thirdBox_ = nullptr;
}

// Finds the parts again and sizes the root to reach the furthest right and bottom edges of its
// children. If two boxes carry the same command number, the first one is used.
void StatusBarForm::RebuildBar(int, bool) {
    if (!root_) return;
    int width = 0, height = 0;
    messageBox_ = progressBox_ = thirdBox_ = nullptr;
    for (CBox* box : ToolBarForm::ChildrenOf(root_)) {
        box->SetStateFlag(0x4, true);
        const RECT& b = box->Bounds();
        width = std::max(width, static_cast<int>(b.right));
        height = std::max(height, static_cast<int>(b.bottom));
        if (box->Cmd() == 2 && !messageBox_) messageBox_ = box;
        else if (box->Cmd() == 3 && !progressBox_) progressBox_ = box;
        else if (box->Cmd() == 5 && !thirdBox_) thirdBox_ = box;
    }
    barWidth_ = width;
    barHeight_ = height;
    root_->SetBounds(RECT{0, 0, width, height});
    root_->UpdateAbsoluteRects();
    savedStateChanged_ = false;
}

int32_t StatusBarForm::ProgressValue() const { return LongProperty(progressBox_, 11); }
int32_t StatusBarForm::ProgressMaximum() const { return LongProperty(progressBox_, 22); }

// message_ holds its length in byte 0 and the text after it, so a message has at most 255
// characters.
std::string StatusBarForm::Message() const { return std::string(reinterpret_cast<const char*>(message_ + 1), message_[0]); }

// The part number decides what data points to: a length-prefixed text for 2 and 4, a StatusRecord
// for 3 and 5. A part whose boxes are absent is ignored.
void StatusBarForm::SetPart(int part, const void* data) {
    const auto* text = static_cast<const unsigned char*>(data);
    switch (part) {
    case 2:
        if (!messageBox_) return;
        // Copies the length byte as well. A null text keeps the stored message and shows it again,
        // which brings it back after part 4 has shown something else.
        if (text) std::memcpy(message_, text, static_cast<size_t>(text[0]) + 1);
        messageBox_->SetData(message_ + 1, message_[0]);
        // Right after a busy period the redraw is left to the bar's next Draw, which clears
        // gEndedBusyBar.
        if (gEndedBusyBar != this) messageBox_->Invalidate(7);
        return;
    case 4:
        if (!messageBox_) return;
        // Shown without touching message_, so Message() still returns the text last set through
        // part 2.
        messageBox_->SetData(text ? text + 1 : nullptr, text ? text[0] : 0);
        messageBox_->Invalidate(7);
        return;
    case 3: {
        if (!messageBox_ || !progressBox_) return;
        const auto* record = static_cast<const StatusRecord*>(data);
        if (!record) {
            SetLong(progressBox_, 11, 0);
            progressBox_->Invalidate(7);
            return;
        }
        // Kind 2 starts a busy period and kind 1 ends it. With the gauge at 200..300 the message's
        // right edge goes to 199 at the start and back to 300 at the end.
        if (record->kind == 2) {
            // Marked before its bounds shrink, so that the area it gives up to the gauge is
            // redrawn too.
            messageBox_->Invalidate(7);
            SetBoxVisible(progressBox_, true);
            MoveRight(messageBox_, progressBox_->Bounds().left - 1);
            progressBox_->Invalidate(7);
        } else if (record->kind == 1) {
            progressBox_->Invalidate(7);
            SetBoxVisible(progressBox_, false);
            MoveRight(messageBox_, progressBox_->Bounds().right);
            messageBox_->Invalidate(7);
            gEndedBusyBar = this;
        } else if (record->kind == 0) {
            int32_t done = record->done;
            // A negative total leaves the gauge's maximum as it is. Total 200 with done 50 sets
            // both; zeros on a gauge at 7 move it to 8.
            if (record->total >= 0) SetLong(progressBox_, 22, record->total);
            // Repeated {0, 0, 0} records make the gauge advance by one each time.
            if (record->total == 0 && record->done == 0) {
                const int32_t current = ProgressValue();
                // Stops at the largest value instead of overflowing.
                done = current == INT32_MAX ? current : current + 1;
            }
            SetLong(progressBox_, 11, done);
            progressBox_->Invalidate(7);
        }
        return;
    }
    case 5: {
        if (!thirdBox_ || !progressBox_ || !data) return;
        const bool show = static_cast<const StatusRecord*>(data)->kind == 1;
        // Nothing changes when the box is already in the wanted state, which spares a redraw.
        if (show == !thirdBox_->IsHidden()) return;
        SetBoxVisible(thirdBox_, show);
        // The third box takes its room from the gauge, not from the message: with the third box at
        // 300..320 the gauge ends at 299 while it shows and at 320 while it is hidden.
        MoveRight(progressBox_, show ? thirdBox_->Bounds().left - 1 : thirdBox_->Bounds().right);
        thirdBox_->Invalidate(7);
        progressBox_->Invalidate(7);
        return;
    }
    default:
        return;
    }
}

void StatusBarForm::MouseDown(int x, int y) {
    if (CView* window = GetBarWindow(); window && !window->IsActive()) window->BringToFront();
    ToolBarForm::MouseDown(x, y);
}

void StatusBarForm::AdjustCursor(int x, int y) {
    CBox* box = root_ ? root_->FindBoxAt(x, y, nullptr, nullptr, 0) : nullptr;
    if (box && (box == messageBox_ || box == progressBox_ || box == thirdBox_)) {
        SetCursorById(kCursorArrow);
        return;
    }
    ToolBarForm::AdjustCursor(x, y);
}

void StatusBarForm::Draw(const RECT& rect) {
    ToolBarForm::Draw(rect);
    RECT r{};
    GetLocalClientRect(&r);
    // Drawn after the base class so that its painting does not cover the two edge lines.
    DrawColoredLine(r.left, r.top, r.right, r.top, SystemColourWord(COLOR_BTNSHADOW), 1);
    DrawColoredLine(r.left, r.top + 1, r.right, r.top + 1, SystemColourWord(COLOR_BTNHIGHLIGHT), 1);
    if (gEndedBusyBar == this) gEndedBusyBar = nullptr;
}

void StatusBarForm::ResizeBy(int dx, int dy) {
    ToolBarForm::ResizeBy(dx, dy);
    // RebuildBar measures these from the boxes; between rebuilds they follow the frame by the same
    // amounts.
    barWidth_ += dx;
    barHeight_ += dy;
}

void StatusBarForm::UpdateMenus() {
    if (!gMenuBar || !userHideable_) return;
    // The exchange happens only while 652 is there and 653 is not, so repeated calls do not
    // replace the item again.
    if (!gMenuBar->HasItem(653) && gMenuBar->HasItem(652)) {
        std::string text;
        HookedListString(1700, 8, &text);
        gMenuBar->ReplaceItem(652, 653, text);
    }
    gMenuBar->EnableItem(653);
}

// ---------------------------------------------------------------------------------------------
// NavBarForm

void NavBarPaneBox::Draw(int how) {
    auto* bar = dynamic_cast<NavBarForm*>(GetWindow());
    const std::vector<CBox*> boxes = ToolBarForm::ChildrenOf(this);
    if (!bar || boxes.empty()) {
        CPaneBox::Draw(how);
        return;
    }
    CPaneBox::Draw(how);
    RECT r{};
    bar->GetLocalClientRect(&r);
    const uint32_t orange = 0xFF962D00;
    DrawColoredLine(r.left, r.top, r.right, r.top, orange, 1);
    int y = r.top;
    const size_t count = boxes.size();
    for (size_t i = 0; i < count; ++i) {
        // Boxes with command 999 take no row here, just as LayoutButtons gives them no place.
        if (boxes[i]->Cmd() == 999) continue;
        // The last box is exempt, matching LayoutButtons, which gives it a row if no strip has
        // begun by then.
        if (y + 1 + kRowHeight > r.bottom - kRowHeight && i + 1 < count) {
            FillSystemGradient(RECT{r.left, y + 1, r.right, r.bottom});
            if (overflowCount >= 1) {
                // Uses the same width that UpdateOverflow keeps free, so the button does not lie
                // over a visible cell.
                overflowRect = RECT{r.right - kStripOverflowWidth, r.bottom - kStripHeight, r.right, r.bottom};
                DrawOverflowButton(overflowRect);
            }
            break;
        }
        y += kRowHeight;
        DrawColoredLine(r.left, y, r.right, y, orange, 1);
    }
    // Comes after the gradient, which would otherwise cover the strip's cells.
    DrawChildren();
}

NavBarForm::NavBarForm(BarSlot* holder, intptr_t target) : ToolBarForm(holder, target) { position_ = kBarNavigation; }

const PropertyTableEntry* NavBarForm::GetPropertyTable() const { return kNavTable; }
bool NavBarForm::IsClass(int32_t classId) const { return classId == 107 || ToolBarForm::IsClass(classId); }

CPaneBox* NavBarForm::CreateRootBox() { return new NavBarPaneBox(); }

void NavBarForm::GetFirstBoxOffset(int* x, int* y) {
    *x = 10;
    *y = 2;
}

void NavBarForm::RebuildBar(int, bool) {
    if (!root_) return;
    // The order matters: UpdateOverflow reads the stripIndex_ and the cell bounds that this call
    // sets.
    LayoutButtons(-1);
    UpdateOverflow();
    savedStateChanged_ = false;
}

// First makes the bar fill its parent's client area, then places the boxes from top to bottom.
// With a bar 200 high and boxes of up to 32, rows start at 2, 35, 68, 101 and 134; a sixth would
// end at 199, past the limit of 168, and begins the strip unless it is the last box.
void NavBarForm::LayoutButtons(int) {
    RECT parentArea{0, 0, 0, 0};
    if (CView* parent = GetParent()) parent->GetLocalClientRect(&parentArea);
    const int width = parentArea.right - parentArea.left, height = parentArea.bottom - parentArea.top;
    if (width > 0 && height > 0) {
        RECT frame{};
        GetFrame(&frame);
        if (frame.left != 0 || frame.top != 0 || frame.right != width || frame.bottom != height) {
            // The flag makes an AdjustScrollBars call caused by the new frame return at once. The
            // old value is put back rather than false, because AdjustScrollBars itself calls this
            // method with the flag set.
            const bool saved = relayingOut_;
            relayingOut_ = true;
            CForm::SetFrame(RECT{0, 0, width, height});
            relayingOut_ = saved;
        }
    }
    RECT frame{};
    GetFrame(&frame);
    const int barW = frame.right - frame.left, barH = frame.bottom - frame.top;
    const std::vector<CBox*> boxes = ToolBarForm::ChildrenOf(root_);
    stripIndex_ = -1;
    if (boxes.empty()) return;
    barWidth_ = barHeight_ = 0;
    int fx = 0, fy = 0;
    GetFirstBoxOffset(&fx, &fy);
    int nextTop = fy;
    int stripX = 2;
    for (size_t i = 0; i < boxes.size(); ++i) {
        CBox* box = boxes[i];
        if (box->Cmd() == 999) continue;
        auto* button = IsNavButton(box) ? dynamic_cast<CButton*>(box) : nullptr;
        if (stripIndex_ < 0) {
            if (button) {
                button->btnTextPosition_ = 0;
                // Set before GetBestSize, since the icon size and the wrapping can change the
                // height the row needs.
                button->SetIconSize(24, 24);
                button->SetAttrs(button->Attrs() & ~(kBoxWrap | kBoxCentred));
            }
            RECT best{0, 0, 0, 0};
            if (!box->GetBestSize(&best, 0, 0)) best = RECT{0, 0, 0, kRowHeight};
            const int rowHeight = std::max(kRowHeight, static_cast<int>(best.bottom - best.top));
            const RECT row{0, nextTop, barW, nextTop + rowHeight};
            const bool fits = row.bottom <= barH - kRowHeight;
            if (fits || i + 1 == boxes.size()) {
                if (button) {
                    button->SetShowsText(true);
                    button->SetCentred(false);
                    button->SetAttrs((button->Attrs() & ~(kBoxWrap | kBoxCentred)) | kBoxBold);
                    UseSmallerIcon(button);
                }
                box->SetStateFlag(0x4, true);
                // UpdateOverflow may have hidden this box while it was a cell of the strip.
                if (box->IsHidden()) box->SetVisible(true);
                box->SetBounds(row);
                barWidth_ = std::max(barWidth_, static_cast<int>(row.right));
                barHeight_ = std::max(barHeight_, static_cast<int>(row.bottom));
                nextTop = row.bottom + 1;
                continue;
            }
            if (button) button->SetShowsText(false);
            // The box that did not fit is not skipped: control runs on into the strip code below
            // and makes it the first cell. Later boxes go straight there.
            stripIndex_ = static_cast<int32_t>(i);
        }
        // A cell of the strip along the bar's bottom, with a small icon.
        box->SetStateFlag(0x4, true);
        if (button) {
            button->SetShowsText(false);
            button->SetIconSize(16, 16);
            button->SetAttrs(button->Attrs() & ~(kBoxBold | 0x20000000u));
            UseSmallerIcon(button);
        }
        RECT best{0, 0, 0, 0};
        if (!box->GetBestSize(&best, 0, 0)) best = RECT{0, 0, 0, 0};
        // Cells are at least 32 wide and touch each other, so small icons give 2..34, 34..66 and
        // so on. They may run past the bar's right edge, which UpdateOverflow deals with.
        const int cellWidth = std::max(32, static_cast<int>(best.right - best.left));
        const RECT cell{stripX, barH - kStripHeight, stripX + cellWidth, barH};
        box->SetBounds(cell);
        stripX = cell.right;
        barWidth_ = std::max(barWidth_, static_cast<int>(cell.right));
        barHeight_ = std::max(barHeight_, static_cast<int>(cell.bottom));
    }
    root_->SetBounds(RECT{0, 0, barW, barH});
    root_->UpdateAbsoluteRects();
    // Six boxes give 193. GetLayoutHints reports this as the maximum height, so it is stored
    // before the parent is asked to arrange its bars.
    contentHeight_ = root_ ? static_cast<int32_t>(boxes.size()) * kRowHeight + 1 : 400;
    heightKnown_ = true;
    if (contentHeight_ < height)
        if (CView* parent = GetParent()) parent->ArrangeBars(0, 0);
    Invalidate();
}

void NavBarForm::UpdateOverflow() {
    ToolBarPaneBox* root = dynamic_cast<ToolBarPaneBox*>(root_);
    if (!root) return;
    int32_t count = 0;
    if (stripIndex_ >= 0) {
        RECT frame{};
        GetFrame(&frame);
        const int width = frame.right - frame.left;
        const std::vector<CBox*> boxes = ToolBarForm::ChildrenOf(root);
        int limit = width;
        // Room for the overflow button is kept only when something overflows. At width 100, cells
        // ending at 34, 66, 98 and 130 lower the limit to 85, so the last two are hidden and the
        // count is 2.
        if (!boxes.empty() && boxes.back()->Bounds().right > width) limit -= kStripOverflowWidth;
        for (size_t i = static_cast<size_t>(stripIndex_); i < boxes.size(); ++i) {
            const bool hide = boxes[i]->Bounds().right > limit;
            if (hide) ++count;
            if (hide != boxes[i]->IsHidden()) boxes[i]->SetVisible(!hide);
        }
    }
    root->overflowCount = count;
}

void NavBarForm::AdjustScrollBars() {
    ToolBarForm::AdjustScrollBars();
    // Laying out can change the frame and lead back here; the flag ends that recursion.
    if (relayingOut_) return;
    relayingOut_ = true;
    RECT frame{};
    GetFrame(&frame);
    LayoutButtons(-1);
    UpdateOverflow();
    if (ToolBarPaneBox* root = dynamic_cast<ToolBarPaneBox*>(root_); root && root->overflowCount > 0) Invalidate();
    SetSizing(0, 0);
    relayingOut_ = false;
}

void NavBarForm::GetLayoutHints(int32_t* mode, int32_t* preferred, int32_t* minimum, int32_t* maximum) const {
    int32_t stored = 0;
    CPane::GetLayoutHints(nullptr, &stored, nullptr, nullptr);
    if (mode) *mode = 2;
    // A stored preferred height wins. Otherwise the present height is used, or contentHeight_
    // while there is no root box. Mode 2 has the bit that CSplitBar::LimitPanes looks for, so a
    // split bar records a dragged height for this bar.
    if (preferred) *preferred = stored > 0 ? stored : (root_ ? paneRect_.bottom - paneRect_.top : contentHeight_);
    if (minimum) *minimum = 32;
    if (maximum) *maximum = contentHeight_;
}

bool NavBarForm::IsVertical(int, int y) {
    // Rows are vertical for dropping; the strip is horizontal.
    RECT frame{};
    GetFrame(&frame);
    const int barH = frame.bottom - frame.top;
    return stripIndex_ < 0 || y < barH - kStripHeight;
}

// Gives a mark 6 thick at the nearest place to insert a box: between rows, or beside a cell of the
// strip. The result is empty when the point is in the strip's band but on no cell.
RECT NavBarForm::CaretRect(POINT point) {
    RECT frame{};
    GetFrame(&frame);
    const int barW = frame.right - frame.left, barH = frame.bottom - frame.top;
    if (IsVertical(point.x, point.y)) {
        int fx = 0, fy = 0;
        GetFirstBoxOffset(&fx, &fy);
        // Rounds to the nearest gap at a pitch of 33. For y = 40, (40 - 2 + 16) / 33 is 1, so the
        // mark is centred on 35. Points above the first row give gap 0.
        const int k = std::max(0, (point.y - fy + (kRowHeight + 1) / 2) / (kRowHeight + 1));
        const int y = fy + k * (kRowHeight + 1);
        return RECT{0, y - 3, barW, y + 3};
    }
    for (CBox* box : ToolBarForm::ChildrenOf(root_)) {
        const RECT& b = box->Bounds();
        if (point.x < b.left || point.x >= b.right || b.top < barH - kStripHeight) continue;
        // The half of the cell under the pointer picks the side: in a cell 34..66, x = 40 gives
        // the left edge and x = 60 the right.
        const int x = point.x < (b.left + b.right) / 2 ? b.left : b.right;
        return RECT{x - 3, b.top, x + 3, b.bottom};
    }
    return RECT{0, 0, 0, 0};
}

void NavBarForm::MarkBarMenus() {
    if (!gMenuBar) return;
    if (customisable_) {
        gMenuBar->EnableItem(670);
        if (BoxUnderMouse()) gMenuBar->EnableItem(672);
    }
    if (loaded_) gMenuBar->EnableItem(661);
}

void NavBarForm::UpdateMenus() {
    if (!gMenuBar) return;
    if (userHideable_) MarkBarMenus();
}

// ---------------------------------------------------------------------------------------------
// Factories

namespace {

CPropertyRoot* MakeToolBar() { return new ToolBarForm(); }
CPropertyRoot* MakeStatusBar() { return new StatusBarForm(); }
CPropertyRoot* MakeNavBar() { return new NavBarForm(); }

// Makes the form for a bar position and hands it to the caller; an unknown position gives null.
CBarForm* MakeBarFormFor(int position, BarSlot* holder, intptr_t target) {
    switch (position) {
    case kBarTool: return new ToolBarForm(holder, target);
    case kBarSecondary: return new SecondaryBarForm(holder, target);
    case kBarNavigation: return new NavBarForm(holder, target);
    case kBarStatus: return new StatusBarForm(holder, target);
    default: return nullptr;
    }
}

}  // namespace

// The ids must match the first rows of the property tables and the IsClass tests. The maker set
// last serves creation by position, which also covers SecondaryBarForm.
void InstallBarFormFactories() {
    InstallFrameworkClassFactory(45, "ToolBarForm", &MakeToolBar);
    InstallFrameworkClassFactory(57, "StatusBarForm", &MakeStatusBar);
    InstallFrameworkClassFactory(107, "NavBarForm", &MakeNavBar);
    SetBarFormMaker(&MakeBarFormFor);
}

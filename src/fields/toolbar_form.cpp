// ToolBarForm: building from a request, button cells and layout, the overflow and its menu, drawing,
// button states from the command state, mouse, keys and the bar's commands. Dropped links,
// inserted buttons and saved bar items are in toolbar_items.cpp.
#include "fields/toolbar_form.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fields/button.h"
#include "files/resources/resource_chain.h"
#include "graphics/drawing/classic_controls.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/icon_resources.h"
#include "graphics/drawing/theme_state.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/menu.h"
#include "runtime/resource_hooks.h"
#include "windows/application.h"
#include "windows/group.h"
#include "windows/menu_state.h"
#include "windows/tbwind.h"
#include "windows/timer_task.h"
#include "windows/window_utils.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Builds a bar of boxes from a BarSpec, lays them out in cells, hides those that do not fit behind
// an overflow menu and turns clicks and keys into commands. RebuildBar is the centre:
// PrepareButton settles labels and label height, LayoutButtons turns them into bounds, and
// UpdateOverflow hides boxes by those bounds, so the three must run in that order. The count left
// in the root box drives the overflow button and its hit test. RefreshButtons copies enabled and
// checked states from a menu bar to the boxes, and previous_ keeps the view to which focus and
// some commands return.
const PropertyTableEntry kToolBarTable[] = {
    {"ToolBarForm", propCString, 0, 0, 45},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

// Drawing, hit test, invalidation and the layout limit all use this width and have to agree on the
// strip at the right end.
constexpr int kOverflowWidth = 16;
constexpr int16_t kOverflowIcon = 11670;
constexpr int16_t kBarTextList = 1700;

// Accepts null, so the result of BoxUnderMouse can be passed without a check.
bool IsButtonLike(CBox* box) { return box && box->IsClass(35); }

// A single callback for all bars; null means nobody is told about hovering.
BarHoverProc gHoverProc = nullptr;


}  // namespace

void SetBarHoverProc(BarHoverProc proc) { gHoverProc = proc; }

// Returns a snapshot of the direct children, skipping null entries; a null group gives an empty
// list. The boxes still belong to the group, and later insertions or removals do not show in the
// list.
std::vector<CBox*> ToolBarForm::ChildrenOf(CGroup* group) {
    std::vector<CBox*> boxes;
    if (!group) return boxes;
    for (int32_t i = 0; i < group->CountChildren(); ++i)
        if (CBox* b = group->GetChild(i)) boxes.push_back(b);
    return boxes;
}

// ---------------------------------------------------------------------------------------------
// The root box

void ToolBarPaneBox::DrawOverflowButton(const RECT& rect) {
    DrawPushButton(nullptr, rect, 0, 1, 0, 0, 0, nullptr, nullptr, 0);
    // Centres a 16 by 16 icon: in a strip 16 wide and 40 high it starts at the left edge, 12 below
    // the top.
    RECT icon{rect.left + (rect.right - rect.left - 16) / 2, rect.top + (rect.bottom - rect.top - 16) / 2, 0, 0};
    icon.right = icon.left + 16;
    icon.bottom = icon.top + 16;
    DrawIconResource(icon, kOverflowIcon, 0);
}

void ToolBarPaneBox::Draw(int how) {
    CPaneBox::Draw(how);
    CPane* pane = GetWindow();
    // Runs after the boxes are drawn, so the button lies over them. overflowRect records where it
    // was last painted, and AdjustScrollBars uses that to erase the old place after a resize.
    if (overflowCount >= 1 && pane) {
        RECT local{};
        pane->GetLocalClientRect(&local);
        overflowRect = RECT{local.right - kOverflowWidth, local.top, local.right, local.bottom};
        DrawOverflowButton(overflowRect);
    } else {
        overflowRect = RECT{0, 0, 0, 0};
    }
}

// ---------------------------------------------------------------------------------------------
// Construction and building

// A bar is the window's controls, not its content: printing the window leaves it out.
ToolBarForm::ToolBarForm(BarSlot* holder, intptr_t target) : CBarForm(holder, target) { SetPrintable(false); }

ToolBarForm::~ToolBarForm() = default;

const PropertyTableEntry* ToolBarForm::GetPropertyTable() const { return kToolBarTable; }
bool ToolBarForm::IsClass(int32_t classId) const { return classId == 45 || CForm::IsClass(classId); }

CPaneBox* ToolBarForm::CreateRootBox() { return new ToolBarPaneBox(); }

// Null when there is no root box yet or it is of another type, so callers have to test the result.
ToolBarPaneBox* ToolBarForm::Root() const { return dynamic_cast<ToolBarPaneBox*>(root_); }

int32_t ToolBarForm::OverflowCount() const {
    ToolBarPaneBox* root = Root();
    return root ? root->overflowCount : 0;
}

// Returns 0 on success, the status of the failed creation, or 6001 when no root box could be made.
// An empty bar can be built again on the same form, which then keeps its pane and root box.
int ToolBarForm::CreateFromSpec(int32_t barId, const BarSpec& request, CCommandHandler* handler, intptr_t) {
    const uint32_t attrs = request.edge == kEdgePane ? 0x7000 : 0x4000;
    CView* parent = dynamic_cast<CView*>(handler);
    const int16_t paneId = static_cast<int16_t>(barId);
    if (request.fromTemplate) {
        const int st = CreateFromTemplate(paneId, attrs, nullptr, parent, handler, MakeFourCC('Q', 'N', 't', 'b'),
                                          request.formId, "", 0);
        if (st) return st;
    } else {
        // An empty bar, filled from saved bar items.
        if (!root_) {
            const RECT none{0, 0, 0, 0};
            const int st = CreateWithFlags(paneId, attrs, &none, parent, handler);
            if (st) return st;
            root_ = CreateRootBox();
            if (!root_) return 6001;
        } else {
            // The root box survives from an earlier build, so the old boxes are taken out rather
            // than the pane being created twice.
            ClearBoxes();
        }
        root_->AttachToPane(this, editable_ != 0);
        templateId_ = request.formId;
        built_ = 1;
    }
    // A bar without a colour of its own has the button face behind its boxes.
    if (root_ && !(root_->Attrs2() & kBoxBackSet) && request.edge != kEdgePane) {
        root_->backClr_ = SystemColourWord(COLOR_BTNFACE);
        root_->SetAttrs2(root_->Attrs2() | kBoxBackSet);
    }
    // Size, edge and wrapping are inputs of the layout, so they are set before RebuildBar below.
    SetButtonSizeMode(request.sizeMode);
    SetSide(request.edge);
    position_ = request.position;
    wraps_ = request.edge == kEdgeFloating || request.edge == kEdgePane;
    // Only a bar used as a pane takes the keyboard focus.
    SetActivatable(request.edge == kEdgePane);
    // The width -1 asks for a single run without wrapping. An empty bar has no boxes to lay out at
    // this point.
    if (request.fromTemplate) RebuildBar(-1, request.mainToolBar != 0);
    return 0;
}

void ToolBarForm::SetSide(int edge) {
    edge_ = edge;
    switch (edge) {
    case kEdgeTop: SetSizing(0, 3); break;
    case kEdgeBottom: SetSizing(0, 4); break;
    case kEdgeLeft: SetSizing(1, 0); break;
    case kEdgeRight: SetSizing(2, 0); break;
    default: SetSizing(0, 0); break;
    }
}

void ToolBarForm::SetButtonSizeMode(int mode) {
    sizeMode_ = mode;
    // Modes other than 0 and 1 give 16. The new size reaches the buttons at the next layout, so a
    // caller that changes it on a filled bar has to rebuild.
    buttonSize_ = mode == 0 ? 32 : mode == 1 ? 24 : 16;
}

void ToolBarForm::GetExtraMargin(int* dx, int* dy) { CBarForm::GetExtraMargin(dx, dy); }

void ToolBarForm::GetFirstBoxOffset(int* x, int* y) {
    int fx = 2, fy = 2;
    switch (edge_) {
    case kEdgeTop:
    case kEdgeBottom: fx = 4, fy = 4; break;
    case kEdgeLeft: fx = 1, fy = 10; break;
    case kEdgeRight: fx = 3, fy = 10; break;
    default: break;
    }
    *x = fx;
    *y = fy;
}

// This is a range test, so it depends on the order of the edge constants. The layout does not use
// it but compares with the left and right edges directly.
bool ToolBarForm::IsVertical(int, int) { return edge_ >= kEdgeLeft && edge_ <= kEdgeFloating; }

// ---------------------------------------------------------------------------------------------
// Labels of commands

std::string ToolBarForm::CommandLabel(int32_t command) {
    // The command's text (item (n - 1) mod 16 + 1 of list 800 + (n - 1) div 16), this platform's
    // variant without mnemonics, without trailing dots.
    const int32_t n = command == 10000 ? 472 : command;
    // The upper bound keeps the list number within int16_t for the cast below, and the lower one
    // keeps the division and remainder from going negative.
    if (n < 1 || 800 + (n - 1) / 16 > 32767) return std::string();
    std::string text;
    if (!HookedListString(static_cast<int16_t>(800 + (n - 1) / 16), (n - 1) % 16 + 1, &text)) return std::string();
    unsigned char p[256];
    // The buffer holds a length byte followed by the text, so longer text is cut at 255 bytes. The
    // length is read again after SelectStringVariant, which works in the same buffer.
    p[0] = static_cast<unsigned char>(std::min<size_t>(text.size(), 255));
    std::memcpy(p + 1, text.data(), p[0]);
    if (!SelectStringVariant(p, 255, 0, true, 0)) return std::string();
    std::string label(reinterpret_cast<const char*>(p + 1), p[0]);
    while (!label.empty() && label.back() == '.') label.pop_back();
    return label;
}

bool ToolBarForm::CommandToolTip(int32_t command, std::string* tip) {
    const std::string label = CommandLabel(command);
    unsigned char hint[256];
    // A tip needs both a label and an accelerator. Otherwise the result is false and the caller's
    // string stays untouched; a null tip turns the call into a mere test.
    if (label.empty() || GetAcceleratorSuffix(hint, command, 255) <= 0) return false;
    if (tip) *tip = label + std::string(reinterpret_cast<const char*>(hint + 1), hint[0]);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Layout

void ToolBarForm::PrepareButton(CBox* box, bool labels) {
    if (!box) return;
    box->SetStateFlag(0x4, true);
    std::string tip;
    auto* button = dynamic_cast<CButton*>(box);
    if (!button) {
        // Boxes that are not buttons get their tip through a property, and the button settings
        // below do not apply to them.
        if (box->Cmd() && CommandToolTip(box->Cmd(), &tip))
            box->SetProperty(124, tip.data(), static_cast<int32_t>(tip.size()), propTextHandle);
        return;
    }
    button->SetAttrs(button->Attrs() & ~(kBoxWrap | kBoxFramed));
    button->defaultBtn_ = 0;
    // This goes with the sums in NextCell: in size mode 2 a label adds to the cell's width, in the
    // other modes to its height.
    button->btnTextPosition_ = sizeMode_ == 2 ? 0 : 1;
    // The argument can switch text on but never off. With false each button keeps its own setting,
    // which is how SetButtonLabels can change one button and then rebuild the bar.
    if (labels) button->SetShowsText(true);
    if (button->ShowsText()) labelsShown_ = true;
    // A button without a picture takes the one numbered after its command: command 57 gives 11057.
    // The clamp keeps large commands in int16_t, so 30000 ends at 32767 instead of wrapping to a
    // negative number.
    if (!button->IsClass(98) && button->resourceId_ == 0 && button->Cmd())
        button->resourceId_ = static_cast<int16_t>(std::clamp(button->Cmd() + 11000, -32768, 32767));
    // A button that already has text keeps it, and its tool tip is left alone as well.
    if (button->GetDataLength() == 0 && button->Cmd()) {
        const std::string label = CommandLabel(button->Cmd());
        if (!label.empty()) button->SetData(label.data(), static_cast<int32_t>(label.size()));
        if (CommandToolTip(button->Cmd(), &tip)) button->SetToolTip(tip, true);
    }
    // A negative value means not measured yet. The first button to arrive is measured for the
    // whole bar, and NextCell adds that one height to the cells.
    if (labelHeight_ < 0) {
        BeginDraw();
        button->SelectFont();
        RECT text{};
        labelHeight_ = button->CalcTextRect(RECT{0, 0, 1000, 1000}, &text);
        EndDraw();
    }
}

// The cursor is the previous cell, and the new one starts one pixel past it, to the right or, on a
// left or right bar, below. With buttons of 24 and a cursor ending at 3, the cell spans 4 to 36
// and the next one starts at 37.
RECT ToolBarForm::NextCell(CBox* box, const RECT& cursor, int) {
    const bool vertical = edge_ == kEdgeLeft || edge_ == kEdgeRight;
    const int left = vertical ? cursor.left : cursor.right + 1;
    const int top = vertical ? cursor.bottom + 1 : cursor.top;
    int width = 100, height = 24;
    // Class 90 takes 8 pixels along the bar and the plain icon size across it, without the 8 that
    // buttons add.
    if (box->IsClass(90)) {
        const int across = buttonSize_;
        width = vertical ? across : 8;
        height = vertical ? 8 : across;
    } else if (auto* button = dynamic_cast<CButton*>(box)) {
        // Layout also hands the icon size to the button, so a change of size mode takes effect
        // here.
        button->SetIconSize(buttonSize_, buttonSize_);
        width = buttonSize_ + 8;
        height = buttonSize_ + 8;
        const bool dropDown = box->IsClass(106);
        if (dropDown) width += 22;
        int labelWidth = 0;
        if (button->ShowsText()) {
            BeginDraw();
            button->SelectFont();
            RECT text{};
            button->CalcTextRect(RECT{0, 0, 1000, 1000}, &text);
            EndDraw();
            labelWidth = text.right - text.left;
        }
        if (sizeMode_ == 2) {
            // Beside the icon, a label 40 wide turns a cell of 24 into 66.
            if (button->ShowsText() && labelWidth > 0) width += labelWidth + 2;
        } else {
            // Under the icon, the label widens the cell only when it is the wider of the two: at
            // size 24 a label 40 wide gives 44 instead of 32, or 68 instead of 54 with a drop-down
            // part.
            width = std::max(width, labelWidth + 4 + (dropDown ? 24 : 0));
            // One labelled button makes the other button cells taller too, so the buttons of a row
            // keep the same height.
            if (labelsShown_ && labelHeight_ > 0) height += labelHeight_ + 2;
        }
    } else if (vertical) {
        // On a left or right bar, boxes that are neither buttons nor class 90 get an empty cell
        // and take no room beyond the one-pixel step.
        width = 0;
        height = 0;
    } else {
        width = (box->Cmd() == 75 || box->Cmd() == 76) ? 40 : 100;
    }
    return RECT{left, top, left + width, top + height};
}

void ToolBarForm::LayoutButtons(int wrapWidth) {
    const std::vector<CBox*> boxes = ChildrenOf(root_);
    if (boxes.empty()) return;
    int fx = 0, fy = 0;
    GetFirstBoxOffset(&fx, &fy);
    const bool vertical = edge_ == kEdgeLeft || edge_ == kEdgeRight;
    // The cursor starts one pixel before the first offset, because NextCell adds one; the first
    // cell then lands exactly on fx, fy.
    RECT cursor = vertical ? RECT{fx, fy - 1, fx, fy - 1} : RECT{fx - 1, fy, fx - 1, fy};
    barWidth_ = barHeight_ = 0;
    int rowBottom = fy;
    bool firstInRow = true;
    for (CBox* box : boxes) {
        RECT cell = NextCell(box, cursor, 0);
        // The very first box is never moved down. A later box wider than the limit starts a row of
        // its own and overhangs, since the moved cell is not tested again.
        if (wraps_ && wrapWidth > 0 && !firstInRow && cell.right > wrapWidth) {
            const int w = cell.right - cell.left, h = cell.bottom - cell.top;
            // The new row starts below the lowest cell so far: after cells from 2 to 34 it begins
            // at 35.
            cell = RECT{fx, rowBottom + 1, fx + w, rowBottom + 1 + h};
        }
        RECT bounds = cell;
        if (!IsButtonLike(box) && !box->IsClass(90) && box->Cmd() != 999) {
            const int mid = (cell.top + cell.bottom) / 2;
            bounds.top = mid - 12;
            bounds.bottom = mid + 12;
        }
        // The box gets the adjusted bounds, while the cursor and the bar's extent follow the cell.
        box->SetBounds(bounds);
        rowBottom = std::max(rowBottom, static_cast<int>(cell.bottom));
        barWidth_ = std::max(barWidth_, static_cast<int>(cell.right));
        barHeight_ = std::max(barHeight_, static_cast<int>(cell.bottom));
        // The next cell follows in the same row, which is as high as its tallest cell.
        cursor = vertical ? RECT{cell.left, cell.top, cell.right, cell.bottom} : RECT{cell.left, cell.top, cell.right, cell.top};
        if (!vertical) cursor.bottom = cell.bottom;
        firstInRow = false;
    }
    if (root_) root_->UpdateAbsoluteRects();
    Invalidate();
}

void ToolBarForm::RebuildBar(int wrapWidth, bool labels) {
    if (!root_) return;
    labelsShown_ = false;
    // labelsShown_ is reset above and gathered again here over all children, so it has to be
    // complete before the first cell is measured.
    for (CBox* box : ChildrenOf(root_)) PrepareButton(box, labels);
    if (wrapWidth > 0) {
        LayoutButtons(wrapWidth);
        if (edge_ != kEdgePane) {
            // A wrapped bar takes the given width and the height that the rows came to.
            root_->SetBounds(RECT{0, 0, wrapWidth, barHeight_});
        } else {
            RECT frame{};
            GetFrame(&frame);
            // Rows too high for the pane will need a scroll bar, so they are laid out again in the
            // width that it leaves. A width of 200 with a scroll bar of 17 wraps at 183.
            if (barHeight_ > frame.bottom - frame.top) LayoutButtons(wrapWidth - GetVScrollWidth());
        }
    } else {
        LayoutButtons(-1);
        root_->SetBounds(RECT{0, 0, barWidth_, barHeight_});
    }
    root_->UpdateAbsoluteRects();
    // Comes last because it compares the finished bounds with the frame.
    UpdateOverflow();
    savedStateChanged_ = false;
}

void ToolBarForm::UpdateOverflow() {
    ToolBarPaneBox* root = Root();
    if (!root || position_ == kBarStatus) return;
    RECT frame{};
    GetFrame(&frame);
    const int width = frame.right - frame.left;
    const std::vector<CBox*> boxes = ChildrenOf(root);
    int limit = width;
    // Room for the overflow button is given up only when the last box does not fit. In a frame 200
    // wide, a last box ending at 210 lowers the limit to 184, so a box ending at 190 is hidden
    // too; one ending at 195 hides nothing.
    if (!boxes.empty() && boxes.back()->Bounds().right > width) limit -= kOverflowWidth;
    int32_t count = 0;
    for (CBox* box : boxes) {
        const bool hide = box->Bounds().right > limit;
        if (hide) ++count;
        // Called on a change only, since this runs at each resize.
        if (hide != box->IsHidden()) box->SetVisible(!hide);
    }
    root->overflowCount = count;
}

void ToolBarForm::AdjustScrollBars() {
    // The root box stays the laid-out extent of the bar: the pane's size only moves the overflow.
    TakeKnownPaneRect();
    CPane::AdjustScrollBars();
    ToolBarPaneBox* root = Root();
    if (!root) return;
    // overflowRect is still the place of the last drawing. Both the old strip and the new one are
    // invalidated, or a widened bar would keep a stale button in its middle.
    if (root->overflowRect.right > root->overflowRect.left) InvalidateRect(root->overflowRect);
    UpdateOverflow();
    if (root->overflowCount > 0) {
        RECT local{};
        GetLocalClientRect(&local);
        InvalidateRect(RECT{local.right - kOverflowWidth, local.top, local.right, local.bottom});
    }
}

void ToolBarForm::GetContentRect(RECT* rect) {
    if (edge_ == kEdgePane) {
        CForm::GetContentRect(rect);
        return;
    }
    // Outside a pane the content is the whole frame moved to the origin.
    RECT frame{};
    GetFrame(&frame);
    *rect = RECT{0, 0, frame.right - frame.left, frame.bottom - frame.top};
}

// ---------------------------------------------------------------------------------------------
// Drawing

void ToolBarForm::Draw(const RECT& rect) {
    // No focus frame while the bar draws.
    CForm::Draw(rect);
    // The edge lines come after the form's own drawing so that the boxes and background do not
    // cover them. Floating and pane bars get none.
    RECT r{};
    GetLocalClientRect(&r);
    const uint32_t shadow = SystemColourWord(COLOR_BTNSHADOW), light = SystemColourWord(COLOR_BTNHIGHLIGHT);
    switch (edge_) {
    case kEdgeTop:
        if (IsVisualThemeActive()) {
            DrawColoredLine(r.left, r.top, r.right, r.top, shadow, 1);
            DrawColoredLine(r.left, r.top + 1, r.right, r.top + 1, light, 1);
        } else {
            DrawColoredLine(r.left, r.top, r.right, r.top, light, 1);
            DrawColoredLine(r.left, r.bottom - 1, r.right, r.bottom - 1, shadow, 1);
        }
        break;
    case kEdgeBottom:
        DrawColoredLine(r.left, r.top, r.right, r.top, shadow, 1);
        DrawColoredLine(r.left, r.top + 1, r.right, r.top + 1, light, 1);
        break;
    case kEdgeLeft:
        DrawColoredLine(r.right - 2, r.top, r.right - 2, r.bottom, light, 1);
        DrawColoredLine(r.right - 1, r.top, r.right - 1, r.bottom, shadow, 1);
        break;
    case kEdgeRight:
        DrawColoredLine(r.left, r.top, r.left, r.bottom, light, 1);
        DrawColoredLine(r.left + 1, r.top, r.left + 1, r.bottom, shadow, 1);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Button states

bool ToolBarForm::IsPressed(int32_t command) {
    return gMenuBar && command && gMenuBar->IsItemChecked(command);
}

void ToolBarForm::RefreshButtons(CMenuBar* state) {
    // A status bar, a hidden bar and a bar without a root box are left as they are, as are all
    // bars while gKeepActive is set.
    if (gKeepActive || position_ == kBarStatus || !IsVisible() || !root_) return;
    const std::vector<CBox*> boxes = AllBoxesOf(root_);
    if (!state) {
        // Without a state to read, the boxes all become enabled and unpressed.
        for (CBox* box : boxes) box->SetAttrs(box->Attrs() & ~(kBoxDisabled | 0x20000000u));
        Invalidate();
        return;
    }
    // The state is the front window's for an active or floating bar and the bar's own window's
    // otherwise (the application chooses): a window behind keeps its buttons as they were.
    CMenuBar* saved = gMenuBar;
    // IsPressed reads the global menu bar, not an argument, so the given state stands in for it
    // during the loop. The loop has no early return, which is what guarantees the restore below.
    gMenuBar = state;
    for (CBox* box : boxes) {
        int32_t command = box->Cmd();
        if (!command) continue;
        // Boxes 76 and 75 have no enabled state of their own here and follow commands 57 and 54.
        if (command == 76) command = 57;
        else if (command == 75) command = 54;
        bool changed = false;
        const bool enabled = state->IsItemEnabled(command);
        // The test holds when the disabled bit contradicts the state, so the exclusive-or always
        // corrects it, and boxes already right are not invalidated.
        if (((box->Attrs() & kBoxDisabled) != 0) == enabled) {
            box->SetAttrs(box->Attrs() ^ kBoxDisabled);
            changed = true;
        }
        if (IsButtonLike(box) && ((box->Attrs() & 0x20000000u) != 0) != IsPressed(box->Cmd())) {
            box->SetAttrs(box->Attrs() ^ 0x20000000u);
            changed = true;
        }
        if (changed) box->Invalidate(7);
    }
    gMenuBar = saved;
}

// Walks nested groups depth first, each group ahead of its contents. Layout uses ChildrenOf
// instead, as a group is placed as one box.
std::vector<CBox*> ToolBarForm::AllBoxesOf(CGroup* group) {
    std::vector<CBox*> out;
    for (CBox* box : ChildrenOf(group)) {
        out.push_back(box);
        if (box->IsGroup()) {
            std::vector<CBox*> inner = AllBoxesOf(static_cast<CGroup*>(box));
            out.insert(out.end(), inner.begin(), inner.end());
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Mouse and keys

CBox* ToolBarForm::BoxUnderMouse() {
    if (!root_) return nullptr;
    POINT p{};
    GetMouseLocal(&p);
    CBox* box = root_->FindBoxAt(p.x, p.y, nullptr, nullptr, 0);
    // The root box covers the empty parts of the bar, so hitting it counts as hitting nothing.
    return box == root_ ? nullptr : box;
}

void ToolBarForm::MouseDown(int x, int y) {
    // Forgotten at each press, so that focus never returns to a view from an earlier visit. It is
    // set again only from a view other than this bar and its editor, and not while customising.
    previous_ = HandlerRef{};
    auto* app = dynamic_cast<CFrameApplication*>(gApplication);
    const bool customising = app && app->customiserOpen;
    if (!customising && gCurrentHandler && gCurrentHandler != this && gCurrentHandler != editor_ &&
        dynamic_cast<CView*>(gCurrentHandler))
        previous_ = MakeHandlerRef(gCurrentHandler);
    RECT local{};
    GetLocalClientRect(&local);
    // Tested before the boxes, because the strip lies over them; a press there never reaches the
    // form.
    if (OverflowCount() > 0 && x >= local.right - kOverflowWidth) {
        ShowOverflowMenu(x, y);
        return;
    }
    CBox* box = root_ ? root_->FindBoxAt(x, y, nullptr, nullptr, 0) : nullptr;
    if (!box || box == root_ || box->GetClassId() == 13) {
        // Pressing an empty part or a class 13 box raises the window, and the press still goes on
        // below.
        if (CView* window = GetBarWindow()) window->BringToFront();
    }
    if (customising && (customisable_ || paletteCopy_)) {
        // While the bars are customised a press moves boxes, never clicks them.
        if (box && box != root_ && box->GetClassId() != 13 && WaitMouseMoved()) DragBox(box, x, y);
        return;
    }
    CForm::MouseDown(x, y);
}

void ToolBarForm::ShowOverflowMenu(int x, int y) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    std::vector<CBox*> items;
    for (CBox* box : ChildrenOf(root_)) {
        // Lists just the buttons that the overflow hid and that could be clicked now.
        if (!box->IsHidden() || (box->Attrs() & kBoxDisabled) || !IsButtonLike(box)) continue;
        std::string label(255, '\0');
        const int32_t n = box->GetData(label.data(), 255);
        label.resize(static_cast<size_t>(std::max(0, n)));
        if (label.empty()) label = CommandLabel(box->Cmd());
        items.push_back(box);
        // The box is added first, so the item number is its index plus one. Zero stays free for
        // TrackPopupMenu's answer that nothing was chosen.
        AppendMenuUtf8(menu, MF_STRING, items.size(), label.c_str());
    }
    POINT screen{x, y};
    LocalToScreen(&screen);
    const UINT chosen = items.empty() ? 0
                                      : static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, screen.x,
                                                                         screen.y, 0, hwnd_, nullptr));
    DestroyMenu(menu);
    // The menu runs its own message loop, during which boxes can disappear, so the pointer is
    // looked up in the bar again before it is used.
    if (chosen >= 1 && chosen <= items.size() && ContainsBox(items[chosen - 1])) {
        if (auto* button = dynamic_cast<CButton*>(items[chosen - 1])) button->Activate();
        else items[chosen - 1]->Click(0, 0);
    }
}

void ToolBarForm::AdjustCursor(int x, int y) {
    CForm::AdjustCursor(x, y);
    CBox* box = root_ ? root_->FindBoxAt(x, y, nullptr, nullptr, 0) : nullptr;
    if (box == root_) box = nullptr;
    // hoverButton_ may point to a box that has since gone; ContainsBox has to come before the
    // first access through it.
    if (hoverButton_ && hoverButton_ != box && ContainsBox(hoverButton_) && (hoverButton_->Attrs() & kBoxFramed)) {
        hoverButton_->SetAttrs(hoverButton_->Attrs() & ~kBoxFramed);
        hoverButton_->Invalidate(7);
    }
    hoverButton_ = IsButtonLike(box) ? box : nullptr;
    // Also called with 0 over empty parts, which lets the callback drop what it showed for the
    // last box.
    if (gHoverProc) gHoverProc(this, box ? box->Cmd() : 0);
    if (!box) return;
    char text[256];
    const int32_t n = box->GetToolTipText(text, 255);
    if (n > 0) {
        POINT screen{x + 8, y + 8};
        LocalToScreen(&screen);
        ShowHoverHelp(this, &box->AbsoluteRect(), text, n, screen.x, screen.y, true, nullptr);
    }
}

void ToolBarForm::MouseExit() {
    if (hoverButton_ && ContainsBox(hoverButton_) && (hoverButton_->Attrs() & kBoxFramed)) {
        hoverButton_->SetAttrs(hoverButton_->Attrs() & ~kBoxFramed);
        hoverButton_->Invalidate(7);
    }
    hoverButton_ = nullptr;
    CForm::MouseExit();
}

void ToolBarForm::DoKey(int character, int keyCode) {
    CForm::DoKey(character, keyCode);
    // The form handles the key first. Tab or Return then leaves the bar for the remembered view,
    // or posts command 110 when there is none.
    if (character == 9 || character == 13 || keyCode == 9 || keyCode == 13) {
        if (CCommandHandler* previous = ResolveHandlerRef(previous_)) previous->Focus();
        else PostCommand(110, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Commands

int ToolBarForm::BoxChanged(CBox* box) {
    if (!box) return CForm::BoxChanged(box);
    int32_t value = 0;
    box->GetValue(&value);
    switch (box->Cmd()) {
    // The chosen value travels inside the event number range: value 3 is posted as 5003, and for
    // box 4000 below as 4003.
    case 75: PostEvent(this, 280, 5000 + value); break;
    case 76:
        // This value is meant for the view used before the bar; if that view is gone, the change
        // is dropped.
        if (CCommandHandler* previous = ResolveHandlerRef(previous_)) {
            PostEvent(previous, 76, value);
            previous->Focus();
        }
        break;
    case 620: break;
    case 0: break;
    case 4000: PostEvent(this, 279, 4000 + value); break;
    default: PostCommand(box->Cmd(), value); break;
    }
    return CForm::BoxChanged(box);
}

int ToolBarForm::DoCommand(int32_t command) {
    switch (command) {
    case 262:
        EndEdit();
        return 1;
    case 268:
        // The window has to know which bar is meant before the base class carries out the command.
        if (auto* window = dynamic_cast<CTBWind*>(GetBarWindow())) window->SetCurrentBarPosition(position_);
        return CForm::DoCommand(command);
    case 3200:
        return DoBarCommand(3200);
    default:
        return CForm::DoCommand(command);
    }
}

int ToolBarForm::DoBarCommand(int32_t command) {
    switch (command) {
    case 3200: {
        CBox* box = FindBoxByCmd(620);
        if (box) {
            // Noted before the focus moves into the box, since afterwards the current handler may
            // be the bar or its editor.
            if (gCurrentHandler && gCurrentHandler != this && dynamic_cast<CView*>(gCurrentHandler))
                previous_ = MakeHandlerRef(gCurrentHandler);
            SetFocusBox(box, 0);
            OpenEditor();
        }
        return 1;
    }
    case 671: {
        CBox* box = BoxUnderMouse();
        // Posted as the ID plus one, so ID 0 arrives as 1.
        if (box && box->IsClass(98)) PostEvent(this, 671, box->ID() + 1);
        return 1;
    }
    case 672: {
        CBox* box = BoxUnderMouse();
        if (!box || !root_) return 1;
        root_->DeleteChild(box);
        // The removed box was the one under the mouse, so the hover pointer must not outlive it.
        hoverButton_ = nullptr;
        LayoutButtons(-1);
        savedStateChanged_ = false;
        Notify(664);
        UpdateOverflow();
        return 1;
    }
    default:
        return CForm::DoCommand(command);
    }
}

int ToolBarForm::SetButtonLabels(bool show) {
    if (!root_) return 0;
    const int before = RootHeight();
    CBox* under = BoxUnderMouse();
    for (CBox* box : ChildrenOf(root_)) {
        auto* button = dynamic_cast<CButton*>(box);
        // With a button under the mouse only that one changes; anywhere else on the bar all the
        // buttons do. The result tells the caller by how much the bar's height grew or shrank.
        if (!button || (IsButtonLike(under) && box != under)) continue;
        button->SetShowsText(show);
    }
    RebuildBar(-1, false);
    savedStateChanged_ = false;
    Notify(664);
    return RootHeight() - before;
}

int ToolBarForm::SetButtonSizeFromCommand(int32_t command) {
    const int mode = command == 677 ? 0 : command == 678 ? 1 : 2;
    if (mode == sizeMode_) return 0;
    const int before = RootHeight();
    SetButtonSizeMode(mode);
    RebuildBar(-1, false);
    // Bits 1 and 2 hold the size mode: mode 1 is stored as 2, mode 2 as 4, and the other bits are
    // kept.
    savedState_ = (savedState_ & ~0x6u) | (static_cast<uint32_t>(mode) << 1);
    // RebuildBar clears this flag, so it is set after the rebuild and before the state is stored.
    savedStateChanged_ = true;
    StoreState();
    Notify(667);
    return RootHeight() - before;
}

void ToolBarForm::MarkBarMenus() {
    if (!gMenuBar) return;
    CBox* box = BoxUnderMouse();
    if (IsButtonLike(box)) {
        const bool shows = static_cast<CButton*>(box)->ShowsText();
        // A button that shows its text offers 659, one without text offers 660. If the menu holds
        // just the opposite item, that item is replaced in place, with a list text when the
        // command has no label.
        const int32_t command = shows ? 659 : 660;
        gMenuBar->EnableItem(command);
        if (!gMenuBar->HasItem(command) && gMenuBar->HasItem(shows ? 660 : 659)) {
            std::string text = CommandLabel(command);
            if (text.empty()) {
                std::string item;
                if (HookedListString(kBarTextList, shows ? 9 : 10, &item)) text = item;
            }
            gMenuBar->ReplaceItem(shows ? 660 : 659, command, text);
            gMenuBar->EnableItem(command);
        }
    } else {
        // With no button under the mouse the choice concerns the whole bar, so both directions are
        // offered.
        gMenuBar->EnableItem(659);
        gMenuBar->EnableItem(660);
    }
    if (customisable_) {
        // The customising palette opens once.
        auto* app = dynamic_cast<CFrameApplication*>(gApplication);
        if (!app || !app->customiserOpen) gMenuBar->EnableItem(670);
        for (int32_t c = 677; c <= 679; ++c) gMenuBar->EnableItem(c);
        // The reverse of the mapping in SetButtonSizeFromCommand: mode 1 checks 678.
        gMenuBar->CheckItem(677 + sizeMode_);
    }
    if (box && box->IsClass(98)) gMenuBar->EnableItem(671);
    else if (IsButtonLike(box)) gMenuBar->EnableItem(672);
    if (loaded_) gMenuBar->EnableItem(661);
}

void ToolBarForm::UpdateMenus() {
    // While a remembered view exists, the menus are its business and the bar's own items are left
    // alone.
    if (CCommandHandler* previous = ResolveHandlerRef(previous_)) {
        previous->UpdateMenus();
        return;
    }
    if (!gMenuBar) return;
    if (edge_ == kEdgePane) gMenuBar->EnableItem(4);
    if (!userHideable_) return;
    MarkBarMenus();
    const bool sdi = IsSdiMode();
    const int32_t show = sdi ? 650 : 654, hide = sdi ? 651 : 655;
    // The show item turns into the hide item in place. Once that has happened the test fails, so
    // repeated updates do not replace it again.
    if (!gMenuBar->HasItem(hide) && gMenuBar->HasItem(show)) {
        std::string text = CommandLabel(hide);
        if (text.empty()) HookedListString(kBarTextList, 2, &text);
        gMenuBar->ReplaceItem(show, hide, text);
    }
    gMenuBar->EnableItem(hide);
}

void SecondaryBarForm::UpdateMenus() {
    ToolBarForm::UpdateMenus();
    if (!gMenuBar) return;
    // Reached even when the base class has passed the menus to the remembered view and returned
    // early.
    gMenuBar->EnableItem(666);
    const std::string text = CommandLabel(666);
    std::string current;
    // The item keeps its number and only its text changes, and it is left alone if the text is
    // already right or there is no label.
    if (!text.empty() && gMenuBar->GetItemText(666, &current) && current != text) gMenuBar->ReplaceItem(666, 666, text);
}

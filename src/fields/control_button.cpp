// Control buttons and drop-down buttons.
#include "fields/control_button.h"

#include <cstring>
#include <vector>

#include "fields/choice_list.h"
#include "fields/concat_field.h"
#include "fields/field_popups.h"
#include "graphics/drawing/bevel_frames.h"
#include "graphics/drawing/classic_controls.h"
#include "graphics/drawing/icon_resources.h"
#include "platform/ui/menu.h"
#include "runtime/textops/number_format.h"
#include "windows/command_handler.h"
#include "windows/form.h"
#include "windows/menu_builder.h"
#include "windows/menu_state.h"
#include "windows/pane.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The two lists run in parallel: Activate takes the caption from hBtnTxtAndIDs_ and the value for
// the other box from hValuesToSet_, both by stateIndex_.
const PropertyTableEntry kControlButtonTable[] = {
    {"CControlButton", propCString, 0, 0, 108},
    QN_BUTTON_ROWS(CControlButton),
    {"WrapAtEnd", propShort, QN_PROPERTY_OFFSET(CControlButton, wrapAtEnd_), 0, 39},
    {"IDToSet", propShort, QN_PROPERTY_OFFSET(CControlButton, idToSet_), 0, 123},
    {"hBtnTxtAndIDs", propTextHandle, QN_PROPERTY_OFFSET(CControlButton, hBtnTxtAndIDs_), 0, 10},
    {"hValuesToSet", propTextHandle, QN_PROPERTY_OFFSET(CControlButton, hValuesToSet_), 0, 28},
    {"", 0, 0, 0, 0},
};
const PropertyTableEntry kDropDownTable[] = {
    {"ButtonDropDown", propCString, 0, 0, 106},
    QN_BUTTON_ROWS(ButtonDropDown),
    {"DropDownMenuID", propShort, QN_PROPERTY_OFFSET(ButtonDropDown, dropDownMenuId_), 0, 121},
    {"UseAsCommand", propShort, QN_PROPERTY_OFFSET(ButtonDropDown, useAsCommand_), 0, 126},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

// Item lists are read whole up to this size: far beyond a button's states.
constexpr size_t kMostList = 64 * 1024;
constexpr int32_t kArrowGlyph = kIconChoiceArrow;

CPropertyRoot* MakeControlButton() { return new CControlButton(); }
CPropertyRoot* MakeDropDown() { return new ButtonDropDown(); }

// A menu object over a popup it does not own: it lets the handle go instead of destroying it.
class CBorrowedMenu : public CMenuBar {
public:
    explicit CBorrowedMenu(HMENU menu) : CMenuBar(menu) {}
    // This body runs before the base destructor, which therefore finds no handle to destroy.
    ~CBorrowedMenu() override { SetMenuHandle(nullptr); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// CControlButton

CControlButton::~CControlButton() {
    if (hBtnTxtAndIDs_) FreeHandle(&hBtnTxtAndIDs_);
    if (hValuesToSet_) FreeHandle(&hValuesToSet_);
}

const PropertyTableEntry* CControlButton::GetPropertyTable() const { return kControlButtonTable; }
bool CControlButton::IsClass(int32_t classId) const { return classId == 108 || CButton::IsClass(classId); }

// The base class stores the new list first, so the count is taken from the new text. stateIndex_
// keeps its place, which may then lie beyond a shorter list.
StatusCode CControlButton::SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) {
    const StatusCode st = CButton::SetProperty(id, data, length, sourceType);
    if (id == 10) CountStates();
    return st;
}

void CControlButton::CountStates() {
    const std::string text = HandleString(hBtnTxtAndIDs_, kMostList);
    stateCount_ = CountChoices(ParseChoiceList(text.data(), text.size()));
}

// Shows the state at stateIndex_ and then moves the index on, so the index names the state the
// next press will show. With three states and wrapAtEnd_ set, presses show 0, 1, 2 and then 0
// again; without it the fourth press does nothing.
void CControlButton::Activate() {
    if (stateIndex_ == stateCount_) {
        if (!wrapAtEnd_) return;
        stateIndex_ = 0;
    }
    // Stops an empty list, where index and count are both 0 even after wrapping, and an index left
    // beyond a list that became shorter.
    if (stateIndex_ >= stateCount_) return;
    if (CBoxFormLink* form = GetForm()) {
        const std::string values = HandleString(hValuesToSet_, kMostList);
        // A Pascal string: a length byte and up to 255 characters.
        unsigned char name[256] = {0};
        if (!values.empty() &&
            GetListItem(stateIndex_, values.data(), static_cast<int>(values.size()), name, nullptr)) {
            int32_t v = 0;
            PStrToInt(name, &v);
            // A CForm sets the value through its own SetBoxValue. Under any other form link the
            // box is looked up through all groups and given the value directly.
            if (auto* realForm = dynamic_cast<CForm*>(form)) {
                if (CBox* target = realForm->FindBoxByID(idToSet_, 0, true)) realForm->SetBoxValue(target, v);
            } else if (CBox* target = FindFormBoxDeep(this, idToSet_)) {
                target->SetValue(v);
            }
        }
    }
    // The state's caption is the name of the index-th item that is not a separator, and its value
    // that item's number counted without separators (so "A;-;B" shows B, not "-", second).
    const std::string states = HandleString(hBtnTxtAndIDs_, kMostList);
    int32_t n = 0;
    if (FindListItemNumber(stateIndex_, states.data(), static_cast<int>(states.size()), &n, nullptr)) {
        std::string caption;
        int32_t row = 0;
        for (const ChoiceItem& item : ParseChoiceList(states.data(), states.size())) {
            if (item.separator) continue;
            // The row moves on only for items that are not separators, and it is compared before
            // it is raised, so the first such item is row 0.
            if (row++ == stateIndex_) {
                caption = item.name;
                break;
            }
        }
        SetValue(n);
        SetData(caption.data(), static_cast<int32_t>(caption.size()));
        Invalidate(7);
    }
    // Moves on even when no caption was found. After the last state the index equals stateCount_,
    // the case tested at the top.
    ++stateIndex_;
}

// ---------------------------------------------------------------------------------------------
// ButtonDropDown

ButtonDropDown::ButtonDropDown() {
    // This 32 by 32 size stands if the call below leaves the rectangle unchanged.
    RECT glyph{0, 0, 32, 32};
    GetPictureResourceBounds(&glyph, kArrowGlyph, 0);
    arrowWidth_ = glyph.right - glyph.left;
    arrowHeight_ = glyph.bottom - glyph.top;
    arrowRect_ = RECT{0, 0, arrowWidth_, arrowHeight_};
}

const PropertyTableEntry* ButtonDropDown::GetPropertyTable() const { return kDropDownTable; }
bool ButtonDropDown::IsClass(int32_t classId) const { return classId == 106 || CButton::IsClass(classId); }

bool ButtonDropDown::GetBestSize(RECT* rect, int extraWidth, int extraHeight) {
    // Only a button with a command of its own has an arrow part, so only that one asks for more
    // width.
    if (cmd_ != 0) extraWidth += arrowWidth_ - 2;
    return CButton::GetBestSize(rect, extraWidth, extraHeight);
}

void ButtonDropDown::UpdateAbsoluteRects() {
    CButton::UpdateAbsoluteRects();
    // The full right edge is kept before the arrow cuts the content, because DrawPressed needs it
    // for the face. With absRect_.right at 100 and an arrow 10 wide, the arrow spans 87 to 97 and
    // the content ends at 84.
    faceRight_ = contentRect_.right;
    if (cmd_ == 0) {
        arrowRect_ = RECT{0, 0, 0, 0};
        return;
    }
    // Placed by the bounds as the window shows them (Bounds are the parent's coordinates).
    const RECT& b = absRect_;
    arrowRect_.right = b.right - 3;
    arrowRect_.left = arrowRect_.right - arrowWidth_;
    // Twice the top that centres the arrow, in 64 bits so that the sum cannot overflow. Edges 10
    // and 31 with a height of 10 give 31, so the top is 15.
    const int64_t twiceTop = static_cast<int64_t>(b.top) + b.bottom - arrowHeight_;
    // Floor division: a negative odd sum rounds down, not toward zero.
    arrowRect_.top = static_cast<LONG>(twiceTop >= 0 ? twiceTop / 2 : (twiceTop - 1) / 2);
    arrowRect_.bottom = arrowRect_.top + arrowHeight_;
    contentRect_.right = arrowRect_.left - 3;
}

// An open menu adds the frame bit for this drawing only, hence the saved attributes put back at
// the end. contentRect_ is widened and restored in the same way, since Click compares against its
// right edge.
void ButtonDropDown::DrawPressed(int pressed, int state) {
    const uint32_t saved = attrs_;
    if (menuOpen_) attrs_ |= kBoxFramed;
    // The button's face spans the arrow too: it is drawn over the content before the arrow cut it.
    const LONG contentRight = contentRect_.right;
    contentRect_.right = faceRight_;
    CButton::DrawPressed(pressed, state);
    contentRect_.right = contentRight;
    if (cmd_ != 0) {
        DrawIconResource(arrowRect_, kArrowGlyph, (attrs_ & kBoxDisabled) ? kIconDisabled : 0);
        if (attrs_ & kBoxFramed)
            DrawVSeparator(arrowRect_.left - 3, absRect_.top + 1, absRect_.bottom - absRect_.top - 2);
    }
    attrs_ = saved;
}

// With a separate command, a press left of the content's right edge is an ordinary button click.
// Other presses reach the drop-down part, which either sends dropDownMenuId_ as a command or
// tracks the popup menu here.
void ButtonDropDown::Click(int x, int y) {
    const bool actsAsCommand = useAsCommand_ != 0 || cmd_ == dropDownMenuId_;
    if (cmd_ != 0 && cmd_ != dropDownMenuId_ && x < contentRect_.right) {
        CButton::Click(x, y);
        return;
    }
    POINT at{contentRect_.left - 1, contentRect_.bottom};
    if (CPane* window = GetWindow()) window->LocalToScreen(&at);
    if (actsAsCommand) {
        if (gCurrentHandler) {
            // The screen point travels in one value, x in the upper 16 bits and y in the lower:
            // (300, 200) becomes 0x012C00C8. The mask keeps a negative y from overwriting x. It is
            // stored before DoCommand so that the handler can read it.
            const uint32_t packed = (static_cast<uint32_t>(at.x) << 16) | (static_cast<uint32_t>(at.y) & 0xFFFF);
            gEventValue = static_cast<intptr_t>(packed);
            gCurrentHandler->DoCommand(dropDownMenuId_);
        }
        return;
    }
    // Set while the menu is tracked so that DrawPressed frames the button; the Invalidate at the
    // end has it drawn again without that.
    menuOpen_ = true;
    if (gCurrentHandler) gCurrentHandler->UpdateMenus();
    const int32_t chosen = TrackFieldListMenu(at.x, at.y, dropDownMenuId_);
    menuOpen_ = false;
    // 0 means that nothing was chosen. The command carries userLong_, or the button's id when that
    // is 0.
    if (chosen != 0) PostCommand(chosen, userLong_ ? userLong_ : id_);
    Invalidate(7);
}

std::string ButtonDropDown::Caption() {
    // Asks for at most 255 bytes, as many as the length byte of the Pascal title in
    // AppendToOverflowMenu can count.
    std::string caption(255, '\0');
    const int32_t n = GetData(caption.data(), 255);
    caption.resize(static_cast<size_t>(std::max(0, n)));
    return caption;
}

void ButtonDropDown::AppendToOverflowMenu(HMENU popup, int position) {
    if (!popup) return;
    const std::string caption = Caption();
    if (useAsCommand_) {
        AppendMenuUtf8(popup, MF_STRING, static_cast<uintptr_t>(static_cast<intptr_t>(-position)), caption.c_str());
        return;
    }
    // The popup belongs to the caller, so it is only borrowed; it outlives this object on the
    // early return as well.
    CBorrowedMenu menu(popup);
    unsigned char title[256];
    title[0] = static_cast<unsigned char>(caption.size());
    std::memcpy(title + 1, caption.data(), caption.size());
    if (!menu.BeginSubmenu(title, 0)) return;
    ParseMenuList(MenuParser{&menu, false}, dropDownMenuId_);
    menu.EndSubmenu();
}

bool AppendDropDownToOverflowMenu(CBox* box, HMENU popup, int position) {
    auto* button = dynamic_cast<ButtonDropDown*>(box);
    if (!button) return false;
    button->AppendToOverflowMenu(popup, position);
    return true;
}

// The numbers must agree with those in IsClass and in the first row of each property table.
void InstallControlButtonFactories() {
    InstallFrameworkClassFactory(108, "CControlButton", &MakeControlButton);
    InstallFrameworkClassFactory(106, "ButtonDropDown", &MakeDropDown);
}

// The field selector.
#include "fields/field_selector.h"

#include <algorithm>
#include <vector>

#include "fields/choice_list.h"
#include "fields/concat_field.h"
#include "fields/field_popups.h"
#include "graphics/drawing/bevel_frames.h"
#include "graphics/drawing/classic_controls.h"
#include "graphics/drawing/drawing_text.h"
#include "graphics/drawing/icon_resources.h"
#include "platform/ui/menu.h"
#include "runtime/services/settings.h"
#include "windows/form.h"
#include "windows/pane.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Shows one named entry of a choice list and lets a popup menu pick another, keeping a second box
// of the form numbered to match. CreateEditor runs the menu and hands the picked number to
// SetValue, which keeps the entry's name, renumbers the display box and passes the value on to the
// long field. NotifyValueChanged finds that display box by the current value, so it has to run
// before the other two can reach the box. Draw shows the copy in name_, while the list text is
// parsed afresh whenever it is needed.
const PropertyTableEntry kSelectorTable[] = {
    {"MultiFieldSelector", propCString, 0, 0, 103},
    QN_BOX_PROPERTY_ROWS(MultiFieldSelector),
    {"Value", propLong, QN_PROPERTY_OFFSET(MultiFieldSelector, value_), 0, 11},
    {"Multiplier", propLong, QN_PROPERTY_OFFSET(MultiFieldSelector, multiplier_), 0, 20},
    {"Min", propLong, QN_PROPERTY_OFFSET(MultiFieldSelector, min_), 0, 21},
    {"Max", propLong, QN_PROPERTY_OFFSET(MultiFieldSelector, max_), 0, 22},
    {"Increment", propLong, QN_PROPERTY_OFFSET(MultiFieldSelector, increment_), 0, 23},
    {"hSprintfFmt", propTextHandle, QN_PROPERTY_OFFSET(MultiFieldSelector, hSprintfFmt_), 0, 27},
    {"hFieldIDs", propTextHandle, QN_PROPERTY_OFFSET(MultiFieldSelector, hFieldIDs_), 0, 104},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

constexpr size_t kMostList = 64 * 1024;
constexpr size_t kMostName = 255;
constexpr int32_t kCursorArrowSquare = 132, kCursorElsewhere = 137;

CPropertyRoot* MakeSelector() { return new MultiFieldSelector(); }

std::vector<ChoiceItem> Entries(MemHandle h) {
    const std::string text = HandleString(h, kMostList);
    return ParseChoiceList(text.data(), text.size());
}

// Right and bottom edges lie outside, so a point on the border of two adjoining rectangles belongs
// to one of them.
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

MultiFieldSelector::~MultiFieldSelector() {
    if (hFieldIDs_) FreeHandle(&hFieldIDs_);
}

const PropertyTableEntry* MultiFieldSelector::GetPropertyTable() const { return kSelectorTable; }
bool MultiFieldSelector::IsClass(int32_t classId) const { return classId == 103 || CLongField::IsClass(classId); }

// The first choice with this number wins, and separators are passed over. On false the caller's
// string is untouched, which lets SetValue and NotifyValueChanged keep the name they had.
bool MultiFieldSelector::EntryName(int32_t number, std::string* name) const {
    for (const ChoiceItem& item : Entries(hFieldIDs_)) {
        if (item.separator || item.number != number) continue;
        *name = item.name.substr(0, kMostName);
        return true;
    }
    return false;
}

CBox* MultiFieldSelector::DisplayBox() const {
    // The box may have left the form since it was found.
    CBoxFormLink* form = GetForm();
    if (!display_ || !form || !form->FormContainsBox(display_)) return nullptr;
    return display_;
}

StatusCode MultiFieldSelector::SetValue(int32_t value) {
    std::string name;
    // A number that is not in the list changes neither the shown name nor the display box, yet it
    // is still stored as the value below.
    if (EntryName(value, &name)) {
        name_ = name;
        if (CBox* display = DisplayBox()) {
            // The box is renumbered before the value is stored, so a NotifyValueChanged that looks
            // for a box by the new value finds this same one. With the value going from 12 to 15,
            // box 12 is already box 15 by then.
            display->SetID(static_cast<int16_t>(value));
            display->Invalidate(7);
        }
    }
    return CLongField::SetValue(value);
}

void MultiFieldSelector::NotifyValueChanged(int) {
    if (!GetForm()) {
        // Off a form there is nothing to search, and a pointer kept from the earlier form would be
        // stale.
        display_ = nullptr;
        return;
    }
    int32_t value = 0;
    GetValue(&value);
    display_ = FindFormBoxDeep(this, value);
    std::string name;
    if (EntryName(value, &name)) name_ = name;
}

RECT MultiFieldSelector::ArrowSquare() const {
    const LONG side = absRect_.bottom - absRect_.top;
    return RECT{absRect_.right - side, absRect_.top, absRect_.right, absRect_.bottom};
}

// Adds the wanted size to the caller's rectangle instead of setting it. The field's height is
// added to the width because the arrow square is as wide as it is high: a widest name of 80,
// extraWidth 4 and height 20 move the right edge by 104.
bool MultiFieldSelector::GetBestSize(RECT* rect, int extraWidth, int extraHeight) {
    if (!rect) return false;
    const int height = bounds_.bottom - bounds_.top;
    if (!hFieldIDs_) {
        rect->right += height;
        rect->bottom += 18;
        return true;
    }
    // The names are measured in the current font, so the field's own must be selected first.
    SelectFont();
    int widest = 0, lastHeight = 18;
    const int wrapWidth = (attrs_ & kBoxWrap) ? std::max(1, static_cast<int>(bounds_.right - bounds_.left)) : 0;
    for (const ChoiceItem& item : Entries(hFieldIDs_)) {
        if (item.separator || item.name.empty()) continue;
        RECT m{};
        MeasureTextBox(item.name.data(), static_cast<int>(item.name.size()), &m, wrapWidth);
        widest = std::max(widest, static_cast<int>(m.right - m.left));
        lastHeight = m.bottom - m.top;
    }
    rect->right += widest + extraWidth + height;
    rect->bottom += lastHeight + extraHeight;
    return true;
}

void MultiFieldSelector::Draw(int) {
    if (!BoxRectInClip(this, absRect_)) return;
    DrawBevelFrame(contentRect_, 7, 1, 1, 0);
    if (!name_.empty()) DrawBoxText(contentRect_, name_.data(), static_cast<int32_t>(name_.size()));
    const RECT square = ArrowSquare();
    const int glyph = (attrs_ & kBoxDisabled) ? kIconChoiceArrowDisabled : kIconChoiceArrow;
    RECT size{0, 0, 32, 32};
    GetPictureResourceBounds(&size, glyph, 0);
    const int w = size.right - size.left, h = size.bottom - size.top;
    IconRecord icon;
    icon.id = static_cast<int16_t>(glyph);
    // Half of the space left over goes before the picture: 12 wide in a square of 20 starts 4 in.
    icon.rect.left = square.left + ((square.right - square.left) - w) / 2;
    icon.rect.top = square.top + ((square.bottom - square.top) - h) / 2;
    icon.rect.right = icon.rect.left + w;
    icon.rect.bottom = icon.rect.top + h;
    const int state = (attrs_ & kBoxDisabled) ? kStateDisabled : kStateNormal;
    DrawPushButton(this, square, state, 0, 0, 0, 0, nullptr, &icon, 0);
}

// Returns null on every path, since the menu is opened, answered and applied inside this call and
// no editing pane is needed. It does nothing unless the display box is still on the form and the
// mouse is over the arrow square.
CInputPane* MultiFieldSelector::CreateEditor() {
    CBoxFormLink* form = GetForm();
    if (!form || !DisplayBox()) return nullptr;
    POINT p{};
    form->FormMousePosition(&p);
    if (!Inside(ArrowSquare(), p.x, p.y)) return nullptr;
    const std::vector<ChoiceItem> entries = Entries(hFieldIDs_);
    HMENU menu = CreatePopupMenu();
    if (!menu) return nullptr;
    int32_t value = 0;
    GetValue(&value);
    // Commands are the choice rows from 1; separators take none.
    UINT row = 0;
    for (const ChoiceItem& item : entries) {
        if (item.separator) {
            AppendMenuUtf8(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        // Counting from 1 keeps 0 free for a menu closed without a choice. For the entries A,
        // separator, B, the commands are 1 and 2, and B is looked up below as row 1.
        ++row;
        AppendMenuUtf8(menu, MF_STRING | (item.number == value ? MF_CHECKED : 0), row, item.name.c_str());
    }
    CPane* window = GetWindow();
    // The mouse position is in window coordinates, but the menu wants a screen point.
    POINT screen = p;
    if (window) window->LocalToScreen(&screen);
    const int32_t chosen = TrackFieldMenu(menu, screen.x, screen.y, window ? window->GetHWND() : nullptr);
    DestroyMenu(menu);
    int32_t number = 0;
    // Picking the entry that is already checked counts as no change, so neither the value nor the
    // focus moves.
    if (chosen > 0 && ChoiceValueForRow(entries, chosen - 1, &number) && number != value) {
        SetValue(number);
        if (auto* realForm = dynamic_cast<CForm*>(form)) realForm->SetFocusBox(this, 0);
    }
    return nullptr;
}

void MultiFieldSelector::AdjustCursor() {
    CBoxFormLink* form = GetForm();
    POINT p{};
    if (form) form->FormMousePosition(&p);
    // Without a form the point was never filled in, so the form is tested before the position is
    // used.
    const bool onArrow = form && !(attrs_ & kBoxDisabled) && Inside(ArrowSquare(), p.x, p.y);
    SetCursorById(onArrow ? kCursorArrowSquare : kCursorElsewhere);
}

void InstallFieldSelectorFactory() { InstallFrameworkClassFactory(103, "MultiFieldSelector", &MakeSelector); }

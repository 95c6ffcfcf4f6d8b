// CForm: the pane around a box tree, the boxes of the tree (containment, forgetting, deleting),
// events, the default button, layout and drawing. Building is in form_build.cpp, the focus and the
// in-place editor in form_focus.cpp, values and boxes by id in form_by_id.cpp, printing and the
// text export in form_print.cpp, keys and clicks in form_input.cpp.
#include "windows/form.h"
#include "windows/form_boxes.h"

#include <algorithm>
#include <cstring>

#include "files/resources/resource_chain.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/drawing_text.h"
#include "graphics/drawing/theme_state.h"
#include "runtime/time/time_zones.h"
#include "windows/print_pages.h"
#include "windows/field.h"
#include "windows/form_by_id.h"
#include "windows/group.h"
#include "windows/pane_box.h"
#include "windows/wind.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const PropertyTableEntry kFormTable[] = {
    {"CForm", propCString, 0, 0, 83},
    QN_CWIN_PROPERTY_ROWS,
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

}  // namespace

using formboxes::AllBoxes;
using formboxes::kTimeZoneBox;
using formboxes::Within;

CForm::CForm() { SetKeyFilter(nullptr); }

CForm::~CForm() {
    closing_ = true;
    // The focus leaves the pane before its boxes go; a box's control that is destroyed with the
    // tree gives the keyboard back to this pane, which then takes it without a word.
    SetActivatable(false);
    DestroyEditor();
    focusBox_ = previousFocus_ = hiddenFocus_ = helpBox_ = hotBox_ = lastMouseDownBox_ = nullptr;
    if (root_) {
        root_->SetPane(nullptr);
        root_->Dispose();
        root_ = nullptr;
    }
    focusBox_ = previousFocus_ = hiddenFocus_ = helpBox_ = hotBox_ = lastMouseDownBox_ = nullptr;
}

const PropertyTableEntry* CForm::GetPropertyTable() const { return kFormTable; }

bool CForm::IsClass(int32_t classId) const { return classId == 83 || CPane::IsClass(classId); }

CPaneBox* CForm::CreateRootBox() { return new CPaneBox(); }

void CForm::AllowRules() { rulesAllowed_ = 1; }

// ---------------------------------------------------------------------------------------------
// Boxes of the tree

bool CForm::ContainsBox(const CBox* box) {
    // The box may already be gone (a nested loop deleted it): compare pointers, never follow one.
    if (!box || !root_) return false;
    if (box == root_) return true;
    struct Search {
        const CBox* wanted;
        bool found;
    } search{box, false};
    root_->ForEachChild(-1, 1,
                        [](CBox* b, void* data) -> int {
                            auto* s = static_cast<Search*>(data);
                            if (b != s->wanted) return 0;
                            s->found = true;
                            return 1;
                        },
                        &search);
    return search.found;
}

bool CForm::BoxIsButton(CBox* box) const { return box && box->IsClass(35); }

std::vector<CBox*> CForm::TreeBoxes() const { return AllBoxes(root_); }

bool CForm::InFocusChain(const CBox* box) const {
    if (!box || !focusBox_) return false;
    return box == focusBox_ || (box->IsGroup() && Within(focusBox_, static_cast<const CGroup*>(box)));
}

void CForm::ForgetBox(CBox* box) {
    if (!box) return;
    auto gone = [&](const CBox* b) {
        return b && (b == box || (box->IsGroup() && Within(b, static_cast<const CGroup*>(box))));
    };
    if (gone(focusBox_)) {
        DestroyEditor();
        focusBox_ = nullptr;
    }
    if (gone(previousFocus_)) previousFocus_ = nullptr;
    if (gone(hiddenFocus_)) hiddenFocus_ = nullptr;
    if (gone(helpBox_)) helpBox_ = nullptr;
    if (gone(hotBox_)) hotBox_ = nullptr;
    if (gone(lastMouseDownBox_)) lastMouseDownBox_ = nullptr;
}

CBox* CForm::FindBoxByID(int16_t id, int32_t index, bool deep) {
    return root_ ? root_->GetBoxByIdAndIndex(id, index, deep) : nullptr;
}

CGroup* CForm::FindGroupByID(int16_t id) { return root_ ? root_->FindGroupByID(id, true) : nullptr; }

CBox* CForm::FindBoxByCmd(int32_t command) { return root_ ? root_->FindChildByCmd(command, true) : nullptr; }

int CForm::BoxChanged(CBox* box) {
    if (IsModified()) {
        if (box && box->ID() == kTimeZoneBox) RefreshDateFields();
        ClearModified();
    }
    return 1;
}

void CForm::NotifyBoxChanged(CBox* box) {
    if (!box) return;
    const bool wasModified = IsModified();
    SetModified();
    if (box->IsClass(68) && box->GetParent()) box = box->GetParent();
    BoxChanged(box);
    if (wasModified) SetModified();
}

void CForm::RefreshDateFields() {
    for (CBox* box : AllBoxes(root_)) {
        if (box->GetClassId() != 59) continue;
        int32_t value = 0;
        box->GetValue(&value);
        box->SetValue(value);
        box->Invalidate(7);
    }
}

int CForm::PostDefaultCommand() {
    if (!defaultCommand_) return 0;
    PostCommand(defaultCommand_, 0);
    return 1;
}

void CForm::DrawOwnerDraw(CBox*, POINT point) {
    MoveToPoint(point.x, point.y + 10);
    DrawTextRun("OwnerDraw", 9);
}

void CForm::DeselectAll() {
    for (CBox* box : AllBoxes(root_))
        if (box->IsSelected()) box->SetSelected(false);
    if (editor_) editor_->SetSelection(0, 0);
}

void CForm::SetContentBounds(const RECT& rect) {
    if (root_) root_->SetBounds(rect);
}

void CForm::ClearBoxes() {
    DestroyEditor();
    focusBox_ = previousFocus_ = hiddenFocus_ = helpBox_ = hotBox_ = lastMouseDownBox_ = nullptr;
    if (!root_) return;
    for (int32_t i = root_->CountChildren(); i-- > 0;) {
        CBox* child = root_->GetChild(i);
        if (!child) continue;
        // Buttons added to a bar at run time stay unless their flag byte marks them removable.
        if (child->GetClassId() == 98) {
            const FormFieldHooks& hooks = GetFormFieldHooks();
            if (!hooks.removableButton || !hooks.removableButton(child)) continue;
        }
        root_->DeleteChild(child);
    }
}

int CForm::DeleteBoxByID(int16_t id, int32_t index) {
    CBox* box = FindBoxByID(id, index, true);
    if (box && box->GetParent() && box->GetParent()->GetClassId() == 95) box = box->GetParent();
    if (!box || !box->GetParent()) return -1;
    if (box == focusBox_ || Within(focusBox_, box->IsGroup() ? static_cast<CGroup*>(box) : nullptr)) {
        if (focusBox_) focusBox_->SetFocusFrame(false, false);
        DestroyEditor();
        previousFocus_ = nullptr;
        bool wrapped = false;
        CBox* next = FindNextFocusable(focusBox_, false, &wrapped, 9);
        if (next == box || Within(next, box->IsGroup() ? static_cast<CGroup*>(box) : nullptr)) next = nullptr;
        focusBox_ = next;
        if (next) next->SetFocusFrame(true, true);
    }
    if (box == hotBox_) hotBox_ = nullptr;
    if (box == helpBox_) helpBox_ = nullptr;
    if (box == lastMouseDownBox_) lastMouseDownBox_ = nullptr;
    BoxDeleted(id, index);
    box->GetParent()->DeleteChild(box);
    return 0;
}

void CForm::DropFormFocus() {
    DestroyEditor();
    focusBox_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Events

void CForm::FormMousePosition(POINT* point) { GetMouseLocal(point); }

bool CForm::FormHasWindow() { return GetHWND() != nullptr; }

void CForm::ReportEvent(int kind, CBox* box) {
    POINT p{};
    GetMouseLocal(&p);
    if (box) {
        box->HandleMouseEvent(kind, p.x, p.y, lastCharacter_, lastKeyCode_);
        return;
    }
    FormEvent event{kind, p.x, p.y, lastCharacter_, lastKeyCode_, (gControlDown ? 2 : 0) | (gShiftDown ? 1 : 0),
                    gEventTicks};
    OnBoxEvent(nullptr, event);
}

void CForm::FocusGained() {
    if (closing_) return;
    CInputPane::FocusGained();
    if (focusBox_) focusBox_->SetFocusFrame(true, true);
    ReportEvent(2, focusBox_);
}

void CForm::FocusLost() {
    if (closing_) return;
    CInputPane::FocusLost();
    if (focusBox_ && !editor_) focusBox_->SetFocusFrame(false, true);
    ReportEvent(4, focusBox_);
}

// ---------------------------------------------------------------------------------------------
// Default button

void CForm::SetDefaultButton(int16_t id, bool remember) {
    if (remember) templateDefaultButton_ = id;
    if (id == defaultButton_) return;
    if (CBox* old = defaultButton_ ? FindBoxByID(defaultButton_, 0, true) : nullptr; old && BoxIsButton(old)) {
        old->Invalidate(7);
        old->SetAttrs(old->Attrs() & ~kBoxFramed);
        old->Invalidate(7);
    }
    if (CBox* now = id ? FindBoxByID(id, 0, true) : nullptr; now && BoxIsButton(now)) {
        now->SetAttrs(now->Attrs() | kBoxFramed);
        now->Invalidate(7);
    }
    defaultButton_ = id;
}

int CForm::PressDefaultButton() {
    if (!defaultButton_) return 0;
    CBox* button = FindBoxByID(defaultButton_, 0, true);
    if (!button || !BoxIsButton(button) || button->IsHidden()) return 0;
    button->DoKey(13, 13);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Layout and drawing

void CForm::GetContentRect(RECT* rect) { *rect = root_ ? root_->Bounds() : RECT{0, 0, 0, 0}; }

void CForm::AdjustScrollBars() {
    RECT now{};
    GetClientScreenRect(&now);
    const int dh = (now.bottom - now.top) - (knownPaneRect_.bottom - knownPaneRect_.top);
    const int dw = (now.right - now.left) - (knownPaneRect_.right - knownPaneRect_.left);
    if (root_ && (dw || dh) && built_) root_->ResizeBy(dw, dh);
    knownPaneRect_ = now;
    CPane::AdjustScrollBars();
    if (dh && root_ && (root_->Attrs2() & kBoxGradient)) Invalidate();
}

void CForm::SetFrame(const RECT& rect) {
    CPane::SetFrame(rect);
    TakeKnownPaneRect();
}

CBox* CForm::BoxAtPoint(int x, int y, BoxFilterProc filter, void* userData) {
    if (!root_) return nullptr;
    const RECT& b = root_->Bounds();
    if (x < b.left || y < b.top || x >= b.right || y >= b.bottom) return nullptr;
    static const BoxFilterProc kShownAndEnabled = [](CBox* box, void*) {
        return !(box->Attrs() & (kBoxDisabled | kBoxHidden));
    };
    CBox* box = root_->FindBoxAt(x - b.left, y - b.top, filter ? filter : kShownAndEnabled, userData, 0);
    return box == static_cast<CBox*>(root_) ? nullptr : box;
}

void CForm::BeginDraw() { CWin::BeginDraw(); }

bool CForm::PaintsWholeArea() {
    return !closing_ && root_ && IsVisible() && !root_->IsHidden() && !(root_->Attrs() & kBoxTransparent);
}

void CForm::Draw(const RECT& rect) {
    if (closing_) return;
    if (root_ && IsVisible()) root_->Draw(7);
    CPane::Draw(rect);
}

void CForm::GetContextValues(int32_t* first, int32_t* second) {
    CInputPane::GetContextValues(first, second);
    if (!first || !second) return;
    if (CBox* zone = FindBoxByID(kTimeZoneBox, 0, true); zone && !(zone->Attrs() & 0x400)) {
        int32_t v = 0;
        zone->GetValue(&v);
        if (v) *second = v;
    }
    if (*first == 0 || *second == 0 || !IsKnownTimeZone(*first) || !IsKnownTimeZone(*second)) *first = *second = 0;
}

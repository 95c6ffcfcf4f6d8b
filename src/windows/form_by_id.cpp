// CForm's operations by box id that application windows call: values, texts from bytes, length-
// prefixed texts and handles, pictures, visibility and editability, moving, deleting and replacing
// boxes, attributes on every box, tab-group relays; the hooks the fields layer fills in for them.
#include "windows/form_by_id.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "windows/form.h"
#include "windows/form_boxes.h"
#include "windows/group.h"
#include "windows/pane_box.h"

namespace {

constexpr int32_t kNoBoxValue = static_cast<int32_t>(0x80000000u);
// The longest text a replaced box hands to its successor.
constexpr int32_t kChangedClassTextMax = 500;

FormFieldHooks gFormFieldHooks;

// The part of a shift d that keeps edges low and high within 16 bits (stored bounds are 16-bit).
int ClampShift(int d, long low, long high) {
    const long lo = -32768 - low, hi = 32767 - high;
    return static_cast<int>(std::clamp<long>(d, std::min(lo, 0L), std::max(hi, 0L)));
}

}  // namespace

using formboxes::kTimeZoneBox;
using formboxes::Within;

void SetFormFieldHooks(const FormFieldHooks& hooks) { gFormFieldHooks = hooks; }

const FormFieldHooks& GetFormFieldHooks() { return gFormFieldHooks; }

bool SetBoxTextFromHandle(CBox* box, MemHandle handle) {
    if (!box || !handle) return false;
    const uint32_t length = GetHandleLength(handle);
    if (length == 0 || length > static_cast<uint32_t>(INT32_MAX)) return false;
    bool accepted = false;
    {
        HandleLock lock(handle);
        if (!lock) return false;
        const auto count = static_cast<int32_t>(length);
        if (box->IsClass(91)) {
            // A popup's text is its list of choices ("name=number;" ...): the items are replaced
            // and the value stays where its item still exists.
            accepted = box->QueueData(80, lock.data(), count) == 0;
        } else if (box->IsClass(36) || box->IsClass(34)) {
            accepted = box->SetPictureData(lock.data(), count) >= 0;
            // Bytes that are no picture leave the box empty, not holding them.
            if (!accepted) box->SetPictureData(nullptr, 0);
        } else {
            accepted = box->SetData(lock.data(), count) == count;
        }
    }
    box->RedrawNow(7);
    return accepted;
}

// ---------------------------------------------------------------------------------------------
// Values

int CForm::GetValueByID(int16_t id, int32_t* value) {
    const int32_t v = GetValueByID(id, 0);
    if (value) *value = v;
    return v == kNoBoxValue ? 0 : 1;
}

int32_t CForm::GetBoxValue(CBox* box) {
    if (!box) return kNoBoxValue;
    int32_t propertyId = 0, type = 0;
    box->GetValueProperty(&propertyId, &type);
    if (propertyId == 0 || type == propTextHandle || type == propHandle) return kNoBoxValue;
    int32_t value = kNoBoxValue;
    box->GetValue(&value);
    return value;
}

int CForm::SetBoxValueAndNotify(int16_t id, int32_t value) {
    CBox* box = FindBoxByID(id, 0, true);
    if (!SetBoxValue(box, value)) return 0;
    NotifyBoxChanged(box);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Texts and pictures

int CForm::SetBoxText(CBox* box, const void* bytes, int32_t count) {
    if (!box || count < 0 || (count > 0 && !bytes)) return 0;
    const int32_t stored = box->SetData(bytes, count);
    if (stored < 0) return 0;
    if (stored == count && box == focusBox_ && editor_) {
        editor_->SetText(static_cast<const char*>(bytes), count);
        editor_->DoCommandLocally(23);
    }
    return 1;
}

int CForm::SetPStringByID(int16_t id, int32_t index, ConstStringPtr text) {
    return SetBoxText(FindBoxByID(id, index, true), text);
}

bool CForm::SetBoxTextFromHandle(int16_t id, MemHandle handle) {
    return ::SetBoxTextFromHandle(FindBoxByID(id, 0, true), handle);
}

int CForm::SetBoxPictureData(CBox* box, const void* bytes, int32_t count) {
    if (!box || count < 0 || (count > 0 && !bytes)) return 0;
    return box->SetPictureData(bytes, count) >= 0 ? 1 : 0;
}

int32_t CForm::GetBoxPictureData(CBox* box, void* buffer, int32_t capacity) {
    if (!box || !buffer || capacity <= 0) return 0;
    return std::max<int32_t>(box->GetPictureData(buffer, capacity), 0);
}

int CForm::QueueBoxData(int16_t id, const void* bytes, int32_t count) {
    // By a group's id the lookup would give its first child; the group itself takes no data.
    if (FindGroupByID(id)) return 0;
    CBox* box = FindBoxByID(id, 0, true);
    if (!box || box->IsGroup() || count < 0 || (count > 0 && !bytes)) return 0;
    const StatusCode st = box->QueueData(80, bytes, count);
    box->RedrawNow(7);
    return st == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Showing, enabling, moving

int CForm::SetBoxVisibleByID(int16_t id, bool visible) {
    CBox* box = FindGroupByID(id);
    if (!box) box = FindBoxByID(id, 0, true);
    if (!box) return 0;
    SetBoxVisible(box, visible);
    return 1;
}

void CForm::SetBoxesVisible(bool visible, CGroup* group) {
    if (!root_) return;
    std::vector<CBox*> boxes;
    if (group) {
        for (int32_t i = 0; i < group->CountChildren(); ++i)
            if (CBox* child = group->GetChild(i)) boxes.push_back(child);
    } else {
        boxes = TreeBoxes();
    }
    for (CBox* box : boxes) SetBoxVisible(box, visible);
}

int CForm::EnableEditingByID(int16_t id, int32_t index) {
    CBox* box = FindBoxByID(id, index, true);
    if (!box) return 0;
    box->SetAttrs((box->Attrs() & ~kBoxDisabled) | kBoxEditable);
    box->RedrawNow(7);
    return 1;
}

void CForm::MoveBox(CBox* box, int dx, int dy) {
    if (!box || box == root_) return;
    const RECT& b = box->Bounds();
    dx = ClampShift(dx, std::min(b.left, b.right), std::max(b.left, b.right));
    dy = ClampShift(dy, std::min(b.top, b.bottom), std::max(b.top, b.bottom));
    if (!dx && !dy) return;
    box->MoveAndResize(dx, dy, 0, 0);
    if (editor_ && box == focusBox_) {
        RECT frame{};
        editor_->GetFrame(&frame);
        frame.left += dx;
        frame.right += dx;
        frame.top += dy;
        frame.bottom += dy;
        editor_->SetFrame(frame);
    }
}

void CForm::ResizeRoot(int dx, int dy) {
    if (!root_) return;
    root_->ResizeBy(dx, dy);
    root_->Relayout(0, 0, 0, 0);
}

void CForm::SetAttrs2OnAll(uint32_t bits) {
    for (CBox* box : TreeBoxes()) box->SetAttrs2(box->Attrs2() | bits);
}

void CForm::ClearAttrs2OnAll(uint32_t bits) {
    for (CBox* box : TreeBoxes()) box->SetAttrs2(box->Attrs2() & ~bits);
}

// ---------------------------------------------------------------------------------------------
// Adding, deleting and replacing boxes

CBox* CForm::AddBoxWithValue(int16_t groupId, int32_t index, int32_t value) {
    CBox* box = AddBox(groupId, index, nullptr);
    if (box) SetBoxValue(box, value);
    return box;
}

int CForm::DeleteBox(CBox* box) {
    if (!box || box == root_ || !ContainsBox(box)) return 0;
    CGroup* parent = box->GetParent();
    if (!parent) return 0;
    ForgetBox(box);
    return parent->DeleteChild(box) ? 1 : 0;
}

void CForm::DeleteAllBoxes() {
    if (!root_) return;
    DestroyEditor();
    focusBox_ = previousFocus_ = hiddenFocus_ = helpBox_ = hotBox_ = lastMouseDownBox_ = nullptr;
    root_->DeleteAllChildren();
}

int CForm::ChangeBoxClass(int16_t id, int32_t classId) {
    // A group keeps its children: it becomes selectable and makes its new children of the class.
    // (By a group's id the box lookup would give its first child.)
    if (CGroup* group = FindGroupByID(id)) {
        group->SetAttrs(group->Attrs() | kBoxSelectable);
        group->childType_ = static_cast<int16_t>(classId);
        return 1;
    }
    CBox* old = FindBoxByID(id, 0, true);
    if (!old || old->IsGroup()) return 0;
    CGroup* parent = old->GetParent();
    if (!parent) return 0;
    CBox* fresh = CreateBoxByClassId(classId);
    if (!fresh) return 0;
    std::vector<char> text(kChangedClassTextMax);
    const int32_t length = std::clamp<int32_t>(old->GetData(text.data(), kChangedClassTextMax), 0, kChangedClassTextMax);
    fresh->Init(old->Attrs() | kBoxSelectable, id, old->Bounds());
    fresh->SetAttrs2(old->Attrs2());
    fresh->font_ = old->font_;
    fresh->fontSize_ = old->fontSize_;
    old->Invalidate(7);
    const bool wasFocused = old == focusBox_;
    if (!parent->ReplaceChild(old, fresh)) {
        fresh->Dispose();
        return 0;
    }
    ForgetBox(old);
    old->Dispose();
    if (length > 0) fresh->SetData(text.data(), length);
    parent->SetAttrs(parent->Attrs() | kBoxSelectable);
    parent->childType_ = static_cast<int16_t>(classId);
    fresh->UpdateAbsoluteRects();
    fresh->Invalidate(7);
    if (wasFocused) {
        focusBox_ = fresh;
        if (HasFocus()) fresh->SetFocusFrame(true, true);
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Lookups and tab groups

CGroup* CForm::FindWrappingArrayByID(int16_t id) {
    CGroup* group = FindGroupByID(id);
    return group && group->IsClass(114) ? group : nullptr;
}

namespace {

// The tab group with the id, or the class id of what has the id instead (0 for nothing).
CGroup* TabGroupOf(CForm* form, int16_t id, int32_t* answer) {
    CBox* box = form->FindGroupByID(id);
    if (!box) box = form->FindBoxByID(id, 0, true);
    *answer = box ? box->GetClassId() : 0;
    return box && box->IsGroup() && box->IsClass(63) ? static_cast<CGroup*>(box) : nullptr;
}

}  // namespace

int32_t CForm::EnableTab(int16_t groupId, int index, bool redraw) {
    int32_t answer = 0;
    CGroup* group = TabGroupOf(this, groupId, &answer);
    if (group && gFormFieldHooks.setTabEnabled) gFormFieldHooks.setTabEnabled(group, index, true, redraw);
    return answer;
}

int32_t CForm::DisableTab(int16_t groupId, int index, bool redraw) {
    int32_t answer = 0;
    CGroup* group = TabGroupOf(this, groupId, &answer);
    if (group && gFormFieldHooks.setTabEnabled) gFormFieldHooks.setTabEnabled(group, index, false, redraw);
    return answer;
}

int32_t CForm::SetTabsShown(bool shown, int16_t groupId, std::span<const int> tabs) {
    int32_t answer = 0;
    CGroup* group = TabGroupOf(this, groupId, &answer);
    if (!group || !gFormFieldHooks.setTabShown) return answer;
    const int count = group->CountChildren();
    for (const int index : tabs)
        if (index >= 0 && index < count) gFormFieldHooks.setTabShown(group, index, shown);
    return answer;
}

// ---------------------------------------------------------------------------------------------
// Values and boxes by id

int32_t CForm::GetValueByID(int16_t id, int32_t index) { return GetBoxValue(FindBoxByID(id, index, true)); }

int CForm::SetBoxValue(CBox* box, int32_t value) {
    if (!box) return 0;
    box->SetValue(value);
    if (box->ID() == kTimeZoneBox) RefreshDateFields();
    return 1;
}

int CForm::SetValueByID(int16_t id, int32_t value, int32_t index) {
    return SetBoxValue(FindBoxByID(id, index, true), value);
}

int32_t CForm::GetBoxData(int16_t id, void* buffer, int32_t capacity, int32_t index) {
    CBox* box = FindBoxByID(id, index, true);
    return box ? box->GetData(buffer, capacity) : 0;
}

int CForm::SetBoxData(int16_t id, const void* bytes, int32_t count, int32_t index) {
    CBox* box = FindBoxByID(id, index, true);
    if (!box) return 0;
    return box->SetData(bytes, count) >= 0 ? 1 : 0;
}

int CForm::GetBoxPString(int16_t id, StringPtr out, int32_t index) {
    if (!out) return 0;
    out[0] = 0;
    CBox* box = FindBoxByID(id, index, true);
    if (!box) return 0;
    const int32_t n = box->GetData(out + 1, 255);
    out[0] = static_cast<unsigned char>(n > 0 ? n : 0);
    return 1;
}

int CForm::SetBoxText(CBox* box, ConstStringPtr text) {
    if (!box || !text) return 0;
    return SetBoxText(box, text + 1, text[0]);
}

int CForm::SetBoxPString(int16_t id, ConstStringPtr text, int32_t index) {
    return SetBoxText(FindBoxByID(id, index, true), text);
}

int CForm::EnableBoxByID(int16_t id, bool on, int32_t index) {
    CBox* box = FindBoxByID(id, index, true);
    if (!box) return 0;
    box->SetDisabled(!on);
    box->Invalidate(7);
    return 1;
}

int CForm::DisableEditingByID(int16_t id, int32_t index) {
    CBox* box = FindBoxByID(id, index, true);
    if (!box) return 0;
    box->SetAttrs((box->Attrs() | kBoxDisabled) & ~kBoxEditable);
    box->RedrawNow(7);
    return 1;
}

int CForm::ShowBoxByID(int16_t id, bool show, int32_t index) {
    CBox* box = FindBoxByID(id, index, true);
    if (!box) return 0;
    SetBoxVisible(box, show);
    return 1;
}

int CForm::GetBoxBounds(int16_t id, RECT* rect, int32_t index) {
    *rect = RECT{0, 0, 0, 0};
    CBox* box = FindBoxByID(id, index, true);
    if (!box) return 0;
    *rect = box->AbsoluteRect();
    return 1;
}

void CForm::SetBoxVisible(CBox* box, bool visible) {
    if (!box) return;
    const auto within = [box](const CBox* b) {
        return b && (b == box || (box->IsGroup() && Within(b, static_cast<const CGroup*>(box))));
    };
    if (visible) {
        box->SetVisible(true);
        // The box that lost the focus by being hidden has it back, as long as nothing took it since.
        CBox* parked = hiddenFocus_;
        bool reachable = within(parked) && parked->IsVisibleInChain() && !parked->IsDisabled();
        // A group that keeps the focus from its boxes (hidden, as a tab page not in front is,
        // disabled or collapsed) keeps it from this one too.
        for (CGroup* group = reachable ? parked->GetParent() : nullptr; group && group != root_ && reachable;
             group = group->GetParent()) {
            int skip = 0;
            group->IsTabStop(&skip);
            reachable = skip != 2;
        }
        if (!focusBox_ && reachable) {
            hiddenFocus_ = nullptr;
            SetFocusBox(parked, 0);
        }
        return;
    }
    // The focus leaves a hidden box without going anywhere: moving it on would open the next box's
    // editor (a drop-down list over the form) or bring another tab forward behind the user's back.
    CBox* focused = focusBox_;
    const bool inChain = within(focused);
    if (inChain) {
        DestroyEditor();
        focused->SetFocusFrame(false, false);
        focusBox_ = nullptr;
    }
    box->SetVisible(false);
    if (inChain) hiddenFocus_ = focused;
}

CBox* CForm::AddBox(int16_t groupId, int32_t index, CBox* box) {
    CGroup* group = groupId == 0 ? root_ : FindGroupByID(groupId);
    if (!group) {
        // The id of a box inside a duplication list's rows: a new row holds the new box.
        CBox* sample = FindBoxByID(groupId, 0, true);
        CGroup* row = sample ? sample->GetParent() : nullptr;
        CGroup* list = row && row->GetClassId() == 95 ? row->GetParent() : nullptr;
        if (!list) {
            if (box) box->Dispose();
            return nullptr;
        }
        const int32_t at = AddDuplicateRow(list->ID(), -1);
        if (box) box->Dispose();
        return at < 0 ? nullptr : FindBoxByID(groupId, at, true);
    }
    if (!box) return group->CreateChildAt(index < 0 ? group->CountChildren() : index, true);
    if (!group->AddChild(box, index, true)) {
        box->Dispose();
        return nullptr;
    }
    BoxAdded(box->ID(), group->IndexOf(box));
    return box;
}

CBox* CForm::AddBoxWithText(int16_t groupId, int32_t index, ConstStringPtr text) {
    CBox* box = AddBox(groupId, index, nullptr);
    if (box) SetBoxText(box, text);
    return box;
}

int CForm::AddDuplicateRow(int16_t id, int32_t index) {
    CGroup* list = FindGroupByID(id);
    if (!list || list->GetClassId() != 94) return -1;
    const int32_t at = index < 0 || index > list->CountChildren() ? list->CountChildren() : index;
    return list->CreateChildAt(at, true) ? at : -1;
}

int CForm::InsertDuplicateRow(int16_t id) {
    CGroup* list = FindGroupByID(id);
    if (!list || list->GetClassId() != 94) return -1;
    const FormFieldHooks& hooks = GetFormFieldHooks();
    // Without the list class's hook the row can only be appended.
    return hooks.addRowAtCurrent ? hooks.addRowAtCurrent(list) : AddDuplicateRow(id, -1);
}

int CForm::RemoveDuplicateRow(int16_t id, int32_t index) {
    CGroup* list = FindGroupByID(id);
    if (!list || list->GetClassId() != 94) return -1;
    // -1 is the item the user is in ("Delete" under a list removes the entry clicked last); the
    // last item only when none is current.
    const int32_t current = index < 0 ? list->CurrentItemIndex() : index;
    CBox* row = list->GetChild(current >= 0 ? current : list->CountChildren() - 1);
    if (!row) return -1;
    if (focusBox_ && (row == focusBox_ || (row->IsGroup() && Within(focusBox_, static_cast<CGroup*>(row)))))
        DropFormFocus();
    return list->DeleteChild(row) ? 0 : -1;
}

int32_t CForm::ForEachBox(int16_t id, int opcode, int (*proc)(CBox*, void*), void* data) {
    if (!root_) return 0;
    if (id == -1) return root_->ForEachChild(-1, opcode, proc, data);
    if (CGroup* group = FindGroupByID(id)) return group->ForEachChild(-1, opcode, proc, data);
    int32_t calls = 0;
    for (int32_t i = 0;; ++i) {
        CBox* box = FindBoxByID(id, i, true);
        if (!box) break;
        if (opcode == 0 && !box->IsSelected()) continue;
        ++calls;
        if (proc && proc(box, data) == 1) break;
    }
    return calls;
}

void CForm::BoxesToBits(int16_t first, int16_t last, uint32_t* value, bool write, bool msbFirst) {
    for (int32_t id = first, i = 0; id <= last && i < 32; ++id, ++i) {
        const uint32_t bit = msbFirst ? (1u << (31 - i)) : (1u << i);
        CBox* box = FindBoxByID(static_cast<int16_t>(id), 0, true);
        if (write) {
            if (box) SetBoxValue(box, (*value & bit) ? 1 : 0);
            continue;
        }
        const int32_t v = GetBoxValue(box);
        *value = v != kNoBoxValue && v != 0 ? (*value | bit) : (*value & ~bit);
    }
}

// CForm: building from a template, tab numbering, focus, the in-place editor, events, lookups
// and setters by id, layout, drawing, printing and text export.
#include "windows/form.h"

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

constexpr int16_t kTimeZoneBox = 8030;
constexpr int32_t kNoValue = static_cast<int32_t>(0x80000000u);

struct BoxList {
    std::vector<CBox*> boxes;
};

int Collect(CBox* box, void* data) {
    static_cast<BoxList*>(data)->boxes.push_back(box);
    return 0;
}

std::vector<CBox*> AllBoxes(CGroup* group) {
    BoxList list;
    if (group) group->ForEachChild(-1, 1, &Collect, &list);
    return std::move(list.boxes);
}

bool Within(const CBox* box, const CGroup* group) {
    for (const CGroup* p = box ? box->GetParent() : nullptr; p; p = p->GetParent())
        if (p == group) return true;
    return false;
}

}  // namespace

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
// Building

int CForm::CreateFromTemplate(int16_t paneId, uint32_t paneFlags, const RECT* rect, CView* parent,
                              CCommandHandler* handler, FourCC type, int32_t templateId, const char*, int reveal) {
    MemHandle templ = GetResource(type, templateId);
    if (!templ) return -1;
    renumberTabs_ = 1;
    built_ = 0;
    const int st = BuildFromTemplate(paneId, paneFlags, rect, parent, handler, templ, templateId);
    ReleaseChainResource(&templ);
    if (reveal && root_) {
        for (CBox* box : AllBoxes(root_)) {
            if (!(box->Attrs() & 0x4000000u)) continue;
            box->SetAttrs((box->Attrs() & ~(kBoxDisabled | kBoxHidden)) | kBoxEditable);
            box->Invalidate(7);
        }
    }
    if (root_) FitToPane();
    CollectConcatenationLinks();
    return st;
}

void CForm::CollectConcatenationLinks() {
    concatenationLinks_.clear();
    for (CBox* box : AllBoxes(root_)) {
        if (!box->IsClass(99)) continue;
        // Decimal ids, each ended by ";"; what follows the last ";" does not count.
        char text[1024];
        int32_t length = static_cast<int32_t>(sizeof text);
        if (box->GetProperty(104, text, &length, propTextHandle) != 0 || length <= 0) continue;
        std::vector<int32_t> ids;
        int64_t value = 0;
        bool digits = false;
        for (int32_t i = 0; i < length; ++i) {
            const char c = text[i];
            if (c >= '0' && c <= '9') {
                if (value < 100000) value = value * 10 + (c - '0');
                digits = true;
            } else if (c == ';') {
                if (digits && value <= 32767) ids.push_back(static_cast<int32_t>(value));
                value = 0;
                digits = false;
            }
        }
        for (size_t i = ids.size(); i-- > 0;) {
            concatenationLinks_.push_back(ids[i]);
            concatenationLinks_.push_back(box->ID());
        }
    }
}

void CForm::RunConcatenationUpdates(int16_t fieldId) {
    for (size_t i = 0; i + 1 < concatenationLinks_.size(); i += 2) {
        if (concatenationLinks_[i] != fieldId) continue;
        const int16_t concatenation = static_cast<int16_t>(concatenationLinks_[i + 1]);
        for (CBox* box : AllBoxes(root_))
            if (box->ID() == concatenation && box->IsClass(99)) box->RebuildConcatenation();
    }
}

int CForm::BuildFromTemplate(int16_t paneId, uint32_t paneFlags, const RECT* rect, CView* parent,
                             CCommandHandler* handler, MemHandle templ, int32_t templateId) {
    header_ = FormTemplateHeader();
    ReadFormTemplateHeader(templ, &header_);
    templateWidth_ = header_.bounds.right - header_.bounds.left;
    templateHeight_ = header_.bounds.bottom - header_.bounds.top;
    templateId_ = templateId;
    const RECT paneRect = rect ? *rect : header_.bounds;
    renumberTabs_ = 1;
    built_ = 0;
    if (!root_) {
        const int st = CreateWithFlags(paneId, paneFlags, &paneRect, parent, handler);
        if (st) return st;
        root_ = CreateRootBox();
        if (!root_) return 6001;
    } else {
        ClearBoxes();
    }
    root_->AttachToPane(this, editable_ != 0);
    SetFormState(0);
    templateVersion_ = 0;
    int st = -1;
    const uint32_t length = GetHandleLength(templ);
    {
        HandleLock lock(templ);
        if (lock) {
            const int kind = DetectTemplateKind(lock.data(), length);
            if (kind == kTemplatePropList) {
                const uint32_t attrs = root_->Attrs();
                st = BuildBoxTreeFromBytes(root_, lock.data(), length);
                root_->SetAttrs(attrs);
                templateVersion_ = root_->FormVersion();
            } else if (kind == kTemplateRecords) {
                st = BuildBoxTreeFromBytes(root_, lock.data(), length);
            }
        } else {
            st = 0;
        }
    }
    if (st) return st;
    int16_t button = 0;
    for (CBox* box : AllBoxes(root_))
        if (box->IsClass(35) && (box->Attrs() & kBoxFramed) && !box->IsHiddenInChain()) {
            button = box->ID();
            break;
        }
    defaultButton_ = templateDefaultButton_ = button;
    FinishBuild();
    return 0;
}

void CForm::FinishBuild() {
    built_ = 1;
    if (!root_) return;
    const std::vector<CBox*> boxes = AllBoxes(root_);
    if (formState_ != 2 && !header_.rulesDeferred)
        for (CBox* box : boxes) box->NotifyValueChanged(1);
    if (renumberTabs_ == 1) {
        int16_t next = 1;
        for (CBox* box : boxes)
            if (!box->IsGroup() || box->GetClassId() == 37) box->SetTabPos(next++);
    }
    for (CBox* box : boxes) {
        CGroup* parent = box->GetParent();
        if (parent && (parent->GetClassId() == 37 || parent->IsClass(12))) box->SetTabPos(0);
    }
}

void CForm::FitToPane() {
    if (!root_) return;
    RECT view{};
    GetViewRect(&view);
    const int dx = (view.right - view.left) + pendingShrinkH_ - templateWidth_;
    const int dy = (view.bottom - view.top) + pendingShrinkV_ - templateHeight_ - 4;
    if (dx || dy) root_->ResizeBy(dx, dy);
    TakeKnownPaneRect();
}

void CForm::TakeKnownPaneRect() { GetClientScreenRect(&knownPaneRect_); }

void CForm::SetFormState(int state) {
    formState_ = state;
    SetEditable(state != 1);
}

void CForm::SetEditable(bool on) {
    CInputPane::SetEditable(on);
    if (root_) root_->SetEditable(on);
}

bool CForm::IsModified() { return CInputPane::IsModified() || (editor_ && editor_->IsModified()); }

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
// Focus

void CForm::SetFocusBox(CBox* box, int kind) {
    if (box == focusBox_) return;
    if (box && !box->IsVisibleInChain()) return;
    if (IsActive()) {
        const int16_t wanted = box && BoxIsButton(box) ? box->ID() : templateDefaultButton_;
        SetDefaultButton(wanted, false);
    }
    hiddenFocus_ = nullptr;
    CBox* old = focusBox_;
    if (old) old->SetFocusFrame(false, box != nullptr);
    DestroyEditor();
    previousFocus_ = old;
    focusBox_ = box;
    if (box && HasFocus()) {
        box->SetFocusFrame(true, true);
        if (CGroup* parent = box->GetParent()) parent->ChildFocused(box);
    }
    ReportEvent(kind, focusBox_);
}

int CForm::ChooseInitialFocus(bool all, CGroup* group) {
    CGroup* start = group ? group : root_;
    if (!start) return 0;
    struct Walk {
        bool all;
        CBox* button = nullptr;
        CBox* first = nullptr;
        CBox* second = nullptr;
        bool done = false;
    } walk{all};
    start->ForEachChild(-1, 1,
                        [](CBox* box, void* data) -> int {
                            auto* w = static_cast<Walk*>(data);
                            if (w->done) return 1;
                            const uint32_t a = box->Attrs();
                            if (box->IsGroup()) {
                                if (a & kBoxHidden) return 2;
                                if (box->GetClassId() == 66 && (a & (kBoxHidden | kBoxDisabled))) return 2;
                                if (box->GetClassId() == 100) {
                                    int32_t v = 1;
                                    box->GetValue(&v);
                                    if (v == 0) return 2;
                                }
                                return 0;
                            }
                            const bool usable = !(a & (kBoxHidden | kBoxDisabled));
                            if (!usable) return 0;
                            if (box->IsClass(35)) {
                                if ((a & kBoxFramed) && !w->button) w->button = box;
                                return 0;
                            }
                            if (!box->IsEditable()) return 0;
                            if (!w->first) w->first = box;
                            if (!w->second && (w->all || box->GetDataLength() == 0)) {
                                w->second = box;
                                if (box->IsClass(17)) {
                                    w->done = true;
                                    return 1;
                                }
                            }
                            return 0;
                        },
                        &walk);
    CBox* chosen = walk.second ? walk.second : walk.first ? walk.first : walk.button;
    if (!chosen) return 0;
    GoToBox(chosen);
    return 1;
}

void CForm::GoToBox(CBox* box) {
    // Every tab around the box is brought forward, the outermost first, so that the box can be
    // seen and take the focus. A tab group's value is its current tab.
    std::vector<CBox*> tabs;
    for (CBox* b = box; b && b != root_; b = b->GetParent())
        if (b->GetClassId() == 66 && b->GetParent() && b->GetParent()->IsClass(63)) tabs.push_back(b);
    for (size_t i = tabs.size(); i-- > 0;) {
        CGroup* group = tabs[i]->GetParent();
        const int32_t index = group->IndexOf(tabs[i]);
        int32_t current = -1;
        group->GetValue(&current);
        if (index >= 0 && index != current) group->SetValue(index);
    }
    SetFocusBox(box, 3);
    ActivateFocusedBox(3);
}

CBox* CForm::FindNextFocusable(CBox* from, bool backwards, bool* wrapped, int keyCode) {
    if (wrapped) *wrapped = false;
    CGroup* group = from ? from->GetParent() : root_;
    for (; group; group = group->GetParent())
        if (CBox* next = group->FindNextFocusBox(from, backwards, wrapped, keyCode)) return next;
    return nullptr;
}

void CForm::GetFocusRect(RECT* rect) {
    *rect = RECT{0, 0, 0, 0};
    if (!focusBox_) return;
    RECT r = focusBox_->AbsoluteRect();
    r.left -= 2;
    r.top -= 2;
    r.right += 2;
    r.bottom += 2;
    RECT content{};
    GetContentRect(&content);
    r.left = std::max(r.left, content.left);
    r.top = std::max(r.top, content.top);
    r.right = std::min(r.right, content.right);
    r.bottom = std::min(r.bottom, content.bottom);
    RECT visible{};
    GetVisibleRect(&visible);
    r.right = std::min(r.right, visible.right);
    if (r.right < r.left || r.bottom < r.top) r = RECT{0, 0, 0, 0};
    *rect = r;
}

void CForm::GetFocusInfo(int16_t* id, int32_t* index, CBox* box) {
    if (!box) box = focusBox_;
    *id = -1;
    *index = -1;
    if (!box) return;
    CGroup* parent = box->GetParent();
    if (parent && parent->GetClassId() == 95) {
        *id = box->ID();
        CGroup* list = parent->GetParent();
        *index = list ? list->IndexOf(parent) : 0;
    } else if (parent == root_) {
        *id = box->ID();
        *index = 0;
    } else if (parent) {
        *id = parent->ID();
        *index = parent->IndexOf(box);
    }
}

// ---------------------------------------------------------------------------------------------
// The in-place editor

void CForm::OpenEditor() {
    if (editor_ || !focusBox_ || focusBox_->GetDataLength() < 0) return;
    CBox* box = focusBox_;
    BeginDraw();
    if (box->IsEditable() || formState_ == 2 || (box->IsClass(17) && (box->Attrs() & kBoxWrap)))
        editor_ = box->CreateEditor();
    EndDraw();
    if (!editor_ || editor_->WhichView() == 32002) return;
    editor_->SetEditable(box->IsEditable() || formState_ == 2);
    editor_->SetPassDoubleClick((box->Attrs() & 0x1000) != 0);
    editor_->Activate();
    // The editor takes the keyboard when its window is current or the form itself holds the focus.
    if (CView* window = editor_->GetWindow(); window && (window == gCurrentHandler || HasFocus())) editor_->Focus();
    else if (CView* parent = editor_->GetParent()) parent->SetActiveChild(editor_);
    editor_->Invalidate();
}

void CForm::DestroyEditor() {
    CInputPane* editor = editor_;
    if (!editor) return;
    editor_ = nullptr;
    if (gCurrentHandler == editor) gCurrentHandler = this;
    editor->Dispose();
}

int CForm::EndEdit() {
    if (endingEdit_) return 1;
    if (!editor_) return 1;
    endingEdit_ = 1;
    struct Clear {
        uint8_t* flag;
        ~Clear() { *flag = 0; }
    } clear{&endingEdit_};
    if (!focusBox_) {
        DestroyEditor();
        return 1;
    }
    if (!editor_->Validate()) return 0;
    CBox* box = focusBox_;
    if (box->IsEditable() || formState_ == 2) box->EndEdit(editor_);
    if (editor_ && editor_->IsModified()) SetModified();
    if (BoxChanged(box) != 1) return 0;
    // The commit may have removed the box; it is only read while it is still in the form.
    if (ContainsBox(box)) RunConcatenationUpdates(box->ID());
    if (focusBox_ == box && ContainsBox(box)) {
        DestroyEditor();
        box->Invalidate(7);
    }
    return 1;
}

void CForm::ActivateFocusedBox(int mode) {
    if (!focusBox_) return;
    // A drop-down list (the choice-only fields 28, 60 and 61) opens on the click that focuses it:
    // one click opens the list, as a user expects of a drop-down, where a second was needed.
    static const int32_t kNoEditorOnClick[] = {21, 29, 32, 34, 35, 36, 44, 46, 58, 59, 62, 81, 103, 113};
    if (mode == 1) {
        const int32_t cls = focusBox_->GetClassId();
        for (int32_t c : kNoEditorOnClick)
            if (c == cls) return;
    }
    const bool had = editor_ != nullptr;
    OpenEditor();
    if (editor_ && !had && !(focusBox_->Attrs() & kBoxWrap)) editor_->DoCommandLocally(23);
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
        *value = v != kNoValue && v != 0 ? (*value | bit) : (*value & ~bit);
    }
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

int CForm::PrintPage(const RECT& page, int currentPage, int firstPage, int lastPage, bool print, int* lastPageFlag) {
    int lowest = 0, used = 0, cut = 0;
    bool hasCut = false;
    for (CBox* box : AllBoxes(root_)) {
        if (box->IsHiddenInChain()) continue;
        const RECT& r = box->AbsoluteRect();
        if (box->GetClassId() == 37 && (r.top < page.top || r.bottom > page.bottom)) continue;
        lowest = std::max(lowest, static_cast<int>(r.bottom));
        if (r.bottom > page.top && r.bottom <= page.bottom) used = std::max(used, static_cast<int>(r.bottom));
        if (r.top >= page.top && r.top < page.bottom && r.bottom > page.bottom) {
            const int c = (r.bottom - r.top > page.bottom - page.top) ? page.bottom : r.top - 1;
            if (!hasCut || c < cut) cut = c;
            hasCut = true;
        }
    }
    const int end = hasCut ? cut : (used ? used : page.bottom);
    if (print && currentPage >= firstPage && currentPage <= lastPage) {
        BeginDraw();
        const RECT clip{page.left, page.top, page.right, end};
        SetClipRect(&clip);
        Draw(clip);
        SetClipRect(nullptr);
        EndDraw();
    }
    if (lastPageFlag && lowest == end) *lastPageFlag = -1;
    return end;
}

int CForm::PrintPage(const RECT& page, CPrintPages* job, int* lastPageFlag) {
    const bool print = job && job->IsPageToPrint();
    const BackgroundPictureProc picture = GetBackgroundPicture();
    if (print) SetBackgroundPicture(nullptr);
    const int end = PrintPage(page, 1, 1, 1, print, lastPageFlag);
    if (print) SetBackgroundPicture(picture);
    return end;
}

int CForm::PrintContents(void* sinkPointer) {
    auto* sink = static_cast<CTextExportSink*>(sinkPointer);
    if (!sink || !root_) return 0;
    struct Item {
        CBox* box;
        RECT rect;
        size_t order;
    };
    std::vector<Item> items;
    const std::vector<CBox*> boxes = AllBoxes(root_);
    items.reserve(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) items.push_back({boxes[i], boxes[i]->AbsoluteRect(), i});
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (std::abs(a.rect.top - b.rect.top) > 4) return a.rect.top < b.rect.top;
        if (a.rect.left != b.rect.left) return a.rect.left < b.rect.left;
        return a.order < b.order;
    });
    bool first = true;
    int lastTop = 0;
    for (const Item& item : items) {
        CBox* box = item.box;
        if (box->ID() == 29 || box->ID() == 30 || box->IsGroup()) continue;
        bool hidden = false;
        for (const CBox* b = box; b; b = b->GetParent())
            if (b->IsHidden() && b->GetClassId() != 66) hidden = true;
        if (hidden) continue;
        const int32_t length = box->GetDataLength();
        if (length <= 0) continue;
        std::vector<char> text(static_cast<size_t>(length));
        const int32_t got = box->GetDisplayText(text.data(), length);
        if (got <= 0) continue;
        if (!first) {
            if (std::abs(item.rect.top - lastTop) > 3) sink->Write("\r\n", 2);
            else sink->Write("\t", 1);
        }
        sink->Write(text.data(), static_cast<size_t>(got));
        first = false;
        lastTop = item.rect.top;
    }
    sink->Write("\r\n", 2);
    return 0;
}

// CForm's focus: the focused box, the initial focus, going to a box through its tabs, the focus
// rectangle; the in-place editor opened on the focused box and ended.
#include "windows/form.h"

#include "windows/field.h"
#include "windows/group.h"
#include "windows/pane_box.h"
#include "windows/wind.h"

// ---------------------------------------------------------------------------------------------
// Focus

void CForm::SetFocusBox(CBox* box, int kind) {
    // Setting the box that already has the focus does nothing, so its open editor survives and no
    // event is sent.
    if (box == focusBox_) return;
    // A hidden box is refused and the old focus stays as it was; null passes on and clears the
    // focus.
    if (box && !box->IsVisibleInChain()) return;
    if (IsActive()) {
        // A focused button becomes the default button; any other box, or null, brings back the
        // template's own.
        const int16_t wanted = box && BoxIsButton(box) ? box->ID() : templateDefaultButton_;
        SetDefaultButton(wanted, false);
    }
    hiddenFocus_ = nullptr;
    CBox* old = focusBox_;
    if (old) old->SetFocusFrame(false, box != nullptr);
    // The editor goes without a commit. Callers that want the typed text kept run EndEdit first,
    // as MoveFocus and MouseDown do.
    DestroyEditor();
    previousFocus_ = old;
    focusBox_ = box;
    // While the form lacks the keyboard focus the box is only recorded: no frame is set and the
    // parent group is not told.
    if (box && HasFocus()) {
        box->SetFocusFrame(true, true);
        if (CGroup* parent = box->GetParent()) parent->ChildFocused(box);
    }
    // Sent last, so that a handler already sees the new focusBox_. The kind is 0 from MoveFocus, 1
    // from a click and 3 from GoToBox.
    ReportEvent(kind, focusBox_);
}

// One walk collects three candidates, and GoToBox takes the best. A result of 1 means that a
// candidate was found, not that the focus moved, since SetFocusBox can still refuse it.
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
                                // A tab is passed over when merely disabled, while other disabled
                                // groups are still searched.
                                if (box->GetClassId() == 66 && (a & (kBoxHidden | kBoxDisabled))) return 2;
                                if (box->GetClassId() == 100) {
                                    // Starting at 1 keeps the group in the search if GetValue
                                    // leaves the variable untouched.
                                    int32_t v = 1;
                                    box->GetValue(&v);
                                    if (v == 0) return 2;
                                }
                                return 0;
                            }
                            const bool usable = !(a & (kBoxHidden | kBoxDisabled));
                            if (!usable) return 0;
                            if (box->IsClass(35)) {
                                // Buttons never compete with fields: the first framed one is kept
                                // only for a form without a usable editable box.
                                if ((a & kBoxFramed) && !w->button) w->button = box;
                                return 0;
                            }
                            if (!box->IsEditable()) return 0;
                            if (!w->first) w->first = box;
                            // With all set, this is simply the first editable box; without it, the
                            // first one holding no data. For fields of lengths 5, 0 and 0, all
                            // picks the first field, otherwise the second is picked.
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
    // Tabs were collected from the inside out, so with two of them i takes 1 and then 0; with none
    // the body never runs.
    for (size_t i = tabs.size(); i-- > 0;) {
        CGroup* group = tabs[i]->GetParent();
        const int32_t index = group->IndexOf(tabs[i]);
        int32_t current = -1;
        group->GetValue(&current);
        // A tab that is already current is not set again.
        if (index >= 0 && index != current) group->SetValue(index);
    }
    // This must follow the tab changes, because SetFocusBox refuses a box that is not visible
    // through its whole chain.
    SetFocusBox(box, 3);
    ActivateFocusedBox(3);
}

// The search begins in the group around the box and climbs until a group offers a candidate.
// Without a starting box only the root is asked. Null means that nothing was found, and MoveFocus
// then falls back on ChooseInitialFocus.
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
    // Only the right edge is held to the visible part. Top and bottom may lie beyond it, which
    // leaves DoKey something to scroll to.
    r.right = std::min(r.right, visible.right);
    // A box wholly outside the content gives an inverted rectangle; it becomes empty, and DoKey
    // then does not scroll.
    if (r.right < r.left || r.bottom < r.top) r = RECT{0, 0, 0, 0};
    *rect = r;
}

// Inside a class 95 group the id is the box's own and the index is that group's place in its
// parent. Directly on the root the index is 0. In any other group the id is the group's and the
// index is the box's place in it. Both stay -1 without a box or a parent.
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
    // A class 17 box with the wrap flag gets an editor even when it is not editable; SetEditable
    // below then keeps that editor read-only unless formState_ is 2.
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
    // Cleared before Dispose, so that a call coming back during disposal finds no editor and
    // returns at once.
    editor_ = nullptr;
    // The global must not go on pointing at the disposed pane.
    if (gCurrentHandler == editor) gCurrentHandler = this;
    editor->Dispose();
}

// Validates, commits to the box, then reports the change. A result of 0 means that validation or
// BoxChanged refused, and the caller must leave the focus where it is; 1 also covers having no
// editor.
int CForm::EndEdit() {
    // A nested call made during the commit reports success without committing twice.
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
    // The editor is tested again because the box's EndEdit may have closed it.
    if (editor_ && editor_->IsModified()) SetModified();
    if (BoxChanged(box) != 1) return 0;
    // The commit may have removed the box; it is only read while it is still in the form.
    if (ContainsBox(box)) RunConcatenationUpdates(box->ID());
    // If a handler moved the focus, SetFocusBox has already removed this editor, and editor_ may
    // by now belong to another box.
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
    // Mode 1 is a click on the box that now has the focus. Other modes skip the list, so these
    // classes can still get an editor from the keyboard or GoToBox.
    if (mode == 1) {
        const int32_t cls = focusBox_->GetClassId();
        for (int32_t c : kNoEditorOnClick)
            if (c == cls) return;
    }
    const bool had = editor_ != nullptr;
    OpenEditor();
    // Only an editor opened by this call gets the command; one that was already open is left as it
    // stands.
    if (editor_ && !had && !(focusBox_->Attrs() & kBoxWrap)) editor_->DoCommandLocally(23);
}

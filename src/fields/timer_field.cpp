// The search-as-you-type timer field.
#include "fields/timer_field.h"

#include <algorithm>

#include "fields/concat_field.h"
#include "fields/hint_field.h"
#include "graphics/drawing/bevel_frames.h"
#include "graphics/drawing/icon_resources.h"
#include "runtime/resource_hooks.h"
#include "windows/form.h"
#include "windows/pane.h"
#include "windows/view.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Keeps a search box in step with its editor: while the editor is open, a timer task reads the
// typed text, stores it in the field and sends the field's command if it differs from lastSent_.
// CreateEditor remembers the view that had the focus and starts the task, RunTask stops it once
// the editor or the focus is gone, and EndEdit sends what is still unsent and gives the focus
// back. The timer, the clear button and the end of an edit share SetTextAndNotify. Drawing and hit
// tests rely on the rectangles that UpdateAbsoluteRects sets.
const PropertyTableEntry kTimerFieldTable[] = {
    {"CTimerField", propCString, 0, 0, 118},
    QN_BOX_PROPERTY_ROWS(CTimerField),
    {"Value", propLong, QN_PROPERTY_OFFSET(CTimerField, value_), 0, 11},
    {"Multiplier", propLong, QN_PROPERTY_OFFSET(CTimerField, multiplier_), 0, 20},
    {"Min", propLong, QN_PROPERTY_OFFSET(CTimerField, min_), 0, 21},
    {"Max", propLong, QN_PROPERTY_OFFSET(CTimerField, max_), 0, 22},
    {"Increment", propLong, QN_PROPERTY_OFFSET(CTimerField, increment_), 0, 23},
    {"hSprintfFmt", propTextHandle, QN_PROPERTY_OFFSET(CTimerField, hSprintfFmt_), 0, 27},
    {"hText", propTextHandle, QN_PROPERTY_OFFSET(CTimerField, hText_), 0, 9},
    {"MaxChars", propLong, QN_PROPERTY_OFFSET(CTimerField, maxChars_), 0, 26},
    {"ChoiceAttrs", propLong, QN_PROPERTY_OFFSET(CTimerField, choiceAttrs_), 0, 86},
    {"hEnums", propTextHandle, QN_PROPERTY_OFFSET(CTimerField, hEnums_), 0, 10},
    {"ChoiceIconID", propShort, QN_PROPERTY_OFFSET(CTimerField, choiceIconId_), 0, 99},
    {"hTextWhenBlank", propTextHandle, QN_PROPERTY_OFFSET(CTimerField, hTextWhenBlank_), 0, 30},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

constexpr int32_t kTaskTicks = 15;
// Also the size of the stack buffers below, so lengths clamped to it stay inside them.
constexpr int32_t kMostText = 255;
constexpr int16_t kHintList = 445;
constexpr int kHintItem = 5;
constexpr int32_t kIconPictureBase = 11000;

CPropertyRoot* MakeTimerField() { return new CTimerField(); }

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// A picture's size; false (and 32 by 32) when the picture is missing.
bool PictureSize(int id, int* width, int* height) {
    RECT r{0, 0, 32, 32};
    const bool found = GetPictureResourceBounds(&r, id, 0) == 1;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return found;
}

RECT CentredVertically(int left, int width, int height, const RECT& in) {
    // A picture taller than the box gets a negative offset and overhangs at both ends: 32 in a
    // height of 20 starts 6 above the top.
    const int top = in.top + ((in.bottom - in.top) - height) / 2;
    return RECT{left, top, left + width, top + height};
}

}  // namespace

CTimerField::CTimerField() {
    task_.field = this;
    task_.Unschedule();  // runs only while the editor is open
    value_ = 0x7FFFFFFF;
    std::string hint;
    // The list text is the default hint; AttachToOwner replaces it when hTextWhenBlank_ holds some
    // text.
    if (HookedListString(kHintList, kHintItem, &hint)) hint_ = CutUtf8(hint.data(), hint.size(), kMostText);
}

CTimerField::~CTimerField() {
    // Run calls back into this field, so the task leaves the schedule before the members go.
    task_.Unschedule();
    if (hTextWhenBlank_) FreeHandle(&hTextWhenBlank_);
}

const PropertyTableEntry* CTimerField::GetPropertyTable() const { return kTimerFieldTable; }
bool CTimerField::IsClass(int32_t classId) const { return classId == 118 || CFieldWithChoices::IsClass(classId); }

StatusCode CTimerField::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    if (moreFollows == 0) {
        const std::string raw = HandleString(hTextWhenBlank_, kMostText + 4);
        std::string text = CutUtf8(raw.data(), raw.size(), kMostText);
        if (!text.empty()) hint_ = std::move(text);
    }
    return CFieldWithChoices::AttachToOwner(owner, moreFollows);
}

void CTimerField::UpdateAbsoluteRects() {
    CFieldWithChoices::UpdateAbsoluteRects();
    hasIcon_ = false;
    // Cleared first, so a field without an icon has empty rectangles, which Inside never matches,
    // and no clear button to hit.
    iconRect_ = iconZone_ = clearRect_ = clearZone_ = RECT{0, 0, 0, 0};
    int iconW = 0, iconH = 0;
    if (!PictureSize(cmd_ + kIconPictureBase, &iconW, &iconH)) return;
    hasIcon_ = true;
    int clearW = 0, clearH = 0;
    PictureSize(kClearButtonPicture, &clearW, &clearH);
    const RECT c = contentRect_;
    iconRect_ = CentredVertically(c.left + 1, iconW, iconH, c);
    clearRect_ = CentredVertically(c.right - 1 - clearW, clearW, clearH, c);
    iconZone_ = RECT{c.left, c.top, c.left + iconW + 5, c.bottom};
    clearZone_ = RECT{c.right - clearW - 5, c.top, c.right, c.bottom};
    // The text area is narrowed after the base class has set it. With content from 0 to 200 and
    // both pictures 16 wide, the icon spans 1 to 17, the clear picture 183 to 199, and the text
    // keeps 20 to 180.
    contentRect_.left = c.left + iconW + 4;
    contentRect_.right = c.right - clearW - 4;
}

std::string CTimerField::OwnText() {
    char text[kMostText];
    const int32_t n = GetData(text, kMostText);
    return std::string(text, static_cast<size_t>(std::clamp<int32_t>(n, 0, kMostText)));
}

void CTimerField::Draw(int how) {
    CFieldWithChoices::Draw(how);
    if (!BoxRectInClip(this, absRect_)) return;
    const bool empty = GetDataLength() <= 0;
    if (hasIcon_) {
        DrawBevelFrame(iconZone_, 7, 1, 1, 0);
        DrawIconResource(iconRect_, cmd_ + kIconPictureBase, 0);
        DrawBevelFrame(clearZone_, 7, 1, 1, 0);
        if (!empty) DrawIconResource(clearRect_, kClearButtonPicture, 0);
    }
    if (empty) DrawDimmedHint(this, contentRect_, hint_);
}

void CTimerField::NoteActiveView() {
    // A handler that is not of class 74 gives a null view, and the new reference still replaces
    // the one from an earlier click.
    CView* view = gCurrentHandler && gCurrentHandler->IsClass(74) ? static_cast<CView*>(gCurrentHandler) : nullptr;
    returnView_ = MakeHandlerRef(view);
}

void CTimerField::ReturnToView() {
    if (CCommandHandler* view = ResolveHandlerRef(returnView_)) view->Focus();
}

void CTimerField::ClearAndNotify() {
    // An empty string, not null: null would make SetTextAndNotify take the field's present text
    // instead of clearing it.
    SetTextAndNotify("", 0);
    ReturnToView();
}

void CTimerField::Click(int x, int y) {
    NoteActiveView();
    if (Inside(clearRect_, x, y) && GetDataLength() > 0) {
        clearClicked_ = true;
        // The editor goes before the text does; left open, its old text would be copied back by
        // the next RunTask.
        if (auto* form = dynamic_cast<CForm*>(GetForm())) form->DestroyEditor();
        ClearAndNotify();
        return;
    }
    clearClicked_ = false;
    CFieldWithChoices::Click(x, y);
}

CInputPane* CTimerField::CreateEditor() {
    NoteActiveView();
    // A click on the clear button leaves this flag, so one following request for an editor is
    // refused and uses the flag up.
    if (clearClicked_) {
        clearClicked_ = false;
        return nullptr;
    }
    CInputPane* editor = CreateTextEditor();
    editor_ = MakeHandlerRef(editor);
    if (!editor) return nullptr;
    textEditorOpen_ = true;
    popupOpen_ = false;
    task_.ScheduleIn(kTaskTicks);
    if (state_ & 0x4) editor->Activate();
    return editor;
}

int32_t CTimerField::RunTask() {
    CBoxFormLink* form = GetForm();
    auto* editor = static_cast<CInputPane*>(ResolveHandlerRef(editor_));
    // If one of these fails, polling ends until CreateEditor schedules the task again.
    if (!form || !form->FormEditorOpen() || form->FormFocusBox() != this || !editor) {
        task_.Unschedule();
        return kTaskTicks;
    }
    char text[kMostText];
    const int32_t n = editor->GetText(text, kMostText);
    SetTextAndNotify(text, std::clamp<int32_t>(n, 0, kMostText));
    return kTaskTicks;
}

void CTimerField::SetTextAndNotify(const char* text, int32_t length) {
    std::string now;
    if (text) {
        SetData(text, std::max<int32_t>(0, length));
        now.assign(text, static_cast<size_t>(std::clamp<int32_t>(length, 0, kMostText)));
    } else {
        now = OwnText();
    }
    if (now == lastSent_) return;
    // The hint and the clear picture depend on whether there is text, so the first letter redraws
    // the field and the second does not.
    if (now.empty() != lastSent_.empty()) RedrawNow(7);
    // Stored before the command goes out, so a nested call with the same text stops at the
    // comparison above.
    lastSent_ = now;
    CPane* pane = GetWindow();
    if (CView* top = pane ? pane->GetWindow() : nullptr) top->DoCommand(cmd_);
}

int CTimerField::TrackEditorMouse(CBoxFormLink* link, CBox**, POINT point) {
    auto* form = dynamic_cast<CForm*>(link);
    if (Inside(clearRect_, point.x, point.y)) {
        if (form) form->DestroyEditor();
        ClearAndNotify();
    } else if (form && form->Editor()) {
        form->Editor()->Activate();
    }
    return 1;
}

int CTimerField::EndEdit(CInputPane* editor) {
    const int status = CFieldWithChoices::EndEdit(editor);
    // Picks up letters typed since the last timer run; a non-zero status sends nothing, yet the
    // focus still goes back below.
    if (status == 0) SetTextAndNotify(nullptr, 0);
    if (auto* view = static_cast<CView*>(ResolveHandlerRef(returnView_))) {
        if (view->IsActive()) {
            view->Focus();
        } else if (CPane* pane = GetWindow()) {
            if (CView* top = pane->GetWindow()) top->SetActiveChild(view);
        }
    }
    return status;
}

void InstallTimerFieldFactory() { InstallFrameworkClassFactory(118, "CTimerField", &MakeTimerField); }

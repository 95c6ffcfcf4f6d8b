// The colour choice popup.
#include "fields/colour_popup.h"

#include <algorithm>
#include <cstring>

#include "fields/colour_field.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "windows/form_template.h"
#include "windows/group.h"
#include "windows/menu_state.h"
#include "windows/pane_box.h"
#include "windows/window_utils.h"

namespace {

// Runs the colour popup as a form inside a popup window that a holder keeps. Open builds both and
// links them in both directions, and whichever goes first clears the other's pointer. A pick by
// mouse, key or colour dialog sets colour_ and queues end command 251, a cancel queues 255, and
// DoCommand passes the command to the owner's form. A mixed colour outlives the popup in
// gCustomColour, from which the next Open fills an extra swatch.
constexpr int16_t kPopupPaneId = 32002;
constexpr int16_t kFirstStandard = 1000, kLastStandard = 1015;
uint32_t gCustomColour = 0;

// Only framed boxes of class 24 count, so an unframed box of that class cannot be picked with the
// mouse.
bool IsSwatch(const CBox* box) { return box && box->GetClassId() == 24 && (box->Attrs() & kBoxFramed); }

}  // namespace

uint32_t CColourPopupForm::CustomColour() { return gCustomColour; }
void CColourPopupForm::SetCustomColour(uint32_t colour) { gCustomColour = colour; }

CColourPopupForm::~CColourPopupForm() = default;

// The holder is kept in a local variable because the base call deletes this object. Both links are
// cut first, so the holder's destructor does not write into the deleted form.
void CColourPopupForm::Dispose() {
    CColourPopupHolder* holder = holder_;
    holder_ = nullptr;
    if (holder) holder->form_ = nullptr;
    CForm::Dispose();  // deletes this
    delete holder;
}

// When the holder goes first, clearing the form's pointer keeps Dispose from deleting the holder a
// second time.
CColourPopupHolder::~CColourPopupHolder() {
    if (form_) form_->holder_ = nullptr;
}

// Changes the field while the popup is still open; MixColour uses it before queuing its end.
// Without a form or an owner field nothing happens.
void CColourPopupHolder::Commit() {
    if (!form_ || !form_->owner_) return;
    form_->owner_->SetValue(static_cast<int32_t>(SwapColourBytes(form_->Colour())));
    if (auto* form = dynamic_cast<CForm*>(form_->owner_->GetForm())) form->SetModified();
}

void CColourPopupForm::HidePopup() {
    if (holder_) holder_->ClosePopup(holder_->Owner());
}

StatusCode CColourPopupForm::Open(int x, int y, COLORREF colour, int32_t templateId, CPane* window, CColourField* owner,
                                  CColourPopupForm** opened) {
    if (opened) *opened = nullptr;
    if (!window) return -1;
    FormTemplateHeader header;
    // A template that cannot be loaded is replaced by the standard one. If the standard one was
    // asked for, there is no second try.
    if (LoadFormTemplate(kFormTemplateType, templateId, &header) != 0) {
        if (templateId == kColourTemplateId) return -1;
        templateId = kColourTemplateId;
        if (LoadFormTemplate(kFormTemplateType, templateId, &header) != 0) return -1;
    }
    // A template with empty or reversed bounds still gives a window of at least one pixel each
    // way.
    const int width = std::max<LONG>(1, header.bounds.right - header.bounds.left);
    const int height = std::max<LONG>(1, header.bounds.bottom - header.bounds.top);
    auto* holder = new CColourPopupHolder();
    holder->SetOwner(window);
    CView* ownerPane = window;
    CCommandHandler* next = window;
    StatusCode st = holder->OpenPopup(x, y, width, height, &ownerPane, &next, nullptr, nullptr);
    if (st != 0) {
        delete holder;
        return st;
    }
    auto* form = new CColourPopupForm();
    form->owner_ = owner;
    RECT inside{0, 0, width, height};
    st = form->CreateFromTemplate(kPopupPaneId, 0x4000, &inside, holder->Popup(), holder->Popup(), kFormTemplateType,
                                  templateId, "", 0);
    if (st != 0) {
        // The two are not linked yet, so disposing of the form leaves the holder alone and it must
        // be deleted here.
        form->Dispose();
        delete holder;
        return st;
    }
    form->holder_ = holder;
    holder->form_ = form;
    gCurrentHandler = form;
    form->colour_ = colour;
    // SW_SHOWNA shows the window without activating it.
    if (HWND h = holder->Popup()->GetHWND()) ShowWindow(h, SW_SHOWNA);
    form->Focus();
    if (gCustomColour != 0) {
        // A template without box 1016 simply opens without the mixed colour.
        if (CBox* custom = form->FindBox(kCustomSwatchId)) {
            custom->SetAttrs(custom->Attrs() & ~kBoxHidden);
            custom->SetProperty(41, &gCustomColour, 4, propLong);
            custom->SetAttrs2(custom->Attrs2() | kBoxBackSet);
            form->SetFocusBox(custom, 0);
            custom->SetAttrs(custom->Attrs() | kBoxSelected);
            custom->Invalidate(7);
        }
    }
    holder->Popup()->Update();
    if (opened) *opened = form;
    return 0;
}

int32_t CColourPopupForm::SetData(const void* bytes, int32_t length) {
    if (length != 4 || !bytes) return 0;
    std::memcpy(&colour_, bytes, 4);
    return 4;
}

int32_t CColourPopupForm::GetData(void* buffer, int32_t length) {
    if (length != 4 || !buffer) return 0;
    std::memcpy(buffer, &colour_, 4);
    return 4;
}

void CColourPopupForm::PostEnd(int32_t command) {
    // Only the first end counts. After a pick has queued 251, the 255 from a later loss of focus
    // is dropped.
    if (ended_ || !owner_) return;
    ended_ = true;
    // Queued instead of called directly, because the callers are still running inside this popup
    // and the owner's form may dispose of it.
    PostEvent(this, kCmdEndRelay, command);
}

void CColourPopupForm::UpdateMenus() {
    if (gMenuBar) gMenuBar->EnableItem(kCmdMixColour);
    CForm::UpdateMenus();
}

int CColourPopupForm::DoCommand(int32_t command) {
    if (command == kCmdEndRelay) {
        // The real command travels as the event's value: PostEnd(251) arrives here as kCmdEndRelay
        // with 251 in gEventValue. It is read and cleared before the owner's form runs.
        const int32_t end = static_cast<int32_t>(gEventValue);
        gEventValue = 0;
        auto* form = owner_ ? dynamic_cast<CCommandHandler*>(owner_->GetForm()) : nullptr;
        // The owner's form may dispose of this popup: nothing here is touched after the call.
        return form ? form->DoCommand(end) : 0;
    }
    if (command == kCmdMixColour) {
        MixColour();
        return 1;
    }
    return CForm::DoCommand(command);
}

// Words 0x11223344 and 0x11223300 differ by 0x44, which the mask drops, so they match. Ids that
// have no box in the template are skipped.
bool CColourPopupForm::IsStandardColour(uint32_t colourWord) {
    // Compared by red, green and blue: two standard swatches keep a low byte of their own.
    for (int16_t id = kFirstStandard; id <= kLastStandard; ++id)
        if (CBox* box = FindBox(id); box && ((box->backClr_ ^ colourWord) & 0xFFFFFF00u) == 0) return true;
    return false;
}

void CColourPopupForm::MixColour() {
    ColorRecord record{GetRValue(colour_), GetGValue(colour_), GetBValue(colour_), 0};
    // The popup may be gone by the time the dialog returns, so the reference is checked before a
    // member is touched again.
    HandlerRef self = MakeHandlerRef(this);
    // Keeps FocusLost from cancelling the popup when the dialog takes the focus, and makes
    // MouseDown only beep.
    dialogRunning_ = true;
    const int picked = ChooseColorDialog(&record);
    if (!ResolveHandlerRef(self)) return;
    dialogRunning_ = false;
    if (!picked) return;
    colour_ = RGB(record.red, record.green, record.blue);
    const uint32_t word = SwapColourBytes(colour_);
    // A mix equal to a standard swatch is not remembered, since the popup shows that colour
    // already; the earlier custom colour then stays.
    if (!IsStandardColour(word)) gCustomColour = word;
    SetModified();
    if (holder_) holder_->Commit();
    PostEnd(251);
}

void CColourPopupForm::DoKey(int character, int keyCode) {
    if (keyCode == 13 || keyCode == 0x91 || character == 13) {
        CBox* selected = nullptr;
        // If the walk hands over no box, selected stays null and Return cancels with 255 instead
        // of choosing.
        if (CPaneBox* root = FormRootBox())
            root->ForEachChild(-1, 0,
                               [](CBox* box, void* data) {
                                   *static_cast<CBox**>(data) = box;
                                   return 1;
                               },
                               &selected);
        if (selected) {
            colour_ = SwapColourBytes(selected->backClr_);
            SetModified();
            PostEnd(251);
        } else {
            PostEnd(255);
        }
        return;
    }
    if (keyCode == 27 || character == 27) {
        PostEnd(255);
        return;
    }
    // The space bar that opened the popup reaches it too: it must not change the selection.
    if (character == ' ') return;
    CForm::DoKey(character, keyCode);
}

void CColourPopupForm::FocusLost() {
    // Leaving the popup cancels it, except while its own colour dialog is open.
    if (!dialogRunning_) PostEnd(255);
    CForm::FocusLost();
}

// Hidden swatches are refused, so the custom swatch cannot be picked before a mixed colour has
// made it visible.
CBox* CColourPopupForm::SwatchAt(int x, int y) {
    CPaneBox* root = FormRootBox();
    if (!root) return nullptr;
    CBox* box = root->FindBoxAt(x, y, nullptr, nullptr, 0);
    return IsSwatch(box) && !box->IsHidden() ? box : nullptr;
}

void CColourPopupForm::MouseDown(int x, int y) {
    if (dialogRunning_) {
        MessageBeep(0);
        return;
    }
    CBox* swatch = SwatchAt(x, y);
    // Clicks beside the swatches get the form's ordinary handling.
    if (!swatch) {
        CForm::MouseDown(x, y);
        return;
    }
    HandlerRef self = MakeHandlerRef(this);
    CBox* current = nullptr;
    // Moves the highlight from the old swatch to the new one, and does nothing while the mouse
    // stays on the same swatch. Off the swatches current becomes null.
    auto follow = [&](CBox* under) {
        if (under == current) return;
        if (current) current->SetSelected(false);
        if (under) under->SetSelected(true);
        current = under;
    };
    follow(swatch);
    while (IsMouseDown()) {
        POINT p{x, y};
        FormMousePosition(&p);
        follow(SwatchAt(p.x, p.y));
        if (!ResolveHandlerRef(self)) return;
    }
    // Releasing the button away from a swatch chooses nothing and leaves the popup open, so a
    // press can be taken back by dragging off.
    if (!current) return;
    // The swatch holds 0xRRGGBB00 while colour_ is in platform order: 0x11223300 becomes
    // 0x00332211.
    colour_ = SwapColourBytes(current->backClr_);
    SetModified();
    PostEnd(251);
}

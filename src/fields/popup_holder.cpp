// The popup holder and its window.
#include "fields/popup_holder.h"

#include <new>

#include "graphics/drawing/icon_resources.h"
#include "platform/ui/window.h"
#include "windows/view.h"

namespace {
// Opens a single popup window, hides it on request, and closes it for good when the holder is
// destroyed. gKeepActive is true from the holder's construction to its destruction. The popup and
// the owner are each remembered as a pointer plus a handler reference; the reference is resolved
// before the holder closes, hides or focuses through the pointer, because either object may be
// gone by then.
constexpr uint32_t kPopupFrameFlags = 0x0C44;
constexpr int16_t kPopupPlacementId = 32002;
}  // namespace

CPopupWindow::~CPopupWindow() { closing_ = 1; }

void CPopupWindow::CloseForGood() {
    closing_ = 1;
    CWin::Close();
}

CPopupHolder::CPopupHolder() { gKeepActive = true; }

CPopupHolder::~CPopupHolder() {
    // popup_ is cleared before closing, so a call to Popup() made during the close gets null.
    CPopupWindow* popup = popup_;
    popup_ = nullptr;
    if (popup && ResolveHandlerRef(popupRef_) && !popup->IsClosing()) popup->CloseForGood();
    gKeepActive = false;
    if (owner_ && ResolveHandlerRef(ownerRef_)) {
        if (CView* window = owner_->GetWindow()) window->Focus();
    }
}

void CPopupHolder::SetOwner(CView* owner) {
    owner_ = owner;
    ownerRef_ = MakeHandlerRef(owner);
}

StatusCode CPopupHolder::OpenPopup(int x, int y, int width, int height, CView** ownerPane,
                                   CCommandHandler** nextHandler, CEmbeddingParent* embeddingParent,
                                   CWin* creationParent) {
    auto* popup = new CPopupWindow();
    if (!popup) return 6001;
    POINT at{x, y};
    // With an owner pane, x and y are local to it; without one they are used as screen
    // coordinates.
    if (ownerPane && *ownerPane) (*ownerPane)->LocalToScreen(&at);
    RECT rect{};
    RECT area{};
    GetScreenWorkArea(&area);
    FitRectOnScreen(&rect, at.x, at.y, width, height, &area);
    const StatusCode st = popup->Create(kPopupFrameFlags, &rect, nextHandler ? *nextHandler : nullptr,
                                        kPopupPlacementId, 0, embeddingParent, creationParent);
    if (st != 0) {
        // popup_, *ownerPane and *nextHandler have not been written yet, so a failed creation
        // leaves them as they were.
        popup->Dispose();
        return st;
    }
    popup->SetFrame(rect);
    popup_ = popup;
    popupRef_ = MakeHandlerRef(popup);
    if (ownerPane) *ownerPane = popup;
    if (nextHandler) *nextHandler = popup;
    return 0;
}

void CPopupHolder::ClosePopup(CView* paneToFocus) {
    if (popup_ && ResolveHandlerRef(popupRef_)) {
        popup_->Deactivate();
        popup_->Hide();
    }
    if (paneToFocus && gCurrentHandler != paneToFocus) {
        paneToFocus->Activate();
        gCurrentHandler = paneToFocus;
    }
}

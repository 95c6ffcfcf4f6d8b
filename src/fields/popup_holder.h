// CPopupHolder, the object that keeps windows looking active while a popup is open and opens one
// popup window (a choice list, a calendar, a colour palette), and CPopupWindow, that window: a
// framed window the system cannot close by itself.
#pragma once
#include <cstdint>

#include "windows/wind.h"

class CEmbeddingParent;
class CPane;

class CPopupWindow : public CWind {
public:
    ~CPopupWindow() override;
    // Closed only by its holder.
    void Close() override {}
    bool IsClosing() const { return closing_ != 0; }
    // The holder closes it for good (the window base's own Close).
    void CloseForGood();

private:
    uint8_t closing_ = 0;
};

class CPopupHolder {
public:
    CPopupHolder();
    virtual ~CPopupHolder();
    CPopupHolder(const CPopupHolder&) = delete;
    CPopupHolder& operator=(const CPopupHolder&) = delete;

    // Opens the popup window of the size at (x, y) of the owner pane, kept inside the screen's work
    // area. On success *ownerPane and *nextHandler receive the popup window. 0, 6001 when it cannot
    // be allocated, or the creation status.
    StatusCode OpenPopup(int x, int y, int width, int height, CView** ownerPane, CCommandHandler** nextHandler,
                         CEmbeddingParent* embeddingParent, CWin* creationParent);
    // The popup's active pane is deactivated and the popup hidden; the pane becomes active.
    void ClosePopup(CView* paneToFocus);
    void ClosePopupKeep(CView* pane) { ClosePopup(pane); }

    CPopupWindow* Popup() const { return popup_; }
    CView* Owner() const { return owner_; }
    void SetOwner(CView* owner);

protected:
    CView* owner_ = nullptr;
    HandlerRef ownerRef_{};
    CPopupWindow* popup_ = nullptr;
    HandlerRef popupRef_{};
};

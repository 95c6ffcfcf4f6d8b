// The popup list of a choice field.
#include "fields/choice_popup.h"

#include "fields/choice_field.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "windows/form.h"
#include "windows/window_utils.h"

// Shows a field's choices in a popup list and keeps the pointers between list, holder and field
// valid while they go away in different orders. CreateChoicesPopup has BuildChoicesPopup make and
// fill the list, then selects the current row, shows the window and follows the mouse;
// ValueFromPopup later turns the selected row into a number. On destruction the list reports to
// its field through PopupGone, and list and holder each clear the other's link to them.
CChoicesPopupList::~CChoicesPopupList() {
    if (field_) field_->PopupGone(this);
}

void CChoicesPopupList::Dispose() {
    // The holder is kept in a local because the base Dispose deletes this object. Its list_ is
    // cleared first, so the holder's destructor does not write to the freed list.
    CChoicesPopupHolder* holder = holder_;
    holder_ = nullptr;
    if (holder) holder->list_ = nullptr;
    CListPane::Dispose();  // deletes this
    delete holder;
}

CChoicesPopupHolder::~CChoicesPopupHolder() {
    // The popup window disposes of the list with it; the list no longer takes the holder along.
    if (list_) list_->holder_ = nullptr;
}

void CChoicesPopupList::HidePopup() {
    if (holder_) holder_->ClosePopup(holder_->Owner());
}

void CChoicesPopupList::TrackIntoList() {
    HandlerRef self = MakeHandlerRef(this);
    Update();
    while (IsMouseDown()) {
        POINT p{};
        GetMouseLocal(&p);
        RECT client{};
        if (hwnd_) GetClientRect(hwnd_, &client);
        // Without a window the client rectangle is empty and no point lies in it, so the loop then
        // runs until the button is released or the list is gone.
        if (p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom) break;
        if (!ResolveHandlerRef(self)) return;
    }
}

// ---------------------------------------------------------------------------------------------
// The field's side

void CFieldWithChoices::PopupGone(CListPane* list) {
    // The comparison keeps the end of an older list from clearing the pointer to a newer one.
    if (popupList_ == list) popupList_ = nullptr;
}

CListPane* CFieldWithChoices::BuildChoicesPopup(int32_t* selectedRow) {
    if (selectedRow) *selectedRow = -1;
    const std::vector<ChoiceItem> items = ChoiceItems();
    // A text with nothing but separators opens no popup either.
    if (CountChoices(items) == 0) return nullptr;
    CPane* window = GetWindow();
    if (!window) return nullptr;
    RECT r{};
    GetPopupRect(&r);
    FontInfo info;
    SelectFont();
    GetFontMetrics(&info);
    const int line = std::max(1, info.ascent + info.descent);
    auto* holder = new CChoicesPopupHolder();
    holder->SetOwner(window);
    CView* owner = window;
    CCommandHandler* next = window;
    // The popup's frame adds the list's border around the rows.
    const int width = r.right - r.left, height = r.bottom - r.top + 2;
    if (holder->OpenPopup(r.left, r.top, width, height, &owner, &next, nullptr, nullptr) != 0) {
        delete holder;
        return nullptr;
    }
    auto* list = new CChoicesPopupList();
    RECT inside{0, 0, width, height};
    if (list->CreateControl(kChoicePopupId, CListPane::kTexts | CListPane::kBorder | CListPane::kPopup, &inside,
                            holder->Popup(), window, holder->Popup()) != 0) {
        // The list's holder_ is still null here, so Dispose leaves the holder alone and it is
        // deleted just once, on the next line.
        list->Dispose();
        delete holder;
        return nullptr;
    }
    list->holder_ = holder;
    list->field_ = this;
    holder->list_ = list;
    list->SetItemSize(width, line);
    // Separators get no row, which keeps the list's rows in step with ChoiceRowForValue and
    // ChoiceValueForRow.
    for (const ChoiceItem& item : items)
        if (!item.separator) list->AddText(item.name.c_str());
    int32_t value = 0;
    GetValue(&value);
    if (selectedRow) *selectedRow = ChoiceRowForValue(items, value);
    popupList_ = list;
    return list;
}

CInputPane* CFieldWithChoices::CreateChoicesPopup() {
    int32_t row = -1;
    CListPane* list = BuildChoicesPopup(&row);
    if (!list) return nullptr;
    if (row >= 0) list->Select(row, true);
    auto* popupList = static_cast<CChoicesPopupList*>(list);
    if (CPopupWindow* popup = popupList->holder_ ? popupList->holder_->Popup() : nullptr) {
        // SW_SHOWNA shows the popup without activating it; the focus is moved to the list
        // explicitly below.
        if (HWND h = popup->GetHWND()) ShowWindow(h, SW_SHOWNA);
    }
    list->Update();
    list->Focus();
    // The click that opened the list ends in the form.
    if (CPane* window = GetWindow(); window && window->GetHWND()) PostMessageW(window->GetHWND(), WM_LBUTTONUP, 0, 0);
    popupList->TrackIntoList();
    return list;
}

int32_t CFieldWithChoices::ValueFromPopup(CInputPane* popup) {
    auto* list = dynamic_cast<CListPane*>(popup);
    if (!list) return 0;
    int32_t row = -1;
    if (list->GetData(&row, 4) != 4 || row < 0) return 0;
    int32_t value = 0;
    // The choices are parsed again here, so the row fits only while they are the same as when the
    // popup was filled. A result of 0 may also be a real choice numbered 0.
    return ChoiceValueForRow(ChoiceItems(), row, &value) ? value : 0;
}

// The popup list holder and its list editor.
#include "graphics/list_editor.h"

#include <cstring>
#include <new>
#include <string>

#include "diagnostics/base/clock.h"
#include "graphics/drawing/icon_resources.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "runtime/debuglog.h"
#include "windows/field.h"
#include "windows/form.h"
#include "windows/window_utils.h"

namespace {
constexpr int kKeyTab = 9, kKeyUp = 38, kKeyDown = 40;
// DoCommand turns this command into Choose; other commands go on to the list pane.
constexpr int32_t kCmdChoose = 4;
}  // namespace

// ---------------------------------------------------------------------------------------------
// CListEditor

CListEditor::~CListEditor() {
    // Only the link is cut here. The holder itself is deleted in Dispose, so deleting the list by
    // another path leaves the holder alive.
    if (holder_) holder_->list_ = nullptr;
}

// Disposes of the list and its holder together. Both links are cut first and the holder is kept in
// a local, because the base call deletes this object and the holder's destructor would otherwise
// write to the dead list.
void CListEditor::Dispose() {
    CPopupListHolder* holder = holder_;
    holder_ = nullptr;
    if (holder) holder->list_ = nullptr;
    CListPane::Dispose();  // deletes this
    delete holder;
}

// Null when there is no field or its form is not a CForm. Choose and Cancel then hand their
// command straight to the list pane instead of posting it to the form.
CForm* CListEditor::FieldForm() { return field_ ? dynamic_cast<CForm*>(field_->GetForm()) : nullptr; }

bool CListEditor::InClient(int x, int y) {
    RECT client{};
    if (!hwnd_ || !GetClientRect(hwnd_, &client)) return false;
    return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

void CListEditor::Choose() {
    if (holder_) holder_->Choose();
}

void CListEditor::Cancel() {
    // Choose sets the same flag, so whichever of the two comes first ends the list and a later
    // Cancel does nothing.
    if (ended_) return;
    ended_ = true;
    if (CForm* form = FieldForm()) PostEvent(form, kCmdCancelled, 0);
    else CListPane::DoCommand(kCmdCancelled);
}

int CListEditor::DoCommand(int32_t command) {
    if (command == kCmdChoose) {
        Choose();
        return 1;
    }
    return CListPane::DoCommand(command);
}

void CListEditor::DoKey(int character, int keyCode) {
    if (keyCode == kKeyTab || character == kKeyTab) {
        // The keyboard goes back to the field's form, which keeps the field as its focus box.
        if (CForm* form = FieldForm()) form->Focus();
        return;
    }
    // WindowProc lets the control move the selection before it calls this, so the choice falls on
    // the new row.
    if (keyCode == kKeyUp || keyCode == kKeyDown) {
        Choose();
        return;
    }
    CListPane::DoKey(character, keyCode);
}

void CListEditor::Deactivate() { CListPane::Deactivate(); }

// Remembers the low 16 bits of the value for ValueChanged, then passes the data on. A whole record
// of dataSize_ bytes (other than 2 or 4) leaves the remembered value as it was.
int32_t CListEditor::SetData(const void* source, int32_t size) {
    if (!source) return CListPane::SetData(source, size);
    if (size == 2) {
        std::memcpy(&initialValue_, source, 2);
    } else if (size == 4) {
        int32_t v = 0;
        std::memcpy(&v, source, 4);
        initialValue_ = static_cast<int16_t>(v);
    } else if (size != dataSize_) {
        DebugPrint("CListEditor::SetData unexpected data length %d\n", static_cast<int>(size));
        // The bytes given still name the value to select.
        int32_t v = 0;
        // At most four bytes are copied into a zeroed integer, so a short value is filled up with
        // zeros: the three bytes 5, 0, 0 give 5.
        if (size > 0) std::memcpy(&v, source, static_cast<size_t>(size < 4 ? size : 4));
        initialValue_ = static_cast<int16_t>(v);
        return CListPane::SetData(&v, 4) == 4 ? size : size;
    }
    return CListPane::SetData(source, size);
}

bool CListEditor::ValueChanged() {
    int16_t v = 0;
    // A selection that cannot be read counts as unchanged.
    if (CListPane::GetData(&v, 2) != 2) return false;
    return v != initialValue_;
}

void CListEditor::DoubleClick(int, int) { Choose(); }

int CListEditor::ButtonUp(int x, int y) {
    // Only a release whose press was taken by the list is handled. Otherwise 0 is returned and
    // nothing changes.
    if (!holder_ || !holder_->buttonWentDown_) return 0;
    holder_->buttonWentDown_ = false;
    HandlerRef self = MakeHandlerRef(this);
    // The control ends its tracking first; the choice is made on the release.
    CListPane::DefaultProc(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    // Ending the tracking can run handlers that dispose of the list. If it is gone, no member may
    // be touched any more.
    if (!ResolveHandlerRef(self)) return 1;
    if (InClient(x, y)) Choose();
    else Cancel();
    return 1;
}

LRESULT CListEditor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
        // A press in the items (left of the scroll bar, which is outside the client area) is the
        // list's own: the release chooses or cancels.
        if (holder_ && InClient(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) holder_->buttonWentDown_ = true;
        break;
    case WM_MOUSEMOVE: {
        const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        if (!(wParam & MK_LBUTTON)) break;
        if (!InClient(x, y)) {
            // Outside, the control would scroll toward the pointer: the move is swallowed.
            return 0;
        }
        // The unsigned difference stays right when the millisecond counter wraps: opened at
        // 0xFFFFFFF0 and now 0x10 gives 32. The press sent below comes back through this procedure
        // and sets buttonWentDown_, so later moves skip this branch.
        if (holder_ && !holder_->buttonWentDown_ &&
            static_cast<uint32_t>(GetMilliseconds()) - holder_->openTicks_ > CPopupListHolder::kDragInDelayMs) {
            // A press that began on the field and was dragged in selects like a press in the list.
            SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, lParam);
            return 0;
        }
        break;
    }
    case WM_KEYDOWN: {
        const int key = static_cast<int>(wParam);
        if (key == kKeyTab) {
            DoKey(0, key);
            return 0;
        }
        if (key == kKeyUp || key == kKeyDown) {
            // Moving the selection can notify others and end the list, so it is looked up again
            // before DoKey runs.
            HandlerRef self = MakeHandlerRef(this);
            // The control moves the selection, then the new item is chosen.
            const LRESULT r = CWin::DefaultProc(message, wParam, lParam);
            if (ResolveHandlerRef(self)) DoKey(0, key);
            return r;
        }
        break;
    }
    default:
        break;
    }
    return CListPane::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// CPopupListHolder

CPopupListHolder::~CPopupListHolder() {
    // The popup window disposes of the list with it; the list no longer takes the holder along.
    if (list_) list_->holder_ = nullptr;
}

// Opens the list in a popup window of its own or, without kPopupList, inside the sibling's client
// area. The control is created first, then filled, then given the field's value, and a popup is
// shown last.
StatusCode CPopupListHolder::OpenList(int16_t paneId, uint32_t listFlags, int x, int y, int width, int height,
                                      CView* parent, CCommandHandler* sibling, CField* field, int columnWidth,
                                      int itemHeight) {
    buttonWentDown_ = false;
    draggedIn_ = false;
    chosen_ = false;
    field_ = field;
    RECT inside{x, y, x + width, y + height};
    CView* popupParent = nullptr;
    if (listFlags & kPopupList) {
        if (parent) SetOwner(parent);
        // OpenPopup receives the addresses of these copies, so parent and sibling are still the
        // caller's values when CreateControl uses them.
        CView* owner = parent;
        CCommandHandler* next = sibling;
        const StatusCode st = OpenPopup(x, y, width, height, &owner, &next, nullptr, nullptr);
        if (st != 0) return st;
        popupParent = popup_;
        // The list gets the whole size: the popup grows by its own frame.
        RECT client{}, frame{};
        if (HWND h = popup_->GetHWND(); h && GetClientRect(h, &client)) {
            popup_->GetFrame(&frame);
            // The frame grows by what its borders take: for a width of 200 and a client area of
            // 196, the right edge moves out by 4.
            frame.right += width - (client.right - client.left);
            frame.bottom += height - (client.bottom - client.top);
            RECT area{}, fitted{};
            GetScreenWorkArea(&area);
            FitRectOnScreen(&fitted, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, &area);
            popup_->SetFrame(fitted);
        }
        inside = RECT{0, 0, width, height};
    } else if (auto* pane = dynamic_cast<CView*>(sibling)) {
        RECT bounds{};
        pane->GetLocalClientRect(&bounds);
        FitRectOnScreen(&inside, x, y, width, height, &bounds);
    }
    CListEditor* list = MakeList();
    if (!list) return 6001;
    // The links are set before the control is created, so messages arriving during creation
    // already find the holder and the field.
    list->holder_ = this;
    list->field_ = field;
    list_ = list;
    const int st = list->CreateControl(paneId, listFlags, &inside, parent, sibling, popupParent);
    if (st != 0) {
        list_ = nullptr;
        list->holder_ = nullptr;
        // The base Dispose is called by name, and the link is already cut, so the holder survives
        // the failure and stays with the caller.
        list->CListPane::Dispose();
        return static_cast<StatusCode>(st);
    }
    list->SetItemSize(columnWidth, itemHeight);
    list->SetRedraw(false);
    // The rows must be there before the field's value is set below, as that value selects one of
    // them.
    Fill();
    list->SetRedraw(true);
    if (field) {
        const int32_t size = list->GetDataSize();
        // Data longer than four bytes travels as a raw record, shorter data as an integer. Commit
        // makes the same split on the way back.
        if (size > 4) {
            std::string record(static_cast<size_t>(size), '\0');
            field->GetData(record.data(), size);
            list->SetData(record.data(), size);
        } else {
            int32_t value = 0;
            field->GetValue(&value);
            list->SetData(&value, 4);
        }
    }
    if (popup_ && popupParent) {
        if (HWND h = popup_->GetHWND()) ShowWindow(h, SW_SHOWNA);
        static const uint8_t kFilter[] = {9, 13, 145, 27, 0};
        list->SetKeyFilter(kFilter);
        // The drag-in delay that WindowProc checks counts from this moment.
        openTicks_ = static_cast<uint32_t>(GetMilliseconds());
    }
    return 0;
}

// Copies the selection back into the field. If the list does not return the full size, the field
// keeps its value and is only redrawn.
void CPopupListHolder::Commit() {
    if (!list_ || !field_) return;
    const int32_t size = list_->GetDataSize();
    if (size > 4) {
        std::string record(static_cast<size_t>(size), '\0');
        if (list_->GetData(record.data(), size) == size) field_->SetData(record.data(), size);
    } else {
        int32_t value = 0;
        if (list_->GetData(&value, 4) == 4) field_->SetValue(value);
    }
    field_->Invalidate(7);
}

void CPopupListHolder::Choose() {
    if (!list_ || list_->ended_) return;
    chosen_ = true;
    // Set before the event goes out, so a second Choose or a Cancel arriving meanwhile is ignored.
    // The field is not written here; Commit does that.
    list_->ended_ = true;
    gEventValue = 0;
    if (CForm* form = list_->FieldForm()) PostEvent(form, CListPane::kCmdChosen, 0);
    else list_->CListPane::DoCommand(CListPane::kCmdChosen);
}

// Follows a button pressed outside the list until it is released, the list disappears or the list
// takes over the press.
void CPopupListHolder::TrackIntoRect(const RECT& rect) {
    if (!list_) return;
    trackRect_ = rect;
    HandlerRef self = MakeHandlerRef(list_);
    list_->Update();
    while (StillDown()) {
        if (!ResolveHandlerRef(self) || !list_) return;
        POINT p{};
        list_->GetMouseLocal(&p);
        RECT r = trackRect_;
        // An empty rectangle stands for the list's whole client area, measured afresh on each
        // pass.
        if (r.right <= r.left || r.bottom <= r.top) {
            if (HWND h = list_->GetHWND()) GetClientRect(h, &r);
        }
        if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) continue;
        draggedIn_ = true;
        // The list sees the held button move over it; once it takes the press, it tracks itself.
        if (HWND h = list_->GetHWND()) SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        // Moves sent before the drag-in delay has run out do not set buttonWentDown_, so the loop
        // goes on sending them until the list accepts the press.
        if (!ResolveHandlerRef(self) || !list_ || buttonWentDown_) return;
    }
}

// ---------------------------------------------------------------------------------------------
// CTextListHolder

void CTextListHolder::Choose() {
    if (!list_) return;
    const int32_t index = list_->CurrentIndex();
    // With no row selected nothing is chosen and the list stays open.
    if (index < 0) return;
    char text[256];
    const int32_t n = list_->GetItem(index, 0, text, 255);
    // The row's text goes into the field before the base class announces the choice, so whoever
    // handles that event finds the new text there.
    if (field_ && n >= 0) field_->SetData(text, n);
    CPopupListHolder::Choose();
}

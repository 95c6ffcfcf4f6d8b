// The list pane over the LISTBOX control.
#include "graphics/controls/list_pane.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/drawing/drawing_context.h"
#include "platform/ui/input.h"
#include "platform/ui/listbox.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "runtime/debuglog.h"
#include "runtime/memblock.h"
#include "windows/command_handler.h"
#include "windows/window_utils.h"

namespace {

// Counted in bytes of the source, not in characters. SetItem clamps to it before it looks for a
// terminator.
constexpr int32_t kLongestItemText = 255;

// Each pass takes one code point. A high surrogate followed by a low one is joined first, so D83D
// DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600 and leaves as the four bytes F0 9F 98 80. The
// test of i + 1 against the size comes before the read of the second unit.
std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // U+00E9 shows the split: the top bits give C0 | 3 = C3 and the low six give 80 | 29 =
            // A9 (hex).
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

CListPane::CListPane() {
    // The font is made before there is a window. CreateControl hands it to the control, which does
    // not take ownership, so the destructor deletes it.
    LOGFONTA lf = GetLogicalFont();
    font_ = CreateFontIndirectA(&lf);
}

CListPane::~CListPane() {
    // The record pointers are read back from the control's item data, so the records can be freed
    // only while the window exists.
    if (hwnd_ && HoldsRecords()) {
        const int32_t n = GetCount();
        for (int32_t i = 0; i < n; ++i) FreeRecord(i);
    }
    if (font_) DeleteObject(font_);
}

// With no window the answer is LB_ERR, the same negative value a failing control gives, so callers
// need one test for both. The wide call means that text arguments must be UTF-16.
LRESULT CListPane::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return hwnd_ ? SendMessageW(hwnd_, message, wParam, lParam) : LB_ERR;
}

// Returns 0 on success, otherwise the status from CreateWin, in which case neither the font nor
// the focus step runs.
int CListPane::CreateControl(int16_t paneId, uint32_t flags, RECT* rect, CView* parent, CCommandHandler* sibling,
                             CView* popupParent) {
    if ((flags & kPopup) && popupParent) parent = popupParent;
    // Kept because later calls choose their path by it, as GetItem does with kOwnerDrawn.
    flags_ = flags;
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY;
    if (flags & (kMultiple | kExtended)) style |= LBS_MULTIPLESEL | LBS_EXTENDEDSEL;
    if (flags & kColumns) style |= LBS_MULTICOLUMN;
    // Without this style an owner-drawn list stores the LPARAM of LB_ADDSTRING as the item's data
    // word instead of copying a string. SetItem and EnsureItemCount rely on that for lists that do
    // not hold text.
    if (flags & kTexts) style |= LBS_HASSTRINGS;
    if (flags & kBorder) style |= WS_BORDER;
    if (flags & kOwnerDrawn) style |= LBS_OWNERDRAWFIXED;
    RECT r = rect ? *rect : RECT{0, 0, 0, 0};
    // The left edge moves in by one pixel while the right stays, so 10..110 becomes 11..110. The
    // caller's rectangle receives the same change and matches the control.
    r.left += 1;
    if (rect) *rect = r;
    mdiChild_ = false;  // a control inside its parent, never a document window
    const int status = CreateWin("LISTBOX", "", style, 0, nullptr, nullptr, &r, paneId, 0x4000, parent, sibling, false);
    if (status != 0) return status;
    if (font_) Send(WM_SETFONT, reinterpret_cast<WPARAM>(font_), 0);
    // A pop-up list placed in popupParent is not activated here; a kPopup list without that parent
    // is.
    if (!((flags & kPopup) && popupParent)) Activate();
    return 0;
}

// Returns the new item's index. LB_ERR (-1) and LB_ERRSPACE (-2) both come back as -1, and null
// text adds an empty item.
int32_t CListPane::AddText(const char* text) {
    const std::u16string wide = Utf8ToUtf16(text ? text : "");
    const LRESULT r = Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    return r < 0 ? -1 : static_cast<int32_t>(r);
}

// The first byte is the length and the characters follow it without a terminator: 3, 'a', 'b', 'c'
// adds "abc". The temporary string supplies the terminator AddText needs.
int32_t CListPane::AddPText(ConstStringPtr text) {
    if (!text) return AddText("");
    return AddText(std::string(reinterpret_cast<const char*>(text + 1), text[0]).c_str());
}

// Always adds a new item; the two leading arguments are ignored. What the item stores depends on
// the list: text, a pointer to a private copy of the record, or a number held in the data word
// itself.
void CListPane::SetItem(int32_t, int32_t, const void* source, int32_t size) {
    if (IsTextList()) {
        const int32_t n = source ? std::clamp(size, 0, kLongestItemText) : 0;
        std::string text = n > 0 ? std::string(static_cast<const char*>(source), static_cast<size_t>(n)) : std::string();
        // Text in a fixed-size field ends at its first zero byte: eight bytes holding "abc" and
        // then zeros add "abc".
        const size_t zero = text.find('\0');
        if (zero != std::string::npos) text.resize(zero);
        AddText(text.c_str());
        return;
    }
    LPARAM word = 0;
    if (HoldsRecords() && size == dataSize_) {
        // The item owns this copy, and FreeRecord releases it. The caller's source need not
        // outlive the call.
        auto* copy = static_cast<unsigned char*>(AllocBlock(static_cast<uint32_t>(dataSize_)));
        if (copy && source) std::memcpy(copy, source, static_cast<size_t>(dataSize_));
        word = reinterpret_cast<LPARAM>(copy);  // no memory: a null data word
    } else if (size == 2 && source) {
        // Goes through int16_t so that the sign is kept: the bytes FF FF store -1, not 65535.
        // SetData widens in the same way, which lets its search find the item.
        int16_t v = 0;
        std::memcpy(&v, source, 2);
        word = v;
    } else if (size >= 4 && source) {
        int32_t v = 0;
        std::memcpy(&v, source, 4);
        word = v;
    }
    Send(LB_ADDSTRING, 0, word);
}

// Adds items with a zero data word until the count is reached; it never removes any. A refused add
// ends the loop, which also covers a list without a window, where GetCount stays 0.
void CListPane::EnsureItemCount(int32_t count) {
    if (IsTextList()) return;
    count = std::clamp(count, 0, 0x7FFF);
    while (GetCount() < count)
        if (Send(LB_ADDSTRING, 0, 0) < 0) break;
}

// Returns the number of bytes written, or 0 when there is nothing to give. Owner-drawn lists
// answer from the data word, others from the item's text.
int32_t CListPane::GetItem(int32_t index, int32_t, void* destination, int32_t size) {
    if (!destination || size <= 0) return 0;
    if (flags_ & kOwnerDrawn) {
        const LRESULT word = Send(LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
        if (word == LB_ERR) return 0;
        if (HoldsRecords() && size == dataSize_) {
            const void* record = reinterpret_cast<const void*>(word);
            // An item without a record reads as zeros of full record size, so the caller still
            // gets a defined result.
            if (record) std::memcpy(destination, record, static_cast<size_t>(dataSize_));
            else std::memset(destination, 0, static_cast<size_t>(dataSize_));
            return dataSize_;
        }
        if (size < 4) return 0;
        const int32_t v = static_cast<int32_t>(word);
        std::memcpy(destination, &v, 4);
        return 4;
    }
    const LRESULT length = Send(LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length <= 0) return 0;
    // LB_GETTEXTLEN leaves out the terminator but LB_GETTEXT writes one, hence the extra unit,
    // which is trimmed again afterwards.
    std::u16string wide(static_cast<size_t>(length) + 1, u'\0');
    Send(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(wide.data()));
    wide.resize(static_cast<size_t>(length));
    const std::string text = Utf16ToUtf8(wide);
    // Cut to the caller's size and written without a terminator, so the returned count is the only
    // mark of where the text ends.
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(text.size()), size);
    std::memcpy(destination, text.data(), static_cast<size_t>(n));
    return n;
}

// Makes the item that stands for the given value current. The value is an index for a text list,
// record contents for a record list, and otherwise the number in the data word. Null leaves the
// selection as it is.
int32_t CListPane::SetData(const void* source, int32_t size) {
    if (!source) return size;
    if (IsTextList()) {
        int16_t index = 0;
        // Two bytes are read when size is at least 2 and none when it is smaller: size 4 gives
        // min(4, 2) = 2 and copies, size 1 gives 1 and leaves index 0.
        std::memcpy(&index, source, std::min<int32_t>(std::max(size, 0), 2) == 2 ? 2 : 0);
        Send(LB_SETCURSEL, static_cast<WPARAM>(static_cast<intptr_t>(index)), 0);
        return size;
    }
    if (HoldsRecords() && size == dataSize_) {
        // Runs from the end, so of several equal records the one with the highest index is chosen.
        for (int32_t i = GetCount() - 1; i >= 0; --i) {
            const void* record = reinterpret_cast<const void*>(Send(LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
            if (record && std::memcmp(record, source, static_cast<size_t>(dataSize_)) == 0) {
                // In a list without strings this message compares data words, so passing the
                // stored pointer, not the caller's source, picks the item whose contents matched.
                Send(LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(record));
                return size;
            }
        }
        // No record matches: an item without a record is chosen when there is one.
        if (Send(LB_SELECTSTRING, static_cast<WPARAM>(-1), 0) < 0) Send(LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        return size;
    }
    LPARAM word = 0;
    if (size == 2) {
        int16_t v = 0;
        std::memcpy(&v, source, 2);
        word = v;
    } else if (size >= 4) {
        int32_t v = 0;
        std::memcpy(&v, source, 4);
        word = v;
    }
    // When no item holds the number, the selection is cleared rather than left on the former item.
    if (Send(LB_SELECTSTRING, static_cast<WPARAM>(-1), word) < 0) Send(LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return size;
}

// In a multiple-selection list this is the item with the caret, which need not be selected. No
// item gives -1.
int32_t CListPane::CurrentIndex() {
    const LRESULT i = IsMultiple() ? Send(LB_GETCARETINDEX) : Send(LB_GETCURSEL);
    return i < 0 ? -1 : static_cast<int32_t>(i);
}

// Counterpart of SetData: gives the index for a text list, and the number or the record's contents
// for others. With no current item it returns 0 and leaves the destination alone.
int32_t CListPane::GetData(void* destination, int32_t size) {
    const int32_t index = CurrentIndex();
    if (index < 0 || !destination) return 0;
    const intptr_t word = IsTextList() ? index : static_cast<intptr_t>(Send(LB_GETITEMDATA, static_cast<WPARAM>(index)));
    if (size == 2) {
        const int16_t v = static_cast<int16_t>(word);
        std::memcpy(destination, &v, 2);
    } else if (size == 4) {
        const int32_t v = static_cast<int32_t>(word);
        std::memcpy(destination, &v, 4);
    } else if (size == dataSize_ && HoldsRecords()) {
        const void* record = reinterpret_cast<const void*>(word);
        if (record) std::memcpy(destination, record, static_cast<size_t>(size));
    } else {
        DebugPrint("CListPane::GetData unsupported len %d\n", static_cast<int>(size));
    }
    return size;
}

// Orders by unsigned bytes, then by length, so "ab" comes before "abc". This is not numeric order:
// as little-endian integers, 256 (00 01) sorts before 1 (01 00).
int CListPane::CompareData(const void* first, int32_t firstSize, const void* second, int32_t secondSize) {
    const int32_t common = std::max(0, std::min(firstSize, secondSize));
    if (common > 0) {
        const int c = std::memcmp(first, second, static_cast<size_t>(common));
        if (c != 0) return c < 0 ? -1 : 1;
    }
    return firstSize < secondSize ? -1 : firstSize > secondSize ? 1 : 0;
}

// LB_SELECTSTRING matches the beginning of an item without regard to case, so "ab" can select
// "Abacus". Starting at -1 searches from the first item; no match clears the selection and returns
// -1.
int32_t CListPane::SelectText(const char* text) {
    const std::u16string wide = Utf8ToUtf16(text ? text : "");
    const LRESULT found = Send(LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(wide.c_str()));
    if (found < 0) {
        Send(LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        return -1;
    }
    return static_cast<int32_t>(found);
}

// In a single-selection list, turning off clears the selection whatever index is given. In a
// multiple one, index -1 applies to all items.
void CListPane::Select(int32_t index, bool on) {
    if (IsMultiple()) Send(LB_SETSEL, on ? 1 : 0, index);
    else Send(LB_SETCURSEL, static_cast<WPARAM>(on ? index : -1), 0);
}

// Both indexes travel as 16-bit halves of one LPARAM, so they must fit in 0..65535. A
// single-selection list ignores the call.
void CListPane::SelectRange(int32_t first, int32_t last, bool on) {
    if (IsMultiple()) Send(LB_SELITEMRANGE, on ? 1 : 0, MAKELPARAM(first, last));
}

// Returns how many indexes were found, at most maximum in a multiple-selection list. A
// single-selection list returns 1 or 0 even with a null destination, so it can be used as a test.
int32_t CListPane::GetSelection(int32_t* destination, int32_t maximum) {
    if (IsMultiple()) {
        if (!destination || maximum <= 0) return 0;
        std::vector<int> items(static_cast<size_t>(maximum));
        const LRESULT n = Send(LB_GETSELITEMS, static_cast<WPARAM>(maximum), reinterpret_cast<LPARAM>(items.data()));
        for (LRESULT i = 0; i < n; ++i) destination[i] = items[static_cast<size_t>(i)];
        return n < 0 ? 0 : static_cast<int32_t>(n);
    }
    const int32_t index = CurrentIndex();
    if (index < 0) return 0;
    if (destination && maximum > 0) destination[0] = index;
    return 1;
}

int32_t CListPane::GetSelectionCount() {
    if (IsMultiple()) {
        const LRESULT n = Send(LB_GETSELCOUNT);
        return n < 0 ? 0 : static_cast<int32_t>(n);
    }
    return CurrentIndex() < 0 ? 0 : 1;
}

// Clearing the data word after the release makes a second call for the same item harmless: it
// reads 0 and returns.
void CListPane::FreeRecord(int32_t index) {
    const LRESULT word = Send(LB_GETITEMDATA, static_cast<WPARAM>(index));
    if (word == LB_ERR || word == 0) return;
    void* record = reinterpret_cast<void*>(word);
    FreeBlock(record);
    Send(LB_SETITEMDATA, static_cast<WPARAM>(index), 0);
}

void CListPane::DeleteItem(int32_t index) {
    // The record goes first; after the deletion this index would name the following item.
    if (HoldsRecords()) FreeRecord(index);
    Send(LB_DELETESTRING, static_cast<WPARAM>(index));
}

void CListPane::ResetContent() {
    // The control knows nothing of the record blocks, so they are released while their pointers
    // can still be read.
    if (HoldsRecords()) {
        const int32_t n = GetCount();
        for (int32_t i = 0; i < n; ++i) FreeRecord(i);
    }
    Send(LB_RESETCONTENT);
}

void CListPane::SetRedraw(bool on) {
    Send(WM_SETREDRAW, on ? 1 : 0, 0);
    // Turning drawing back on does not by itself repaint what changed in the meantime.
    if (on) Update();
}

void CListPane::SetItemSize(int32_t columnWidth, int32_t itemHeight) {
    // The height belongs in the low word. Index 0 serves all items because the list is created
    // with fixed-height items.
    Send(LB_SETITEMHEIGHT, 0, MAKELPARAM(itemHeight, 0));
    Send(LB_SETCOLUMNWIDTH, static_cast<WPARAM>(columnWidth), 0);
}

// Measures the first item's rectangle. Without a window both results are 0.
void CListPane::GetItemSize(int32_t* width, int32_t* height) {
    RECT r{};
    Send(LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    if (width) *width = r.right - r.left;
    if (height) *height = r.bottom - r.top;
}

// This and the two scroll calls below pass the control's answer on unchanged, so without a window
// the getters return LB_ERR (-1).
int32_t CListPane::GetItemHeight() { return static_cast<int32_t>(Send(LB_GETITEMHEIGHT)); }
int32_t CListPane::GetTopIndex() { return static_cast<int32_t>(Send(LB_GETTOPINDEX)); }
void CListPane::SetTopIndex(int32_t index) { Send(LB_SETTOPINDEX, static_cast<WPARAM>(index)); }
// Errors count as an empty list, so loops over the items simply do not run.
int32_t CListPane::GetCount() {
    const LRESULT n = Send(LB_GETCOUNT);
    return n < 0 ? 0 : static_cast<int32_t>(n);
}

intptr_t CListPane::GetItemData(int32_t index) {
    // CurrentIndex gives -1 when there is no current item; such an index yields 0 here instead of
    // LB_ERR.
    if (index == -1) return 0;
    return static_cast<intptr_t>(Send(LB_GETITEMDATA, static_cast<WPARAM>(index)));
}

// In a record list the word must be 0 or a block that FreeBlock can release, since FreeRecord will
// later release whatever is stored here.
void CListPane::SetItemData(int32_t index, intptr_t data) { Send(LB_SETITEMDATA, static_cast<WPARAM>(index), data); }

void CListPane::GetItemRect(int32_t index, RECT* rect) {
    if (!rect) return;
    *rect = RECT{0, 0, 0, 0};
    Send(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect));
}

void CListPane::DoKey(int character, int keyCode) { FilterKey(character, keyCode); }

// Reports the end of a pop-up list once. After Return has posted kCmdChosen, the loss of focus
// that follows cannot add kCmdCancelled. Posting to itself, instead of calling the next handler,
// lets the current window message finish before anyone can dispose of the list.
void CListPane::PostEnd(int32_t command) {
    if (ended_ || !GetNextHandler()) return;
    ended_ = true;
    PostEvent(this, kCmdEndRelay, command);
}

int CListPane::DoCommand(int32_t command) {
    if (command != kCmdEndRelay) return CInputPane::DoCommand(command);
    // The relayed event carries the real command as its value. It is taken out and cleared before
    // the next handler runs.
    const int32_t end = static_cast<int32_t>(gEventValue);
    gEventValue = 0;
    CCommandHandler* next = GetNextHandler();
    // The next handler may dispose of this list: nothing here is touched after the call.
    return next ? next->DoCommand(end) : 0;
}

void CListPane::Deactivate() {
    CInputPane::Deactivate();
    if (IsPopup()) PostEnd(kCmdCancelled);
}

void CListPane::FocusLost() {
    CInputPane::FocusLost();
    // The window test keeps a list without a control from posting an event.
    if (IsPopup() && hwnd_) PostEnd(kCmdCancelled);
}

int CListPane::DrawControlItem(void* record) {
    auto* dis = static_cast<DRAWITEMSTRUCT*>(record);
    if (!dis || !dis->hDC) return 0;
    // DrawItem draws through the current context, so the item's context is put in place for the
    // call and the former one restored at the end.
    HDC previous = SetCurrentDrawingContext(dis->hDC);
    const int saved = SaveDC(dis->hDC);
    RECT client{};
    if (hwnd_) GetClientRect(hwnd_, &client);
    IntersectClipRect(dis->hDC, client.left, client.top, client.right, client.bottom);
    // An empty list that has the focus sends item ID -1, for which there is nothing to draw.
    if (static_cast<int>(dis->itemID) >= 0) {
        SetTextAlign(dis->hDC, TA_BASELINE | TA_UPDATECP);
        // DrawItem receives a pointer to the data in both cases: the record itself, or the address
        // of the data word when the number is stored in place. An item without a record gives
        // null.
        const void* data = HoldsRecords() ? reinterpret_cast<const void*>(dis->itemData)
                                          : static_cast<const void*>(&dis->itemData);
        DrawItem((dis->itemState & ODS_SELECTED) != 0, dis->rcItem, 0, static_cast<int32_t>(dis->itemID), data, dataSize_);
    }
    // Undoes the clipping and the text alignment together, since both were set after SaveDC.
    RestoreDC(dis->hDC, saved);
    SetCurrentDrawingContext(previous);
    return 1;
}

LRESULT CListPane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) Resized(LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
        return CWin::DefaultProc(message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_COMMAND:
        return CWin::WindowProc(message, wParam, lParam);
    case WM_MEASUREITEM: {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // A starting size of 40 by 40; SetItemSize can set another once the control exists.
        if (m) m->itemWidth = m->itemHeight = 40;
        return 1;
    }
    case WM_DRAWITEM: return DrawControlItem(reinterpret_cast<void*>(lParam));
    case WM_KEYDOWN: {
        // The control takes the key first, so the selection has already moved when DoKey or
        // PostEnd runs. Its notifications can lead to the disposal of this list, hence the
        // reference, checked before any member is touched.
        HandlerRef self = MakeHandlerRef(this);
        const LRESULT r = CWin::DefaultProc(message, wParam, lParam);
        if (!ResolveHandlerRef(self)) return r;
        const int key = static_cast<int>(wParam);
        if (IsPopup() && GetNextHandler()) {
            if (key == 13 || key == 145) PostEnd(kCmdChosen);
            else if (key == 27) PostEnd(kCmdCancelled);
            return r;
        }
        // Turns milliseconds into units of 16 ms: 1000 becomes 62.
        gEventTicks = static_cast<int32_t>(GetMessageTime()) >> 4;
        RecordModifierKeys();
        DoKey(0, key);
        return r;
    }
    case WM_LBUTTONDOWN:
        // Remembered so that a release counts as a pick only if the press also began in this list.
        pressedInList_ = true;
        return CWin::DefaultProc(message, wParam, lParam);
    case WM_LBUTTONUP: {
        HandlerRef self = MakeHandlerRef(this);
        const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        // Copied and cleared before ButtonUp, which may dispose of the list. A nonzero result from
        // ButtonUp keeps the release from the control.
        const bool pressed = pressedInList_;
        pressedInList_ = false;
        if (ButtonUp(x, y) != 0 || !ResolveHandlerRef(self) || !IsWindowAlive(this)) return 0;
        const LRESULT r = CWin::DefaultProc(message, wParam, lParam);
        // Checked a second time because the control's own handling of the release sends
        // notifications that can also end the list.
        if (!ResolveHandlerRef(self) || !IsWindowAlive(this)) return r;
        // One click picks an item of a pop-up list, as Return does: the press went down on it
        // (the control has selected it) and the release came inside the list.
        RECT client{};
        if (hwnd_) GetClientRect(hwnd_, &client);
        if (pressed && IsPopup() && GetNextHandler() && x >= client.left && x < client.right && y >= client.top &&
            y < client.bottom && CurrentIndex() >= 0)
            PostEnd(kCmdChosen);
        return r;
    }
    case WM_LBUTTONDBLCLK:
        // The control itself does not see the double click.
        DoubleClick(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    default: return CWin::DefaultProc(message, wParam, lParam);
    }
}

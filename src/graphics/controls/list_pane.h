// CListPane wraps one LISTBOX control as a pane: items that are texts, data words or copied
// records of a fixed size, the control's font from the drawing state, owner-drawn items through
// DrawItem, selection by text or by data, and, as a pop-up list, Enter, a click on an item and
// Escape as commands.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "runtime/pstring.h"
#include "windows/pane.h"

class CListPane : public CInputPane {
public:
    // Creation flags.
    static constexpr uint32_t kMultiple = 0x1, kExtended = 0x2, kColumns = 0x8, kTexts = 0x10, kBorder = 0x20,
                              kOwnerDrawn = 0x40, kPopup = 0x80;
    // The commands a pop-up list gives its next handler: chosen, cancelled.
    static constexpr int32_t kCmdChosen = 251, kCmdCancelled = 255;
    // The queued end of a pop-up list, carried to the next handler only while the list lives.
    static constexpr int32_t kCmdEndRelay = 32251;

    CListPane();
    ~CListPane() override;

    int DoCommand(int32_t command) override;
    void DoKey(int character, int keyCode) override;
    void Deactivate() override;
    void FocusLost() override;
    void AdjustScrollBars() override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int DrawControlItem(void* record) override;

    // Data by item: a 16-bit index for text lists, else a data word or a record.
    virtual int32_t SetData(const void* source, int32_t size);
    virtual int32_t GetData(void* destination, int32_t size);
    virtual int32_t GetDataSize() { return dataSize_; }
    virtual int CompareData(const void* first, int32_t firstSize, const void* second, int32_t secondSize);
    // Owner-drawn lists draw their items; a text list draws the item's text (data, size bytes),
    // which only printing asks of it (the control draws texts on screen).
    virtual void DrawItem(bool selected, const RECT& rect, int state, int32_t index, const void* data, int32_t size);
    // Printing: items from the free area's top, down a column, across columns (multi-column lists)
    // and on to further pages.
    void PrintInto(CPrintPages* job) override;
    // The button-up and double-click operations: non-zero ends the message there.
    virtual int ButtonUp(int, int) { return 0; }
    virtual void DoubleClick(int, int) {}

    int CreateControl(int16_t paneId, uint32_t flags, RECT* rect, CView* parent, CCommandHandler* sibling,
                      CView* popupParent);
    // Appends a text (UTF-8); the new index, or -1.
    int32_t AddText(const char* text);
    int32_t AddPText(ConstStringPtr text);
    void SetItem(int32_t index, int32_t unused, const void* source, int32_t size);
    void EnsureItemCount(int32_t count);
    int32_t GetItem(int32_t index, int32_t unused, void* destination, int32_t size);
    // Selects the first item that begins with the text (letter case ignored); none when no item
    // matches. The index or -1.
    int32_t SelectText(const char* text);
    void Select(int32_t index, bool on);
    void SelectRange(int32_t first, int32_t last, bool on);
    using CInputPane::GetSelection;  // the text-range form stays reachable beside the list form
    int32_t GetSelection(int32_t* destination, int32_t maximum);
    int32_t GetSelectionCount();
    void DeleteItem(int32_t index);
    void ResetContent();
    void SetRedraw(bool on);
    void SetItemSize(int32_t columnWidth, int32_t itemHeight);
    void GetItemSize(int32_t* width, int32_t* height);
    int32_t GetItemHeight();
    int32_t GetTopIndex();
    void SetTopIndex(int32_t index);
    int32_t GetCount();
    intptr_t GetItemData(int32_t index);
    void SetItemData(int32_t index, intptr_t data);
    void GetItemRect(int32_t index, RECT* rect);
    // The current item (the caret item of a multiple-selection list), or -1.
    int32_t CurrentIndex();

    void SetDataSize(int32_t size) { dataSize_ = size; }
    uint32_t Flags() const { return flags_; }
    bool IsPopup() const { return (flags_ & kPopup) != 0; }
    HFONT ControlFont() const { return font_; }

protected:
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    bool IsMultiple() const { return (flags_ & (kMultiple | kExtended)) != 0; }
    bool IsTextList() const { return (flags_ & kTexts) != 0; }
    bool HoldsRecords() const { return dataSize_ > 4; }
    void FreeRecord(int32_t index);
    // A pop-up list ends once: chosen or cancelled goes to the next handler through the event
    // queue (so that the handler may dispose of the list), and only while the list still lives (a
    // late cancel must not close the next editor).
    void PostEnd(int32_t command);

    int32_t dataSize_ = 4;
    uint32_t flags_ = 0;
    HFONT font_ = nullptr;
    bool ended_ = false;
    bool pressedInList_ = false;  // a pop-up list chooses on the release of a press made in it
};

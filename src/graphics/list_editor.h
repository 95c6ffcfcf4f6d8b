// Lists that open next to a field and give the chosen item back to it: CPopupListHolder, which
// opens the list in a popup (or inside a sibling), fills it, selects the field's value and follows
// a pressed button into it, and CListEditor, the list pane used this way.
#pragma once
#include <cstdint>

#include "fields/popup_holder.h"
#include "graphics/controls/list_pane.h"

class CField;
class CForm;
class CPopupListHolder;

class CListEditor : public CListPane {
public:
    ~CListEditor() override;
    // The list goes first, then its holder and the popup window.
    void Dispose() override;

    int DoCommand(int32_t command) override;
    void DoKey(int character, int keyCode) override;
    void Deactivate() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Sizes 2 and 4 (and the list's data size) select by value; any other size is logged and its
    // bytes still select by value.
    int32_t SetData(const void* source, int32_t size) override;
    void DoubleClick(int x, int y) override;
    int ButtonUp(int x, int y) override;

    // True when the current 16-bit value differs from the one the list opened with.
    bool ValueChanged();
    CPopupListHolder* Holder() const { return holder_; }
    CField* Field() const { return field_; }

private:
    friend class CPopupListHolder;
    bool InClient(int x, int y);
    // The list's form (the owning field's), or null.
    CForm* FieldForm();
    void Choose();
    void Cancel();

    CPopupListHolder* holder_ = nullptr;
    CField* field_ = nullptr;
    int16_t initialValue_ = 0;
};

class CPopupListHolder : public CPopupHolder {
public:
    // The popup list flag of OpenList.
    static constexpr uint32_t kPopupList = CListPane::kPopup;
    // Before this many milliseconds after opening, a press dragged in from the field selects
    // nothing.
    static constexpr uint32_t kDragInDelayMs = 275;

    CPopupListHolder() = default;
    ~CPopupListHolder() override;

    // Opens the list: in the holder's popup at (x, y) of the parent (list flag 0x80), else at
    // {x, y, width, height} kept on the screen inside the sibling. The field's value is selected.
    // 0 or a status.
    virtual StatusCode OpenList(int16_t paneId, uint32_t listFlags, int x, int y, int width, int height,
                                CView* parent, CCommandHandler* sibling, CField* field, int columnWidth,
                                int itemHeight);
    // Fills the list (nothing for a plain list: the caller fills it).
    virtual void Fill() {}
    // Gives the list's current data to the field and refreshes its form.
    virtual void Commit();
    // The item was chosen: 251 to the field's form, or through the list without a field.
    virtual void Choose();
    // While the button stays down, follows the pointer until it enters the rectangle (the list's
    // client area when empty); from then on the list takes the press as its own.
    void TrackIntoRect(const RECT& rect);

    CListEditor* List() const { return list_; }
    CField* Field() const { return field_; }
    bool Chosen() const { return chosen_; }
    bool ButtonWentDown() const { return buttonWentDown_; }
    uint32_t OpenTicks() const { return openTicks_; }

protected:
    friend class CListEditor;
    // The list pane this holder opens.
    virtual CListEditor* MakeList() { return new CListEditor(); }

    CListEditor* list_ = nullptr;
    CField* field_ = nullptr;
    bool chosen_ = false;
    bool buttonWentDown_ = false;
    bool draggedIn_ = false;
    RECT trackRect_ = {0, 0, 0, 0};
    uint32_t openTicks_ = 0;
};

// A holder whose choice also sets the selected item's text as the field's text.
class CTextListHolder : public CPopupListHolder {
public:
    void Choose() override;
};

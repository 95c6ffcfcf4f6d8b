// CPane, the child window inside a framed window (forms, table panes, bars): scroll bars fitted to
// its content, layout of child panes, the focus frame and text capture; CInputPane adds the key
// filter, the modified state and the editing interface forms and editors share.
#pragma once
#include <cstdint>

#include "windows/view.h"

class CBoxFormLink;
class CDragItem;
class CPrintPages;

class CPane : public CWin {
public:
    CPane();

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    int IsPane() override { return 1; }
    int PrintContents(void* sink) override;
    void ResizeBy(int dx, int dy) override;
    void AdjustScrollBars() override;
    void SetFrame(const RECT& rect) override;
    void Draw(const RECT& rect) override;
    void GetViewRect(RECT* rect) override;
    void Resized(int, int) override {}

    virtual int Create(int16_t paneId, const RECT* rect, CView* parent, CCommandHandler* handler);
    virtual void GetContentRect(RECT* rect);
    virtual void ShowPaneFrame(bool on);
    virtual void SizeChanged(int dw, int dh);
    virtual void GetLayoutHints(int32_t* mode, int32_t* a, int32_t* b, int32_t* c) const;
    virtual void SetLayoutHints(int32_t mode, int32_t a, int32_t b, int32_t c);
    // The form that shows a box tree in this pane; none for plain panes.
    virtual CBoxFormLink* FormLink() { return nullptr; }
    // A box tree in the pane changed its extent.
    virtual void ContentExtentChanged() {}
    // Printing: the pane's print operation lays its content on the job's pages from content
    // position 0 on; PrintPage draws one page's part (page: content coordinates) and gives the
    // content position where that page ends, setting the last-page flag to -1 on the last one.
    virtual void PrintInto(CPrintPages* job);
    virtual int PrintPage(const RECT& page, CPrintPages* job, int* lastPageFlag);

    int CreateWithFlags(int16_t paneId, uint32_t frameAttrs, const RECT* rect, CView* parent,
                        CCommandHandler* handler);
    // Drags the held data item out of the pane from the pointer's place (allowed: 1 move, 2 copy,
    // 4 link), always in the framework's own loop among its windows: 0 nothing, 1 copy, 2 move.
    // The item is deleted and the holder cleared.
    int DoDragDrop(CDragItem** holder, int allowed);
    bool IsFrameShown() const { return frameShown_ != 0; }
    int16_t Resizable() const { return resizable_; }

    int16_t resizable_ = 0;

protected:
    void InvertPaneFrame();

    int32_t frameShown_ = 0;
    int32_t layoutHints_[4] = {0, -1, -1, -1};
    // The vertical bar's range has been given to the window at least once: a window made with a
    // bar shows it until it is told that its content fits.
    bool vBarSet_ = false;
};

class CInputPane : public CPane {
public:
    CInputPane() = default;
    ~CInputPane() override;

    void FocusLost() override;
    void FocusGained() override;

    virtual int32_t SetText(const char*, int32_t) { return 0; }
    virtual int32_t GetText(char*, int32_t) { return 0; }
    virtual int32_t GetTextLength() { return 0; }
    virtual void SetEditable(bool on) { editable_ = on ? 1 : 0; }
    virtual void SetPassDoubleClick(bool on) { passDoubleClick_ = on ? 1 : 0; }
    virtual bool IsEditable() { return editable_ != 0; }
    virtual bool IsModified() { return modified_ != 0; }
    virtual void ClearModified() { modified_ = 0; }
    virtual void SetModified() { modified_ = changed_ = 1; }
    virtual int LocalCommand() { return DoCommandLocally(249); }
    virtual void SetSelection(int32_t, int32_t) {}
    virtual void GetSelection(int32_t*, int32_t*) {}
    virtual int Validate() { return 1; }
    virtual int EditorHookA(intptr_t, intptr_t) { return 0; }
    virtual int EditorHookB(intptr_t, intptr_t) { return 0; }
    virtual int EditorHookC(intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }
    virtual int EditorHookD(intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }
    virtual int EditorPair(intptr_t, int32_t* pair) {
        if (pair) pair[0] = pair[1] = 0;
        return 1;
    }
    virtual void EditorHookE(intptr_t, intptr_t) {}
    virtual void ClearChanged() { changed_ = 0; }

    // The key codes (zero-ended) the pane passes up the command chain; not owned.
    void SetKeyFilter(const uint8_t* keys) { keyFilter_ = keys; }
    // 1 when the key went up the chain, 0 when the pane handles it.
    int FilterKey(int character, int keyCode);
    bool IsChanged() const { return changed_ != 0; }
    bool PassesDoubleClick() const { return passDoubleClick_ != 0; }

protected:
    const uint8_t* keyFilter_ = nullptr;
    int32_t editable_ = 0;
    uint8_t modified_ = 0;
    uint8_t changed_ = 0;
    int32_t passDoubleClick_ = 0;
};

// The input-method support tells which pane has the keyboard (none installed: nothing happens).
using InputMethodFocusProc = void (*)(CInputPane* pane, int gained);
void SetInputMethodFocusHook(InputMethodFocusProc hook);

// The properties of CPane and its window, for the tables of pane classes after their own rows.
// Property 77 is found first as Resizable; the frame attributes row is repeated after the window rows.
#define QN_PANE_PROPERTY_ROWS                                                              \
    {"CPane", propCString, 0, 0, 75},                                                      \
    {"Resizable", propShort, QN_PROPERTY_OFFSET(CPane, resizable_), 0, 77},                \
    QN_CWIN_PROPERTY_ROWS,                                                                 \
    {"WindowFrameAttrs", propShort, QN_PROPERTY_OFFSET(CWin, frameAttrs_), 0, 77}

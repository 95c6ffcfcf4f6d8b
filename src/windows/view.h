// The window base classes: CView links views into a tree and declares every window operation;
// CWin owns a native window with content coordinates, scrolling, sizing rules and drawing passes.
#pragma once
#include <cstdint>

#include "platform/ui/window.h"
#include "runtime/pstring.h"
#include "windows/command_handler.h"

class CMenuBar;
class CDragItem;

class CView : public CCommandHandler {
public:
    CView();
    ~CView() override;

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode WriteProperties(CPropListStream* stream) override;
    StatusCode AddChildObject(CPropertyRoot** child) override;

    int DoCommand(int32_t command) override;
    void DoKey(int character, int keyCode) override;
    int Focus() override;

    virtual void Attach(int16_t whichView, CView* parent, CCommandHandler* nextHandler);
    virtual void BeginDraw() {}
    virtual void EndDraw() {}
    virtual int PrintContents(void*) { return 0; }
    virtual int IsPane() { return 0; }
    virtual bool IsVisible() { return shown_; }
    virtual void Invalidate() {}
    virtual void InvalidateRect(const RECT&) {}
    virtual void GetMouseLocal(POINT*) {}
    virtual void LocalToScreen(POINT*) {}
    virtual void ScreenToLocal(POINT*) {}
    virtual CView* GetWindow() { return parent_ ? parent_->GetWindow() : nullptr; }
    virtual CView* GetBarWindow() { return parent_ ? parent_->GetBarWindow() : nullptr; }
    virtual void ArrangeBars(int, int) {}
    virtual void Activate();
    virtual void Deactivate();
    virtual void ResizeBy(int, int) {}
    virtual void AdjustScrollBars() {}
    virtual int CanClose(int, int, int) { return 1; }
    virtual void Close() {}
    virtual void BringToFront() {}
    virtual void Hide();
    virtual void Unhide();
    virtual void Print(int withDialog);
    virtual void SetTitle(ConstStringPtr) {}
    virtual void GetTitle(StringPtr out) {
        if (out) out[0] = 0;
    }
    virtual void ShowProgress(int, int) {}
    virtual void SetBusy(int) {}
    virtual void ClearProgress() {}
    virtual void PrintBegin(void*) {}
    virtual void PrintEnd(void*) {}
    virtual void GetContextValues(int32_t* first, int32_t* second);
    virtual void GetClientScreenRect(RECT*) {}
    virtual void SetClientRect(const RECT&) {}
    virtual void GetFrame(RECT*) {}
    virtual void SetFrame(const RECT&) {}
    virtual void GetLocalClientRect(RECT*) {}
    virtual void SetContentSize(const RECT&) {}
    virtual void GetBounds(RECT* rect) { GetClientScreenRect(rect); }
    virtual int DropFiles(int, int, int, intptr_t, intptr_t) { return 0; }
    // The drag operation of drag and drop: message 0 enter, 1 over, 2 leave, 3 drop, with the
    // drag flags (allowed answers and modifier keys), the point in this view's coordinates and
    // the dragged data; answers 0 nothing, 1 copy, 2 move, 3 link, 5 rejected.
    virtual int DragMessage(int /*message*/, int /*flags*/, int /*x*/, int /*y*/, CDragItem* /*data*/) { return 0; }
    virtual void ViewHook0() {}
    virtual void MouseDown(int, int) {}
    virtual void Draw(const RECT&) {}
    virtual void AdjustCursor(int, int) {}
    virtual void MouseEnter() {}
    virtual void MouseExit() {}
    // The menu object of the enclosing framed window (null: the frame's).
    virtual CMenuBar* GetMenuObject() { return parent_ ? parent_->GetMenuObject() : nullptr; }

    CView* GetParent() const { return parent_; }
    CView* FirstChild() const { return firstChild_; }
    CView* NextSibling() const { return nextSibling_; }
    CView* ActiveChild() const { return activeChild_; }
    void SetActiveChild(CView* child) { activeChild_ = child; }
    bool IsActive() const { return active_; }
    bool IsActivatable() const { return activatable_; }
    void SetActivatable(bool on) { activatable_ = on; }
    int16_t WhichView() const { return whichView_; }
    void SetPrintable(bool on) { printable_ = on; }
    bool IsPrintable() const { return printable_; }
    void SetTextExport(bool on) { textExport_ = on; }
    bool IsTextExport() const { return textExport_; }
    // Disposes every child (each one unlinks itself).
    void DisposeChildren();

    int16_t whichView_ = -1;
    int16_t viewFrameAttrs_ = 0;

protected:
    CView* parent_ = nullptr;
    CView* nextSibling_ = nullptr;
    CView* prevSibling_ = nullptr;
    CView* firstChild_ = nullptr;
    CView* activeChild_ = nullptr;
    bool active_ = false;
    bool printable_ = true;
    bool textExport_ = true;
    bool activatable_ = true;
    bool shown_ = true;
    int32_t spare_ = 0;

private:
    void Unlink();
};

class CWin : public CView {
public:
    CWin();
    ~CWin() override;

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;

    int DoCommand(int32_t command) override;
    int Idle() override;
    int Focus() override;
    void BeginDraw() override;
    void EndDraw() override;
    bool IsVisible() override;
    void Invalidate() override;
    void InvalidateRect(const RECT& rect) override;
    void GetMouseLocal(POINT* point) override;
    void LocalToScreen(POINT* point) override;
    void ScreenToLocal(POINT* point) override;
    void ResizeBy(int dx, int dy) override;
    int CanClose(int, int, int) override { return closable_; }
    void Close() override;
    void BringToFront() override;
    void Hide() override;
    void Unhide() override;
    void SetTitle(ConstStringPtr title) override;
    void GetTitle(StringPtr out) override;
    void GetClientScreenRect(RECT* rect) override;
    void SetClientRect(const RECT& rect) override;
    void GetFrame(RECT* rect) override;
    void SetFrame(const RECT& rect) override;
    void GetLocalClientRect(RECT* rect) override;
    void SetContentSize(const RECT& rect) override;
    void AdjustCursor(int x, int y) override;

    virtual void ScrollTo(int x, int y);
    virtual void GetScrollOrigin(POINT* point);
    virtual void GetVisibleRect(RECT* rect);
    virtual void SyncScrollBars();
    virtual void GetViewRect(RECT* rect) { GetLocalClientRect(rect); }
    virtual void Show();
    virtual void RememberPlacement(int) {}
    virtual void GetFocusRect(RECT* rect) { *rect = RECT{0, 0, 0, 0}; }
    virtual int CaptionControlClick(int, int) { return 0; }
    // The Shift or Control key went down or up while this window had the keyboard (gShiftDown and
    // gControlDown hold the new state): a window whose cursor follows them refreshes it.
    virtual void ModifierKeysChanged() {}
    virtual void Paint();
    // Whether Paint covers every pixel it is asked for, so that erasing first is wasted work.
    virtual bool PaintsWholeArea() { return false; }
    virtual void Resized(int width, int height);
    virtual void GetScrollLimits(int vertical, int* line, int* page);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual int DrawControlItem(void*) { return 0; }

    // Creation: frame attributes translated into native styles, then CreateWin.
    int Create(const RECT* rect, int16_t whichView, uint32_t frameAttrs, CView* parent,
               CCommandHandler* nextHandler, bool hasMenu);
    // className: null for "ZWWindow", else a foreign class that is subclassed.
    int CreateWin(const char* className, const char* title, DWORD style, DWORD exStyle, void* createData,
                  HINSTANCE instance, const RECT* rect, int16_t whichView, uint32_t frameAttrs, CView* parent,
                  CCommandHandler* nextHandler, bool hasMenu);
    HWND GetHWND() const { return hwnd_; }
    void HandOverWindow(CWin* other);
    void SetSizing(int16_t h, int16_t v) {
        hSizing_ = h;
        vSizing_ = v;
    }
    void GetSizing(int16_t* h, int16_t* v) const {
        *h = hSizing_;
        *v = vSizing_;
    }
    void Update();
    void ScrollRect(const RECT& rect, int dx, int dy);
    void SetVertScrollInfo(int min, int max, int extent);
    void SetHorzScrollInfo(int min, int max, int extent);
    void GetVertScrollRange(int* min, int* max) const {
        *min = vRange_[0];
        *max = vRange_[1];
    }
    void GetHorzScrollRange(int* min, int* max) const {
        *min = hRange_[0];
        *max = hRange_[1];
    }
    void SetVertScrollPos(int pos);
    void SetHorzScrollPos(int pos);
    int DoScrollCommand(int32_t command, int position);
    // Follows the pointer while the button is held, drawing inverted feedback between the anchor
    // and the pointer (a frame by default) and scrolling towards a pointer outside the view; the
    // final point (content coordinates) is returned in *point.
    using TrackDrawProc = void (*)(CWin* window, HDC dc, POINT anchor, POINT current, void* data);
    int TrackDrag(POINT anchor, POINT* point, TrackDrawProc draw, void* data);
    // Rubber-band selection from (x, y); gives whether it ran.
    int TrackRubberBand(int x, int y);
    // Draws a part of the view into a picture, white behind it, and puts it on the clipboard: the
    // given rectangle, else the selection limited to maxWidth by maxHeight when both are non-zero,
    // else the view rectangle (content coordinates). 0, or 6001 when any step fails.
    int CopyImageToClipboard(const RECT* rect, int maxWidth, int maxHeight);
    const RECT& SelectionRect() const { return selection_; }
    void SetDoubleBuffer(bool on) { doubleBuffer_ = on; }
    int ScrollRectIntoView(const RECT* rect);
    bool HasFocus() const;
    void PlacementChanged(int isSize);
    bool IsMdiChild() const { return mdiChild_; }
    uint32_t FrameAttrs() const { return static_cast<uint16_t>(frameAttrs_); }
    void SetClosable(bool on) { closable_ = on; }
    void SetEraseBackground(bool on) { erase_ = on; }
    HDC GetDrawingContext() const { return dc_; }
    const RECT& ViewRect() const { return viewRect_; }
    // The native window went away without this object (its parent was destroyed).
    void NativeWindowGone();

    RECT paneRect_ = {0, 0, 0, 0};
    int16_t frameAttrs_ = 0;
    int16_t hSizing_ = 0;
    int16_t vSizing_ = 0;

protected:
    // Recomputes the view rectangle's size from the client area.
    void RecomputeViewRect();
    void SetPaneRectFromCreate(const RECT& rect) { paneRect_ = rect; }

    void* drawTarget_ = nullptr;
    bool erase_ = true;
    WNDPROC previousProc_ = nullptr;
    bool subclassed_ = false;
    bool mdiChild_ = true;
    bool closable_ = true;
    RECT selection_ = {0, 0, 0, 0};
    int32_t pendingShrinkH_ = 0;
    int32_t pendingShrinkV_ = 0;
    bool focus_ = false;
    int drawNesting_ = 0;
    HDC dc_ = nullptr;
    HDC paintDc_ = nullptr;
    uint32_t selectionTick_ = 0;
    int32_t hRange_[2] = {0, 0};
    int32_t vRange_[2] = {0, 0};
    HWND hwnd_ = nullptr;
    RECT viewRect_ = {0, 0, 0, 0};
    bool doubleBuffer_ = false;
    int selectionPattern_ = 0;
    HBITMAP offscreen_ = nullptr;

    friend LRESULT StaticWindowProc(HWND, UINT, WPARAM, LPARAM);
};

// Puts a window's drawn picture on the clipboard (installed by the picture layer at start-up):
// opaque pixels 0x00RRGGBB, rows top down without padding; false when it cannot.
using WindowImageCopyHook = bool (*)(const uint32_t* pixels, int width, int height);
void SetWindowImageCopyHook(WindowImageCopyHook hook);

// The class procedure of every framework window.
LRESULT StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Registers "ZWWindow" when it is not registered yet; false when that fails.
bool RegisterFrameworkWindowClass(HINSTANCE instance);
void UnregisterFrameworkWindowClass();

// Window-procedure state.
extern CWin* gWindowBeingCreated;
extern CWin* gHoverWindow;
extern CWin* gMouseDownWindow;
extern POINT gClickPoint;
extern POINT gMouseUpPoint;
extern int32_t gMouseUpTicks;
extern bool gRightButtonDown;
extern bool gRightClick;
extern bool gInSizeMove;
extern bool gPendingMove;
extern bool gPendingSize;
extern bool gShowingWindow;
extern bool gClosingWindow;
extern bool gKeepActive;
extern int gLineHeight;

// Free functions of the window layer.
void GetWindowAreaRect(RECT* out, bool desktop, bool hasMenu, const RECT* windowRect);
void FitRectInArea(RECT* rect, const RECT& area, bool resizable, CWin* window);
void CascadeRect(HWND parent, RECT* rect, const RECT& area, bool resizable, CWin* window);
void InvalidateWindowTree(HWND hwnd);
void RaiseAppWindows();
CWin* WindowObjectAtPoint(POINT screenPoint);
void GetScreenWorkArea(RECT* out);
// After a command: the pane under the pointer sets the pointer shape.
void RefreshPointerShape();
// The menu layer shows a window's context menu through this hook (screen point).
using WindowContextMenuHook = void (*)(CWin* window, POINT screenPoint);
void SetWindowContextMenuHook(WindowContextMenuHook hook);

// The properties every window class from CWin down keeps, after its own class row.
#define QN_CWIN_PROPERTY_ROWS                                                              \
    {"WindPaneRect", propRect, QN_PROPERTY_OFFSET(CWin, paneRect_), 0, 2},                 \
    {"WindowFrameAttrs", propShort, QN_PROPERTY_OFFSET(CWin, frameAttrs_), 0, 77},         \
    {"hSizing", propShort, QN_PROPERTY_OFFSET(CWin, hSizing_), 0, 78},                     \
    {"vSizing", propShort, QN_PROPERTY_OFFSET(CWin, vSizing_), 0, 79},                     \
    {"WhichView", propShort, QN_PROPERTY_OFFSET(CWin, whichView_), 0, 1}

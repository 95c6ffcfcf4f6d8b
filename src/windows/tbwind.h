// CTBWind, the framed window that can carry bars: the four bar form ids, the content area left
// free by the bars, the bounds remembered without them and the 1-pixel line below a menu bar.
// Opening, placing, arranging and removing the bars, the status texts, progress and menu help
// are in tbwind_bars.cpp.
#pragma once
#include <cstdint>

#include "runtime/pstring.h"
#include "windows/wind.h"

class BarSlot;
class CBarForm;
class CItemCache;
struct BarSpec;

class CTBWind : public CWind {
public:
    CTBWind() = default;
    ~CTBWind() override;

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    CView* GetBarWindow() override { return this; }
    void GetLocalClientRect(RECT* rect) override;
    void GetBounds(RECT* rect) override;
    void Resized(int width, int height) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void UpdateMenus() override;
    int DoCommand(int32_t command) override;
    void ArrangeBars(int edge, int delta) override;
    void ShowProgress(int done, int total) override;
    void SetBusy(int on) override;
    void ClearProgress() override;
    int GetIdealRect(RECT* rect) override;
    // Escape closes a window that closes on it (command 101, from idle time, after the key's own
    // handling is over) on the key's key-down; the character that follows goes nowhere, or its
    // close would reach whichever window comes to the front next.
    void DoKey(int character, int keyCode) override;
    // The docking drag asks the window for the edge strip under the pointer and drops on it.
    int DragMessage(int message, int flags, int x, int y, CDragItem* data) override;

    // Opens the bar of a position from a 'QNtb' template (form id above 0): the bar's holder, or
    // null. store: saved bar records (null: none); handler: the window itself when null.
    virtual BarSlot* OpenBar(CItemCache* store, bool shared, bool customisable, int32_t formId, int position,
                             CView* handler, intptr_t target, intptr_t other);
    virtual BarSlot* CreateBarInSlot(const BarSpec& request, CView* handler, intptr_t other);
    virtual void ShowMenuHelp(int32_t command, const char* itemName);
    virtual void SetHelpText(const char* text);

    BarSlot* CreateBarFromSpec(CItemCache* store, bool shared, BarSpec* request, CView* handler, intptr_t other);
    // Sets the form's bounds for its edge inside an area (nothing for floating bars).
    static void PlaceBar(CBarForm* form, const RECT& area);
    void RemoveBarForm(CBarForm* form);
    void RemoveBarAt(int position);
    void CloseBar(CBarForm* form, bool fromUser);
    // 1 when the window has a status bar (the data went to it).
    int SetStatusText(int part, const void* data);
    int SetStatusMessage(ConstStringPtr text) { return SetStatusText(2, text); }
    CBarForm* GetBarForm(int position) const;
    // Moves the child panes that are not bars by (dx, dy), in an order that never puts one on a
    // pane still to move.
    void MovePanes(int dx, int dy, bool redraw);
    // The holder forgets its position (it goes away).
    void ForgetBarSlot(BarSlot* slot);
    int32_t LastHelpCommand() const { return lastHelpCommand_; }
    int CurrentBarPosition() const { return currentBar_; }
    void SetCurrentBarPosition(int position) { currentBar_ = position; }

    // Records the four bar form ids, then creates the framed window; no bar is opened here.
    int Create(uint32_t flags, const RECT* rect, CCommandHandler* nextHandler, int16_t placementId, int32_t bar0FormId,
               int32_t bar3FormId, int menuMode, CEmbeddingParent* embeddingParent, int32_t bar2FormId,
               int32_t bar1FormId);
    // Positions outside 0-3 give 0 and are ignored.
    int32_t GetBarFormID(int position) const;
    void SetBarFormID(int position, int32_t id);
    // The holder of a position's bar (positions 0-3), or null.
    BarSlot* GetBar(int position) const;
    // Docking the tool bar by dragging: the content area without the tool bar, in which the four
    // 16-pixel edge strips lie; the drag over it (when the button is not held, the next press in
    // the window starts it); and the move of the tool bar to the top (0) or bottom (1) edge, kept
    // as the bar's saved record. Left and right are not docked. True when the bar moved.
    void GetAreaWithoutToolBar(RECT* rect);
    int TrackDockingDrag();
    bool DockToolBar(int edge);
    bool DockingArmed() const { return dockArmed_; }
    int LastWidth() const { return lastWidth_; }
    int LastHeight() const { return lastHeight_; }

protected:
    // Adds (sign 1) or subtracts (-1) the bars' room to a rectangle.
    void AdjustRectForBars(RECT* rect, int sign);
    // The show or hide command of a bar on the window's menu.
    void SetShowHideItem(bool open, int32_t showCommand, int32_t hideCommand, int kind);
    // Re-places a bar whose height changed by `change` and makes room for it.
    void BarHeightChanged(CBarForm* form, int change);

    BarSlot* bars_[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t barId_ = 0;
    int32_t unused_ = 0;
    int32_t lastHelpCommand_ = 0;
    int32_t barFormIds_[4] = {0, 0, 0, 0};
    int32_t lastWidth_ = 0;
    int32_t lastHeight_ = 0;
    int32_t currentBar_ = 5;
    uint8_t flag_ = 0;
    bool dockArmed_ = false;
    bool closesOnEscape_ = false;  // form and table windows close on Escape; the main window does not
};

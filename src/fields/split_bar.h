// CSplitBar, the thin pane between two sides of panes that the user drags to share the space, and
// the rectangle geometry that splitting a pane in two uses.
#pragma once
#include <cstdint>

#include "windows/pane.h"

// a + the percent (clamped to 0..100) of b - a, to the nearest integer.
int InterpolatePercent(int a, int b, int percent);
// Kind non-zero: side by side (the bar between left and right); kind 0: one above the other.
// A thickness of 0 or less means 4. bar may be null.
void SplitRect(const RECT& rect, int offset, RECT* first, RECT* second, RECT* bar, int kind, int thickness);
void SplitRectByPercent(const RECT& rect, int percent, RECT* first, RECT* second, RECT* bar, int kind, int thickness);
void OffsetRectTo(RECT* rect, int x, int y);

class CSplitBar;

// Told after every drag of a bar.
class CSplitListener {
public:
    virtual ~CSplitListener() = default;
    virtual void SplitBarMoved(CSplitBar* bar) = 0;
};

constexpr int kSplitSidePanes = 10;
constexpr int kSplitBarThickness = 4;
constexpr int32_t kSplitRelayoutCommand = 259;

class CSplitBar : public CPane {
public:
    CSplitBar();
    ~CSplitBar() override;

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    int DoCommand(int32_t command) override;
    void ResizeBy(int dx, int dy) override;
    void MouseDown(int x, int y) override;
    void Draw(const RECT& rect) override;
    void AdjustCursor(int x, int y) override;
    // On paper the bar is a line one unit thick across the free area, which then starts 2 lower.
    void PrintInto(CPrintPages* job) override;

    using CView::Attach;
    // Creates the bar as a pane of parent between the two main panes; 0 or the creation's status.
    int Attach(int16_t whichView, const RECT& rect, CView* parent, CPane* first, CPane* second, int kind,
               CSplitListener* listener);
    void SetSplitKind(int kind);
    int16_t SplitKind() const { return splitKind_; }
    // Distance from the first pane's leading edge to the bar's.
    int GetFirstExtent();
    void MoveBar(int offset);
    // Mode 0 shares by the panes' content extents; mode 2 keeps the first side's extent.
    void Relayout(int mode);
    int GetSplitPercent();
    void SetSplitPercent(int percent);
    // Panes that keep what the user gives them take their current extent as preferred.
    void LimitPanes();
    void SetCollapseMemory(int32_t value) { collapseMemory_ = value; }
    int32_t GetCollapseMemory() const { return collapseMemory_; }
    void SetFirstSide(CPane* const panes[kSplitSidePanes]);
    void SetSecondSide(CPane* const panes[kSplitSidePanes]);
    CPane* FirstPane() const { return first_[0]; }
    CPane* SecondPane() const { return second_[0]; }
    bool RelayoutWaiting() const { return relayoutPosted_ != 0; }

    int16_t splitKind_ = 0;

private:
    int Start(const RECT& r) const { return splitKind_ ? r.left : r.top; }
    int End(const RECT& r) const { return splitKind_ ? r.right : r.bottom; }
    int Extent(const RECT& r) const { return End(r) - Start(r); }
    void ApplySizing();

    CPane* first_[kSplitSidePanes] = {};
    CPane* second_[kSplitSidePanes] = {};
    int32_t redraw_ = 0;
    int32_t relayoutPosted_ = 0;
    int32_t collapseMemory_ = -1;
    CSplitListener* listener_ = nullptr;
};

// Splits a pane of a window in two along kind (non-zero: side by side) at 50 %: a copy of the
// pane (through its properties) takes the second part and a split bar goes between them. Gives
// the bar, or null when something failed (nothing new is left behind then).
CSplitBar* SplitPaneInTwo(CPane* pane, int kind, CPane** newPane);

void InstallSplitBarFactory();

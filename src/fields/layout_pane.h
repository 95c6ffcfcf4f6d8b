// CLayoutPane, a pane that stacks up to ten child panes in a row or a column and shares its extent
// among them by their size limits, and CSplitterLayoutPane, two panes with a split bar between.
#pragma once
#include <cstdint>

#include "fields/split_bar.h"

constexpr int kLayoutPaneSlots = 10;

// A pane's size limits as its layout hints carry them.
struct PaneLimits {
    int32_t flags = 0;  // 0x01 stretches, 0x02 keeps the extent the user gives it
    int32_t preferred = -1;
    int32_t minimum = -1;
    int32_t maximum = -1;
};

class CLayoutPane : public CPane {
public:
    CLayoutPane() = default;
    ~CLayoutPane() override = default;

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    void ArrangeBars(int, int) override;
    void SizeChanged(int dw, int dh) override;
    // The focus goes to the first child pane that is shown and takes the focus.
    int Focus() override;

    virtual void SetVertical(bool vertical);
    virtual void HidePane(CPane* pane);
    virtual void ShowPane(CPane* pane);
    virtual int IsPaneShown(CPane* pane);

    // Up to ten panes (the table ends at the first null), all shown.
    void SetPanes(CPane* const* panes, int count);
    int CreateLayoutPane(int16_t whichView, const RECT& rect, CView* parent, bool vertical);
    int FindPaneEntry(CPane* pane) const;
    void RemovePaneEntry(CPane* pane);
    int CountShownPanes() const;
    // Puts the pane into the table after the anchor pane (at the end without one); -1 when full.
    int InsertPaneEntry(CPane* pane, CPane* anchor);
    bool IsVertical() const { return vertical_ != 0; }
    int PaneCount() const { return count_; }

    // Shares extra along the layout direction among the shown panes.
    void GrowPanes(int extra);
    void ShrinkPanes(int amount);

protected:
    struct Entry {
        CPane* pane = nullptr;
        int32_t shown = 0;
        int32_t extent = 0;
    };
    int OwnExtent();
    void SetPaneExtent(int index, int position, int extent);
    void PlaceShown();
    void Relayout();
    PaneLimits LimitsOf(int index);

    Entry entries_[kLayoutPaneSlots];
    int32_t count_ = 0;
    int32_t vertical_ = 0;
    CPane* anchor_ = nullptr;
};

class CSplitterLayoutPane : public CLayoutPane {
public:
    CSplitterLayoutPane() = default;
    ~CSplitterLayoutPane() override = default;

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    void ArrangeBars(int, int) override;
    void SetVertical(bool vertical) override;
    void HidePane(CPane* pane) override;
    void ShowPane(CPane* pane) override;

    int GetSplitPos();
    void SetSplitPos(int offset);
    int32_t GetCollapseMemory() const { return bar_ ? bar_->GetCollapseMemory() : -1; }
    void SetCollapseMemory(int32_t value) {
        if (bar_) bar_->SetCollapseMemory(value);
    }
    // Without a second pane only the first is held; otherwise a split bar at barRect goes between.
    int SetSplitPanes(CPane* first, CPane* second, const RECT& barRect, const PaneLimits& firstLimits,
                      const PaneLimits& secondLimits);
    CSplitBar* SplitBar() const { return bar_; }

private:
    class QuietListener : public CSplitListener {
    public:
        void SplitBarMoved(CSplitBar*) override {}
    };
    QuietListener listener_;
    CSplitBar* bar_ = nullptr;
    int32_t rememberedSplit_ = 0;
};

void InstallLayoutPaneFactories();

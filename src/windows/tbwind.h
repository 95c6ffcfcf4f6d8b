// CTBWind, the framed window that can carry bars: the four bar form ids, the content area left
// free by the bars, the bounds remembered without them and the 1-pixel line below a menu bar.
// Opening, placing and removing the bars themselves is the bar forms' work.
#pragma once
#include <cstdint>

#include "windows/wind.h"

class BarSlot;

class CTBWind : public CWind {
public:
    CTBWind() = default;
    ~CTBWind() override = default;

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    CView* GetBarWindow() override { return this; }
    void GetLocalClientRect(RECT* rect) override;
    void GetBounds(RECT* rect) override;
    void Resized(int width, int height) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Records the four bar form ids, then creates the framed window; no bar is opened here.
    int Create(uint32_t flags, const RECT* rect, CCommandHandler* nextHandler, int16_t placementId, int32_t bar0FormId,
               int32_t bar3FormId, int menuMode, CEmbeddingParent* embeddingParent, int32_t bar2FormId,
               int32_t bar1FormId);
    // Positions outside 0-3 give 0 and are ignored.
    int32_t GetBarFormID(int position) const;
    void SetBarFormID(int position, int32_t id);
    // The holder of a position's bar (positions 0-3), or null.
    BarSlot* GetBar(int position) const;
    int LastWidth() const { return lastWidth_; }
    int LastHeight() const { return lastHeight_; }

protected:
    BarSlot* bars_[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t barId_ = 0;
    int32_t unused_ = 0;
    int32_t lastHelpCommand_ = 0;
    int32_t barFormIds_[4] = {0, 0, 0, 0};
    int32_t lastWidth_ = 0;
    int32_t lastHeight_ = 0;
    int32_t currentBar_ = 5;
    uint8_t flag_ = 0;
};

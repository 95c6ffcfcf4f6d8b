// CSlider, the number field drawn as a classic track bar whose thumb the user drags.
#pragma once
#include <cstdint>

#include "fields/text_fields.h"

// The value a drag stores for a pointer at x over the track [left, right): Min for a track with no
// width, otherwise clamped into Min..Max and, with an increment, rounded toward zero to a multiple
// of it (only when it differs from `current`).
int32_t SliderValueAt(int32_t x, int32_t left, int32_t right, int32_t min, int32_t max, int32_t increment,
                      int32_t current);

class CSlider : public CLongField {
public:
    CSlider();
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    void UpdateAbsoluteRects() override;
    void Draw(int how) override;
    void DrawPressed(int pressed, int hot) override;
    void Click(int x, int y) override;

    // The track-bar state last drawn (0 normal, 1 pressed, 2 disabled, 3 hot).
    int LastDrawnState() const { return lastState_; }

private:
    int lastState_ = 0;
};

void InstallSliderFactory();

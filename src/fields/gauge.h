// CGauge, the progress field: a bar filled from Min toward Max, or a moving 8-pixel block when Max
// is 0; and the reading and layout rules it shares with the slider.
#pragma once
#include <cstdint>

#include "fields/text_fields.h"

// The parts of a gauge's classic bar within the content columns [left, right): `empty` draws no
// filled part; otherwise [fillLeft, fillRight) is filled. `max` is the Max in use (Min + 100 when
// Min was not below a non-zero Max, saturated at the 32-bit limit).
struct GaugeBar {
    bool empty = true;
    int32_t fillLeft = 0;
    int32_t fillRight = 0;
    int32_t max = 0;
};
GaugeBar ComputeGaugeBar(int32_t left, int32_t right, int32_t min, int32_t max, int32_t value);

// The rules a gauge and a slider share: never editable, framed; a 0..0x7FFFFFFF range means 0..100.
void ApplyScaleFieldReading(CLongField* field);

class CGauge : public CLongField {
public:
    CGauge();
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    void UpdateAbsoluteRects() override;
    void Draw(int how) override;
};

void InstallGaugeFactory();

// CToolbarSpacer, the etched separator between tool-bar buttons: vertical by default, horizontal
// with a non-zero SpacerStyle.
#pragma once
#include <cstdint>

#include "windows/field.h"

class CToolbarSpacer : public CField {
public:
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    void UpdateAbsoluteRects() override;
    void Draw(int how) override;

    void SetSpacerStyle(int16_t style) { spacerStyle_ = style; }
    int16_t SpacerStyle() const { return spacerStyle_; }

    int16_t spacerStyle_ = 0;
};

void InstallToolbarSpacerFactory();

// CRectField, the decorative rectangle: an outline (or a sunken bevel over a background picture)
// around an inner rectangle painted with the box's background.
#pragma once
#include <cstdint>

#include "windows/field.h"

class CRectField : public CField {
public:
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    void UpdateAbsoluteRects() override;
    void Draw(int how) override;

    // The rectangle inside the outline (1 pixel in, or 2 inside a bevel).
    RECT InnerRect() const;
};

void InstallRectFieldFactory();

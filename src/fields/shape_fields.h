// The decorative shapes beside the rectangle field: CLineField (a line across the bounds, either
// diagonal), CRoundRectField and COvalField.
#pragma once
#include <cstdint>

#include "windows/field.h"

// A line between two opposite corners of its bounds. Setting the direction through SetProperty or
// laying the field out again recomputes the end points, and Draw uses them as they are. Writing
// lineDirection_ directly leaves them unchanged until the next UpdateAbsoluteRects.
class CLineField : public CField {
public:
    CLineField();
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) override;
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    void UpdateAbsoluteRects() override;
    void Draw(int how) override;

    POINT Start() const { return start_; }
    POINT End() const { return end_; }

    // Zero or less is treated as 1 when laying out and drawing.
    int16_t lineWidth_ = 1;
    int16_t lineDirection_ = 0;

private:
    // Both points stay at (0, 0) until the first UpdateAbsoluteRects.
    POINT start_ = {0, 0};
    POINT end_ = {0, 0};
};

class CRoundRectField : public CField {
public:
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    void UpdateAbsoluteRects() override;
    void Draw(int how) override;
};

class COvalField : public CField {
public:
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    void UpdateAbsoluteRects() override;
    void Draw(int how) override;
};

void InstallShapeFieldFactories();

// CPeriod, the choice field whose value is a length of time in seconds: typed as a bare number of
// the default unit, in clock notation or as numbers with unit names, and shown in words.
#pragma once
#include <cstdint>

#include "fields/choice_field.h"

class CPeriod : public CFieldWithChoices {
public:
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    StatusCode SetData(const void* bytes, int32_t count) override;
    void GetValueProperty(int32_t* id, int32_t* type) override;
    void Draw(int how) override;
    bool UpdateTextFromValue() override;

    // Seconds in one of the unit a bare number is counted in (hours for a unit outside 0-4).
    uint32_t DefaultUnitSeconds() const;
    // The duration in words, in the widest style that fits the field (at most 255 bytes).
    int FormatPeriod(uint32_t seconds, char* text, int capacity);

    // Properties (the table addresses them).
    uint8_t defTimeUnits_ = 0;
    int32_t displayUnits_ = 31;
    int16_t hideChoices_ = 0;
};

void InstallPeriodFieldFactory();

// CColourField, the colour swatch whose choices open in the colour popup; its value is a colour
// word 0xRRGGBB00 kept exactly as chosen.
#pragma once
#include <cstdint>

#include "fields/choice_field.h"

class CColourField : public CFieldWithChoices {
public:
    CColourField();

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode SetValue(int32_t value) override;
    int32_t GetToolTipText(char* buffer, int32_t capacity) override;
    bool GetBestSize(RECT* rect, int extraWidth, int extraHeight) override;
    void GetValueProperty(int32_t* id, int32_t* type) override;
    void Draw(int how) override;
    int EndEdit(CInputPane* editor) override;
    void UpdateAbsoluteRects() override;
    bool HasChoices() override { return true; }
    CInputPane* CreateChoicesPopup() override;

    int16_t formResId_ = 153;
};

void InstallColourFieldFactory();

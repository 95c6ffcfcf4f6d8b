// CPathPicker, a string field with a "..." button at its right end that chooses a file through
// the file layer's dialog, and COwnerDraw, a field drawn by its form whose handle is picture data.
#pragma once
#include <cstdint>

#include "fields/text_fields.h"

class CPathPicker : public CStringField {
public:
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    void UpdateAbsoluteRects() override;
    void Draw(int how) override;
    void Click(int x, int y) override;
    // The in-place editor for a click on the text; for a click on the button the dialog, which
    // stores the chosen path and opens no editor.
    CInputPane* CreateEditor() override;

    const RECT& ButtonRect() const { return buttonRect_; }

private:
    RECT buttonRect_ = {0, 0, 0, 0};
    POINT lastClick_ = {-32768, -32768};
};

class COwnerDraw : public CVariableDataField {
public:
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode SetData(const void*, int32_t) override { return 0; }
    int32_t GetData(void*, int32_t) override { return 0; }
    int32_t GetDataLength() override { return 0; }
    StatusCode SetPictureData(const void* bytes, int32_t count) override;
    int32_t GetPictureData(void* buffer, int32_t capacity) override;
    int32_t GetPictureDataLength() override;
    void GetValueProperty(int32_t* id, int32_t* type) override;
    void Draw(int how) override;
};

void InstallPathPickerFactories();

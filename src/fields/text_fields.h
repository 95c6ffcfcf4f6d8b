// The text fields: CStringField (edited in place by an edit pane, hover help for a text that does
// not fit), CFloatRightString (flush right), CTitledBox (a group frame titled with its text), and
// CLongField, the field that holds one 32-bit value with its display properties.
#pragma once
#include <cstdint>

#include "windows/field.h"

class CStringField : public CVariableDataField {
public:
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) override;
    StatusCode QueueData(int32_t key, const void* bytes, int32_t length) override;
    bool GetBestSize(RECT* rect, int extraWidth, int extraHeight) override;
    // The exported text: a password field gives asterisks, one a byte, at most 10.
    int32_t GetDisplayText(void* buffer, int32_t capacity) override;
    void Draw(int how) override;
    CInputPane* CreateEditor() override;
    int EndEdit(CInputPane* editor) override;
    void AdjustCursor() override;

    int32_t MaxChars() const { return maxChars_; }
    // Whether a text of this size would be shown as hover help (it does not fit).
    bool TextOverflows(const char* text, int32_t length);

    int32_t maxChars_ = 0;
};

class CFloatRightString : public CStringField {
public:
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    void Draw(int how) override;
};

class CTitledBox : public CVariableDataField {
public:
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) override;
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    void UpdateAbsoluteRects() override;
    void Draw(int how) override;

private:
    void NeverEditable();
};

class CLongField : public CField {
public:
    ~CLongField() override;
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode GetValue(int32_t* value) override;
    StatusCode SetValue(int32_t value) override;
    bool GetBestSize(RECT* rect, int extraWidth, int extraHeight) override;
    void GetValueProperty(int32_t* id, int32_t* type) override;

    int32_t value_ = 0;
    int32_t multiplier_ = 0;
    int32_t min_ = 0;
    int32_t max_ = 0;
    int32_t increment_ = 0;
    MemHandle hSprintfFmt_ = 0;
    // Cleared when the value changes: the shown text must be made again.
    bool textCurrent_ = false;
};

// A value field's side of the form's value hooks. FormValue: the hook's value when the form gives
// one, else `stored`. FormTakesValue: 0 when the field stores the value itself, 1 when the form
// kept it, 2 when the form kept it and the field must be drawn again.
int32_t FormValue(CBox* box, int32_t stored);
int FormTakesValue(CBox* box, int32_t value);

// The factories of the classes above (over the windows layer's stand-ins).
void InstallTextFieldFactories();

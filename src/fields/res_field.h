// Fields that hold a resource id: CResField (the id is the value), CIconField (shows the icon of
// the id, limited to allowed id ranges), CSmallIconField (the icon in the small style) and
// CStringWithIcon (a text field with the icon of its id in front of the text).
#pragma once
#include <cstdint>

#include "fields/text_fields.h"

class CIconField;

// The icon chooser lives above the fields; the layer that has it installs these. `open` makes the
// chooser for the field (below its content rectangle, the pressed button going on into it);
// `result` gives the id chosen in it.
struct IconChooserHooks {
    CInputPane* (*open)(CIconField* field) = nullptr;
    bool (*result)(CInputPane* popup, int32_t* id) = nullptr;
};
void SetIconChooserHooks(const IconChooserHooks& hooks);

class CResField : public CField {
public:
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode GetValue(int32_t* value) override;
    StatusCode SetValue(int32_t value) override;
    void GetValueProperty(int32_t* id, int32_t* type) override;
    bool PreviewKey(int keyCode) override;

    bool HasValue() const { return hasValue_; }
    int16_t ResourceID() const { return resourceId_; }

    // Properties (the table addresses them).
    int16_t resourceId_ = 0;

protected:
    // The icon of the value is looked up once per value.
    void LookUpIcon();

    bool hasValue_ = false;
    bool iconLookedUp_ = false;
};

class CIconField : public CResField {
public:
    static constexpr int kMaxIdRanges = 8;

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    bool GetBestSize(RECT* rect, int extraWidth, int extraHeight) override;
    void Draw(int how) override;
    int WantsEditor(int character, int keyCode) override;
    // The icon chooser below the field; none when the chooser is missing or cannot open.
    CInputPane* CreateEditor() override;
    int EndEdit(CInputPane* editor) override;
    int DoCommand(int32_t command) override;
    void UpdateMenus() override;
    void UpdateAbsoluteRects() override;

    // Appends an allowed range from..to; false when all eight are taken.
    bool AddIdRange(int16_t from, int16_t to);
    // True without ranges, else when some range holds the id.
    bool IsIdAllowed(int16_t id) const;
    int IdRangeCount() const { return rangeCount_; }

private:
    int16_t ranges_[kMaxIdRanges][2] = {};
    int rangeCount_ = 0;
};

class CSmallIconField : public CResField {
public:
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    void Draw(int how) override;
};

class CStringWithIcon : public CStringField {
public:
    // The strip left of the text that holds the icon.
    static constexpr int kIconStrip = 15;

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode GetValue(int32_t* value) override;
    StatusCode SetValue(int32_t value) override;
    void GetValueProperty(int32_t* id, int32_t* type) override;
    bool GetBestSize(RECT* rect, int extraWidth, int extraHeight) override;
    void Draw(int how) override;
    CInputPane* CreateEditor() override;

    // Properties (the table addresses them).
    int16_t resourceId_ = 0;

private:
    bool iconLookedUp_ = false;
};

// The factories of 31, 32, 33 and 38.
void InstallResourceFieldFactories();

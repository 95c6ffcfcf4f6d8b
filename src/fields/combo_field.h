// CComboBoxField, the choice field whose items show in the choice drop-down (combo type 2) or in
// a list that stays open inside the field (combo type 1), and CListBoxField, a combo field that is
// such a list from the start.
#pragma once
#include <cstdint>

#include "fields/choice_field.h"
#include "windows/command_handler.h"

class CComboList;

class CComboBoxField : public CEnum {
public:
    CComboBoxField();
    ~CComboBoxField() override;

    static constexpr int16_t kOpenList = 1, kDropDown = 2;

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) override;
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    void SetBounds(const RECT& rect) override;
    StatusCode QueueData(int32_t key, const void* bytes, int32_t length) override;
    void GetValueProperty(int32_t* id, int32_t* type) override;
    void Draw(int how) override;
    bool PreviewKey(int keyCode) override;
    CInputPane* CreateEditor() override;

    // Called by the open list: the chosen item's text becomes the field's text.
    void SelectText(const char* text, int32_t length);
    // The open list hands the keyboard back: the form takes the focus and the Tab key.
    void TabOut();

    CComboList* NativeList() const;
    int16_t comboType_ = kDropDown;

protected:
    // Makes the open list at the field's drop-down rectangle (19 pixels lower with the title
    // offset) and fills it; false without a window.
    bool CreateNativeList(bool titleOffset);
    void DeleteNativeList();
    void FillNativeList();
    void MoveNativeList();
    // Draws a field whose list stays open: its face and, with the header, the chosen text.
    void DrawOpenList(int how, bool header);

    CComboList* list_ = nullptr;
    HandlerRef listRef_{};
    uintptr_t lastBackground_ = 0;
};

class CListBoxField : public CComboBoxField {
public:
    CListBoxField();
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    void SetBounds(const RECT& rect) override;
    void Draw(int how) override;
    CInputPane* CreateEditor() override { return nullptr; }
};

// The property rows of a combo field's table, for its subclasses' tables.
#define QN_COMBO_PROPERTY_ROWS(Class) \
    QN_CHOICE_PROPERTY_ROWS(Class), {"ComboType", propShort, QN_PROPERTY_OFFSET(Class, comboType_), 0, 73}

void InstallComboFieldFactories();

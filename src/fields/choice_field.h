// CFieldWithChoices, the number field that also keeps a text and a list of named choices (shown by
// name, offered in a popup list or typed in an in-place editor), and CEnum, the choice-only list
// whose text always follows its value.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fields/choice_list.h"
#include "fields/text_fields.h"
#include "runtime/pstring.h"

class CListPane;
class CPopupHolder;

constexpr uint32_t kChoiceOnly = 0x1;
// The window ids of a choice field's editors.
constexpr int16_t kChoiceTextEditorId = 32000;
constexpr int16_t kChoicePopupId = 32002;

class CFieldWithChoices : public CLongField {
public:
    CFieldWithChoices();
    ~CFieldWithChoices() override;

    // CPropertyRoot and box operations.
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) override;
    StatusCode WriteProperties(CPropListStream* stream) override;
    void SetAttrs(uint32_t bits) override;
    StatusCode SetValue(int32_t value) override;
    StatusCode SetData(const void* bytes, int32_t count) override;
    int32_t GetData(void* buffer, int32_t capacity) override;
    int32_t GetDataLength() override;
    void NotifyValueChanged(int flag) override;
    StatusCode QueueData(int32_t key, const void* bytes, int32_t length) override;
    bool GetBestSize(RECT* rect, int extraWidth, int extraHeight) override;
    void GetValueProperty(int32_t* id, int32_t* type) override;
    void Draw(int how) override;
    void Click(int x, int y) override;
    int TrackEditorMouse(CBoxFormLink* form, CBox** editorBox, POINT point) override;
    int WantsEditor(int character, int keyCode) override;
    CInputPane* CreateEditor() override;
    int EndEdit(CInputPane* editor) override;
    int DoCommand(int32_t command) override;
    void UpdateMenus() override;
    void DrawPressed(int pressed, int hot) override;
    void UpdateAbsoluteRects() override;

    // The operations this class adds, in order.
    virtual bool UpdateTextFromValue();
    virtual bool GetValueText(StringPtr text);
    virtual bool ValueFromText(const char* text, int32_t length, int32_t* value);
    virtual MemHandle GetChoices();
    virtual bool SetChoices(const void* bytes, int32_t length);
    virtual bool HasChoices();
    virtual CInputPane* CreateChoicesPopup();
    virtual CInputPane* CreateTextEditor();
    virtual int GetMinPopupWidth() { return 0; }
    virtual void GetPopupRect(RECT* rect);

    bool IsChoiceOnly() const { return (choiceAttrs_ & kChoiceOnly) != 0; }
    void StoreText(const void* bytes, int32_t length);
    // The name of the choice whose number is the value; false (and an empty text) when none.
    bool TextFromValue(StringPtr text);
    // The value of the popup's selected row; 0 without a list or a selection.
    int32_t ValueFromPopup(CInputPane* popup);
    bool AddChoice(const char* text, int32_t length, bool allowDuplicates);
    // The popup list with a row per choice; the row of the current value in *selectedRow (-1 when
    // none). Null without choices.
    CListPane* BuildChoicesPopup(int32_t* selectedRow);
    // The items of the list GetChoices gives.
    std::vector<ChoiceItem> ChoiceItems();
    std::string Text() const;

    bool PopupOpen() const { return popupOpen_; }
    bool TextEditorOpen() const { return textEditorOpen_; }
    const RECT& ArrowRect() const { return arrowRect_; }
    int32_t ChoiceAttrs() const { return choiceAttrs_; }
    MemHandle OwnChoices() const { return hEnums_; }

    // Properties (the table addresses them).
    MemHandle hText_ = 0;
    int32_t maxChars_ = 0;
    int32_t choiceAttrs_ = 0;
    MemHandle hEnums_ = 0;
    int16_t choiceIconId_ = 0;

protected:
    // The popup was closed by its owner (the form disposed of the list).
    friend class CChoicesPopupList;
    void PopupGone(CListPane* list);
    void DrawArrow(int pressed, int hot);
    bool HasWindow() const;

    bool popupOpen_ = false;
    bool textEditorOpen_ = false;
    POINT clickPoint_ = {-1, -1};
    RECT arrowRect_ = {0, 0, 0, 0};
    CListPane* popupList_ = nullptr;
};

class CEnum : public CFieldWithChoices {
public:
    CEnum();
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    void GetValueProperty(int32_t* id, int32_t* type) override;
    void DoKey(int character, int keyCode) override;
    // Where a drop-down list is placed under: the absolute rectangle.
    virtual void GetDropDownRect(RECT* rect);
};

// The property rows of a choice field's table (after the class header), for its subclasses' tables.
#define QN_CHOICE_PROPERTY_ROWS(Class)                                                         \
    QN_BOX_PROPERTY_ROWS(Class),                                                               \
    {"Value", propLong, QN_PROPERTY_OFFSET(Class, value_), 0, 11},                             \
    {"Multiplier", propLong, QN_PROPERTY_OFFSET(Class, multiplier_), 0, 20},                   \
    {"Min", propLong, QN_PROPERTY_OFFSET(Class, min_), 0, 21},                                 \
    {"Max", propLong, QN_PROPERTY_OFFSET(Class, max_), 0, 22},                                 \
    {"Increment", propLong, QN_PROPERTY_OFFSET(Class, increment_), 0, 23},                     \
    {"hSprintfFmt", propTextHandle, QN_PROPERTY_OFFSET(Class, hSprintfFmt_), 0, 27},           \
    {"hText", propTextHandle, QN_PROPERTY_OFFSET(Class, hText_), 0, 9},                        \
    {"MaxChars", propLong, QN_PROPERTY_OFFSET(Class, maxChars_), 0, 26},                       \
    {"ChoiceAttrs", propLong, QN_PROPERTY_OFFSET(Class, choiceAttrs_), 0, 86},                 \
    {"hEnums", propTextHandle, QN_PROPERTY_OFFSET(Class, hEnums_), 0, 10},                     \
    {"ChoiceIconID", propShort, QN_PROPERTY_OFFSET(Class, choiceIconId_), 0, 99}

// The factories of 91 and 28 (and of the other choice classes as they are built).
void InstallChoiceFieldFactories();

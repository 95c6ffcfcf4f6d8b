// Check boxes and radio groups: CCheckBox, whose value cycles through its states when clicked;
// CRadioButton, one choice of its group; CRadioGroup, the framed group that keeps the value of
// the button that is on.
#pragma once
#include <cstdint>

#include "fields/text_fields.h"
#include "windows/group.h"

// The value a radio button has before it is given one.
constexpr int32_t kRadioValueUnset = -32123;

// The field keeps two things apart: the caption, which is the text of the string field it derives
// from, and the state number in checked_.
class CCheckBox : public CStringField {
public:
    CCheckBox();

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) override;
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    StatusCode GetValue(int32_t* value) override;
    StatusCode SetValue(int32_t value) override;
    void NotifyValueChanged(int flag) override;
    void GetValueProperty(int32_t* id, int32_t* type) override;
    void Click(int x, int y) override;
    void DoKey(int character, int keyCode) override;
    void AdjustCursor() override;
    StatusCode QueueData(int32_t key, const void* bytes, int32_t length) override;
    CInputPane* CreateEditor() override;
    void UpdateAbsoluteRects() override;
    void Draw(int how) override;
    void DrawPressed(int pressed, int hot) override;
    void DrawFocus() override;
    bool GetBestSize(RECT* rect, int extraWidth, int extraHeight) override;
    // The text export: a mark for the value, then the caption.
    int32_t GetDataLength() override;
    int32_t GetDisplayText(void* buffer, int32_t capacity) override;

    // The next state, wrapping to 0 after the last.
    void Cycle();
    int16_t NumberOfStates() const { return numberOfStates_; }
    // Stores the count and does nothing else: checked_ is not brought back into the new range and
    // nothing is redrawn, so code that lowers the count has to deal with the current state itself.
    void SetNumberOfStates(int16_t n) { numberOfStates_ = n; }
    const RECT& BoxRect() const { return boxRect_; }
    const RECT& ImageRect() const { return imageRect_; }

    int16_t checked_ = 0;
    int16_t resourceId_ = 0;
    // With 2 states, repeated calls of Cycle give 0, 1, 0; with 3 they give 0, 1, 2, 0.
    int16_t numberOfStates_ = 2;

protected:
    // Both rectangles start empty, and BoxRect and ImageRect return references to them, so a
    // reference that is kept shows the result of a later layout.
    RECT boxRect_ = {0, 0, 0, 0};
    RECT imageRect_ = {0, 0, 0, 0};
};

class CRadioButton : public CStringField {
public:
    CRadioButton();

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) override;
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    StatusCode GetValue(int32_t* value) override;
    StatusCode SetValue(int32_t value) override;
    void NotifyValueChanged(int flag) override;
    void GetValueProperty(int32_t* id, int32_t* type) override;
    void Click(int x, int y) override;
    void DoKey(int character, int keyCode) override;
    void AdjustCursor() override;
    StatusCode QueueData(int32_t key, const void* bytes, int32_t length) override;
    CInputPane* CreateEditor() override;
    void UpdateAbsoluteRects() override;
    void Draw(int how) override;
    void DrawPressed(int pressed, int hot) override;
    void DrawFocus() override;
    bool GetBestSize(RECT* rect, int extraWidth, int extraHeight) override;
    int32_t GetDataLength() override;
    int32_t GetDisplayText(void* buffer, int32_t capacity) override;

    // Turns this button on and its siblings off; the group takes this button's value.
    void Select();
    // The value this button stands for, whether or not the button is on; the on state is checked_.
    int32_t ButtonValue() const { return value_; }
    const RECT& ImageBox() const { return imageBox_; }

    int16_t checked_ = 0;
    int16_t resourceId_ = 0;
    // Starts at a marker instead of 0, so 0 stays free as a real choice. A button given -32123
    // could not be told from one with no value.
    int32_t value_ = kRadioValueUnset;

protected:
    RECT imageBox_ = {0, 0, 0, 0};
};

// The buttons are child boxes of the group. The choice is held twice, as value_ here and as
// checked_ in a button, so both have to change together; Select is the button's way to do that.
class CRadioGroup : public CGroup {
public:
    ~CRadioGroup() override;

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode SetData(const void* bytes, int32_t count) override;
    int32_t GetData(void* buffer, int32_t capacity) override;
    int32_t GetDataLength() override;
    StatusCode GetValue(int32_t* value) override;
    StatusCode SetValue(int32_t value) override;
    void NotifyValueChanged(int flag) override;
    void GetValueProperty(int32_t* id, int32_t* type) override;
    bool AddChild(CBox* child, int32_t where, bool grow) override;
    void UpdateAbsoluteRects() override;
    void Draw(int how) override;

    void SetGroupValue(int32_t value);
    int32_t GroupValue() const { return value_; }
    int CaptionHeight() const { return captionHeight_; }

    MemHandle h_ = 0;
    // Differs from kRadioValueUnset, so a new group does not match a new button that has no value
    // yet.
    int32_t value_ = 0x7FFFFFFF;

private:
    // No caption can be -1 high, so this start value stays distinct from a caption of height 0.
    int captionHeight_ = -1;
};

void InstallCheckBoxFactories();

// CButton, the framework's push button (a form button or a tool-bar button): properties kept in
// step with the default-button bit, firing by click, keys and auto-repeat, and its URL, form and
// duplication subclasses.
#pragma once
#include <cstdint>
#include <string>

#include "fields/text_fields.h"

// The rows of a button's property table after its class row, for CButton and its subclasses.
#define QN_BUTTON_ROWS(Class)                                                                   \
    QN_BOX_PROPERTY_ROWS(Class), {"h", propTextHandle, QN_PROPERTY_OFFSET(Class, h_), 0, 9},   \
        {"MaxChars", propLong, QN_PROPERTY_OFFSET(Class, maxChars_), 0, 26},                   \
        {"ResourceID", propShort, QN_PROPERTY_OFFSET(Class, resourceId_), 0, 12},              \
        {"HelpID", propLong, QN_PROPERTY_OFFSET(Class, helpId_), 0, 90},                       \
        {"AutoRepeat", propShort, QN_PROPERTY_OFFSET(Class, autoRepeat_), 0, 100},             \
        {"DefaultBtn", propShort, QN_PROPERTY_OFFSET(Class, defaultBtn_), 0, 101},             \
        {"BtnTextPosition", propShort, QN_PROPERTY_OFFSET(Class, btnTextPosition_), 0, 106},   \
        {"UserLong", propLong, QN_PROPERTY_OFFSET(Class, userLong_), 0, 81},                   \
        {"TBBOptions", propLong, QN_PROPERTY_OFFSET(Class, tbbOptions_), 0, 125}

class CButton : public CStringField {
public:
    CButton();

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) override;
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    StatusCode Init(uint32_t attrs, int16_t id, const RECT& bounds) override;
    StatusCode GetValue(int32_t* value) override;
    StatusCode SetValue(int32_t value) override;
    int32_t GetToolTipText(char* buffer, int32_t capacity) override;
    StatusCode QueueData(int32_t key, const void* bytes, int32_t length) override;
    void GetValueProperty(int32_t* id, int32_t* type) override;
    void Draw(int how) override;
    void DrawPressed(int pressed, int state) override;
    void Click(int x, int y) override;
    void DoKey(int character, int keyCode) override;
    void TrackResult(bool inside) override;
    StatusCode WriteProperties(CPropListStream* stream) override;
    // Only while the form is being designed: an editor of the caption.
    CInputPane* CreateEditor() override;
    bool GetBestSize(RECT* rect, int extraWidth, int extraHeight) override;
    void GetDrawRect(RECT* rect) const override;
    void AdjustCursor() override;

    // Fires the button: posts its command (subclasses post their own value).
    virtual void Activate();
    // One pass of auto-repeat while held: `now` in ticks.
    void RepeatStep(bool inside, uint32_t now);
    // Keyboard firing: drawn pressed, a pause of 10 ticks with messages still running, then fired.
    void FireFromKeyboard();

    // Stores a tool tip; an explicit one no longer follows the command's text (TBBOptions 0x20).
    void SetToolTip(const std::string& text, bool explicitTip);
    void SetCentred(bool on) { centred_ = on; }
    bool IsCentred() const { return centred_; }
    // Fixes the icon box (tool-bar forms); 0 by 0 uses the icon's own size.
    void SetIconSize(int width, int height) { iconBox_ = RECT{0, 0, width, height}; }
    const RECT& IconBox() const { return iconBox_; }
    void SetCaptionFromCommand(bool on) { tbbOptions_ = on ? (tbbOptions_ & ~0x10) : (tbbOptions_ | 0x10); }
    // The picture drawn when it is not the value itself (0: the value is the picture): a selector
    // whose value names a view shows a picture of its own.
    void SetDrawnPicture(int16_t id) {
        drawnPicture_ = id;
        iconLookedUp_ = false;
    }
    int16_t DrawnPicture() const { return drawnPicture_ ? drawnPicture_ : resourceId_; }
    // The icon's size (the fixed icon box for a tool-bar button), empty without an icon.
    RECT GetIconRect() const;
    // The caption's natural size at (0, 0); gives its height.
    int CalcTextRect(const RECT& limit, RECT* out);
    // Places icon and caption inside a content rectangle (empty rectangles: not drawn).
    void LayoutIconAndCaption(const RECT& content, RECT* icon, RECT* caption);

    bool IsToolBarButton() const { return (state_ & 0x4) != 0; }
    bool ShowsText() const { return !IsToolBarButton() || (tbbOptions_ & 0x3) != 0; }
    void SetShowsText(bool on) { tbbOptions_ = on ? (tbbOptions_ | 0x2) : (tbbOptions_ & ~0x3); }
    int32_t RepeatInterval() const { return repeatInterval_; }
    // Whether the content rectangle leaves room to draw anything (4 pixels wide or more).
    bool HasRoomToDraw() const { return contentRect_.right - contentRect_.left >= 4; }
    int DrawCount() const { return drawCount_; }

    int16_t resourceId_ = 0;
    int32_t helpId_ = 0;
    int16_t autoRepeat_ = 0;
    int16_t defaultBtn_ = 0;
    int16_t btnTextPosition_ = 1;
    int32_t userLong_ = 0;
    int32_t tbbOptions_ = 0;

protected:
    // The value posted with the command.
    virtual intptr_t PostedValue() { return userLong_ ? userLong_ : id_; }
    void SyncDefaultFromAttrs() { defaultBtn_ = (attrs_ & kBoxFramed) ? 1 : 0; }

    int32_t repeatInterval_ = 30;
    uint32_t nextRepeat_ = 0;
    bool centred_ = true;
    bool iconLookedUp_ = false;
    int drawCount_ = 0;
    RECT iconBox_ = {0, 0, 0, 0};
    int16_t drawnPicture_ = 0;

public:
    // Run-time tool-bar buttons (bit 0x8: the user may remove it).
    uint32_t dynamicFlags_ = 0;
};

class CUrlButton : public CButton {
public:
    CUrlButton();
    ~CUrlButton() override;
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode QueueData(int32_t key, const void* bytes, int32_t length) override;
    int32_t GetDisplayText(void* buffer, int32_t capacity) override;
    // As a plain box: the caption is always written.
    StatusCode WriteProperties(CPropListStream* stream) override { return CStringField::WriteProperties(stream); }
    void Activate() override;

    MemHandle hUrl_ = 0;
};

// Each press of a URL button posts its own copy of the URL (1 to 255 bytes); the command's handler
// takes it back by the posted value. Copies never taken are dropped oldest first beyond 64.
bool TakePostedUrl(intptr_t value, std::string* url);
size_t PostedUrlCount();

class COpenFormButton : public CButton {
public:
    COpenFormButton() { cmd_ = 277; }
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    int32_t formId_ = 0;

protected:
    intptr_t PostedValue() override { return formId_; }
};

class COpenDocumentButton : public COpenFormButton {
public:
    COpenDocumentButton() { cmd_ = 609; }
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
};

// A tool-bar button made at run time: plainly, or for a command with an icon (removable when asked).
class CDynamicTBButton : public CButton {
public:
    CDynamicTBButton() = default;
    CDynamicTBButton(int16_t icon, int32_t command, bool removable) {
        resourceId_ = icon;
        cmd_ = command;
        if (removable) dynamicFlags_ |= 0x8;
    }
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    bool Removable() const { return (dynamicFlags_ & 0x8) != 0; }
};

class CDuplicationButton : public CButton {
public:
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    int32_t groupId_ = 0;

protected:
    intptr_t PostedValue() override { return groupId_; }
};

void InstallButtonFactories();

// CBox, the element of a form's box tree: property table, attribute bits, font and colour
// inheritance, rectangles, invalidation, data items and the OtherFields rules.
#pragma once
#include <cstdint>

#include "platform/win_types.h"
#include "runtime/memhandle.h"
#include "runtime/objects/property_root.h"

class CBox;
class CGroup;
class CInputPane;
class CPane;
class CPaneBox;

// Attribute bits (Attrs).
enum BoxAttrs : uint32_t {
    kBoxBold = 0x1,
    kBoxItalic = 0x2,
    kBoxUnderline = 0x4,
    kBoxStyleBits = 0x7F,
    kBoxDisabled = 0x80,
    kBoxHidden = 0x100,
    kBoxSelectable = 0x200,
    kBoxEditable = 0x800,
    kBoxSelected = 0x2000,
    kBoxRelayoutAll = 0x4000,
    kBoxFramed = 0x8000,
    kBoxDim = 0x10000,
    kBoxOwnColours = 0x20000,
    kBoxWrap = 0x40000,
    kBoxRightAligned = 0x80000,
    kBoxWrapCentred = 0x100000,
    kBoxPassword = 0x200000,
    kBoxCentred = 0x800000,
    kBoxTextBottom = 0x2000000,
    kBoxTransparent = 0x8000000,
    kBoxTextTop = 0x10000000,
    kBoxMarked = 0x80000000u,
};

// Second attribute bits (Attrs2).
enum BoxAttrs2 : uint32_t {
    kBoxFollowRight = 0x1,
    kBoxMoveRight = 0x2,
    kBoxFollowBottom = 0x4,
    kBoxMoveDown = 0x8,
    kBoxAlwaysEditable = 0x20,
    kBoxCollapsedAway = 0x40,
    kBoxHoverHelp = 0x80,
    kBoxSummary = 0x100,
    kBoxNoFrame = 0x400,
    kBoxBackSet = 0x1000,
    kBoxGradient = 0x2000,
    kBoxPressed = 0x4000,
};

// Rule actions and the "any value" trigger.
constexpr int32_t kRuleAnyValue = 0x7fffffe9;
constexpr int32_t kRuleCopy = 0x7fffffe9;
constexpr int32_t kRuleEnable = 0x7fffffea;
constexpr int32_t kRuleDisable = 0x7fffffeb;
constexpr int32_t kRuleReadOnly = 0x7fffffec;
constexpr int32_t kRuleEditable = 0x7fffffed;
constexpr int32_t kRuleShow = 0x7fffffee;
constexpr int32_t kRuleHide = 0x7fffffef;

// One OtherFields rule: values first to last (one value when equal) act on the target box.
struct BoxRule {
    int32_t first;
    int32_t last;
    int32_t target;
    int32_t action;
};

// Parses an OtherFields text into rows (without an end row). Bytes outside the rule syntax are
// skipped with one debug-log line for the text; a rule holding a number beyond 32 bits is dropped
// with a log line. Returns false only when memory ran out (the rows so far stay).
bool ParseOtherFieldsRules(const char* text, uint32_t length, BoxRule** rows, int32_t* count);
// Whether a rule fires for a value.
bool RuleMatches(const BoxRule& rule, int32_t value);

// A form event handed to the form: kind, position, character, key, modifiers (2 Control, 1 Shift),
// time in ticks.
struct FormEvent {
    int32_t kind;
    int32_t x, y;
    int32_t character;
    int32_t keyCode;
    int32_t modifiers;
    int32_t ticks;
};

// What a box asks of the form that shows it. The form class answers; without a form the boxes
// act on their own (no rules run, no focus to drop).
class CBoxFormLink {
public:
    virtual ~CBoxFormLink() = default;
    virtual int FormState() { return 0; }  // 2 is the design state
    virtual CPaneBox* FormRootBox() { return nullptr; }
    virtual CBox* FormFocusBox() { return nullptr; }
    virtual void DropFormFocus() {}
    // The box, and every box inside it, is leaving the tree: the form lets go of what it holds of
    // them. Without a form class the focus is dropped when it sits in the box.
    virtual void FormBoxDeleted(CBox* box);
    virtual bool FormDefersRules() { return false; }
    virtual void NotifyBoxChanged(CBox*) {}
    virtual void ClearRenumberTabOrder() {}
    virtual void FormBoxMoved(CBox*) {}
    virtual bool FormWindowFlag() { return true; }
    // The pointer in the form's content coordinates; whether the form still has its window and box.
    virtual void FormMousePosition(POINT* point) { *point = POINT{0, 0}; }
    virtual bool FormHasWindow() { return true; }
    virtual bool FormContainsBox(CBox*) { return true; }
    virtual void OnBoxEvent(CBox*, const FormEvent&) {}
    // The form may keep a field's value or data itself: 0 leaves the field its own storage.
    virtual int SetValueHook(CBox*, int32_t) { return 0; }
    virtual int GetValueHook(CBox*, int32_t*) { return 0; }
    virtual int SetDataHook(CBox*, const void*, int32_t) { return 0; }
    virtual int GetDataHook(CBox*, void*, int32_t*) { return 0; }
    // Whether the form's in-place editor is open.
    virtual bool FormEditorOpen() { return false; }
};

// A keyed copy of bytes kept by a box.
struct BoxDataItem {
    BoxDataItem* next;
    int32_t key;
    MemHandle data;
};

class CBox : public CPropertyRoot {
public:
    CBox();
    ~CBox() override;

    StatusCode SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) override;
    // Flag 0 from the template reader: the box's records and children are complete.
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode AddChildObject(CPropertyRoot** child) override;

    virtual StatusCode Init(uint32_t attrs, int16_t id, const RECT& bounds);
    virtual bool IsTabStop(int* skipChildren);
    virtual CBox* GetEdgeFocusBox(bool) { return nullptr; }
    virtual void SetAttrs(uint32_t bits) { attrs_ = bits; }
    virtual void SetAttrs2(uint32_t bits) { attrs2_ = bits; }
    virtual uint32_t GetForeClr() { return foreClr_; }
    virtual uint32_t GetBackClr() { return backClr_; }
    virtual void SetBounds(const RECT& rect);
    virtual bool ResizeBy(int dx, int dy);
    virtual CGroup* GetParent() const { return parent_; }
    virtual void SetParent(CGroup* parent);
    virtual StatusCode GetValue(int32_t* value) {
        (void)value;
        return 0;
    }
    virtual StatusCode SetValue(int32_t) { return 0; }
    virtual StatusCode SetData(const void*, int32_t) { return 0; }
    virtual int32_t GetData(void*, int32_t) { return 0; }
    virtual int32_t GetDataLength() { return 0; }
    virtual int32_t GetPictureDataLength() { return 0; }
    virtual void NotifyValueChanged(int) {}
    virtual int32_t GetToolTipText(char* buffer, int32_t capacity);
    virtual StatusCode QueueData(int32_t key, const void* bytes, int32_t length);
    virtual BoxDataItem* FindQueuedData(int32_t key) const;
    virtual bool IsGroup() const { return false; }
    virtual bool IsEditable() const;
    virtual bool IsDisabled() const;
    virtual void SetSelected(bool on);
    virtual bool IsSelected() const { return (attrs_ & kBoxSelected) != 0; }
    virtual void SetEditable(bool on);
    virtual bool SetVisible(bool on);
    virtual void SetDisabled(bool on);
    virtual CPane* GetWindow() const;
    virtual void Invalidate(int how);
    virtual void GetDrawRect(RECT* rect) const { *rect = absRect_; }
    virtual void Draw(int) {}
    virtual bool DrawBackground(const RECT& rect, const RECT& clip);
    virtual void Click(int x, int y);
    virtual void DoKey(int character, int keyCode);
    virtual void DrawPressed(int pressed, int hot);
    virtual void DrawFocus();
    virtual bool PreviewKey(int) { return false; }
    virtual void ChildClicked(CBox*) {}
    virtual int MouseDownAt(int, int) { return 0; }
    virtual int TrackEditorMouse(CBoxFormLink*, CBox**, POINT) { return 0; }
    // The text a box exports: its data, or stars (at most 10) for a password box.
    virtual int32_t GetDisplayText(void* buffer, int32_t capacity);
    virtual int32_t GetPictureData(void*, int32_t) { return 0; }
    virtual StatusCode SetPictureData(const void*, int32_t) { return 0; }
    virtual bool GetBestSize(RECT*, int, int) { return false; }
    virtual void GetValueProperty(int32_t* id, int32_t* type) {
        if (id) *id = 0;
        if (type) *type = 0;
    }
    virtual int WantsEditor(int, int) { return 1; }
    // The in-place editor of the box (owned by the form from then on), or none.
    virtual CInputPane* CreateEditor() { return nullptr; }
    // Stores the editor's text; -1 when the box does not edit.
    virtual int EndEdit(CInputPane*) { return -1; }
    virtual void AdjustCursor();
    virtual bool WantsHoverMoves() { return false; }
    virtual void UpdateMenus() {}
    virtual void TrackStep() {}
    virtual void TrackResult(bool) {}
    // Follows the pointer while the button is down; whether it was released inside the box.
    virtual int TrackMouse();
    virtual void HandleMouseEvent(int kind, int x, int y, int character, int keyCode);
    virtual bool IsVisibleInChain() const;
    virtual bool MoveIfAfter(int x, int dx, int y, int dy);
    virtual void UpdateAbsoluteRects();
    virtual int DoCommand(int32_t) { return 0; }
    // A concatenation box builds its text again from the fields it shows.
    virtual void RebuildConcatenation() {}

    // Drawing through the drawing layer, for the drawn classes.
    void SelectFont(bool withUnderline = true);
    void DrawBoxText(const RECT& rect, const char* text, int32_t length);
    void DrawFrame(const RECT& rect);
    void DrawSelectionHighlight();
    void EraseBackground(bool keepEditable);

    // Reading fix-ups: colours by Attrs 0x20000, rectangles, tab position, rules.
    void ApplyReadingFixUps();
    // The old-layout adjustment of templates below version 2.
    void AdjustOldBounds();
    CBoxFormLink* GetForm() const;
    CPaneBox* GetFormRoot() const;
    int32_t GetFormVersion() const;
    bool IsDesignState() const;
    bool IsHiddenInChain() const;
    bool HasAncestorOfKind(int32_t classId) const;
    void GetAbsoluteBounds(RECT* rect) const;
    // Font and size after inheritance; either pointer may be null.
    void ResolveFont(int16_t* font, int16_t* size) const;
    void RedrawNow(int how);
    void MoveAndResize(int dx, int dy, int dw, int dh);
    void SetPressed(bool on);
    void SetFocusFrame(bool on, bool redraw);
    // How many times a focus frame has been drawn or taken away, over all boxes (tests watch it).
    static int64_t FocusFrameChanges();
    void RunOtherFieldsRules(int32_t value);
    // The text a password box shows for a text of `length` bytes: bullets, at most 85.
    static int32_t PasswordBulletCount(int32_t length);

    int16_t ID() const { return id_; }
    void SetID(int16_t id) { id_ = id; }
    // The parent link alone, for a group taking a child out of its list.
    void SetParentLink(CGroup* parent) { parent_ = parent; }
    const RECT& Bounds() const { return bounds_; }
    uint32_t Attrs() const { return attrs_; }
    uint32_t Attrs2() const { return attrs2_; }
    int32_t Cmd() const { return cmd_; }
    int16_t Font() const { return font_; }
    int16_t FontSize() const { return fontSize_; }
    int16_t TabPos() const { return tabPos_; }
    void SetTabPos(int16_t pos) { tabPos_ = pos; }
    uint32_t EndGradient() const { return endGradient_; }
    MemHandle OtherFields() const { return hOtherFields_; }
    const RECT& ContentRect() const { return contentRect_; }
    const RECT& AbsoluteRect() const { return absRect_; }
    const RECT& FrameRect() const { return frameRect_; }
    const RECT& FocusRect() const { return focusRect_; }
    bool IsHidden() const { return (attrs_ & kBoxHidden) != 0; }
    uint32_t StateFlags() const { return state_; }
    // Bars mark the boxes they hold (0x4: no focus frame, a tool-bar box; 0x30: insertion mark).
    void SetStateFlag(uint32_t bits, bool on) { state_ = on ? state_ | bits : state_ & ~bits; }
    bool IsInitialised() const { return initialised_; }
    // While a tree is read its rectangles wait for the reading fix-ups, which compute them once.
    void SetInitialised(bool on) { initialised_ = on; }
    const BoxRule* Rules() const { return rules_; }
    int32_t RuleCount() const { return ruleCount_; }

    // Properties, in table order (the table addresses them).
    int16_t id_ = 0;
    RECT bounds_ = {0, 0, 0, 0};
    uint32_t attrs_ = 0;
    uint32_t attrs2_ = 0;
    int32_t cmd_ = 0;
    int16_t font_ = 0;
    int16_t fontSize_ = 0;
    uint32_t foreClr_ = 0;
    uint32_t backClr_ = 0;
    int16_t tabPos_ = 0;
    MemHandle hScript_ = 0;
    MemHandle hOtherFields_ = 0;
    MemHandle hToolTip_ = 0;
    uint32_t endGradient_ = 0;

protected:
    void ParseRules();

    BoxDataItem* dataItems_ = nullptr;
    CGroup* parent_ = nullptr;
    RECT contentRect_ = {0, 0, 0, 0};
    RECT absRect_ = {0, 0, 0, 0};
    RECT frameRect_ = {0, 0, 0, 0};
    RECT focusRect_ = {0, 0, 0, 0};
    uint8_t valueFlag_ = 0;
    uint8_t rulesRunning_ = 0;
    BoxRule* rules_ = nullptr;
    int32_t ruleCount_ = 0;
    uint32_t state_ = 0;
    bool initialised_ = false;
};

// The box rows every box class table starts with.
#define QN_BOX_PROPERTY_ROWS(Class)                                                     \
    {"ID", propShort, QN_PROPERTY_OFFSET(Class, id_), 0, 1},                            \
    {"Bounds", propRect, QN_PROPERTY_OFFSET(Class, bounds_), 0, 2},                     \
    {"Attrs", propLong, QN_PROPERTY_OFFSET(Class, attrs_), 0, 3},                       \
    {"Attrs2", propLong, QN_PROPERTY_OFFSET(Class, attrs2_), 0, 113},                   \
    {"Cmd", propLong, QN_PROPERTY_OFFSET(Class, cmd_), 0, 14},                          \
    {"Font", propShort, QN_PROPERTY_OFFSET(Class, font_), 0, 15},                       \
    {"FontSize", propShort, QN_PROPERTY_OFFSET(Class, fontSize_), 0, 16},               \
    {"ForeClr", propLong, QN_PROPERTY_OFFSET(Class, foreClr_), 0, 40},                  \
    {"BackClr", propLong, QN_PROPERTY_OFFSET(Class, backClr_), 0, 41},                  \
    {"TabPos", propShort, QN_PROPERTY_OFFSET(Class, tabPos_), 0, 102},                  \
    {"hScript", propTextHandle, QN_PROPERTY_OFFSET(Class, hScript_), 0, 110},           \
    {"hOtherFields", propTextHandle, QN_PROPERTY_OFFSET(Class, hOtherFields_), 0, 119}, \
    {"hToolTip", propTextHandle, QN_PROPERTY_OFFSET(Class, hToolTip_), 0, 124},         \
    {"EndGradient", propLong, QN_PROPERTY_OFFSET(Class, endGradient_), 0, 129}

// Whether a rectangle (window coordinates) lies in the clip of the box's window's drawing.
bool BoxRectInClip(const CBox* box, const RECT& rect);
// A registry object of the id when it is a box, else null (other objects are disposed of).
CBox* CreateBoxByClassId(int32_t classId);
// The default font size of the settings (`FONTSIZE` of `QNSetup`, 10 when absent or unusable).
int16_t DefaultFontSize();
// The window-text and window colours as colour words (0xRRGGBB00).
uint32_t WindowTextColourWord();
uint32_t WindowColourWord();
// A system colour (COLOR_*) as a colour word.
uint32_t SystemColourWord(int index);

// CNumeric, the number field with spin arrows (and, unless hidden, the choice arrow): the held
// arrows step the value with a wait that shrinks, and its text editor takes numbers only.
#pragma once
#include <cstdint>

#include "fields/choice_field.h"

class CNumeric : public CFieldWithChoices {
public:
    // Spin parts.
    static constexpr int kSpinNone = 0, kSpinUp = 1, kSpinDown = 2;
    static constexpr uint32_t kFirstSpinWait = 20;

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    bool GetBestSize(RECT* rect, int extraWidth, int extraHeight) override;
    void GetValueProperty(int32_t* id, int32_t* type) override;
    void Draw(int how) override;
    void Click(int x, int y) override;
    int TrackEditorMouse(CBoxFormLink* form, CBox** editorBox, POINT point) override;
    CInputPane* CreateEditor() override;
    int EndEdit(CInputPane* editor) override;
    bool WantsHoverMoves() override { return IsEditable(); }
    void DrawPressed(int pressed, int hot) override;
    void UpdateAbsoluteRects() override;
    bool ValueFromText(const char* text, int32_t length, int32_t* value) override;
    bool HasChoices() override;
    CInputPane* CreateTextEditor() override;

    // One step from the value for a spin part: false when it is skipped (past Max or Min unless
    // both are 0, or past the 32-bit range).
    bool SpinStep(int32_t value, int part, int32_t* next) const;
    // The held arrow's steps: the first at once, then after 20, 19, 18 … ticks, down to every tick.
    void StartSpinSteps(uint32_t now);
    bool SpinStepDue(uint32_t now);
    // The spin part under a point (the upper half is up).
    int SpinPartAt(int x, int y) const;
    const RECT& SpinRect() const { return spinRect_; }

    int16_t hideChoices_ = 0;

protected:
    void DrawSpin(int part, int state);
    // Follows the held spin arrows, stepping the field's (or the attached editor's) value.
    void TrackSpin(CInputPane* editor);

    RECT spinRect_ = {0, 0, 0, 0};
    int hoverPart_ = kSpinNone;
    CInputPane* attachedEditor_ = nullptr;
    uint32_t nextStep_ = 0;
    uint32_t stepWait_ = kFirstSpinWait;
};

void InstallNumericFactory();

// CTimerField, the search-as-you-type field: a choice field with an icon at its left, a clear
// button at its right and a dimmed hint while empty, whose timer task copies the editor's text
// into the field four times a second and sends the field's command whenever the text changed.
#pragma once
#include <cstdint>
#include <string>

#include "fields/choice_field.h"
#include "windows/command_handler.h"
#include "windows/timer_task.h"

// The clear button's picture.
constexpr int16_t kClearButtonPicture = 22302;

class CTimerField : public CFieldWithChoices {
public:
    CTimerField();
    ~CTimerField() override;

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    void Draw(int how) override;
    void Click(int x, int y) override;
    int TrackEditorMouse(CBoxFormLink* form, CBox** editorBox, POINT point) override;
    CInputPane* CreateEditor() override;
    int EndEdit(CInputPane* editor) override;
    void UpdateAbsoluteRects() override;

    // Stores the text (none: takes the field's own) and, when it differs from the last one sent,
    // sends the field's command to the form's top-level window.
    void SetTextAndNotify(const char* text, int32_t length);
    // The task's run: every 15 ticks while the field's editor is open and focused.
    int32_t RunTask();

    const std::string& Hint() const { return hint_; }
    const std::string& LastSent() const { return lastSent_; }
    const RECT& IconRect() const { return iconRect_; }
    const RECT& ClearRect() const { return clearRect_; }
    const RECT& IconZone() const { return iconZone_; }
    const RECT& ClearZone() const { return clearZone_; }
    bool HasIcon() const { return hasIcon_; }
    CTimerTask* StepTask() { return &task_; }

    MemHandle hTextWhenBlank_ = 0;

private:
    struct FieldTask : CTimerTask {
        CTimerField* field = nullptr;
        int32_t Run() override { return field->RunTask(); }
    };
    void NoteActiveView();
    void ReturnToView();
    void ClearAndNotify();
    std::string OwnText();

    FieldTask task_;
    std::string hint_;
    std::string lastSent_;
    HandlerRef returnView_;
    HandlerRef editor_;
    bool clearClicked_ = false;
    bool hasIcon_ = false;
    RECT iconRect_ = {0, 0, 0, 0};
    RECT iconZone_ = {0, 0, 0, 0};
    RECT clearRect_ = {0, 0, 0, 0};
    RECT clearZone_ = {0, 0, 0, 0};
};

void InstallTimerFieldFactory();

// CMarqueeField, the text field whose text scrolls from right to left through it, over and over,
// moved by a timer task of its own.
#pragma once
#include <cstdint>

#include "fields/text_fields.h"
#include "windows/timer_task.h"

class CMarqueeField : public CStringField {
public:
    CMarqueeField();
    ~CMarqueeField() override;
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    void Draw(int how) override;

    // One step: 4 pixels to the left, wrapping to the right edge once the text has left.
    void Step();

    // The text's left edge (the content rectangle's left edge less the scroll offset).
    int32_t TextLeft() const { return contentRect_.left - offset_; }
    int32_t Offset() const { return offset_; }
    int32_t TextWidth() const { return textWidth_; }
    CTimerTask* StepTask() { return &task_; }

    int32_t sixtiethSeconds_ = 0;  // kept and saved; the step rate does not follow it

private:
    struct FieldTask : CTimerTask {
        CMarqueeField* field = nullptr;
        int32_t Run() override {
            field->Step();
            return 0;  // the task list makes this the next tick
        }
    };
    int32_t StartOffset() const { return 4 - (bounds_.right - bounds_.left); }

    FieldTask task_;
    int32_t offset_ = 0;
    int32_t textLength_ = 0;
    int32_t textWidth_ = 0;
    bool textChanged_ = true;
};

void InstallMarqueeFactory();

// CHelpTextField, the text field that shows a dimmed hint while it is empty, and the dimmed
// drawing of such a hint that the timer field shares.
#pragma once
#include <cstdint>
#include <string>

#include "fields/text_fields.h"

// Draws `hint` as box text in `rect` with the dim bit added for the drawing only.
void DrawDimmedHint(CBox* box, const RECT& rect, const std::string& hint);

class CHelpTextField : public CStringField {
public:
    ~CHelpTextField() override;
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) override;
    void Draw(int how) override;

    const std::string& Hint() const { return hint_; }

    MemHandle hTextWhenBlank_ = 0;

private:
    std::string hint_;
};

void InstallHelpTextFactory();

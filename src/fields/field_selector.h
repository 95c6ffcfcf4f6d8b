// MultiFieldSelector, the number field with a drop-down arrow that chooses which of several fields
// a display box stands for: it shows the chosen entry's name and renumbers the display box.
#pragma once
#include <cstdint>
#include <string>

#include "fields/text_fields.h"

class MultiFieldSelector : public CLongField {
public:
    ~MultiFieldSelector() override;
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode SetValue(int32_t value) override;
    void NotifyValueChanged(int flag) override;
    bool GetBestSize(RECT* rect, int extraWidth, int extraHeight) override;
    void Draw(int how) override;
    CInputPane* CreateEditor() override;
    void AdjustCursor() override;

    // The square at the right end, as wide as the field is high.
    RECT ArrowSquare() const;
    const std::string& ShownName() const { return name_; }
    // The display box while it is still a box of the form.
    CBox* DisplayBox() const;

    MemHandle hFieldIDs_ = 0;

private:
    bool EntryName(int32_t number, std::string* name) const;
    CBox* display_ = nullptr;
    std::string name_;
};

void InstallFieldSelectorFactory();

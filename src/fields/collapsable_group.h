// CollapsableGroup, a group with a 24-pixel header line (icon and title) that collapses to the
// header or folds away sideways, moving the boxes behind it and back, with a summary of chosen
// children in the collapsed header.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "windows/group.h"

constexpr int kCollapsedHeaderHeight = 24;
constexpr int kCollapseMaxMoved = 1000;
constexpr int32_t kCollapseShiftCommand = 900;
constexpr int kCollapsedPicture = 15021, kExpandedPicture = 15023;

class CollapsableGroup : public CGroup {
public:
    CollapsableGroup();
    ~CollapsableGroup() override;

    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    StatusCode Init(uint32_t attrs, int16_t id, const RECT& bounds) override;
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    bool IsTabStop(int* skipChildren) override;
    StatusCode GetValue(int32_t* value) override;
    StatusCode SetValue(int32_t value) override;
    StatusCode SetData(const void* bytes, int32_t length) override;
    int32_t GetData(void* buffer, int32_t capacity) override;
    int32_t GetDataLength() override;
    void NotifyValueChanged(int initial) override;
    void Draw(int how) override;
    void Click(int x, int y) override;
    bool IsVisibleInChain() const override { return false; }
    void Relayout(int x, int dx, int y, int dy) override;

    // Takes the expanded size from Bounds and places the header icon (reading does this).
    void TakeExpandedSize();
    // The header line: the title, and when collapsed " - " and the summary of chosen children.
    std::string HeaderText();
    bool IsExpanded() const { return expanded_ != 0; }
    const RECT& IconRect() const { return iconRect_; }
    int MovedCount() const { return static_cast<int>(moved_.size()); }
    int LastShift() const { return shift_; }

    MemHandle h_ = 0;
    int16_t collapseDirection_ = 0;
    int16_t allFields_ = 0;
    int16_t userCollapsable_ = 0;
    int16_t initCollapsed_ = 0;

private:
    void ChangeVertically(bool collapse);
    void ChangeHorizontally(bool collapse);
    static void ShiftBox(CBox* box, int dx, int dy);

    uint8_t expanded_ = 1;
    RECT iconRect_{1, 0, 1 + kCollapsedHeaderHeight, kCollapsedHeaderHeight};
    int32_t expandedHeight_ = 0;
    int32_t expandedWidth_ = 0;
    RECT saved_{};
    int32_t shift_ = 0;
    std::vector<CBox*> moved_;
};

void InstallCollapsableGroupFactory();

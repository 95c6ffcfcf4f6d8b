// CDuplicationList, a box array whose items are whole sub-forms built from one template (a form
// template or a copy of the first item), and CDuplicationGroup, its item.
#pragma once
#include <cstdint>

#include "fields/box_array.h"

class CDuplicationList;

class CDuplicationGroup : public CGroup {
public:
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) override;
    void SetSelected(bool on) override;
    void ChildFocused(CBox* child) override;
    void Draw(int how) override;
    void GetChildAddress(CBox* child, int16_t* id, int32_t* index) override;
    CBox* GetEdgeFocusBox(bool last) override;
    // Where the tab order wraps inside this item it goes on in the next (or previous) item.
    CBox* FindNextFocusBox(CBox* current, bool backwards, bool* wrapped, int key) override;
    void Relayout(int, int, int, int) override {}

    CDuplicationList* List() const;
};

// One value copied from an old item's box to the new one's; a row with id 0 ends the table.
struct DuplicationCopyRow {
    int16_t id;
    int32_t propertyId;
    int32_t type;
};

class CDuplicationList : public CBoxArray {
public:
    CDuplicationList();
    ~CDuplicationList() override;

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    StatusCode GetValue(int32_t* value) override;
    StatusCode SetValue(int32_t formId) override;
    bool IsTabStop(int* skipChildren) override;
    CBox* GetEdgeFocusBox(bool last) override;
    CBox* GetBoxByIdAndIndex(int16_t id, int32_t index, bool deep) override;
    CBox* CreateChild() override;
    bool AddChild(CBox* child, int32_t where, bool grow) override;
    bool DeleteChild(CBox* child) override;

    // 0 without an item; the item's selected state otherwise.
    int Select(CDuplicationGroup* item);
    int32_t AddItemAtCurrent();
    int32_t DeleteItemAt(int32_t index);
    void TrimItems(int32_t count);
    int32_t IndexOfCurrent() const;
    int32_t CurrentItemIndex() const override { return IndexOfCurrent(); }
    CDuplicationGroup* CurrentItem() const { return current_; }
    bool ReplaceItemAt(int16_t formId, int32_t index, const DuplicationCopyRow* copy);
    bool ContainsId(int16_t id);
    // Measures the template: the item rectangle (its right edge the list's own).
    void MeasureTemplate();
    const RECT& ItemRect() const { return itemRect_; }
    MemHandle Template() const { return hDuplicationHandle_; }

    MemHandle hDuplicationHandle_ = 0;
    int16_t duplicationFormId_ = 0;
    int16_t bAllowNoChildren_ = 0;

private:
    RECT itemRect_{0, 0, 0, 0};
    CDuplicationGroup* current_ = nullptr;
    uint8_t replacing_ = 0;
};

void InstallDuplicationListFactories();

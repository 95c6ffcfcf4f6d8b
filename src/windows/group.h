// CGroup, the container box: owns its children, saves them as nested objects, walks, finds and
// hit-tests them, keeps its rectangle around them and orders them for tabbing.
#pragma once
#include <cstdint>
#include <vector>

#include "windows/box.h"

class CPropListStream;

// ForEachChild callbacks answer 0 to go on, 1 to stop everything, 2 to keep out of the child's
// own children.
using BoxProc = int (*)(CBox* box, void* userData);
using BoxFilterProc = bool (*)(CBox* box, void* userData);

class CGroup : public CBox {
public:
    CGroup() = default;
    ~CGroup() override;

    StatusCode WriteProperties(CPropListStream* stream) override;
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode AddChildObject(CPropertyRoot** child) override;
    bool IsTabStop(int* skipChildren) override;
    bool ResizeBy(int dx, int dy) override;
    bool IsGroup() const override { return true; }
    void UpdateAbsoluteRects() override;
    void Draw(int how) override;

    virtual CBox* FindBoxAt(int x, int y, BoxFilterProc filter, void* userData, int flags);
    virtual CBox* GetEdgeChild(bool last) const;
    virtual CBox* GetAdjacentChild(CBox* child, bool previous);
    virtual CBox* GetChild(int32_t index) const;
    virtual void ChildFocused(CBox*) {}
    // The index of the item the user is in (a duplication list's current item); -1 for none.
    virtual int32_t CurrentItemIndex() const { return -1; }
    virtual CBox* GetBoxByIdAndIndex(int16_t id, int32_t index, bool deep);
    virtual CGroup* FindGroupByID(int16_t id, bool deep);
    virtual CBox* CreateChild();
    virtual CBox* FindNextFocusBox(CBox*, bool, bool* wrapped, int) {
        if (wrapped) *wrapped = false;
        return nullptr;
    }
    virtual int16_t SuggestTabPos(CBox* box, int32_t* count);
    virtual bool AddChild(CBox* child, int32_t where, bool grow);
    virtual bool DeleteChild(CBox* child);
    virtual bool DetachChild(CBox* child);
    virtual void ChildChanged(CBox*) {}
    virtual void Relayout(int x, int dx, int y, int dy);
    virtual CBox* FindChildByCmd(int32_t cmd, bool deep);
    virtual void GetChildAddress(CBox* child, int16_t* id, int32_t* index);

    // Number of children the callback was called for (or would have been, without a callback).
    int32_t ForEachChild(int32_t idFilter, int opcode, BoxProc callback, void* userData);
    int32_t CountChildren() const { return static_cast<int32_t>(children_.size()); }
    int32_t IndexOf(const CBox* child) const;
    bool ReplaceChild(CBox* oldChild, CBox* newChild);
    CBox* CreateChildAt(int32_t index, bool grow);
    void DeleteAllChildren();
    // The children ForEachChild gives for the opcode that the filter takes (all without one),
    // sorted by `compare` (kept in traversal order without one).
    using BoxCompareProc = bool (*)(CBox* a, CBox* b);
    std::vector<CBox*> CollectChildren(int opcode, BoxFilterProc filter, BoxCompareProc compare);
    // The tab-order and arrow-key search over this group's subtree.
    CBox* SearchFocusBox(CBox* current, bool backwards, bool* wrapped, int key);
    // Draws each child that is shown and lies in the drawing's clip.
    void DrawChildren();
    int16_t ChildType() const { return childType_; }

    int16_t childType_ = 0;

protected:
    void DeleteAllChildrenSilently();
    int32_t ForEachChildAt(int32_t idFilter, int opcode, BoxProc callback, void* userData, bool* stop);
    std::vector<CBox*> children_;
};

// The id and index by which a box is addressed in its parent; false (and -1, -1) without one.
bool GetBoxAddress(CBox* box, int16_t* id, int32_t* index);

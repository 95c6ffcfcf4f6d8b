// CGroupExpander, the group whose child groups (box arrays) are the columns of one grid: moving
// to the next or previous box walks the grid row by row across the columns.
#pragma once
#include <cstdint>

#include "windows/group.h"

class CGroupExpander : public CGroup {
public:
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    CBox* GetAdjacentChild(CBox* cell, bool previous) override;
    bool AddChild(CBox* child, int32_t where, bool grow) override;
    void Relayout(int, int, int, int) override {}
};

void InstallGroupExpanderFactory();

// Box arrays: CBoxArray, a fixed list that in array mode grows and shrinks with its items instead
// of scrolling, and CWrappingBoxArray, whose items flow in rows that wrap at its right edge.
#pragma once
#include <cstdint>

#include "fields/fixed_list.h"

// The rows of a box array's property table after its class row: the box rows, the fixed list's
// and ExpandSize.
#define QN_BOX_ARRAY_ROWS(Class) \
    QN_FIXED_LIST_ROWS(Class), {"ExpandSize", propShort, QN_PROPERTY_OFFSET(Class, expandSize_), 0, 115}

class CBoxArray : public CFixedList {
public:
    CBoxArray();

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    void SetBounds(const RECT& rect) override;
    void GetDrawRect(RECT* rect) const override;
    void Draw(int how) override;
    CBox* FindNextFocusBox(CBox* current, bool backwards, bool* wrapped, int key) override;
    // The insertion of an item (array mode) or a row (list mode).
    bool AddChild(CBox* child, int32_t where, bool grow) override;
    bool DeleteChild(CBox* child) override;
    void SetChildCount(int32_t count) override;
    void LayoutRows(int32_t from) override;

    bool InArrayMode() const { return expandSize_ != 0; }
    void SetItemSpacing(int16_t h, int16_t v);

    int16_t expandSize_ = 1;

protected:
    int ItemWidth() const { return hOffset_ ? hOffset_ : bounds_.right - bounds_.left; }
    int ItemHeight() const { return vOffset_ ? vOffset_ : bounds_.bottom - bounds_.top; }
};

class CWrappingBoxArray : public CBoxArray {
public:
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    void SetBounds(const RECT& rect) override;
    bool AddChild(CBox* child, int32_t where, bool grow) override;
    bool DeleteChild(CBox* child) override;
    void ChildChanged(CBox* child) override;
    void LayoutRows(int32_t from) override;
    bool PreviewKey(int keyCode) override;

    int16_t wrapChildren_ = 1;

private:
    uint8_t layoutRunning_ = 0;
};

void InstallBoxArrayFactories();

// CDragItem, the data item interface: whatever is copied or dragged holds one or more items, each
// with a rectangle, that hand over their data by data type and draw themselves while dragged; and
// CTextDragItem, items that carry texts by data type (dropped links: type 15 the link, 19 its label).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/win_types.h"
#include "runtime/memhandle.h"
#include "runtime/objectbase.h"
#include "runtime/pstring.h"

// What GetItemInfo tells of one item.
struct DragItemInfo {
    RECT rect = {0, 0, 0, 0};
    MemHandle drawing = 0;  // a picture of the item, released by ClearItemInfo
    int32_t last = 0;
    int32_t dataType = 0;
};

class CDragItem : public CObjectBase {
public:
    // The data of an item in a data type into `destination` (resized to fit; a null destination
    // only asks whether it could): 0, 6001 no data or no memory, 6005 for an item it does not
    // have, 6004 for a type it does not have.
    virtual StatusCode GetData(int32_t index, MemHandle destination, int32_t kind) = 0;
    virtual int32_t GetItemCount() { return 1; }
    // Whether item `index` holds data.
    virtual int HasData(int32_t index) { return index >= 0 && index < GetItemCount() ? 1 : 0; }
    // Whether some item gives the data type.
    virtual int HasKind(int32_t kind);
    virtual StatusCode ClearItemInfo(int32_t index, DragItemInfo* record);
    // The item's rectangle and data type (the default: a cleared record).
    virtual StatusCode GetItemDragRect(int32_t index, DragItemInfo* record);
    // Callers pass null as `data`; anything else is refused with 6005.
    virtual StatusCode GetItemInfo(int32_t index, const void* data, DragItemInfo* record);
    // DrawDragOutline: each item's rectangle moved by (dx, dy) as an inverting frame.
    virtual void DrawFeedback(int dx, int dy);
    // Draws a captured drag image into the rectangle; false when there is none.
    virtual bool DrawDragImage(const RECT&) { return false; }
    virtual bool HasDragImage() { return false; }
};

class CTextDragItem : public CDragItem {
public:
    // Adds an item; its texts are added with SetText.
    int32_t AddItem(const RECT& rect);
    void SetText(int32_t index, int32_t kind, const std::string& text);
    StatusCode GetData(int32_t index, MemHandle destination, int32_t kind) override;
    int32_t GetItemCount() override { return static_cast<int32_t>(items_.size()); }
    int HasKind(int32_t kind) override;
    StatusCode GetItemInfo(int32_t index, const void* data, DragItemInfo* record) override;
    // Whether item `index` carries a format.
    bool ItemHasKind(int32_t index, int32_t kind) const;

private:
    struct Item {
        RECT rect;
        std::map<int32_t, std::string> texts;
    };
    std::vector<Item> items_;
};

// The text of an item in a format, through GetData; false when the item does not have it.
bool GetDragItemText(CDragItem* item, int32_t index, int32_t kind, std::string* text);

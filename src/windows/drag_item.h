// CDragItem, the base of the drag feedback items a drag loop carries: one or more items, each
// with a rectangle, that answer requests for the dragged data; and CTextDragItem, items that
// carry texts by transfer format (dropped links: format 15 the link, 19 its label).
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
};

class CDragItem : public CObjectBase {
public:
    // The data of an item in a transfer format into `destination` (resized to fit): 0, 6005 for
    // an item it does not have, 6004 for a format it does not have.
    virtual StatusCode GetData(int32_t index, MemHandle destination, int32_t kind) = 0;
    virtual int32_t GetItemCount() { return 1; }
    virtual int HasKind(int32_t) { return 1; }
    virtual StatusCode ClearItemInfo(int32_t index, DragItemInfo* record);
    virtual StatusCode GetItemInfo(int32_t index, const void* data, DragItemInfo* record);
    // Draws each item's rectangle moved by (dx, dy) as an inverting frame.
    virtual void DrawFeedback(int dx, int dy);
    virtual int DragHookA() { return 0; }
    virtual int DragHookB() { return 0; }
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

// Drag feedback items: the base defaults and the text-carrying items.
#include "windows/drag_item.h"

#include <cstring>

#include "graphics/drawing/icon_resources.h"

// Answers for copied or dragged items by index and data type, with 0 for success and a 600x code
// for a refusal. The base class builds on GetData and GetItemCount: HasKind probes with a null
// destination, and DrawFeedback takes each rectangle from GetItemInfo, which by default only
// clears the record. CTextDragItem keeps a rectangle and a map of texts per item, so AddItem must
// give an index before SetText can use it. GetDragItemText reads through GetData and so works with
// any kind of item.
StatusCode CDragItem::ClearItemInfo(int32_t index, DragItemInfo* record) {
    if (index != 0) return 6005;
    if (!record) return 0;
    record->rect = RECT{0, 0, 0, 0};
    // The old handle is released, so a record must be initialised before it is passed in.
    if (record->drawing) FreeHandle(&record->drawing);
    record->last = 0;
    record->dataType = 0;
    return 0;
}

int CDragItem::HasKind(int32_t kind) {
    const int32_t count = GetItemCount();
    for (int32_t i = 0; i < count; ++i)
        if (GetData(i, 0, kind) == 0) return 1;
    return 0;
}

StatusCode CDragItem::GetItemDragRect(int32_t index, DragItemInfo* record) { return ClearItemInfo(index, record); }

StatusCode CDragItem::GetItemInfo(int32_t index, const void* data, DragItemInfo* record) {
    if (data) return 6005;
    return GetItemDragRect(index, record);
}

void CDragItem::DrawFeedback(int dx, int dy) {
    const int32_t count = GetItemCount();
    for (int32_t i = 0; i < count; ++i) {
        DragItemInfo info;
        if (GetItemInfo(i, nullptr, &info) != 0) continue;
        RECT r{info.rect.left + dx, info.rect.top + dy, info.rect.right + dx, info.rect.bottom + dy};
        InvertFrame(&r, 0, 1);
        // The record is new for each item, and a picture returned in it belongs to this loop.
        if (info.drawing) FreeHandle(&info.drawing);
    }
}

int32_t CTextDragItem::AddItem(const RECT& rect) {
    items_.push_back(Item{rect, {}});
    // Items are only ever appended, so an index stays valid for the object's life.
    return static_cast<int32_t>(items_.size()) - 1;
}

void CTextDragItem::SetText(int32_t index, int32_t kind, const std::string& text) {
    if (index < 0 || index >= static_cast<int32_t>(items_.size())) return;
    items_[static_cast<size_t>(index)].texts[kind] = text;
}

bool CTextDragItem::ItemHasKind(int32_t index, int32_t kind) const {
    if (index < 0 || index >= static_cast<int32_t>(items_.size())) return false;
    return items_[static_cast<size_t>(index)].texts.count(kind) != 0;
}

int CTextDragItem::HasKind(int32_t kind) {
    for (int32_t i = 0; i < static_cast<int32_t>(items_.size()); ++i)
        if (ItemHasKind(i, kind)) return 1;
    return 0;
}

StatusCode CTextDragItem::GetData(int32_t index, MemHandle destination, int32_t kind) {
    if (index < 0 || index >= static_cast<int32_t>(items_.size())) return 6005;
    const auto& texts = items_[static_cast<size_t>(index)].texts;
    auto it = texts.find(kind);
    // The type is checked before the destination, so a null destination gets 0 only when the text
    // exists.
    if (it == texts.end()) return 6004;
    if (!destination) return 0;
    return SetHandleBytes(it->second.data(), destination, static_cast<uint32_t>(it->second.size()));
}

StatusCode CTextDragItem::GetItemInfo(int32_t index, const void* data, DragItemInfo* record) {
    if (data || index < 0 || index >= static_cast<int32_t>(items_.size())) return 6005;
    if (record) {
        record->rect = items_[static_cast<size_t>(index)].rect;
        record->drawing = 0;
        record->last = 0;
    }
    return 0;
}

bool GetDragItemText(CDragItem* item, int32_t index, int32_t kind, std::string* text) {
    if (!item) return false;
    MemHandle h = AllocHandle(0);
    if (!h) return false;
    bool ok = item->GetData(index, h, kind) == 0;
    if (ok && text) {
        const uint32_t n = GetHandleLength(h);
        // Cleared only after GetData succeeded: an item without the type leaves the caller's
        // string as it was. The length is passed on, so zero bytes inside the text survive.
        text->clear();
        if (n > 0) {
            HandleLock lock(h);
            if (lock) text->assign(lock.as<const char>(), n);
            else ok = false;
        }
    }
    FreeHandle(&h);
    return ok;
}

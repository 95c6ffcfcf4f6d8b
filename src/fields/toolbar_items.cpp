// ToolBarForm's boxes made at run time: inserted and command buttons, URL buttons from dropped
// links, removing run-time buttons, and the bar rebuilt from saved bar items.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "fields/button.h"
#include "fields/toolbar_form.h"
#include "runtime/objects/item_cache.h"
#include "runtime/objects/prop_list_stream.h"
#include "windows/application.h"
#include "windows/drag_item.h"
#include "windows/group.h"
#include "windows/local_drag.h"

namespace {

// Makes and removes a bar's boxes while the program runs, from commands, dropped links, saved
// records and boxes dragged between bars. Command and link buttons and placed boxes get a free id
// and pass through InsertButton, which adds them to the root group and lays the bar out again;
// saved records are added directly and laid out once at the end. A customising drag starts in
// DragBox, which records its source in file-wide variables; the receiving bar's DragMessage reads
// them and inserts a copy, and DragBox then deletes the original if the result was a move.
constexpr int16_t kFirstRunTimeId = 1000;

bool StartsWithQnp(const std::string& text) {
    // The array size counts the terminating zero, so the prefix is sizeof - 1 = 6 characters. Only
    // the text is lowered, as the prefix is already in lower case.
    static const char kPrefix[] = "qnp://";
    if (text.size() < sizeof kPrefix - 1) return false;
    for (size_t i = 0; i + 1 < sizeof kPrefix; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != kPrefix[i]) return false;
    return true;
}

// An id no box of the bar has, from 1000 upward.
int16_t FreeBoxId(CGroup* root) {
    if (!root) return kFirstRunTimeId;
    int16_t id = kFirstRunTimeId;
    // Each clash raises the id and starts the scan again, because a child already passed may hold
    // the new id. With children 1001 and 1000, 1000 clashes at the second child, 1001 then clashes
    // at the first, and 1002 is returned.
    for (bool taken = true; taken && id < 32767;) {
        taken = false;
        for (int32_t i = 0; i < root->CountChildren(); ++i)
            if (CBox* b = root->GetChild(i); b && b->ID() == id) {
                taken = true;
                ++id;
                break;
            }
    }
    return id;
}

BarBoxDragItemMaker gDragItemMaker = nullptr;
// The three source variables are set together just before DoDragDrop and cleared just after it.
// The reference tells whether the bar still exists; the plain pointer cannot.
HandlerRef gDragSourceBar{};
ToolBarForm* gDragSourceBarPtr = nullptr;
CBox* gDragSourceBox = nullptr;

bool Customising() {
    auto* app = dynamic_cast<CFrameApplication*>(gApplication);
    return app && app->customiserOpen;
}

void SetLongProperty(CBox* box, int32_t property, int32_t value) { box->SetProperty(property, &value, 4, propLong); }
void SetShortProperty(CBox* box, int32_t property, int32_t value) {
    // The value is narrowed into a two-byte local first, since SetProperty is given an address and
    // a size of 2.
    const int16_t v = static_cast<int16_t>(value);
    box->SetProperty(property, &v, 2, propShort);
}

}  // namespace

// An index outside 0..count appends. A box the root refuses is disposed here. With relayout false
// the caller has to lay the bar out itself, which lets several boxes share one layout.
void ToolBarForm::InsertButton(CBox* box, int32_t index, bool relayout) {
    if (!box || !root_) return;
    const int32_t count = root_->CountChildren();
    if (index < 0 || index > count) index = count;
    if (!root_->AddChild(box, index, false)) {
        box->Dispose();
        return;
    }
    PrepareButton(box, false);
    if (!relayout) return;
    // The layout comes first because the root's bounds are taken from barWidth_ and barHeight_;
    // the absolute rectangles then follow from those bounds.
    LayoutButtons(-1);
    root_->SetBounds(RECT{0, 0, barWidth_, barHeight_});
    root_->UpdateAbsoluteRects();
    UpdateOverflow();
}

void ToolBarForm::InsertButtonAt(CBox* box, POINT point) {
    if (!box || !root_) return;
    int32_t index = root_->CountChildren();
    for (int32_t i = 0; i < root_->CountChildren(); ++i) {
        CBox* b = root_->GetChild(i);
        if (!b) continue;
        const RECT& r = b->Bounds();
        // Right and bottom edges are outside the cell, so a point on the border of two adjoining
        // cells belongs to the second one only. A point in no cell leaves the index at the end of
        // the bar.
        if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom) continue;
        // The half of the cell that was hit decides the side. In a horizontal bar a cell from 32
        // to 64 has its middle at 48: x = 47 inserts before it, x = 48 after it.
        const bool after = IsVertical(point.x, point.y) ? point.y >= (r.top + r.bottom) / 2 : point.x >= (r.left + r.right) / 2;
        index = after ? i + 1 : i;
        break;
    }
    InsertButton(box, index, true);
}

CBox* ToolBarForm::AddCommandButton(int16_t icon, int32_t command, int32_t index, const char* label, int position,
                                    bool removable) {
    if (!root_) return nullptr;
    // Icon 0 selects one by position: position 3 gives 11003.
    auto* button = new CDynamicTBButton(icon ? icon : static_cast<int16_t>(11000 + position), command, removable);
    if (!button) return nullptr;
    button->SetID(FreeBoxId(root_));
    // A null label takes the command's own text, while an empty string leaves the button without
    // any.
    const std::string text = label ? std::string(label) : CommandLabel(command);
    if (!text.empty()) button->SetData(text.data(), static_cast<int32_t>(text.size()));
    InsertButton(button, index, true);
    return button;
}

CBox* ToolBarForm::AddLinkButton(const std::string& link, const std::string& label, POINT point) {
    if (link.empty() || !root_) return nullptr;
    auto* button = new CUrlButton();
    if (!button) return nullptr;
    const bool program = StartsWithQnp(link);
    button->SetID(FreeBoxId(root_));
    SetLongProperty(button, 14, program ? 606 : 605);
    button->resourceId_ = program ? 11606 : 11605;
    // The link is stored before the button joins the bar, so on failure the button can be disposed
    // without touching the layout.
    if (button->QueueData(122, link.data(), static_cast<int32_t>(link.size())) != 0) {
        button->Dispose();
        return nullptr;
    }
    if (!label.empty()) button->SetData(label.data(), static_cast<int32_t>(label.size()));
    InsertButtonAt(button, point);
    return button;
}

int ToolBarForm::DropFiles(int x, int y, int, intptr_t item, intptr_t) {
    // The item argument carries a CDragItem pointer as an integer; DragMessage passes its data
    // this way.
    auto* drag = reinterpret_cast<CDragItem*>(item);
    if (!drag) return 0;
    // The last item that carries a link is the one used.
    int32_t chosen = -1;
    std::string link;
    for (int32_t i = drag->GetItemCount(); i-- > 0;) {
        if (GetDragItemText(drag, i, kLinkTextFormat, &link) && !link.empty()) {
            chosen = i;
            break;
        }
    }
    if (chosen < 0) return 0;
    std::string label;
    if (!GetDragItemText(drag, chosen, kLinkLabelFormat, &label)) label.clear();
    return AddLinkButton(link, label, POINT{x, y}) ? 1 : 0;
}

// Key -1 removes every removable run-time button, any other key only those with that id. Buttons
// of command 662 stay in both cases.
void ToolBarForm::RemoveDynamicButtons(bool relayout, int32_t key) {
    if (!root_) return;
    // Counting down keeps the indexes still to be visited valid when a child is deleted.
    for (int32_t i = root_->CountChildren(); i-- > 0;) {
        auto* button = dynamic_cast<CDynamicTBButton*>(root_->GetChild(i));
        if (!button || !button->Removable() || button->Cmd() == 662) continue;
        if (key != -1 && button->ID() != key) continue;
        // The hover pointer is dropped before the delete, or it would point to a destroyed button.
        if (button == hoverButton_) hoverButton_ = nullptr;
        root_->DeleteChild(button);
    }
    if (!relayout) return;
    LayoutButtons(-1);
    root_->SetBounds(RECT{0, 0, barWidth_, barHeight_});
    root_->UpdateAbsoluteRects();
    UpdateOverflow();
}

// The result is 0 on every path; loaded_ is what shows that the records were read.
int ToolBarForm::LoadBarItems(CItemCache* store, bool shared) {
    if (!store || !root_) return 0;
    const int32_t stateRecord = FindBarStateRecord(store, shared, position_, TemplateID());
    int32_t state = 0;
    if (!store->GetItemValue(kBarStateItem, stateRecord, &state, 14)) state = 0;
    savedState_ = static_cast<uint32_t>(state);
    const int32_t base = BarRecordBase(TemplateID(), shared);
    int16_t nextId = kFirstRunTimeId;
    // At most 64 records are read from the base. The first one without a command ends the list,
    // except the state record, which may lack one without hiding the records after it.
    for (int32_t record = base; record < base + 64; ++record) {
        int32_t command = 0;
        if (!store->GetItemValue(13303, record, &command, 14)) {
            if (record == stateRecord) continue;  // the record of the state word alone
            break;
        }
        int32_t at = 0, cls = 35;
        if (!store->GetItemValue(13309, record, &at, 14)) at = 0;
        // Bars of different positions share the records; one without a stored position counts as
        // position 0.
        if (at != position_) continue;
        if (!store->GetItemValue(13305, record, &cls, 14)) cls = 35;
        if (cls == 98) continue;
        CBox* box = cls == 35 ? new CButton() : CreateBoxByClassId(cls);
        if (!box) continue;
        box->SetID(nextId++);
        int32_t value = 0, length = 0;
        SetLongProperty(box, 14, command);
        if (store->GetItemValue(13300, record, &value, 14)) SetShortProperty(box, 12, value);
        if (store->GetItemValue(13307, record, &value, 14)) SetLongProperty(box, 3, value);
        if (store->GetItemValue(13308, record, &value, 14)) SetLongProperty(box, 81, value);
        if (store->GetItemValue(13310, record, &value, 14)) SetLongProperty(box, 125, value);
        if (store->GetItemValue(13306, record, &value, 14)) SetLongProperty(box, 10, value);
        if (store->GetItemValue(13312, record, &value, 14)) {
            // Bit 0x10000000 of the stored value is a flag and not part of the number: 0x10000005
            // sets property 121 to 5 and property 126 to 1. Command 363 sets property 126 even
            // without the bit.
            bool asCommand = command == 363 || (value & 0x10000000);
            SetLongProperty(box, 121, value & ~0x10000000);
            if (asCommand) SetShortProperty(box, 126, 1);
        }
        const struct {
            int32_t item;
            int32_t property;
        } texts[] = {{13301, 9}, {13302, 43}, {13304, 124}, {13311, 30}};
        for (const auto& t : texts) {
            const void* data = store->GetItemDataOfType(t.item, record, &length, -1);
            if (data && length > 0 && length <= 0x10000) box->SetProperty(t.property, data, length, propTextHandle);
        }
        // Texts of kind 100 go to the caption as the string fields take them.
        if (const void* caption = store->GetItemDataOfType(13301, record, &length, -1); caption && length > 0 && length <= 255)
            box->SetData(caption, length);
        // Appending keeps the boxes in record order.
        if (!root_->AddChild(box, root_->CountChildren(), false)) box->Dispose();
    }
    RebuildBar(-1, false);
    loaded_ = true;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Moving boxes between bars while they are customised

void SetBarBoxDragItemMaker(BarBoxDragItemMaker maker) { gDragItemMaker = maker; }

ToolBarForm* BarDragSourceBar() {
    // Resolving the reference first gives null, not a stale pointer, if the bar was destroyed
    // during the drag.
    return gDragSourceBarPtr && ResolveHandlerRef(gDragSourceBar) ? gDragSourceBarPtr : nullptr;
}
CBox* BarDragSourceBox() { return BarDragSourceBar() ? gDragSourceBox : nullptr; }

int ToolBarForm::DragBox(CBox* box, int x, int y) {
    if (!box || !root_ || !gDragItemMaker || LocalDragDepth() > 0) return 0;
    auto* stream = new CPropListStream();
    stream->BeginGroup();
    const StatusCode st = box->WriteProperties(stream);
    // The group is closed even when writing failed; the status is looked at only afterwards.
    stream->EndGroup();
    if (st != 0) {
        stream->Dispose();
        return 0;
    }
    CDragItem* item = gDragItemMaker(stream, POINT{x, y}, box);  // takes the stream
    if (!item) return 0;
    // Only a bar the user may change gives its box up; the palette's bars give copies.
    const bool mayMove = customisable_ && !paletteCopy_;
    HandlerRef self = MakeHandlerRef(this);
    gDragSourceBar = self;
    gDragSourceBarPtr = this;
    gDragSourceBox = box;
    const int result = DoDragDrop(&item, mayMove ? (kDragMayMove | kDragMayCopy) : kDragMayCopy);
    gDragSourceBar = HandlerRef{};
    gDragSourceBarPtr = nullptr;
    gDragSourceBox = nullptr;
    // The bar may have been destroyed while the drag ran, so no member is touched until its
    // reference resolves.
    if (!ResolveHandlerRef(self)) return result;
    // Result 2 means the box was moved. The target inserted a copy, so the original goes now, also
    // when both are on this same bar. ContainsBox guards against a box that left the bar during
    // the drag.
    if (result == 2 && edge_ != kEdgePane && root_ && ContainsBox(box)) {
        if (box == hoverButton_) hoverButton_ = nullptr;
        if (root_->DeleteChild(box)) {
            LayoutButtons(-1);
            root_->SetBounds(RECT{0, 0, barWidth_, barHeight_});
            root_->UpdateAbsoluteRects();
            UpdateOverflow();
            savedStateChanged_ = false;
            Notify(664);
        }
    }
    return result;
}

bool ToolBarForm::InsertBoxFromStream(MemHandle bytes, POINT point) {
    if (!bytes || !root_) return false;
    CPropListStream stream;
    if (stream.LoadFromHandle(bytes) != 0) return false;
    // The stream is outside data to this bar: it is read into a scratch group, and only a box
    // that a bar can hold comes out of it.
    auto* scratch = new CGroup();
    const StatusCode st = stream.ReadObject(scratch);
    CBox* box = scratch->CountChildren() == 1 ? scratch->GetChild(0) : nullptr;
    if (st != 0 || !box || box->IsGroup()) {
        scratch->Dispose();
        return false;
    }
    // The box is detached first so that disposing the scratch group does not take it along.
    scratch->DetachChild(box);
    scratch->Dispose();
    // The copy may carry the id of its original, which can still be on this bar, so it gets a
    // fresh one.
    box->SetID(FreeBoxId(root_));
    InsertButtonAt(box, point);
    savedStateChanged_ = true;
    Notify(664);
    return true;
}

// Messages 0 and 1 only ask for an answer, and message 3 performs the drop. The answer is 2 for a
// move, 1 for a copy and 0 for a refusal.
int ToolBarForm::DragMessage(int message, int flags, int x, int y, CDragItem* data) {
    if (!data) return 0;
    if (Customising() && data->HasKind(kBoxPlacementType)) {
        ToolBarForm* source = BarDragSourceBar();
        // The palette's bar takes a button that leaves its own bar; it never takes its own.
        if (paletteCopy_) {
            if (!source || source->IsPaletteCopy() || !(flags & kDragMayMove)) return 0;
            // Nothing is inserted in the palette: answering 2 is enough, since the source bar's
            // DragBox then deletes the box.
            return message == 2 ? 0 : 2;
        }
        if (!customisable_ || !root_) return 0;
        const int answer = (flags & kDragMayMove) ? 2 : 1;
        if (message == 0 || message == 1) return answer;
        if (message != 3) return 0;
        MemHandle bytes = AllocHandle(0);
        if (!bytes) return 0;
        // The box is built only if the data was fetched; the handle is freed here either way.
        const bool ok = data->GetData(0, bytes, kBoxPlacementType) == 0 && InsertBoxFromStream(bytes, POINT{x, y});
        FreeHandle(&bytes);
        return ok ? answer : 0;
    }
    if (paletteCopy_ || !data->HasKind(kLinkTextFormat)) return 0;
    if (message == 0 || message == 1) return 1;
    if (message == 3) return DropFiles(x, y, flags, reinterpret_cast<intptr_t>(data), 0);
    return 0;
}

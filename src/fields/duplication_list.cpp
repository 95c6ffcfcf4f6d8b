// CDuplicationList and CDuplicationGroup: the duplication template (from a form template or the
// first item), measuring it, building items from it, the current item, adding, deleting and
// replacing items.
#include "fields/duplication_list.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "files/resources/resource_chain.h"
#include "graphics/drawing/drawing_context.h"
#include "runtime/debuglog.h"
#include "runtime/objects/prop_list_stream.h"
#include "windows/form.h"
#include "windows/form_template.h"
#include "windows/template_stream.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Builds the items of a list from one stored template, a property stream held in
// hDuplicationHandle_. SetValue fills the handle from a form resource or the first item,
// MeasureTemplate derives the item rectangle, and CreateChild reads the stream into a new group,
// so the template must be in place before items are made. The list tracks a single current item in
// current_, and groups pass selection and focus changes up to Select. Qualified CBoxArray and
// CGroup calls do the bare work where the overrides would select again or recurse.
const PropertyTableEntry kDuplicationGroupTable[] = {
    {"CDuplicationGroup", propCString, 0, 0, 95},
    QN_BOX_PROPERTY_ROWS(CDuplicationGroup),
    {"ChildType", propShort, QN_PROPERTY_OFFSET(CDuplicationGroup, childType_), 0, 4},
    {"", 0, 0, 0, 0},
};
const PropertyTableEntry kDuplicationListTable[] = {
    {"CDuplicationList", propCString, 0, 0, 94},
    QN_BOX_ARRAY_ROWS(CDuplicationList),
    {"hDuplicationHandle", propHandle, QN_PROPERTY_OFFSET(CDuplicationList, hDuplicationHandle_), 0, 93},
    {"DuplicationFormID", propShort, QN_PROPERTY_OFFSET(CDuplicationList, duplicationFormId_), 0, 112},
    {"bAllowNoChildren", propShort, QN_PROPERTY_OFFSET(CDuplicationList, bAllowNoChildren_), 0, 114},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

CPropertyRoot* MakeDuplicationList() { return new CDuplicationList(); }
CPropertyRoot* MakeDuplicationGroup() { return new CDuplicationGroup(); }

constexpr uint32_t kItemAttrs = 0xa00;  // editable and selectable

// The template's item rectangle: the first Bounds before the first group is the whole answer;
// otherwise the Bounds inside it give the top and bottom.
struct Measure {
    // Top starts high and bottom at 0 so that the first inner Bounds replaces both through min and
    // max.
    RECT rect{0, 32767, 0, 0};
    bool inGroup = false;
    bool usedInner = false;
    bool done = false;
};

int MeasureRecord(int32_t id, const void* data, int32_t length, int32_t type, void* user) {
    auto* m = static_cast<Measure*>(user);
    if (m->done) return 1;
    if (id == propListBegin) {
        // The flag is never cleared, so a Bounds that follows the end of the first group still
        // counts as an inner one.
        m->inGroup = true;
        return 0;
    }
    if (id != 2 || type != propRect || !data || length < static_cast<int32_t>(sizeof(PropRect))) return 0;
    PropRect r{};
    // Copied out rather than cast, since record data in a byte stream need not be aligned for a
    // PropRect.
    std::memcpy(&r, data, sizeof r);
    if (!m->inGroup) {
        // A Bounds with no width and no height says nothing about the item, so the search goes on
        // to later records.
        if (r.right == r.left && r.bottom == r.top) return 0;
        m->rect = RECT{r.left, r.top, r.right, r.bottom};
        m->done = true;
        return 1;
    }
    // Only the vertical extent is gathered; the width comes from the list. Inner boxes at 4 to 20
    // and 10 to 35 give top 4 and bottom 35.
    m->rect.top = std::min<LONG>(m->rect.top, r.top);
    m->rect.bottom = std::max<LONG>(m->rect.bottom, r.bottom);
    m->usedInner = true;
    return 0;
}

// Here user is a pair of numbers: the id sought, then a flag set to 1 when a record with property
// 1 holds it. The flag carries the answer, so ContainsId need not depend on the result of the
// walk.
int IdRecord(int32_t id, const void* data, int32_t length, int32_t, void* user) {
    auto* wanted = static_cast<int32_t*>(user);
    if (id != 1 || !data || length <= 0) return 0;
    bool ok = false;
    const int32_t v = PropDataToLong(data, length, &ok);
    if (ok && v == wanted[0]) {
        wanted[1] = 1;
        return 1;
    }
    return 0;
}

// Walks the whole record list: every record must lie inside the bytes and every group that
// begins must end, so that a cut template is not read as a smaller one.
struct Check {
    int depth = 0;
    int records = 0;
    bool underflow = false;
};

int CheckRecord(int32_t id, const void*, int32_t, int32_t, void* user) {
    auto* c = static_cast<Check*>(user);
    ++c->records;
    if (id == propListBegin) ++c->depth;
    // Underflow is remembered because the final depth alone would miss it: an end followed by a
    // begin goes to -1 and back to 0.
    if (id == propListEnd && --c->depth < 0) c->underflow = true;
    return 0;
}

// A template without any records is refused too, so an empty stream is not taken for a valid item.
bool TemplateIsWhole(const void* bytes, uint32_t length) {
    CPropListStream stream;
    if (!bytes || length == 0 || stream.LoadFromBytes(bytes, length) != 0) return false;
    Check c;
    if (stream.ForEachRecord(&CheckRecord, &c) != 0) return false;
    return c.records > 0 && c.depth == 0 && !c.underflow;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CDuplicationGroup

const PropertyTableEntry* CDuplicationGroup::GetPropertyTable() const { return kDuplicationGroupTable; }

bool CDuplicationGroup::IsClass(int32_t classId) const { return classId == 95 || CGroup::IsClass(classId); }

// The class test guards the cast and gives null for a group outside a duplication list. Callers
// must handle that case.
CDuplicationList* CDuplicationGroup::List() const {
    CGroup* p = GetParent();
    return p && p->IsClass(94) ? static_cast<CDuplicationList*>(p) : nullptr;
}

// Property 25 is reported as set but ignored, so neither a template nor a caller can change it on
// an item through this path.
StatusCode CDuplicationGroup::SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) {
    if (id == 25) return 0;
    return CGroup::SetProperty(id, data, length, sourceType);
}

// Selecting goes through the list, which first deselects the former current item. The list in turn
// calls CGroup::SetSelected directly, because calling this override would lead back into Select.
void CDuplicationGroup::SetSelected(bool on) {
    if (CDuplicationList* list = List()) {
        if (on) {
            list->Select(this);
            return;
        }
        if (list->CurrentItem() == this) list->Select(nullptr);
    }
    CGroup::SetSelected(on);
}

// Focus on any box inside makes its item the current one, so commands that use the current item
// act where the user is working.
void CDuplicationGroup::ChildFocused(CBox*) {
    if (CDuplicationList* list = List()) list->Select(this);
}

void CDuplicationGroup::Draw(int how) {
    CGroup::Draw(how);
    if (!IsSelected()) return;
    HDC dc = GetCurrentDrawingContext();
    if (!dc) return;
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    RECT outer = contentRect_;
    // Two nested frames of one unit each make a border two units thick, drawn after the contents
    // so that they cannot cover it.
    RECT inner{outer.left + 1, outer.top + 1, outer.right - 1, outer.bottom - 1};
    ::FrameRect(dc, &outer, brush);
    ::FrameRect(dc, &inner, brush);
    DeleteObject(brush);
}

// Boxes in different items share the same ids, so the item's index is needed to tell them apart.
// The list's GetBoxByIdAndIndex takes the same pair to find the box again.
void CDuplicationGroup::GetChildAddress(CBox* child, int16_t* id, int32_t* index) {
    CDuplicationList* list = List();
    if (id) *id = child ? child->ID() : -1;
    if (index) *index = list ? list->IndexOf(this) : -1;
}

// Collects the tab stops in child order and takes one end, so forward moves enter an item at its
// first stop and backward moves at its last. An item without stops gives null.
CBox* CDuplicationGroup::GetEdgeFocusBox(bool last) {
    std::vector<CBox*> stops;
    ForEachChild(-1, 1,
                 [](CBox* box, void* data) -> int {
                     int skip = 0;
                     if (box->IsTabStop(&skip)) static_cast<std::vector<CBox*>*>(data)->push_back(box);
                     return skip == 2 ? 2 : 0;
                 },
                 &stops);
    if (stops.empty()) return nullptr;
    return last ? stops.back() : stops.front();
}

CBox* CDuplicationGroup::FindNextFocusBox(CBox* current, bool backwards, bool* wrapped, int key) {
    bool inside = false;
    CBox* next = SearchFocusBox(current, backwards, &inside, key);
    if (inside)
        if (CDuplicationList* list = List()) {
            // At the edge of this item the search moves to its neighbour: backwards enters the
            // previous item at its last stop, forwards the next at its first. Reaching a neighbour
            // is not a wrap, so the flag is cleared; with no usable neighbour, the search's own
            // result stands.
            CBox* other = list->GetChild(list->IndexOf(this) + (backwards ? -1 : 1));
            if (CBox* edge = other ? other->GetEdgeFocusBox(backwards) : nullptr) {
                if (wrapped) *wrapped = false;
                return edge;
            }
        }
    if (wrapped) *wrapped = inside;
    return next;
}

// ---------------------------------------------------------------------------------------------
// CDuplicationList

CDuplicationList::CDuplicationList() { expandSize_ = 0; }

CDuplicationList::~CDuplicationList() { FreeHandle(&hDuplicationHandle_); }

const PropertyTableEntry* CDuplicationList::GetPropertyTable() const { return kDuplicationListTable; }

bool CDuplicationList::IsClass(int32_t classId) const { return classId == 94 || CBoxArray::IsClass(classId); }

StatusCode CDuplicationList::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    const StatusCode st = CBoxArray::AttachToOwner(owner, moreFollows);
    // The template is prepared only on the call where nothing more follows, because both the form
    // id and the bounds it uses are properties of the list. Without a form id, the stored handle
    // is just measured.
    if (moreFollows == 0) {
        if (duplicationFormId_ != 0) SetValue(duplicationFormId_);
        else MeasureTemplate();
    }
    return st;
}

StatusCode CDuplicationList::GetValue(int32_t* value) {
    if (value) *value = duplicationFormId_;
    return 1;
}

// Replaces the template and measures it again; existing items are not rebuilt. An id of 0 changes
// nothing and still reports success, while 0 is returned when a handle cannot be made or filled.
StatusCode CDuplicationList::SetValue(int32_t formId) {
    if (formId == 0) return 1;
    FreeHandle(&hDuplicationHandle_);
    MemHandle resource = GetResource(kFormTemplateType, formId);
    if (resource) {
        // The list keeps its own copy because the resource is released straight away and the
        // template must outlive it.
        hDuplicationHandle_ = CloneHandle(resource);
        ReleaseChainResource(&resource);
        if (!hDuplicationHandle_) return 0;
    } else {
        // No such form: the first item is the template.
        hDuplicationHandle_ = AllocHandle(0);
        if (!hDuplicationHandle_) return 0;
        // With no items either, the template stays empty, and CreateChild fails until one is
        // supplied.
        if (CBox* first = GetChild(0)) {
            CPropListStream stream;
            if (first->WriteProperties(&stream) == 0 && stream.CopyToHandle(hDuplicationHandle_) != 0) {
                FreeHandle(&hDuplicationHandle_);
                return 0;
            }
        }
    }
    duplicationFormId_ = static_cast<int16_t>(formId);
    MeasureTemplate();
    return 1;
}

// Must run after each change of the template, as CreateChild gives every new item this rectangle.
void CDuplicationList::MeasureTemplate() {
    Measure m;
    const uint32_t length = GetHandleLength(hDuplicationHandle_);
    if (length > 0) {
        CPropListStream stream;
        const void* p = LockHandle(hDuplicationHandle_);
        if (p && stream.LoadFromBytes(p, length) == 0) stream.ForEachRecord(&MeasureRecord, &m);
        if (p) UnlockHandle(hDuplicationHandle_);
    }
    if (m.done) {
        itemRect_ = m.rect;
    } else if (m.usedInner) {
        // The inner top is added again below, plus 3: inner boxes from 4 to 35 give a bottom of 35
        // + 4 + 3 = 42.
        itemRect_ = RECT{0, m.rect.top, 0, m.rect.bottom + m.rect.top + 3};
    } else {
        itemRect_ = RECT{0, 0, 0, 0};
    }
    // Items span the full width of the list, whatever width the template has.
    itemRect_.left = 0;
    itemRect_.right = bounds_.right - bounds_.left;
}

bool CDuplicationList::IsTabStop(int* skipChildren) {
    if (skipChildren) *skipChildren = 2;
    return tabPos_ != 0 && !IsDisabled() && !IsHidden();
}

CBox* CDuplicationList::GetEdgeFocusBox(bool last) {
    CBox* item = last ? (CountChildren() ? GetChild(CountChildren() - 1) : nullptr) : GetChild(0);
    return item ? item->GetEdgeFocusBox(last) : nullptr;
}

CBox* CDuplicationList::GetBoxByIdAndIndex(int16_t id, int32_t index, bool) {
    // Negative indexes count from the end: with 3 items, -1 becomes 2, while -4 becomes -1 and
    // finds nothing.
    if (index < 0) index += CountChildren();
    if (index < 0) return nullptr;
    CBox* item = GetChild(index);
    if (!item || !item->IsGroup()) return nullptr;
    return static_cast<CGroup*>(item)->GetBoxByIdAndIndex(id, 0, false);
}

// The new item belongs to the caller until it is added, and the caller must dispose of it if
// adding fails. Null means the template is empty, cut short or unreadable.
CBox* CDuplicationList::CreateChild() {
    const uint32_t length = GetHandleLength(hDuplicationHandle_);
    auto* item = new CDuplicationGroup();
    bool built = false;
    if (length > 0) {
        CHandlePropStream stream;
        const void* p = LockHandle(hDuplicationHandle_);
        if (p && TemplateIsWhole(p, length) && stream.LoadFromBytes(p, length) == 0) {
            const bool wasReading = gReadingForm;
            // The flag marks a form as being read while the template loads, so that an AddChild
            // reached during it does not select. The former value is restored rather than cleared,
            // since items can be made while a form is already being read.
            gReadingForm = true;
            built = stream.ReadTemplate(item) == 0;
            gReadingForm = wasReading;
        }
        if (p) UnlockHandle(hDuplicationHandle_);
    }
    if (!built) {
        DebugPrint("CDuplicationList::CreateChild - the template cannot be read\n\r");
        item->Dispose();
        return nullptr;
    }
    // Set after reading, so these attributes and bounds win over those in the template.
    item->SetAttrs(kItemAttrs);
    item->SetBounds(itemRect_);
    vOffset_ = static_cast<int16_t>(itemRect_.bottom - itemRect_.top);
    return item;
}

bool CDuplicationList::AddChild(CBox* child, int32_t where, bool grow) {
    // Select and other code cast the children to CDuplicationGroup, so any other class is refused.
    if (!child || !child->IsClass(95)) return false;
    // the list is filled up to the place first
    while (CountChildren() < where) {
        CBox* filler = CreateChild();
        if (!filler) return false;
        if (!CBoxArray::AddChild(filler, -1, grow)) {
            filler->Dispose();
            return false;
        }
    }
    if (!CBoxArray::AddChild(child, where, grow)) return false;
    if (!gReadingForm) Select(static_cast<CDuplicationGroup*>(child));
    return true;
}

int CDuplicationList::Select(CDuplicationGroup* item) {
    // Repeated selection ends here without scrolling or redrawing. This also means Select cannot
    // restore the mark on an item that is already current_.
    if (item == current_) return item ? (item->IsSelected() ? 1 : 0) : 0;
    CDuplicationGroup* old = current_;
    // Updated before the items change, so code that asks for the current item meanwhile sees the
    // new one.
    current_ = item;
    if (old) {
        old->CGroup::SetSelected(false);
        old->Invalidate(7);
    }
    if (item) {
        item->CGroup::SetSelected(true);
        item->Invalidate(7);
        if (!InArrayMode()) ScrollToChild(item);
    }
    return item ? 1 : 0;
}

int32_t CDuplicationList::IndexOfCurrent() const { return current_ ? IndexOf(current_) : -1; }

// Inserts at the current item's index, or at the end when there is none, and returns the index of
// the new item or -1.
int32_t CDuplicationList::AddItemAtCurrent() {
    // Read before the insertion, because AddChild makes the new item current.
    const int32_t at = IndexOfCurrent();
    CBox* item = CreateChild();
    if (!item) return -1;
    const int32_t where = at >= 0 ? at : CountChildren();
    if (!AddChild(item, where, true)) {
        item->Dispose();
        return -1;
    }
    if (at >= 0)
        if (auto* form = dynamic_cast<CForm*>(GetForm())) form->BoxAdded(ID(), where);
    return at >= 0 ? at : CountChildren() - 1;
}

bool CDuplicationList::DeleteChild(CBox* child) {
    const int32_t index = IndexOf(child);
    if (index < 0) return false;
    // The current item moves off the child before it is destroyed, so current_ does not point to a
    // freed item. The next item is preferred, then the previous: deleting the last of 3 makes
    // index 1 current.
    if (child == current_) {
        const int32_t n = CountChildren();
        if (index + 1 < n) current_ = static_cast<CDuplicationGroup*>(GetChild(index + 1));
        else if (n >= 2) current_ = static_cast<CDuplicationGroup*>(GetChild(index - 1));
        else current_ = nullptr;
    }
    // The form is told while the index still refers to the child. ReplaceItemAt suppresses this,
    // as the number of items does not change.
    if (!replacing_)
        if (auto* form = dynamic_cast<CForm*>(GetForm())) form->BoxDeleted(ID(), index);
    if (!CBoxArray::DeleteChild(child)) return false;
    LayoutRows(InArrayMode() ? 0 : FirstVisibleRow());
    if (current_) {
        // Marked directly, because Select would return early for an item that is already current_.
        current_->CGroup::SetSelected(true);
        current_->Invalidate(7);
    }
    return true;
}

// An index of -1 means the current item. The last remaining item is refused unless
// bAllowNoChildren_ is set; the result is the index deleted, or -1.
int32_t CDuplicationList::DeleteItemAt(int32_t index) {
    if (index == -1) index = IndexOfCurrent();
    const int32_t n = CountChildren();
    if (n == 0 || (n == 1 && bAllowNoChildren_ == 0)) return -1;
    CBox* item = GetChild(index);
    if (!item || !DeleteChild(item)) return -1;
    return index;
}

// Removes items from the end and does not consult bAllowNoChildren_, so a count of 0 or less
// empties the list. A failed deletion ends the loop, which would otherwise never finish.
void CDuplicationList::TrimItems(int32_t count) {
    while (CountChildren() > std::max(count, 0))
        if (!DeleteChild(GetChild(CountChildren() - 1))) break;
}

// Swaps one item for another built from a different form. The old item stays in the list until the
// chosen properties are copied, so a failure to build or add the new one leaves it in place.
bool CDuplicationList::ReplaceItemAt(int16_t formId, int32_t index, const DuplicationCopyRow* copy) {
    CBox* old = GetChild(index);
    if (!old || !old->IsGroup()) return false;
    const int16_t keptForm = duplicationFormId_;
    // SetValue frees the list's template, so a copy is kept and put back once the item is built;
    // later items then still come from the list's own form.
    MemHandle keptTemplate = hDuplicationHandle_ ? CloneHandle(hDuplicationHandle_) : 0;
    SetValue(formId);
    CBox* item = CreateChild();
    // back to the list's own template
    FreeHandle(&hDuplicationHandle_);
    hDuplicationHandle_ = keptTemplate;
    duplicationFormId_ = keptForm;
    MeasureTemplate();
    if (!item) return false;
    const bool wasCurrent = old == current_;
    // The base call avoids the override's Select, so replacing an item that is not current leaves
    // the current one alone.
    if (!CBoxArray::AddChild(item, index, true)) {
        item->Dispose();
        return false;
    }
    // The copy table ends with a row whose id is 0, and a null table copies nothing. Boxes missing
    // from either item are skipped.
    for (const DuplicationCopyRow* row = copy; row && row->id != 0; ++row) {
        CBox* from = static_cast<CGroup*>(old)->GetBoxByIdAndIndex(row->id, 0, false);
        CBox* to = static_cast<CGroup*>(item)->GetBoxByIdAndIndex(row->id, 0, false);
        if (!from || !to) continue;
        // a buffer sized to the property (at least a rectangle's or a number's 16 bytes)
        int32_t size = 0, kind = 0;
        if (from->GetPropertyInfo(row->propertyId, &size, &kind) != 0) size = 0;
        std::vector<uint8_t> buffer(static_cast<size_t>(std::max<int32_t>(size, sizeof(PropRect))));
        int32_t length = static_cast<int32_t>(buffer.size());
        if (from->GetProperty(row->propertyId, buffer.data(), &length, row->type) == 0 && length >= 0 &&
            length <= static_cast<int32_t>(buffer.size()))
            to->SetProperty(row->propertyId, buffer.data(), length, row->type);
    }
    if (wasCurrent) {
        if (auto* form = dynamic_cast<CForm*>(GetForm()))
            if (CBox* focus = form->FocusBox()) focus->SetFocusFrame(false, true);
        // Making the new item current before the deletion keeps DeleteChild from moving the
        // selection to a neighbour.
        Select(static_cast<CDuplicationGroup*>(item));
    }
    replacing_ = 1;
    DeleteChild(old);
    replacing_ = 0;
    return true;
}

bool CDuplicationList::ContainsId(int16_t id) {
    // When items exist they alone decide; the template is searched only for an empty list, where
    // it shows what a new item would hold.
    if (CountChildren() > 0) {
        for (int32_t i = 0; i < CountChildren(); ++i)
            if (CBox* item = GetChild(i); item && item->IsGroup() && static_cast<CGroup*>(item)->GetBoxByIdAndIndex(id, 0, false))
                return true;
        return false;
    }
    const uint32_t length = GetHandleLength(hDuplicationHandle_);
    if (length == 0) return false;
    int32_t wanted[2] = {id, 0};
    CPropListStream stream;
    const void* p = LockHandle(hDuplicationHandle_);
    if (p && stream.LoadFromBytes(p, length) == 0) stream.ForEachRecord(&IdRecord, wanted);
    if (p) UnlockHandle(hDuplicationHandle_);
    return wanted[1] != 0;
}

// The class numbers must match those tested in IsClass and those in the first rows of the property
// tables.
void InstallDuplicationListFactories() {
    InstallFrameworkClassFactory(94, "CDuplicationList", &MakeDuplicationList);
    InstallFrameworkClassFactory(95, "CDuplicationGroup", &MakeDuplicationGroup);
}

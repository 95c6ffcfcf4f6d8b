// The icon chooser: its ids, its cells and the icon fields' hooks.
#include "graphics/icon_chooser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fields/res_field.h"
#include "files/resources/resource_chain.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/drawing_text.h"
#include "graphics/drawing/icon_resources.h"
#include "platform/ui/input.h"
#include "runtime/services/settings.h"
#include "windows/form.h"

namespace {

// Lets the user pick an icon id from a popup grid. OpenChooser creates the chooser under the field
// and returns its list; Fill loads that list with the ids CollectIds gathers from two resource
// types, filtered through AcceptIconId. Items are 4-byte ids, which DrawItem turns into icons and
// ChosenId reads back for the field. The two hooks belong together, since ChosenId accepts only
// the list class that the chooser makes.
constexpr int32_t kNeverListed = 12345;
constexpr int kMaxIds = 0x7FFF;

struct Collector {
    CIconChooser* chooser;
    std::vector<int16_t>* ids;
    std::vector<uint8_t>* seen;  // by id + 32768
};

// Returns 1 only when the list is full; skipped ids give 0 like the accepted ones.
int CollectOne(FourCC, ConstStringPtr, uint16_t, int32_t id, void* userValue) {
    auto* c = static_cast<Collector*>(userValue);
    // The range keeps the index into seen within 0 to 65535 and the later cast to 16 bits exact.
    // Id 0 is left out because DrawItem treats it as an empty cell.
    if (id == 0 || id < -32768 || id > 32767) return 0;
    uint8_t& seen = (*c->seen)[static_cast<size_t>(id + 32768)];
    if (seen) return 0;
    // Marked before the acceptance test, so an id found again, even in the other resource type, is
    // neither tested nor listed twice.
    seen = 1;
    if (!c->chooser->AcceptIconId(id)) return 0;
    if (static_cast<int>(c->ids->size()) >= kMaxIds) return 1;
    c->ids->push_back(static_cast<int16_t>(id));
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The list

int32_t CIconChooserList::SetData(const void* source, int32_t size) {
    int32_t id = 0;
    if (source && size == 2) {
        int16_t v = 0;
        std::memcpy(&v, source, 2);
        id = v;
    } else if (source && size == 4) {
        std::memcpy(&id, source, 4);
    }
    // INT32_MIN has no positive counterpart and std::abs on it is undefined, so it becomes 0. An
    // id of -128 becomes 128.
    id = id == INT32_MIN ? 0 : std::abs(id);
    return CListEditor::SetData(&id, 4);
}

void CIconChooserList::DrawItem(bool selected, const RECT& rect, int, int32_t, const void* data, int32_t size) {
    EraseRectangle(rect);
    if (!data || size < 4) return;
    int32_t id = 0;
    std::memcpy(&id, data, 4);
    if (id == 0) return;
    const RECT icon{rect.left + 4, rect.top + 4, rect.right + 4, rect.bottom + 4};
    DrawIconResource(icon, id, selected ? kIconHighlight : 0);
    if (showsNumbers_) {
        const std::string number = std::to_string(id);
        // The number starts 44 pixels right of the cell's corner and 26 below it, so a list that
        // shows numbers needs cells wider than kCell.
        MoveToPoint(icon.left + 40, icon.top + 22);
        DrawTextRun(number.c_str(), static_cast<int>(number.size()));
    }
    if (selected) {
        FrameRectangle(rect);
        // A second frame one pixel further in thickens the border of the selected cell.
        FrameRectangle(RECT{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1});
    }
}

// ---------------------------------------------------------------------------------------------
// The chooser

bool CIconChooser::IsStandardIconId(int32_t id) {
    if (id >= 22000 && id <= 32767) return true;
    if ((id >= 7000 && id <= 7999) || (id >= 2000 && id <= 2011) || (id >= 13000 && id <= 13999) ||
        (id >= 8 && id <= 240))
        return true;
    static const int32_t kSingles[] = {1,    2,     1054,  1974,  2024,  3857,  8786, 9136,
                                       10515, 12727, 12889, 13107, 17044, 18479, 20439};
    return std::find(std::begin(kSingles), std::end(kSingles), id) != std::end(kSingles);
}

// The keys are read anew for each id, so what is held down while the list fills decides its
// content. Control wins over Shift. If a field allows just 500 to 600, id 500 is listed normally
// but refused with Shift, as the standard rule lacks it.
bool CIconChooser::AcceptIconId(int32_t id) {
    if (id == kNeverListed) return false;
    if (IsKeyDown(VK_CONTROL)) return true;
    auto* field = dynamic_cast<CIconField*>(field_);
    if (!IsKeyDown(VK_SHIFT) && field && field->IdRangeCount() > 0) {
        // Without this check the cast would wrap, and 65537 would be tested as 1.
        if (id < -32768 || id > 32767) return false;
        return field->IsIdAllowed(static_cast<int16_t>(id));
    }
    return IsStandardIconId(id);
}

std::vector<int16_t> CIconChooser::CollectIds() {
    std::vector<int16_t> ids;
    // The ids are gathered in steps of 500, as the list grows.
    ids.reserve(500);
    std::vector<uint8_t> seen(65536, 0);
    // Both enumerations share this collector, which is what keeps ids unique across the two types.
    Collector c{this, &ids, &seen};
    EnumResources(MakeFourCC('P', 'N', 'G', 'i'), &CollectOne, &c);
    EnumResources(MakeFourCC('c', 'i', 'c', 'n'), &CollectOne, &c);
    std::sort(ids.begin(), ids.end());
    return ids;
}

void CIconChooser::Fill() {
    if (!list_) return;
    const std::vector<int16_t> ids = CollectIds();
    // The items must exist before their data is set by index.
    list_->EnsureItemCount(static_cast<int32_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) list_->SetItemData(static_cast<int32_t>(i), ids[i]);
}

StatusCode CIconChooser::OpenIconChooser(int16_t paneId, uint32_t listFlags, int x, int y, int width, int height,
                                         CView* parent, CCommandHandler* sibling, CField* field, int columnWidth,
                                         int itemHeight) {
    if (width == 0) width = kDefaultWidth;
    // The scroll bar's height is added on top, leaving 482 pixels, enough for twelve rows of 40.
    if (height == 0) height = GetHScrollHeight() + kDefaultHeight;
    return OpenList(paneId, listFlags, x, y, width, height, parent, sibling, field, columnWidth, itemHeight);
}

// ---------------------------------------------------------------------------------------------
// The icon fields' hooks

namespace {

// Places the popup at the lower left corner of the field's content and returns null if there is no
// window or opening fails.
CInputPane* OpenChooser(CIconField* field) {
    CPane* window = field ? field->GetWindow() : nullptr;
    if (!window) return nullptr;
    auto* chooser = new CIconChooser();
    const RECT& content = field->ContentRect();
    if (chooser->OpenIconChooser(CIconChooser::kPaneId, CIconChooser::kListFlags, content.left, content.bottom, 0, 0,
                                 window, window, field, CIconChooser::kCell, CIconChooser::kCell) != 0) {
        // Exactly one of the two may run: disposing of the list also frees the chooser, so
        // deleting it as well would free it twice.
        if (CListEditor* list = chooser->List()) list->Dispose();  // takes the holder along
        else delete chooser;
        return nullptr;
    }
    CListEditor* list = chooser->List();
    list->Focus();
    // The press that opened the chooser goes on into it.
    chooser->TrackIntoRect(RECT{0, 0, 0, 0});
    return list;
}

// Writes the id only when it returns true, which takes a current item holding exactly 4 bytes.
bool ChosenId(CInputPane* popup, int32_t* id) {
    auto* list = dynamic_cast<CIconChooserList*>(popup);
    if (!list || !id) return false;
    int32_t value = 0;
    if (list->CurrentIndex() < 0 || list->GetData(&value, 4) != 4) return false;
    *id = value;
    return true;
}

}  // namespace

void InstallIconChooserHooks() { SetIconChooserHooks(IconChooserHooks{&OpenChooser, &ChosenId}); }

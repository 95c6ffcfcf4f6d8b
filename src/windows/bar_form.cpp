// Bar requests, the saved-record index of a bar, the bar form's window-facing defaults and the bar
// holders.
#include "windows/bar_form.h"

#include "runtime/objects/item_cache.h"
#include "windows/application.h"
#include "windows/pane_box.h"

namespace {

BarFormMakerProc gBarFormMaker = nullptr;

constexpr int16_t kLongValueType = 14;
// A bar's records: its state word and one record per saved box.
constexpr int32_t kRecordsPerBar = 64;

}  // namespace

void InitBarSpec(BarSpec* request, int32_t formId, int32_t position) {
    if (!request) return;
    *request = BarSpec();
    request->formId = formId;
    request->fromTemplate = 1;
    request->customisable = 1;
    request->edge = position == kBarStatus ? kEdgeBottom : position == kBarNavigation ? kEdgeFloating : kEdgeTop;
    request->position = position;
}

int32_t BarRecordBase(int32_t formId, bool shared) {
    if (shared) return 0;
    // (form id - 655) x 64 stays inside 32 bits for every 16-bit template id.
    const int64_t base = (static_cast<int64_t>(formId) - 655) * kRecordsPerBar;
    if (base < INT32_MIN / 2 || base > INT32_MAX / 2) return 0;
    return static_cast<int32_t>(base);
}

int32_t FindBarStateRecord(CItemCache* store, bool shared, int32_t position, int32_t formId) {
    const int32_t base = BarRecordBase(formId, shared);
    if (!store) return base;
    int32_t firstFree = -1;
    for (int32_t i = base; i < base + kRecordsPerBar; ++i) {
        int32_t state = 0;
        if (store->GetItemValue(kBarStateItem, i, &state, kLongValueType)) {
            if (((state >> 8) & 3) == position) return i;
        } else if (firstFree < 0) {
            firstFree = i;
        }
    }
    if (firstFree < 0) firstFree = base;
    store->SetItemValue(kBarStateItem, firstFree, (position << 8) | static_cast<int32_t>(kBarStateFromTemplate),
                        kLongValueType);
    return firstFree;
}

// ---------------------------------------------------------------------------------------------
// CBarForm

CBarForm::~CBarForm() {
    if (holder_) {
        if (auto* window = dynamic_cast<CTBWind*>(GetBarWindow())) window->ForgetBarSlot(holder_);
        holder_->form = nullptr;
        holder_ = nullptr;
    }
}

void CBarForm::GetBarSpec(BarSpec* request) {
    if (!request) return;
    request->formId = TemplateID();
    request->edge = edge_;
    request->sizeMode = sizeMode_;
}

void CBarForm::GetExtraMargin(int* dx, int* dy) {
    int x = 2, y = 2;
    switch (edge_) {
    case kEdgeTop: x = 10, y = 5; break;
    case kEdgeBottom: x = 10, y = 4; break;
    case kEdgeLeft: x = 5, y = 10; break;
    case kEdgeRight: x = 3, y = 10; break;
    default: break;
    }
    if (dx) *dx = x;
    if (dy) *dy = y;
}

void CBarForm::Notify(int32_t command) {
    // The target may have gone away since the bar was opened: only a live one is told.
    auto* target = reinterpret_cast<CCommandHandler*>(target_);
    if (target && IsHandlerAlive(target)) PostEvent(target, command, reinterpret_cast<intptr_t>(this));
}

void CBarForm::StoreState() {
    if (store_ && storeRecord_ >= 0)
        store_->SetItemValue(kBarStateItem, storeRecord_,
                             static_cast<int32_t>((savedState_ & ~0x300u) | (static_cast<uint32_t>(position_ & 3) << 8)),
                             kLongValueType);
}

void CBarForm::HideByUser() {
    savedState_ |= kBarStateHidden;
    savedStateChanged_ = true;
    StoreState();
    Notify(667);
    const int32_t hide = position_ == kBarTool ? 651 : position_ == kBarStatus ? 653 : position_ == kBarSecondary ? 666 : 0;
    if (!hide) return;
    if (auto* window = dynamic_cast<CCommandHandler*>(GetBarWindow())) PostEvent(window, hide, 1);
}

int CBarForm::RootHeight() {
    if (!root_) return 0;
    const RECT& b = root_->Bounds();
    return b.bottom - b.top;
}

int CBarForm::RootWidth() {
    if (!root_) return 0;
    const RECT& b = root_->Bounds();
    return b.right - b.left;
}

// ---------------------------------------------------------------------------------------------
// Holders

BarSlot::~BarSlot() {
    if (!form) return;
    CBarForm* f = form;
    if (auto* window = dynamic_cast<CTBWind*>(f->GetBarWindow())) window->ForgetBarSlot(this);
    form = nullptr;
    f->ForgetHolder();
    f->Dispose();
}

void BarSlot::ResizeBy(int dx, int dy) {
    if (form) form->ResizeBy(dx, dy);
}

void BarSlot::RefreshButtons(CMenuBar* state) {
    if (form) form->RefreshButtons(state);
}

void BarSlot::GetFrame(RECT* rect) const {
    if (!rect) return;
    *rect = RECT{0, 0, 0, 0};
    if (form) form->GetFrame(rect);
}

void BarSlot::SetFrame(const RECT& rect) {
    if (form) form->SetFrame(rect);
}

void BarSlot::MoveToEdge(int edge) {
    if (form) form->SetSide(edge);
}

void BarSlot::GetBarSpec(BarSpec* request) const {
    if (!request || !form) return;
    InitBarSpec(request, form->TemplateID(), form->Position());
    form->GetBarSpec(request);
}

void BarSlot::ShowProgress(int done, int total) {
    const StatusRecord record{0, done, total};
    SetPart(3, &record);
}

void BarSlot::SetPart(int part, const void* data) {
    if (form) form->SetPart(part, data);
}

void SetBarFormMaker(BarFormMakerProc maker) { gBarFormMaker = maker; }

CBarForm* MakeBarForm(int position, BarSlot* holder, intptr_t target) {
    return gBarFormMaker ? gBarFormMaker(position, holder, target) : nullptr;
}

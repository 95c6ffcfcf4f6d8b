// Bar requests, the saved-record index of a bar, the bar form's window-facing defaults and the bar
// holders.
#include "windows/bar_form.h"

#include "runtime/objects/item_cache.h"
#include "windows/application.h"
#include "windows/pane_box.h"

namespace {

// Null until SetBarFormMaker installs a maker; until then MakeBarForm yields no form.
BarFormMakerProc gBarFormMaker = nullptr;

constexpr int16_t kLongValueType = 14;
// A bar's records: its state word and one record per saved box.
constexpr int32_t kRecordsPerBar = 64;

}  // namespace

// Resets the whole request before filling it, so call this first and set other fields afterwards,
// as BarSlot::GetBarSpec does.
void InitBarSpec(BarSpec* request, int32_t formId, int32_t position) {
    if (!request) return;
    *request = BarSpec();
    request->formId = formId;
    request->fromTemplate = 1;
    request->customisable = 1;
    // Only the status and navigation positions have their own default edge; any other position
    // value falls through to the top.
    request->edge = position == kBarStatus ? kEdgeBottom : position == kBarNavigation ? kEdgeFloating : kEdgeTop;
    request->position = position;
}

namespace {
void Put32(uint8_t* at, int32_t v) {
    // Shifting the unsigned copy keeps negative ids well defined. The low byte goes first: 655
    // (0x28F) is stored as 8F 02 00 00.
    const auto u = static_cast<uint32_t>(v);
    at[0] = static_cast<uint8_t>(u), at[1] = static_cast<uint8_t>(u >> 8), at[2] = static_cast<uint8_t>(u >> 16),
    at[3] = static_cast<uint8_t>(u >> 24);
}
int32_t Get32(const uint8_t* at) {
    // The top byte is widened as unsigned because shifting it as an int could run into the sign
    // bit.
    return static_cast<int32_t>(at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24));
}
}  // namespace

// The caller must supply 24 writable bytes. ReadBarRecord relies on the same offsets, so change
// both together.
void WriteBarRecord(const BarSpec& request, uint8_t* record) {
    if (!record) return;
    Put32(record, request.formId);
    record[4] = request.zero;
    record[5] = request.fromTemplate;
    record[6] = request.customisable;
    record[7] = request.mainToolBar;
    Put32(record + 8, request.edge);
    Put32(record + 12, request.position);
    Put32(record + 16, request.sizeMode);
    Put32(record + 20, 0);  // the notification target lives only as long as the run
}

// Decodes into a local copy first, so on failure the caller's request keeps its old contents.
bool ReadBarRecord(const uint8_t* record, BarSpec* request) {
    if (!record || !request) return false;
    BarSpec r;
    r.formId = Get32(record);
    r.zero = record[4];
    r.fromTemplate = record[5];
    r.customisable = record[6];
    r.mainToolBar = record[7];
    r.edge = Get32(record + 8);
    r.position = Get32(record + 12);
    r.sizeMode = Get32(record + 16);
    // The record comes from the settings file: only values a bar can have are taken.
    if (r.edge < kEdgeTop || r.edge > kEdgeNone || r.position < 0 || r.position > 3 || r.sizeMode < 0 || r.sizeMode > 2)
        return false;
    *request = r;
    return true;
}

// Gives each form its own block of 64 record numbers: form 655 starts at 0, 656 at 64, and 654 at
// -64. Shared bars all use the block at 0.
int32_t BarRecordBase(int32_t formId, bool shared) {
    if (shared) return 0;
    // (form id - 655) x 64 stays inside 32 bits for every 16-bit template id.
    const int64_t base = (static_cast<int64_t>(formId) - 655) * kRecordsPerBar;
    // Staying within half the range leaves room for callers to add the block size without
    // overflow. An id outside it falls back to block 0.
    if (base < INT32_MIN / 2 || base > INT32_MAX / 2) return 0;
    return static_cast<int32_t>(base);
}

// Looks for the record whose bits 8 and 9 hold this position. When there is none it also writes a
// fresh one, so a lookup can change the store.
int32_t FindBarStateRecord(CItemCache* store, bool shared, int32_t position, int32_t formId) {
    const int32_t base = BarRecordBase(formId, shared);
    if (!store) return base;
    int32_t firstFree = -1;
    for (int32_t i = base; i < base + kRecordsPerBar; ++i) {
        int32_t state = 0;
        if (store->GetItemValue(kBarStateItem, i, &state, kLongValueType)) {
            if (((state >> 8) & 3) == position) return i;
        } else if (firstFree < 0) {
            // The scan goes on after the first gap because a matching record may still follow it.
            firstFree = i;
        }
    }
    // With all 64 records taken by other positions, the first one in the block is overwritten.
    if (firstFree < 0) firstFree = base;
    store->SetItemValue(kBarStateItem, firstFree, (position << 8) | static_cast<int32_t>(kBarStateFromTemplate),
                        kLongValueType);
    return firstFree;
}

// ---------------------------------------------------------------------------------------------
// CBarForm

CBarForm::~CBarForm() {
    // Unhooks both sides, so the window drops the slot and the surviving slot no longer points at
    // this form.
    if (holder_) {
        if (auto* window = dynamic_cast<CTBWind*>(GetBarWindow())) window->ForgetBarSlot(holder_);
        holder_->form = nullptr;
        holder_ = nullptr;
    }
}

// Fills in only three fields; the others keep what the caller put there.
void CBarForm::GetBarSpec(BarSpec* request) {
    if (!request) return;
    request->formId = TemplateID();
    request->edge = edge_;
    request->sizeMode = sizeMode_;
}

// Floating bars and those without an edge keep the margin of 2 by 2. Either pointer may be null.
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

// Replaces bits 8 and 9 of the saved state with the current position: state 0x105 at position 2 is
// stored as 0x205. The member savedState_ itself is unchanged.
void CBarForm::StoreState() {
    if (store_ && storeRecord_ >= 0)
        store_->SetItemValue(kBarStateItem, storeRecord_,
                             static_cast<int32_t>((savedState_ & ~0x300u) | (static_cast<uint32_t>(position_ & 3) << 8)),
                             kLongValueType);
}

void CBarForm::HideByUser() {
    // The hidden bit must be set before StoreState, which writes savedState_ out.
    savedState_ |= kBarStateHidden;
    savedStateChanged_ = true;
    StoreState();
    Notify(667);
    // A navigation bar has no hide command here, so only its target hears of the change.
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
    // The window is told while the form can still name it. The links between slot and form are
    // then cut before Dispose, since ~CBarForm would otherwise reach back into this dying slot.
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
    // A slot without a form reports the zero rectangle set above.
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
    // The defaults must come first: the form then replaces the edge guessed from the position with
    // its real one.
    InitBarSpec(request, form->TemplateID(), form->Position());
    form->GetBarSpec(request);
}

void BarSlot::ShowProgress(int done, int total) {
    // The record lives on the stack, so its pointer is valid only during the SetPart call.
    const StatusRecord record{0, done, total};
    SetPart(3, &record);
}

void BarSlot::SetPart(int part, const void* data) {
    if (form) form->SetPart(part, data);
}

void SetBarFormMaker(BarFormMakerProc maker) { gBarFormMaker = maker; }

// Returns null when no maker is installed, so callers must check the result.
CBarForm* MakeBarForm(int position, BarSlot* holder, intptr_t target) {
    return gBarFormMaker ? gBarFormMaker(position, holder, target) : nullptr;
}

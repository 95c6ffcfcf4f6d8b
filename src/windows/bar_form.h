// The window's side of its bars: the bar request that describes a bar to open, the bar form as a
// tool-bar window sees it (edge, position, state word, status parts, the bar commands), and the
// holder of one bar (BarSlot, StatusBarSlot) registered in the application's bar list. The bar
// forms themselves are made by the fields layer through the maker hook below.
#pragma once
#include <cstdint>

#include "windows/form.h"

class CItemCache;
class CMenuBar;
class BarSlot;

// Bar positions of a tool-bar window and the edges a bar form can sit on.
enum BarPosition : int { kBarTool = 0, kBarSecondary = 1, kBarNavigation = 2, kBarStatus = 3 };
enum BarEdge : int { kEdgeTop = 0, kEdgeBottom = 1, kEdgeLeft = 2, kEdgeRight = 3, kEdgeFloating = 4, kEdgePane = 5,
                     kEdgeNone = 6 };

// The state word of a bar (saved item 13315): bit 0 hidden by the user, bits 1-2 the button-size
// mode, bit 7 build from the template, bits 8-9 the position.
constexpr int32_t kBarStateItem = 13315;
constexpr uint32_t kBarStateHidden = 0x1;
constexpr uint32_t kBarStateFromTemplate = 0x80;

struct BarSpec {
    int32_t formId = 0;
    uint8_t zero = 0;
    uint8_t fromTemplate = 1;
    uint8_t customisable = 1;
    uint8_t mainToolBar = 0;
    int32_t edge = 0;
    int32_t position = 0;
    int32_t sizeMode = 0;
    intptr_t target = 0;  // the handler the bar posts its notifications to (a CCommandHandler*), or 0
};
void InitBarSpec(BarSpec* request, int32_t formId, int32_t position);
// The 24-byte record of a bar's placement request as the application stores it ('QNtp',
// little-endian fields in the request's order, the notification target written as 0); reading
// checks the edge, position and size mode.
constexpr int kBarRecordBytes = 24;
void WriteBarRecord(const BarSpec& request, uint8_t* record);
bool ReadBarRecord(const uint8_t* record, BarSpec* request);

// Where a bar's saved records start in a bar state store, and the record that holds its state word
// (made, with the position and the template flag, when the store has none yet).
int32_t BarRecordBase(int32_t formId, bool shared);
int32_t FindBarStateRecord(CItemCache* store, bool shared, int32_t position, int32_t formId);

class CBarForm : public CForm {
public:
    // A bar holds the window's controls, not its content: Save as Text leaves it out.
    CBarForm(BarSlot* holder, intptr_t target) : holder_(holder), target_(target) { SetTextExport(false); }
    ~CBarForm() override;

    // Builds the bar from a request: 0 or a status (-1 for a missing template).
    virtual int CreateFromSpec(int32_t barId, const BarSpec& request, CCommandHandler* handler, intptr_t other) = 0;
    // Fills form id, edge and button-size mode.
    virtual void GetBarSpec(BarSpec* request);
    // The margin added to the root box's size when the bar is placed (edge table).
    virtual void GetExtraMargin(int* dx, int* dy);
    virtual void SetSide(int edge) { edge_ = edge; }
    // Status parts (status bars only).
    virtual void SetPart(int, const void*) {}
    // Commands 659/660 and 677-679: the change of the root box's height.
    virtual int SetButtonLabels(bool) { return 0; }
    virtual int SetButtonSizeFromCommand(int32_t) { return 0; }
    // The user hid the bar: the state word records it and the window's hide command comes back.
    virtual void HideByUser();
    // The window's menus: the bar marks its own commands.
    virtual void MarkBarMenus() {}
    // Fills the bar from the saved items of a store; 0 or a status.
    virtual int LoadBarItems(CItemCache*, bool) { return 0; }
    virtual void RefreshButtons(CMenuBar*) {}
    // Customisation commands 671 and 672 and the focus command 3200.
    virtual int DoBarCommand(int32_t command) { return CForm::DoCommand(command); }

    int Edge() const { return edge_; }
    int Position() const { return position_; }
    void SetPosition(int position) { position_ = position; }
    int SizeMode() const { return sizeMode_; }
    BarSlot* Holder() const { return holder_; }
    void ForgetHolder() { holder_ = nullptr; }
    intptr_t Target() const { return target_; }
    void SetTarget(intptr_t target) { target_ = target; }
    bool Customisable() const { return customisable_; }
    void SetCustomisable(bool on) { customisable_ = on; }
    bool UserHideable() const { return userHideable_; }
    void SetUserHideable(bool on) { userHideable_ = on; }
    uint32_t SavedState() const { return savedState_; }
    void SetSavedState(uint32_t state) { savedState_ = state; }
    bool SavedStateChanged() const { return savedStateChanged_; }
    // The store the bar came from: the state word goes back there when the user changes it.
    void SetStateStore(CItemCache* store, int32_t record) {
        store_ = store;
        storeRecord_ = record;
    }
    // Posts a notification (664 or 667) to the notification target, with the bar as value.
    void Notify(int32_t command);
    // The root box's height (0 without one).
    int RootHeight();
    int RootWidth();

protected:
    void StoreState();

    BarSlot* holder_ = nullptr;
    intptr_t target_ = 0;
    int edge_ = 0;
    int position_ = 0;
    int sizeMode_ = 0;
    bool customisable_ = true;
    bool wraps_ = false;
    bool loaded_ = false;
    bool userHideable_ = true;
    bool savedStateChanged_ = false;
    uint32_t savedState_ = 0;
    CItemCache* store_ = nullptr;
    int32_t storeRecord_ = -1;
};

// The holder of one bar of a window; owned by the application's bar list, it owns its form.
class BarSlot {
public:
    BarSlot() = default;
    virtual ~BarSlot();
    BarSlot(const BarSlot&) = delete;
    BarSlot& operator=(const BarSlot&) = delete;

    virtual int DoCommand(int32_t) { return 0; }
    virtual void ResizeBy(int dx, int dy);
    // Refreshes the bar's buttons from a command state (null while bars are being edited).
    virtual void RefreshButtons(CMenuBar* state);
    virtual int Edge() const { return form ? form->Edge() : kEdgeNone; }
    virtual int Position() const { return form ? form->Position() : -1; }
    virtual int32_t TemplateId() const { return form ? form->TemplateID() : 0; }
    virtual void GetFrame(RECT* rect) const;
    virtual void SetFrame(const RECT& rect);
    // Moves the form to another edge.
    virtual void MoveToEdge(int edge);
    virtual void GetBarSpec(BarSpec* request) const;
    // Status operations: part 3 progress, and any part passed to the form.
    virtual void ShowProgress(int done, int total);
    virtual void SetPart(int part, const void* data);

    CBarForm* form = nullptr;
    int32_t barId = 0;
};

// The holder of a status bar: the same behaviour under its own table of operations.
class StatusBarSlot : public BarSlot {};

// The fields layer makes the bar form of a position (tool, secondary, navigation or status bar).
using BarFormMakerProc = CBarForm* (*)(int position, BarSlot* holder, intptr_t target);
void SetBarFormMaker(BarFormMakerProc maker);
CBarForm* MakeBarForm(int position, BarSlot* holder, intptr_t target);

// A status record: {kind, done, total}; kind 2 busy starts, 1 busy ends, 0 progress (part 3), or
// 1 show and 0 hide (part 5).
struct StatusRecord {
    int32_t kind;
    int32_t done;
    int32_t total;
};

// CTBWind's bars: opening them from requests and saved states, placing them on an edge and making
// room for them, removing them, moving the panes, status texts, progress and menu help, the
// Show/Hide menu items and the bar commands.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/resources/resource_chain.h"
#include "runtime/objects/item_cache.h"
#include "runtime/resource_hooks.h"
#include "windows/application.h"
#include "windows/bar_form.h"
#include "windows/menu_state.h"
#include "windows/tbwind.h"

namespace {

// Keeps the bars of one window in bars_, one holder for each position from 0 to 3, while the
// application's bar list keeps the holders alive. A request runs from OpenBar through
// CreateBarFromSpec, which adds the saved state, to CreateBarInSlot, which makes a new holder with
// its form or sets up the existing one again. OpenBar then places the form and has its owner make
// room through ArrangeBars. RemoveBarForm goes the other way: it forgets and releases the holder,
// then gives the room back. Status texts, progress and menu commands look the bar up by position
// and do without it when it is missing.
constexpr int kMostPanes = 100;
constexpr int16_t kLongValueType = 14;
constexpr int16_t kBarTextList = 1700;

// Null when the running application is not a CFrameApplication, so callers test the result before
// using the bar list.
CFrameApplication* FrameApp() { return dynamic_cast<CFrameApplication*>(gApplication); }

// Releases a holder: through the bar list when it is registered there, else directly.
void ReleaseSlot(BarSlot* slot) {
    if (!slot) return;
    CFrameApplication* app = FrameApp();
    // The lookup must give back this very holder. One that was never added, or whose id finds
    // another holder, is deleted directly, so no other bar is taken off the list by mistake.
    if (app && slot->barId && app->FindBar(slot->barId) == slot) app->RemoveBar(slot->barId);
    else delete slot;
}

bool IsBarForm(CView* view) { return view && view->IsClass(45); }

// The child panes of a window that are not bars, at most 100.
std::vector<CWin*> ContentPanes(CView* window) {
    std::vector<CWin*> panes;
    // The limit counts collected panes, not visited children: bars and other views passed over on
    // the way do not use it up.
    for (CView* c = window->FirstChild(); c && static_cast<int>(panes.size()) < kMostPanes; c = c->NextSibling()) {
        if (!c->IsPane() || IsBarForm(c)) continue;
        if (auto* w = dynamic_cast<CWin*>(c)) panes.push_back(w);
    }
    return panes;
}

void ToPString(const std::string& text, unsigned char* out) {
    // Builds a length byte followed by the characters, without a terminator, so out needs up to
    // 256 bytes. A text of 300 bytes is cut to 255.
    const size_t n = std::min<size_t>(text.size(), 255);
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out + 1, text.data(), n);
}

}  // namespace

CTBWind::~CTBWind() {
    // The holders live in the application's bar list; this window's bars go with it.
    for (int i = 0; i < 4; ++i) {
        BarSlot* slot = bars_[i];
        // Cleared before the release, so that bars_ does not hold a pointer to a holder being
        // deleted.
        bars_[i] = nullptr;
        ReleaseSlot(slot);
    }
    if (barId_) {
        if (CFrameApplication* app = FrameApp()) app->RemoveBar(barId_);
        barId_ = 0;
    }
}

CBarForm* CTBWind::GetBarForm(int position) const {
    // Position 5 is read as 0, the same mapping DoCommand applies to currentBar_. The result is
    // null both for a missing holder and for a holder without a form.
    if (position == 5) position = 0;
    BarSlot* slot = GetBar(position);
    return slot ? slot->form : nullptr;
}

void CTBWind::ForgetBarSlot(BarSlot* slot) {
    for (BarSlot*& s : bars_)
        if (s == slot) s = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Opening

BarSlot* CTBWind::OpenBar(CItemCache* store, bool shared, bool customisable, int32_t formId, int position,
                          CView* handler, intptr_t target, intptr_t other) {
    if (formId <= 0 || position < 0 || position > 3) return nullptr;
    CBarForm* existing = GetBarForm(position);
    // Measured before CreateBarFromSpec, which sets up an existing form again in place; afterwards
    // the old height could no longer be read.
    const int oldRootHeight = existing ? existing->RootHeight() : 0;
    BarSpec request;
    InitBarSpec(&request, formId, position);
    request.customisable = customisable ? 1 : 0;
    request.mainToolBar = position == kBarTool ? 1 : 0;
    request.sizeMode = position == kBarSecondary ? 2 : 0;
    request.target = target;
    // A tool bar the user docked elsewhere comes back on that edge.
    if (position == kBarTool)
        if (CFrameApplication* app = FrameApp()) {
            uint8_t record[kBarRecordBytes] = {};
            // The request in record form is what LoadBarState receives, and the same buffer is
            // read back as the saved placement. Only the edge is taken over, and only for the same
            // form and a top or bottom edge; all else stays as requested.
            WriteBarRecord(request, record);
            if (app->LoadBarState(record)) {
                BarSpec saved;
                if (ReadBarRecord(record, &saved) && saved.formId == formId &&
                    (saved.edge == kEdgeTop || saved.edge == kEdgeBottom))
                    request.edge = saved.edge;
            }
        }
    if (!handler) handler = this;
    // Noted before the bar is made and kept even if creation gives null because the saved state
    // hides it. UpdateMenus relies on this to offer the Show item for a bar that is not open.
    SetBarFormID(position, formId);
    BarSlot* slot = CreateBarFromSpec(store, shared, &request, handler, other);
    if (!slot || !slot->form) return nullptr;
    CBarForm* form = slot->form;
    if (!existing) {
        RECT area{};
        handler->GetLocalClientRect(&area);
        PlaceBar(form, area);
        // The height is read from the placed frame, not from RootHeight, because PlaceBar adds the
        // form's extra margin.
        RECT bounds{};
        form->GetFrame(&bounds);
        handler->ArrangeBars(form->Edge(), bounds.bottom - bounds.top);
        const int at = form->Position();
        // CreateBarInSlot leaves a new holder out of bars_; it is entered here, under the position
        // the form itself reports, checked because it is used as an index.
        if (at >= 0 && at <= 3) bars_[at] = slot;
        // Painted with the window's next paint, not here: a window just opened gets its bars one
        // after the other, and painting between them made its pixels again at every bar's resize.
        form->Invalidate();
        if (CFrameApplication* app = FrameApp()) app->RefreshBars();
    } else if (position <= kBarSecondary) {
        // A bar that was already open only passes on its difference: going from 30 to 36 pixels
        // lowers its bottom by 6 and asks its parent for 6 more. A smaller bar gives a negative
        // change and returns room.
        const int change = form->RootHeight() - oldRootHeight;
        RECT bounds{};
        form->GetFrame(&bounds);
        bounds.bottom += change;
        form->SetFrame(bounds);
        if (CView* owner = form->GetParent()) owner->ArrangeBars(form->Edge(), change);
    }
    return slot;
}

// Works on the caller's request in place: size mode and template flag from the saved state replace
// those set by OpenBar. Without a store there is no saved state to consult, and the form is marked
// as not hideable by the user.
BarSlot* CTBWind::CreateBarFromSpec(CItemCache* store, bool shared, BarSpec* request, CView* handler, intptr_t other) {
    if (!request) return nullptr;
    if (!store) {
        BarSlot* slot = CreateBarInSlot(*request, handler, other);
        if (slot && slot->form) slot->form->SetUserHideable(false);
        return slot;
    }
    const int32_t record = FindBarStateRecord(store, shared, request->position, request->formId);
    int32_t state = 0;
    store->GetItemValue(kBarStateItem, record, &state, kLongValueType);
    // A hidden state also closes a bar already open at this position. The null result ends OpenBar
    // before any placing.
    if (state & kBarStateHidden) {
        RemoveBarAt(request->position);
        return nullptr;
    }
    // Bits 1 and 2 of the state hold the size mode: a state of 4 gives 2, a state of 6 gives 3.
    request->sizeMode = (state >> 1) & 3;
    request->fromTemplate = (state & kBarStateFromTemplate) ? 1 : 0;
    bool hasItems = false;
    if (request->position <= kBarNavigation) {
        const int32_t base = BarRecordBase(request->formId, shared);
        // Looks through 64 item numbers from the base and stops at the first command stored for
        // this position. An item without a stored position counts as position 0.
        for (int32_t i = base; i < base + 64 && !hasItems; ++i) {
            int32_t command = 0, at = 0;
            if (!store->GetItemValue(13303, i, &command, 14)) continue;
            if (!store->GetItemValue(13309, i, &at, 14)) at = 0;
            hasItems = at == request->position;
        }
    }
    BarSlot* slot = CreateBarInSlot(*request, handler, other);
    if (!slot || !slot->form) return slot;
    slot->form->SetStateStore(store, record);
    // Stored items fill the bar when at least one belongs to this position; otherwise the form
    // only receives the state number.
    if (hasItems) slot->form->LoadBarItems(store, shared);
    else slot->form->SetSavedState(static_cast<uint32_t>(state));
    return slot;
}

BarSlot* CTBWind::CreateBarInSlot(const BarSpec& request, CView* handler, intptr_t other) {
    if (!hwnd_) return nullptr;
    const int position = request.position;
    if (position < 0 || position > 3) return nullptr;
    if (!handler) handler = this;
    BarSlot* slot = bars_[position];
    // An open bar keeps its holder and bar id. Its frame is read first and set back after the form
    // is built again, so that OpenBar can apply the height difference itself.
    if (slot && slot->form) {
        CBarForm* form = slot->form;
        RECT bounds{};
        form->GetFrame(&bounds);
        form->SetTarget(request.target);
        form->SetCustomisable(request.customisable != 0);
        form->CreateFromSpec(slot->barId, request, handler, other);
        form->SetFrame(bounds);
        return slot;
    }
    CFrameApplication* app = FrameApp();
    if (!app) return nullptr;
    slot = position == kBarStatus ? new StatusBarSlot() : new BarSlot();
    CBarForm* form = MakeBarForm(position, slot, request.target);
    if (!form) {
        delete slot;
        return nullptr;
    }
    form->SetCustomisable(request.customisable != 0);
    // The id must be set before AddBar, since the application finds and removes holders by it.
    slot->barId = app->GetNextBarId();
    slot->form = form;
    // Until AddBar succeeds the holder belongs to this method and is deleted here; from then on it
    // has to go through RemoveBar.
    if (!app->AddBar(slot)) {
        delete slot;
        return nullptr;
    }
    if (form->CreateFromSpec(slot->barId, request, handler, other) != 0) {
        app->RemoveBar(slot->barId);  // deletes the holder and its form
        return nullptr;
    }
    return slot;
}

// Stretches the bar along its edge and takes the thickness from the root size plus the extra
// margin. In an area of 400 by 300 from the origin, a height of 30 gives 0 to 30 at the top and
// 270 to 300 at the bottom. Floating bars and empty areas leave the frame untouched.
void CTBWind::PlaceBar(CBarForm* form, const RECT& area) {
    if (!form || form->Edge() == kEdgeFloating) return;
    if (area.right <= area.left || area.bottom <= area.top) return;
    int dx = 0, dy = 0;
    form->GetExtraMargin(&dx, &dy);
    const int w = form->RootWidth() + dx, h = form->RootHeight() + dy;
    RECT r = area;
    switch (form->Edge()) {
    case kEdgeTop: r = RECT{area.left, area.top, area.right, area.top + h}; break;
    case kEdgeBottom: r = RECT{area.left, area.bottom - h, area.right, area.bottom}; break;
    case kEdgeLeft: r = RECT{area.left, area.top, area.left + w, area.bottom}; break;
    // A right bar lies outside the area, one pixel beyond it: with the area's right at 400 and a
    // width of 50 it spans 401 to 451. RemoveBarForm accordingly narrows the window when such a
    // bar goes.
    case kEdgeRight: r = RECT{area.right + 1, area.top, area.right + 1 + w, area.bottom}; break;
    default: break;
    }
    form->SetFrame(r);
}

// ---------------------------------------------------------------------------------------------
// Room for the bars

void CTBWind::ArrangeBars(int edge, int delta) {
    // Room comes from changing the window's own height, not from shrinking its panes: a positive
    // delta makes the window taller, a negative one gives the height back.
    if (edge == kEdgeFloating || edge == kEdgeNone) return;
    std::vector<CWin*> panes = ContentPanes(this);
    std::vector<int16_t> saved;
    for (CWin* pane : panes) {
        int16_t h = 0, v = 0;
        pane->GetSizing(&h, &v);
        saved.push_back(v);
        // This vertical sizing applies only during the SetFrame below and depends on the edge. The
        // former value is saved first, in the same order as the panes, for the loop at the end.
        pane->SetSizing(h, edge == kEdgeTop ? 4 : 3);
    }
    if (delta) {
        RECT frame{};
        GetFrame(&frame);
        frame.bottom += delta;
        SetFrame(frame);
    }
    for (size_t i = 0; i < panes.size(); ++i) {
        int16_t h = 0, v = 0;
        // The horizontal sizing is read afresh and handed back as it is; only the vertical one was
        // replaced.
        panes[i]->GetSizing(&h, &v);
        panes[i]->SetSizing(h, saved[i]);
    }
}

void CTBWind::MovePanes(int dx, int dy, bool redraw) {
    if (!dx && !dy) return;
    std::vector<CWin*> panes = ContentPanes(this);
    std::vector<std::pair<RECT, CWin*>> order;
    for (CWin* pane : panes) {
        RECT f{};
        pane->GetFrame(&f);
        // All frames are collected before the first move, so the sort and the new positions work
        // from the old layout.
        order.emplace_back(f, pane);
    }
    // The pane moved first never lands on one still to move.
    std::sort(order.begin(), order.end(), [dx, dy](const auto& a, const auto& b) {
        // A vertical move decides the order even when there is a horizontal one too. With dy at
        // -30 the topmost pane goes first, with dy at 30 the lowest.
        if (dy < 0) return a.first.top < b.first.top;
        if (dy > 0) return a.first.bottom > b.first.bottom;
        if (dx < 0) return a.first.left < b.first.left;
        return a.first.right > b.first.right;
    });
    for (auto& [frame, pane] : order) {
        RECT f = frame;
        f.left += dx;
        f.right += dx;
        f.top += dy;
        f.bottom += dy;
        pane->SetFrame(f);
        if (redraw) pane->Invalidate();
    }
    if (CBarForm* status = GetBarForm(kBarStatus)) status->Invalidate();
}

void CTBWind::RemoveBarAt(int position) {
    if (CBarForm* form = GetBarForm(position)) RemoveBarForm(form);
}

void CTBWind::RemoveBarForm(CBarForm* form) {
    if (!form) return;
    // Edge, parent and frame are read now because the release below deletes the form.
    const int edge = form->Edge();
    CView* owner = form->GetParent();
    RECT old{};
    form->GetFrame(&old);
    const int height = old.bottom - old.top, width = old.right - old.left;
    BarSlot* slot = form->Holder();
    if (slot) {
        // Must come before the release, or bars_ would keep a pointer to the deleted holder.
        ForgetBarSlot(slot);
        ReleaseSlot(slot);  // deletes the holder and the form
    } else {
        form->Dispose();
    }
    if (owner) owner->InvalidateRect(old);
    // Only a bar directly in this window has its room taken back here; for another owner the old
    // area is merely invalidated.
    if (owner == this) {
        const bool maximised = hwnd_ && IsZoomed(hwnd_);
        if (edge == kEdgeTop || edge == kEdgeBottom) {
            // A maximised window keeps its size, so the panes grow by the bar's height instead,
            // and after a top bar they also move up into its place.
            if (maximised) {
                std::vector<CWin*> panes = ContentPanes(this);
                for (CWin* pane : panes) pane->ResizeBy(0, height);
                // A second pass, so that scroll bars are adjusted only when all the panes have
                // their new height.
                for (CWin* pane : panes) pane->AdjustScrollBars();
                if (edge == kEdgeTop) MovePanes(0, -height, true);
            } else {
                ArrangeBars(edge, -height);
            }
        } else if (edge == kEdgeRight) {
            RECT frame{};
            GetFrame(&frame);
            frame.right -= width;
            SetFrame(frame);
            if (CBarForm* status = GetBarForm(kBarStatus)) {
                RECT area{}, bar{};
                GetClientScreenRect(&area);
                GetLocalClientRect(&area);
                status->GetFrame(&bar);
                const int h = bar.bottom - bar.top;
                // The status bar keeps its height and is fitted to the bottom of the narrowed
                // client area.
                status->SetFrame(RECT{area.left, area.bottom - h, area.right, area.bottom});
            }
        }
    }
    // Invalidated again because the layout may have changed since the first call.
    if (owner) owner->InvalidateRect(old);
}

void CTBWind::CloseBar(CBarForm* form, bool fromUser) {
    if (!form) return;
    if (fromUser) form->HideByUser();
    else RemoveBarForm(form);
}

// With sign 1 the rectangle grows by the bars, with -1 it shrinks. Only bottom and right move: a
// status bar of 20 and a top tool bar of 30 turn a bottom of 300 into 350. A floating tool bar
// changes nothing.
void CTBWind::AdjustRectForBars(RECT* rect, int sign) {
    if (!rect) return;
    if (CBarForm* status = GetBarForm(kBarStatus)) {
        RECT b{};
        status->GetFrame(&b);
        rect->bottom += sign * (b.bottom - b.top);
    }
    if (CBarForm* tool = GetBarForm(kBarTool)) {
        RECT b{};
        tool->GetFrame(&b);
        if (tool->Edge() == kEdgeTop || tool->Edge() == kEdgeBottom) rect->bottom += sign * (b.bottom - b.top);
        else if (tool->Edge() == kEdgeLeft || tool->Edge() == kEdgeRight) rect->right += sign * (b.right - b.left);
    }
}

int CTBWind::GetIdealRect(RECT* rect) {
    const int ok = GetIdealContentRect(rect);
    // The bars are added only to a rectangle that was really computed; on failure it is left as
    // the content call left it.
    if (ok) AdjustRectForBars(rect, 1);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Status texts, progress and menu help

int CTBWind::SetStatusText(int part, const void* data) {
    BarSlot* slot = GetBar(kBarStatus);
    // The 0 tells ShowMenuHelp and SetHelpText to send their text to the application instead.
    if (!slot || !slot->form) return 0;
    slot->SetPart(part, data);
    return 1;
}

void CTBWind::ShowProgress(int done, int total) {
    if (BarSlot* slot = GetBar(kBarStatus); slot && slot->form) slot->ShowProgress(done, total);
    else CWind::ShowProgress(done, total);
}

void CTBWind::ClearProgress() {
    // In the status bar a total of -1 stands for the end of progress.
    if (BarSlot* slot = GetBar(kBarStatus); slot && slot->form) slot->ShowProgress(0, -1);
    else CWind::ClearProgress();
}

void CTBWind::SetBusy(int on) {
    // The base class is told in either case; the status bar's part 3 is additional, with 2 while
    // busy and 1 otherwise.
    CWind::SetBusy(on);
    if (BarSlot* slot = GetBar(kBarStatus); slot && slot->form) {
        const StatusRecord record{on ? 2 : 1, 0, 0};
        slot->SetPart(3, &record);
    }
}

void CTBWind::ShowMenuHelp(int32_t command, const char* itemName) {
    // Repeated calls for the same command do nothing. SetHelpText stores -1 here, so that help for
    // a command shown before it is written again.
    if (command == lastHelpCommand_) return;
    lastHelpCommand_ = command;
    std::string help;
    // Commands 0 and 999 have no help text, so only the item name, or an empty text, is shown.
    if (command != 0 && command != 999) {
        int64_t c = command;
        // The Control forms of commands 141 and 142 have their own help texts.
        if (command < 0 && ((command & 0x7fffffff) == 141 || (command & 0x7fffffff) == 142))
            c = 500 + (command & 0x7fffffff);
        // Help texts lie in lists of 16, counted from 22400. Command 650 gives 23050, which is
        // list 1440, string 11; the Control form of 141 becomes 641 and gives list 1440, string 2.
        // The 64-bit sum cannot overflow for any 32-bit command.
        const int64_t n = c + 22400;
        // A number below zero, or a list beyond the 16-bit range, leaves the help empty.
        if (n >= 0 && n / 16 <= 32767) HookedListString(static_cast<int16_t>(n / 16), static_cast<int>(n % 16) + 1, &help);
    }
    std::string text = itemName ? std::string(itemName) + help : help;
    unsigned char p[256];
    ToPString(text, p);
    if (!SetStatusText(4, p) && gApplication) gApplication->ShowStatusText(4, p);
}

void CTBWind::SetHelpText(const char* text) {
    lastHelpCommand_ = -1;
    unsigned char p[256];
    ToPString(text ? text : "", p);
    if (!SetStatusText(4, p) && gApplication) gApplication->ShowStatusText(4, p);
}

// ---------------------------------------------------------------------------------------------
// Menus and commands

void CTBWind::SetShowHideItem(bool open, int32_t showCommand, int32_t hideCommand, int kind) {
    if (!gMenuBar) return;
    // The pair shares one menu item: an open bar offers Hide, a closed one Show. If the offered
    // command is already in the menu it is only enabled; if neither is there, nothing is added.
    const int32_t offered = open ? hideCommand : showCommand;
    const int32_t other = open ? showCommand : hideCommand;
    if (gMenuBar->HasItem(offered)) {
        gMenuBar->EnableItem(offered);
        return;
    }
    if (!gMenuBar->HasItem(other)) return;
    std::string text;
    unsigned char p[256];
    // The string catalogue is asked by command number first. Otherwise the bar text list serves,
    // with Show at kind and Hide right after it: 1 and 2 for the tool bar, 3 and 4 for the status
    // bar.
    if (GetCatalogString(p, 255, offered)) text.assign(reinterpret_cast<const char*>(p + 1), p[0]);
    else HookedListString(kBarTextList, open ? kind + 1 : kind, &text);
    gMenuBar->ReplaceItem(other, offered, text);
    gMenuBar->EnableItem(offered);
}

void CTBWind::UpdateMenus() {
    if (gMenuBar) gMenuBar->EnableItem(786);
    // Tests the remembered form id, not the open form, so a window whose tool bar is closed still
    // gets its Show item.
    if (GetBarFormID(kBarTool)) {
        CBarForm* tool = GetBarForm(kBarTool);
        if (tool) tool->MarkBarMenus();
        if (tool && gMenuBar && tool->Edge() <= kEdgeBottom) gMenuBar->EnableItem(676);
        SetShowHideItem(tool != nullptr, 650, 651, 1);
    }
    if (GetBarFormID(kBarStatus)) {
        CBarForm* status = GetBarForm(kBarStatus);
        // A status bar made without a state store is not hideable and gets no Hide item; a missing
        // one still gets Show.
        if (!status || status->UserHideable()) SetShowHideItem(status != nullptr, 652, 653, 3);
    }
    CWind::UpdateMenus();
}

// Expects the form to have its new height already, with change as the difference. The bar is
// placed again at the new thickness, then its owner makes or takes back the room; a change of 0
// does nothing.
void CTBWind::BarHeightChanged(CBarForm* form, int change) {
    if (!form || !change) return;
    CView* owner = form->GetParent();
    if (!owner) return;
    RECT area{};
    owner->GetLocalClientRect(&area);
    PlaceBar(form, area);
    owner->ArrangeBars(form->Edge(), change);
}

int CTBWind::DoCommand(int32_t command) {
    const int current = currentBar_ == 5 ? 0 : currentBar_;
    switch (command) {
    case 651:
        // An event value of 0 closes the bar as a user action through HideByUser; any other value
        // removes it outright.
        if (CBarForm* form = GetBarForm(current)) CloseBar(form, gEventValue == 0);
        currentBar_ = 5;
        return 1;
    case 653:
        if (CBarForm* form = GetBarForm(kBarStatus)) CloseBar(form, gEventValue == 0);
        return 1;
    case 666:
        if (CBarForm* form = GetBarForm(kBarSecondary)) {
            CView* owner = form->GetParent();
            RECT b{};
            form->GetFrame(&b);
            const bool remove = gEventValue != 0;
            // Owner and frame were read above because removal deletes the form. CTBWind's
            // ArrangeBars ignores kEdgeNone, so the call below matters only for an owner with its
            // own handling; this window has already taken its room back in RemoveBarForm.
            CloseBar(form, !remove);
            if (remove && owner) owner->ArrangeBars(kEdgeNone, -(b.bottom - b.top));
        }
        return 1;
    case 659:
    case 660:
        // SetButtonLabels returns the change in height, which goes straight on to the layout; 660
        // passes true, 659 false.
        if (CBarForm* form = GetBarForm(current)) BarHeightChanged(form, form->SetButtonLabels(command == 660));
        return 1;
    case 671:
        if (gEventValue == 0) {
            if (CBarForm* form = GetBarForm(current)) form->DoBarCommand(671);
        } else if (CFrameApplication* app = FrameApp()) {
            // A dynamic button's customisation is the customising palette.
            app->OpenToolbarCustomiser();
        }
        return 1;
    case 672:
        if (CBarForm* form = GetBarForm(current)) form->DoBarCommand(672);
        return 1;
    case 677:
    case 678:
    case 679:
        if (CBarForm* form = GetBarForm(current)) BarHeightChanged(form, form->SetButtonSizeFromCommand(command));
        return 1;
    case 3200:
        if (CBarForm* form = GetBarForm(kBarTool)) form->DoBarCommand(3200);
        return 1;
    case 645:
    case 646:
        DockToolBar(command == 645 ? kEdgeTop : kEdgeBottom);
        return 1;
    case 647:
    case 648:
        // Side bars get no room: the system docks bars at the top and bottom only.
        return 1;
    case 676:
        TrackDockingDrag();
        return 1;
    default:
        return CWind::DoCommand(command);
    }
}

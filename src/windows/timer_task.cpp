// Timer tasks in one list sorted by due tick, run from idle time; the hover help and splash
// windows built on them; the handle data item.
#include "windows/timer_task.h"

#include <algorithm>
#include <cstring>

#include "diagnostics/base/clock.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/input.h"
#include "runtime/resource_hooks.h"
#include "windows/application.h"
#include "windows/window_utils.h"

// Runs timed tasks from idle time and builds the hover help and splash windows on them. Tasks sit
// in one list sorted by due tick, and RunDueTasks takes them from the head, calls Run and
// schedules them again by the returned delay. The hover window is driven by a task that polls its
// state, while ShowFor sets that state from outside. The splash window's task starts only in Open
// and ends by posting a command. The handle data item at the end is separate and owns one memory
// handle.
CHoverHelpWind* gHoverHelp = nullptr;
CSplashWind* gSplash = nullptr;

uint32_t FrameworkTicks() { return TickCount(); }

namespace {
CTimerTask* gHead = nullptr;
bool gRunning = false;
CTimerTask* gRunningTask = nullptr;
// Set by Unschedule when the task being run takes itself off the list or is destroyed. RunDueTasks
// reads this flag instead of the task, whose memory may be gone by then.
bool gRunningTaskRemoved = false;
int32_t gLiveDataItems = 0;
}  // namespace

// A new task has due 0, so putting it at the head keeps the list sorted and makes it run on the
// next pass unless it is scheduled or unscheduled first.
CTimerTask::CTimerTask() {
    next_ = gHead;
    if (gHead) gHead->previous_ = this;
    gHead = this;
    listed_ = true;
}

CTimerTask::~CTimerTask() { Unschedule(); }

void CTimerTask::Unschedule() {
    // This comes before the listed_ test so that a running task is marked as removed even when it
    // has already left the list.
    if (this == gRunningTask) gRunningTaskRemoved = true;
    if (!listed_) return;
    if (previous_) previous_->next_ = next_;
    else gHead = next_;
    if (next_) next_->previous_ = previous_;
    previous_ = next_ = nullptr;
    listed_ = false;
}

bool CTimerTask::IsScheduled(const CTimerTask* task) { return task && task->listed_; }

// The task must be off the list on entry, which ScheduleIn ensures by calling Unschedule first.
// With due ticks 10, 20, 20 and 30 in the list, a new 20 goes between the second 20 and the 30.
void CTimerTask::InsertInOrder() {
    // after every task due at or before this one, so equal ticks keep the scheduling order
    CTimerTask* before = nullptr;
    CTimerTask* at = gHead;
    while (at && at->due_ <= due_) {
        before = at;
        at = at->next_;
    }
    previous_ = before;
    next_ = at;
    if (before) before->next_ = this;
    else gHead = this;
    if (at) at->previous_ = this;
    listed_ = true;
}

void CTimerTask::ScheduleIn(int32_t ticks) {
    // Unschedule below marks a running task as removed, so a plain reschedule from inside Run has
    // to clear that mark again; RunDueTasks then schedules the task by Run's return value. If Run
    // called Unschedule first, the mark stays and the due tick set here stands.
    bool wasRunning = this == gRunningTask && !gRunningTaskRemoved;
    Unschedule();
    if (wasRunning) gRunningTaskRemoved = false;
    due_ = FrameworkTicks() + static_cast<uint32_t>(ticks);
    InsertInOrder();
}

void RunDueTasks() {
    // Run may lead back here, for instance through a nested message loop; the inner call returns
    // at once.
    if (gRunning) return;
    gRunning = true;
    // The time is read once per pass. As the loop reschedules a task at least one tick ahead, that
    // task is not due again in the same pass and the loop can end.
    uint32_t now = FrameworkTicks();
    while (gHead && gHead->due_ <= now) {
        CTimerTask* task = gHead;
        gRunningTask = task;
        gRunningTaskRemoved = false;
        int32_t next = task->Run();
        bool removed = gRunningTaskRemoved;
        gRunningTask = nullptr;
        if (removed) break;  // the task removed or destroyed itself: later ones run next pass
        // a task that rescheduled itself from Run keeps its new place only when it is later
        task->ScheduleIn(std::max<int32_t>(1, next));
    }
    gRunning = false;
}

// ---------------------------------------------------------------------------------------------
// Hover help

CHoverHelpWind::CHoverHelpWind() {
    task_.owner = this;
    rememberPlacement_ = false;
}

CHoverHelpWind::~CHoverHelpWind() {
    gKeepActive = false;
    task_.Unschedule();
    if (gHoverHelp == this) gHoverHelp = nullptr;
}

int CHoverHelpWind::CreateHover() {
    RECT rect{0, 0, 100, 20};
    int status = Create(0x444, &rect, gApplication, 5421, -1, nullptr, nullptr);
    if (status) return status;
    ShowWindow(hwnd_, SW_HIDE);
    activatable_ = false;
    return 0;
}

// Checks that the owner still exists and is active and that the pointer is inside the trigger
// rectangle, both in screen coordinates. On failure it also empties trigger_, so that ShowFor
// accepts the same rectangle again later.
bool CHoverHelpWind::StillOver() {
    auto* owner = dynamic_cast<CView*>(ResolveHandlerRef(owner_));
    POINT p{};
    GetCursorPos(&p);
    if (owner && IsWindowAlive(owner) && owner->IsActive() && PointInRect(p.x, p.y, trigger_)) return true;
    HideHelp();
    trigger_ = RECT{0, 0, 0, 0};
    return false;
}

void CHoverHelpWind::HideHelp() {
    if (hwnd_ && IsWindowVisible(hwnd_)) {
        gKeepActive = false;
        ShowWindow(hwnd_, SW_HIDE);
    }
    state_ = 0;
}

// Called every 15 ticks or later by the task. State 0 is hidden, 1 shown at once, 2 waiting for
// the delay and 3 shown after it. Polled at 15, 30 and 45 ticks, a waiting help appears at 45, the
// first value above 42. Only state 3 times out; state 1 lasts until StillOver fails or ShowFor
// changes it.
void CHoverHelpWind::Tick() {
    if (state_ == 0) return;
    if (!StillOver()) return;
    uint32_t elapsed = FrameworkTicks() - stateSince_;
    if (state_ == 2 && elapsed > 42) {
        if (hwnd_) {
            ::InvalidateRect(hwnd_, nullptr, TRUE);
            ShowWindow(hwnd_, SW_SHOWNA);
            UpdateWindow(hwnd_);
        }
        stateSince_ = FrameworkTicks();
        state_ = 3;
    } else if (state_ == 3 && elapsed > 400) {
        // trigger_ is kept here, so further ShowFor calls with the same rectangle return early and
        // the expired help does not come back while the pointer rests there.
        HideHelp();
    }
}

void CHoverHelpWind::ShowFor(CView* owner, const RECT* rect, const char* text, int length, int x, int y,
                             bool delayed, const RECT* textRect) {
    if (!rect || !text || length <= 0 || !owner) {
        HideHelp();
        trigger_ = RECT{0, 0, 0, 0};
        return;
    }
    POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
    owner->LocalToScreen(&a);
    owner->LocalToScreen(&b);
    RECT trigger{a.x, a.y, b.x, b.y};
    // Repeated calls for the same rectangle, as on mouse moves, must not restart the delay or
    // repaint the window.
    if (memcmp(&trigger, &trigger_, sizeof trigger) == 0) return;
    bool visible = hwnd_ && IsWindowVisible(hwnd_);
    // When help is already on screen, moving on to another trigger shows the new text without a
    // second wait.
    if (visible) delayed = false;
    trigger_ = trigger;
    owner_ = MakeHandlerRef(owner);
    text_.assign(text, static_cast<size_t>(length));
    RECT box{};
    if (textRect) {
        POINT ta{textRect->left, textRect->top}, tb{textRect->right, textRect->bottom};
        owner->LocalToScreen(&ta);
        owner->LocalToScreen(&tb);
        box = RECT{ta.x - 4, ta.y, tb.x + 4, tb.y};
    } else {
        // Text wraps at 200 pixels. Text measuring 120 by 13 gives a box of 128 by 14, and for the
        // point (300, 400) it runs from (305, 420) to (433, 434). Without a device context the
        // width stays 200 and the height becomes 14.
        RECT measure{0, 0, 200, 0};
        HDC dc = hwnd_ ? GetDC(hwnd_) : nullptr;
        if (dc) {
            DrawTextUtf8(dc, text_.c_str(), static_cast<int>(text_.size()), &measure, DT_CALCRECT | DT_WORDBREAK);
            ReleaseDC(hwnd_, dc);
        }
        int w = measure.right - measure.left + 8, h = std::max<int>(measure.bottom - measure.top, 14);
        box = RECT{x + 5, y + 20, x + 5 + w, y + 20 + h};
        RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        FitRectInArea(&box, screen, false, this);
    }
    if (hwnd_) {
        DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
        DWORD ex = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
        // box is the wanted client area; the window rectangle has to be larger by the borders its
        // styles bring.
        RECT frame = box;
        AdjustWindowRectEx(&frame, style, FALSE, ex);
        SetWindowPos(hwnd_, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (delayed) {
        // StillOver reads trigger_ and owner_, so both are set before this. If the pointer has
        // already left, it resets the state and no wait begins.
        if (StillOver()) {
            if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
            stateSince_ = FrameworkTicks();
            state_ = 2;
        }
    } else if (hwnd_) {
        ::InvalidateRect(hwnd_, nullptr, TRUE);
        ShowWindow(hwnd_, SW_SHOWNA);
        state_ = 1;
        UpdateWindow(hwnd_);
    }
}

void CHoverHelpWind::Draw(const RECT&) {
    HDC dc = GetDrawingContext();
    if (!dc || !hwnd_) return;
    RECT client{};
    GetLocalClientRect(&client);
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_INFOBK));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    SetBkMode(dc, TRANSPARENT);
    // The drawing layer leaves its contexts aligned on the baseline; a box of text is laid from
    // its top, or the help's first line would stand above the box.
    const UINT align = SetTextAlign(dc, TA_LEFT | TA_TOP);
    DrawTextUtf8(dc, text_.c_str(), static_cast<int>(text_.size()), &client, DT_WORDBREAK | DT_CENTER);
    SetTextAlign(dc, align);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
}

void ShowHoverHelp(CView* owner, const RECT* rect, const char* text, int length, int x, int y, bool delayed,
                   const RECT* textRect) {
    if (gHoverHelp) gHoverHelp->ShowFor(owner, rect, text, length, x, y, delayed, textRect);
}

bool IsHoverHelpShowing() { return gHoverHelp && gHoverHelp->GetHWND() && IsWindowVisible(gHoverHelp->GetHWND()); }

// ---------------------------------------------------------------------------------------------
// Splash window

bool PictureFrameFromBytes(const uint8_t* data, size_t length, RECT* bounds) {
    // Ten bytes cover the size word and four coordinates. Top 10, left 20, bottom 110 and right
    // 220 give the bounds (0, 0, 200, 100). The coordinates are signed, so a frame may start below
    // zero.
    if (!data || length < 10 || !bounds) return false;
    auto be = [&](size_t at) { return static_cast<int16_t>((data[at] << 8) | data[at + 1]); };
    RECT r{be(4), be(2), be(8), be(6)};
    if (r.left >= r.right || r.top >= r.bottom) return false;
    *bounds = RECT{0, 0, r.right - r.left, r.bottom - r.top};
    return true;
}

namespace {
SplashPaneMaker gSplashPaneMaker = nullptr;
}

void SetSplashPaneMaker(SplashPaneMaker maker) { gSplashPaneMaker = maker; }

CSplashWind::CSplashWind() {
    // The task's constructor has already listed it as due at once; it must not count runs before
    // Open has made the window.
    task_.Unschedule();
    rememberPlacement_ = false;
}

CSplashWind::~CSplashWind() {
    task_.Unschedule();
    if (gSplash == this) gSplash = nullptr;
}

int CSplashWind::Open() {
    std::vector<uint8_t> picture;
    RECT bounds{};
    if (!HookedResource(MakeFourCC('P', 'I', 'C', 'T'), 999, &picture) ||
        !PictureFrameFromBytes(picture.data(), picture.size(), &bounds))
        return -1;
    RECT area{};
    GetScreenWorkArea(&area);
    int w = bounds.right, h = bounds.bottom;
    int x = area.left + (area.right - area.left - w) / 2, y = area.top + (area.bottom - area.top - h) / 2;
    RECT rect{x, y, x + w, y + h};
    int status = Create(0x404, &rect, gApplication, 106, -1, nullptr, nullptr);
    if (status) return status;
    if (gSplashPaneMaker) {
        RECT content{};
        GetLocalClientRect(&content);
        gSplashPaneMaker(this, content);
    }
    // The first run comes after 60 ticks and the second after about 120, when command 133 is
    // posted. Later runs post it again until the task is unscheduled.
    task_.ScheduleIn(60);
    Show();
    gSplash = this;
    return 0;
}

void CSplashWind::MouseDown(int, int) { PostCommand(133, 0); }

void CSplashWind::Draw(const RECT&) {
    HDC dc = GetDrawingContext();
    if (!dc) return;
    RECT client{};
    GetLocalClientRect(&client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

// ---------------------------------------------------------------------------------------------
// Handle data item

CHandleDataItem::CHandleDataItem(MemHandle* handle, int32_t kind) : kind_(kind) {
    if (handle) {
        data_ = *handle;
        *handle = 0;
    }
    ++gLiveDataItems;
}

CHandleDataItem::~CHandleDataItem() {
    FreeHandle(&data_);
    --gLiveDataItems;
}

int32_t CHandleDataItem::LiveCount() { return gLiveDataItems; }

StatusCode CHandleDataItem::GetData(int32_t index, MemHandle destination, int32_t kind) {
    if (index != 0) return 6005;
    if (!data_) return 6001;
    if (kind != kind_) return 6004;
    // A null destination asks only whether data of this kind is available, which the checks above
    // have settled.
    if (!destination) return 0;
    uint32_t length = GetHandleLength(data_);
    HandleLock lock(data_);
    if (length && !lock.data()) return 6001;
    return SetHandleBytes(lock.data(), destination, length) == 0 ? 0 : 6001;
}

StatusCode CHandleDataItem::GetItemInfo(int32_t index, const void* data, DragItemInfo* record) {
    if (index != 0) return 6005;
    if (data) return 6004;
    if (record) {
        ClearItemInfo(0, record);
        record->dataType = kind_;
    }
    return 0;
}

// Timer tasks run from idle time, the hover-help window, the start-up splash window and the
// handle data item that hands a block of data to the clipboard code.
#pragma once
#include "windows/drag_item.h"
#include <cstdint>
#include <string>

#include "runtime/memhandle.h"
#include "runtime/objectbase.h"
#include "windows/wind.h"

// Ticks of 1/60 second of the framework's clock.
uint32_t FrameworkTicks();

class CTimerTask {
public:
    CTimerTask();  // due 0, at the head of the list
    virtual ~CTimerTask();
    CTimerTask(const CTimerTask&) = delete;
    CTimerTask& operator=(const CTimerTask&) = delete;

    // Ticks until the next run.
    virtual int32_t Run() { return 600; }
    void ScheduleIn(int32_t ticks);
    void Unschedule();
    static bool IsScheduled(const CTimerTask* task);
    uint32_t Due() const { return due_; }

private:
    void InsertInOrder();
    CTimerTask* previous_ = nullptr;
    CTimerTask* next_ = nullptr;
    uint32_t due_ = 0;
    bool listed_ = false;
    friend void RunDueTasks();
};

void RunDueTasks();

class CHoverHelpWind;
class CSplashWind;
class CPane;
extern CHoverHelpWind* gHoverHelp;
extern CSplashWind* gSplash;

class CHoverHelpWind : public CWind {
public:
    CHoverHelpWind();
    ~CHoverHelpWind() override;
    void Draw(const RECT& rect) override;

    int CreateHover();
    // Rectangles in the owner's content coordinates; (x, y) a screen point near which to show.
    void ShowFor(CView* owner, const RECT* rect, const char* text, int length, int x, int y, bool delayed,
                 const RECT* textRect);
    void HideHelp();
    int State() const { return state_; }
    const std::string& Text() const { return text_; }
    const RECT& Trigger() const { return trigger_; }
    void Tick();

private:
    bool StillOver();
    struct Task : CTimerTask {
        CHoverHelpWind* owner = nullptr;
        int32_t Run() override {
            owner->Tick();
            return 15;
        }
    };
    Task task_;
    int state_ = 0;
    uint32_t stateSince_ = 0;
    std::string text_;
    RECT trigger_ = {0, 0, 0, 0};
    HandlerRef owner_;
};

void ShowHoverHelp(CView* owner, const RECT* rect, const char* text, int length, int x, int y, bool delayed,
                   const RECT* textRect);
bool IsHoverHelpShowing();

class CSplashWind : public CWind {
public:
    CSplashWind();
    ~CSplashWind() override;
    void MouseDown(int x, int y) override;
    void Draw(const RECT& rect) override;
    // 0, -1 when picture 'PICT' 999 is missing, or 6001.
    int Open();
    int Runs() const { return task_.runs; }

private:
    struct Task : CTimerTask {
        int runs = 0;
        int32_t Run() override {
            if (++runs >= 2) PostCommand(133, 0);
            return 60;
        }
    };
    Task task_;
};

// The start-up window's picture pane, made by the graphics layer over the window's client area
// (none without it: the window is left white).
using SplashPaneMaker = CPane* (*)(CSplashWind* splash, const RECT& content);
void SetSplashPaneMaker(SplashPaneMaker maker);

// The frame of a picture resource: its bounds from the picture header (top, left, bottom, right
// as big-endian 16-bit values after the 2-byte size); false when the data is too short or empty.
bool PictureFrameFromBytes(const uint8_t* data, size_t length, RECT* bounds);

// The plain data item: one memory handle (owned) of one data type.
class CHandleDataItem : public CDragItem {
public:
    CHandleDataItem(MemHandle* handle, int32_t kind);
    ~CHandleDataItem() override;
    // index other than 0: 6005; no data: 6001; other kind: 6004; null destination: 0.
    StatusCode GetData(int32_t index, MemHandle destination, int32_t kind) override;
    int32_t GetItemCount() override { return data_ ? 1 : 0; }
    int HasData(int32_t index) override { return index == 0 && data_ ? 1 : 0; }
    // index other than 0: 6005; data given: 6004; else a cleared record of the item's type.
    StatusCode GetItemInfo(int32_t index, const void* data, DragItemInfo* record) override;
    int32_t GetKind() const { return kind_; }
    MemHandle GetHandle() const { return data_; }
    static int32_t LiveCount();

protected:
    MemHandle data_ = 0;
    int32_t kind_ = 0;
};

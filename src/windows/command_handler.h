// Command handlers, the framework-wide command state, the event queue of posted commands and the
// dispatcher that carries a command up the chain of handlers.
#pragma once
#include <cstdint>

#include "platform/os/base_types.h"
#include "runtime/objects/property_root.h"

class CMenuBar;

// Text style of the text-style commands; `mode` words say which parts apply.
struct TextStyle {
    int16_t font = 0;
    uint8_t face = 0;   // 1 bold, 2 italic, 4 underline, 8 thin, 0x20 no drawing effect
    int16_t size = 0;   // points, or -1 / +1 with mode 16
    uint32_t colour = 0;
};
enum TextStyleMode : int {
    kStyleFont = 1, kStyleFace = 2, kStyleSize = 4, kStyleColour = 8, kStyleSizeChange = 16,
    kStyleToggle = 32,
};

class CCommandHandler : public CPropertyRoot {
public:
    CCommandHandler();
    ~CCommandHandler() override;

    StatusCode AddChildObject(CPropertyRoot** child) override;

    virtual void UpdateMenus();
    virtual int DoCommand(int32_t command);
    virtual int PreviewCommand(int32_t command);
    virtual void DoKey(int character, int keyCode);
    virtual void FocusLost() {}
    virtual void FocusGained() {}
    virtual int Idle() { return 0; }
    virtual void ApplyTextStyle(int mode, const TextStyle& style);
    virtual int HandlerHook2(intptr_t, intptr_t) { return -1; }
    virtual void HandlerHook0() {}
    virtual void MarkTextStyleMenus(const TextStyle& style, int mode);
    virtual void HandlerHook2b(intptr_t, intptr_t) {}
    virtual int Focus() { return 1; }

    void SetNextHandler(CCommandHandler* next) { next_ = next; }
    CCommandHandler* GetNextHandler() const { return next_; }
    int SendToNext(int32_t command) { return next_ ? next_->DoCommand(command) : 0; }
    // DoCommand with the chain cut for the call.
    int DoCommandLocally(int32_t command);
    // A number no other handler of the run ever had: tells a live handler from a new one made
    // at the address of a dead one.
    uint64_t Serial() const { return serial_; }

private:
    CCommandHandler* next_ = nullptr;
    uint64_t serial_ = 0;
};

// A stored reference to a handler that can be checked before use.
struct HandlerRef {
    CCommandHandler* handler = nullptr;
    uint64_t serial = 0;
};
HandlerRef MakeHandlerRef(CCommandHandler* handler);
// The handler when the very object referred to is still alive, else null.
CCommandHandler* ResolveHandlerRef(const HandlerRef& ref);
bool IsHandlerAlive(const CCommandHandler* handler);

// Framework-wide command state.
extern CCommandHandler* gCurrentHandler;
extern intptr_t gEventValue;
extern int32_t gCurrentCommand;
extern bool gShiftDown;
extern bool gControlDown;
extern int32_t gEventTicks;
extern bool gMenusUpdated;
extern CMenuBar* gMenuBar;
extern TextStyle gCurrentTextStyle;

// The event queue.
StatusCode InitEventQueue();
void ResetEventQueue();
void FreeEventQueue();
void PostEvent(CCommandHandler* target, int32_t command, intptr_t value);
void PostCommand(int32_t command, intptr_t value);
void DrainEventQueue();
bool IsEventQueueEmpty();
int32_t EventQueueCapacity();
int32_t EventQueueCount();
// Tests: makes the next growths of the ring fail.
void SetEventQueueGrowthFailsForTest(bool fail);

int DispatchCommand(int32_t command);
// The system font dialog; there is none here, so nothing is chosen.
void ChooseTextFont(CCommandHandler* handler);

// Reads Shift and Control as the keyboard has them now.
void RecordModifierKeys();

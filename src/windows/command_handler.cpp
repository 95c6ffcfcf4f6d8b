// Command handlers, the event queue and the dispatcher.
#include "windows/command_handler.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/ui/input.h"
#include "platform/ui/mdi.h"
#include "runtime/debuglog.h"
#include "runtime/memblock.h"
#include "windows/application.h"
#include "windows/menu_state.h"
#include "windows/view.h"
#include "windows/window_utils.h"

// Start of the chain that untargeted commands travel: DispatchCommand asks this handler, and
// unhandled commands pass along next_.
CCommandHandler* gCurrentHandler = nullptr;
// Valid only while DrainEventQueue handles a record; it is set back to 0 afterwards, so a handler
// that needs the value later must copy it.
intptr_t gEventValue = 0;
int32_t gCurrentCommand = 0;
bool gShiftDown = false;
bool gControlDown = false;
int32_t gEventTicks = 0;
// Tells DispatchCommand that DrainEventQueue has just refreshed the menus, so the work is not done
// twice for one command.
bool gMenusUpdated = false;
CMenuBar* gMenuBar = nullptr;
TextStyle gCurrentTextStyle;

namespace {

// Serials start at 1 and are not reused, so they tell apart two handlers that had the same address
// one after the other.
uint64_t gNextSerial = 1;
std::unordered_map<const CCommandHandler*, uint64_t>& LiveHandlers() {
    // Allocated once and never deleted, so handlers destroyed during program exit can still take
    // themselves out of it.
    static auto* live = new std::unordered_map<const CCommandHandler*, uint64_t>();
    return *live;
}

struct EventRecord {
    int32_t command;
    intptr_t value;
    CCommandHandler* target;
    uint64_t targetSerial;
};

constexpr int32_t kRingStep = 64;
EventRecord* gRing = nullptr;
int32_t gCapacity = 0;
// Equal positions mean an empty ring, so one record always stays unused: a capacity of 64 holds 63
// events.
int32_t gWrite = 0;
int32_t gRead = 0;
bool gGrowthFails = false;

// Turns the byte order round, for example 0x00332211 into 0x11223300, which converts between a
// COLORREF and a 0xRRGGBB00 colour word. Applying it twice gives the first value back.
uint32_t Reverse4(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

// Grows the ring by one step, keeping the records in order from position 0.
bool GrowRing() {
    if (gGrowthFails) return false;
    int32_t newCapacity = gCapacity + kRingStep;
    auto* ring = static_cast<EventRecord*>(AllocBlock(sizeof(EventRecord) * static_cast<size_t>(newCapacity)));
    // The old ring is untouched up to here, so a failed allocation loses no queued event.
    if (!ring) return false;
    memset(ring, 0, sizeof(EventRecord) * static_cast<size_t>(newCapacity));
    int32_t n = 0;
    // Unrolls the wrapped records. With capacity 64, read at 10 and write at 9, the 63 records
    // move to 0 through 62, and read becomes 0 and write 63. The capacity must not be 0 here
    // because of the modulo.
    for (int32_t i = gRead; i != gWrite; i = (i + 1) % gCapacity) ring[n++] = gRing[i];
    FreeBlock(gRing);
    gRing = ring;
    gCapacity = newCapacity;
    gRead = 0;
    gWrite = n;
    return true;
}

}  // namespace

CCommandHandler::CCommandHandler() {
    serial_ = gNextSerial++;
    LiveHandlers()[this] = serial_;
}

CCommandHandler::~CCommandHandler() {
    LiveHandlers().erase(this);
    // The current handler must not be left pointing at a destroyed object: its next handler takes
    // over, or else the application's, unless that is the one being destroyed.
    if (gCurrentHandler == this) {
        CCommandHandler* app = ApplicationHandler();
        gCurrentHandler = next_ ? next_ : (app != this ? app : nullptr);
    }
}

StatusCode CCommandHandler::AddChildObject(CPropertyRoot**) { return kErrRefused; }

// The serial is read now, so the handler must be alive at this moment. A null handler gives a
// reference that resolves to null.
HandlerRef MakeHandlerRef(CCommandHandler* handler) {
    HandlerRef ref;
    ref.handler = handler;
    ref.serial = handler ? handler->Serial() : 0;
    return ref;
}

CCommandHandler* ResolveHandlerRef(const HandlerRef& ref) {
    if (!ref.handler) return nullptr;
    // The pointer serves only as a key and is not followed, so a reference to a destroyed handler
    // can be tested. A new handler at the same address fails on the serial.
    auto it = LiveHandlers().find(ref.handler);
    if (it == LiveHandlers().end() || it->second != ref.serial) return nullptr;
    return ref.handler;
}

// Compares the address alone. For a pointer kept over a longer time use a HandlerRef, which also
// notices that the address was reused.
bool IsHandlerAlive(const CCommandHandler* handler) {
    return handler && LiveHandlers().count(handler) != 0;
}

void CCommandHandler::UpdateMenus() {
    if (next_) next_->UpdateMenus();
}

// A non-zero answer means the command is dealt with, and the dispatcher then skips DoCommand.
int CCommandHandler::PreviewCommand(int32_t command) { return next_ ? next_->PreviewCommand(command) : 0; }

int CCommandHandler::DoCommandLocally(int32_t command) {
    CCommandHandler* saved = next_;
    // Cutting the chain makes an unhandled command end here with 0. The command may destroy this
    // handler, so the link is restored only if it is still alive.
    next_ = nullptr;
    int result = DoCommand(command);
    if (IsHandlerAlive(this)) next_ = saved;
    return result;
}

void CCommandHandler::ApplyTextStyle(int mode, const TextStyle& style) {
    if (next_) next_->ApplyTextStyle(mode, style);
}

void CCommandHandler::DoKey(int character, int keyCode) {
    // Control moves the four keys to a second set of commands eight higher: Page Up gives 86, with
    // Control 94.
    int offset = gControlDown ? 8 : 0;
    int32_t command = 0;
    switch (keyCode & 0xFF) {
    case VK_PRIOR: command = 86; break;
    case VK_NEXT: command = 87; break;
    case VK_HOME: command = 88; break;
    case VK_END: command = 89; break;
    default: break;
    }
    if (command) {
        DoCommand(command + offset);
        return;
    }
    if (next_) next_->DoKey(character, keyCode);
}

// Text commands become a style plus a mode naming the fields that count, and go through
// ApplyTextStyle. Whatever is not recognised passes to the next handler, and 0 comes back when the
// chain ends.
int CCommandHandler::DoCommand(int32_t command) {
    TextStyle style;
    auto apply = [&](int mode) {
        ApplyTextStyle(mode, style);
        return 1;
    };
    if (command == 30) {
        style.face = 0;
        return apply(kStyleFace);
    }
    if (command >= 31 && command <= 34) {
        static const uint8_t kFace[] = {1, 2, 4, 8};
        // One face bit per command: 33 gives index 2 and so bit 4. The toggle flag marks it as a
        // switch, unlike command 30, which sets the plain face.
        style.face = kFace[command - 31];
        return apply(kStyleFace | kStyleToggle);
    }
    if (command == 36) {
        style.face = 0x20;
        return apply(kStyleFace | kStyleToggle);
    }
    if (command == 54 || command == 55) {
        // With kStyleSizeChange the size field is a step of one down or up, not a size.
        style.size = command == 54 ? -1 : 1;
        return apply(kStyleSizeChange);
    }
    if (command == 57) return 1;  // no colour dialog answers here: cancelled
    if (command == 74) {
        ChooseTextFont(this);
        return 1;
    }
    if (command == 76) {
        style.colour = Reverse4(static_cast<uint32_t>(gEventValue));
        return apply(kStyleColour);
    }
    if (command == 268) {
        UpdateMenus();
        return 1;
    }
    if (command >= 451 && command <= 459) {
        style.colour = gMenuBar ? Reverse4(gMenuBar->colourTable[command - 451]) : 0;
        return apply(kStyleColour);
    }
    if (command >= 460 && command <= 470) {
        std::string text;
        if (gMenuBar) gMenuBar->GetItemText(command, &text);
        if (text.size() > 39) text.resize(39);
        // The size comes from the menu text: atoi reads the leading digits, and text without any
        // gives 0.
        style.size = static_cast<int16_t>(atoi(text.c_str()));
        return apply(kStyleSize);
    }
    if (command >= 4000 && command <= 4998) {
        std::string text;
        if (gMenuBar) gMenuBar->GetItemText(command, &text);
        // With no menu bar or no text for the item the command counts as handled but changes
        // nothing.
        if (text.empty()) return 1;
        // font numbers follow the menu's font list: the item's place in it
        style.font = static_cast<int16_t>(command - 4000);
        return apply(kStyleFont);
    }
    if (command >= 5001 && command <= 5998) {
        // The size is part of the command number: 5012 means size 12.
        style.size = static_cast<int16_t>(command - 5000);
        return apply(kStyleSize);
    }
    return next_ ? next_->DoCommand(command) : 0;
}

void CCommandHandler::MarkTextStyleMenus(const TextStyle& style, int mode) {
    // The mode is compared as a whole and not bit by bit, so a caller marks one attribute per
    // call; a combination of modes would mark nothing.
    if (mode == kStyleSize && gMenuBar) gMenuBar->EnableItemRange(54, 2);
    if (mode == kStyleFont && gMenuBar) gMenuBar->EnableItemRange(4000, 2);
    if (mode == kStyleFace && gMenuBar) {
        if (style.face == 0) gMenuBar->CheckItem(30);
        if (style.face & 1) gMenuBar->CheckItem(31);
        if (style.face & 2) gMenuBar->CheckItem(32);
        if (style.face & 4) gMenuBar->CheckItem(33);
        if (style.face & 0x20) gMenuBar->CheckItem(36);
        if (style.face & 8) gMenuBar->CheckItem(34);
    }
    // Stored before the menu bar test, so the current style is kept even when there is no menu to
    // mark.
    gCurrentTextStyle = style;
    if (!gMenuBar) return;
    if (mode == kStyleSize) {
        std::string want = std::to_string(style.size), text;
        for (int32_t c = 460; c <= 470; ++c)
            if (gMenuBar->GetItemText(c, &text) && text == want) {
                gMenuBar->CheckItem(c);
                break;
            }
    }
    if (mode == kStyleFont) gMenuBar->CheckItem(4000 + style.font);
    if (mode == kStyleColour) {
        gMenuBar->EnableItemRange(57, 2);
        uint32_t reversed = Reverse4(style.colour);
        // Command 57 is checked when none of the nine table colours matches.
        int32_t mark = 57;
        for (int32_t c = 451; c <= 459; ++c)
            if (gMenuBar->colourTable[c - 451] == reversed) {
                mark = c;
                break;
            }
        gMenuBar->CheckItem(mark);
        gMenuBar->SetColourSwatch(reversed);
    }
}

void ChooseTextFont(CCommandHandler*) {}

// ---------------------------------------------------------------------------------------------
// Event queue

StatusCode InitEventQueue() {
    // A second call keeps the ring and the events in it.
    if (gRing) return 0;
    gRing = static_cast<EventRecord*>(AllocBlock(sizeof(EventRecord) * kRingStep));
    if (!gRing) return 6001;
    memset(gRing, 0, sizeof(EventRecord) * kRingStep);
    gCapacity = kRingStep;
    gRead = gWrite = 0;
    return 0;
}

void ResetEventQueue() { gRead = gWrite = 0; }

void FreeEventQueue() {
    FreeBlock(gRing);
    gRing = nullptr;
    gCapacity = gRead = gWrite = 0;
}

void SetEventQueueGrowthFailsForTest(bool fail) { gGrowthFails = fail; }

bool IsEventQueueEmpty() { return gRead == gWrite; }
int32_t EventQueueCapacity() { return gCapacity; }
// Adding the capacity keeps the difference positive after a wrap: write 3 and read 60 with
// capacity 64 give 7. The test avoids a division by zero before the ring exists.
int32_t EventQueueCount() { return gCapacity ? (gWrite - gRead + gCapacity) % gCapacity : 0; }

void PostEvent(CCommandHandler* target, int32_t command, intptr_t value) {
    if (!gRing && InitEventQueue() != 0) return;
    // The ring grows before the record that would fill it is stored, so a failed growth loses
    // only that record, never the ones already queued.
    if ((gWrite + 1) % gCapacity == gRead && !GrowRing()) {
        DebugPrintLine("Error: event queue full, command %d dropped", static_cast<int>(command));
        return;
    }
    // The serial is stored along with the target, so DrainEventQueue can tell if the handler was
    // destroyed while the event waited.
    gRing[gWrite] = EventRecord{command, value, target, target ? target->Serial() : 0};
    gWrite = (gWrite + 1) % gCapacity;
}

void PostCommand(int32_t command, intptr_t value) { PostEvent(nullptr, command, value); }

void DrainEventQueue() {
    while (gRing && gRead != gWrite) {
        // The record is copied and the read position moved on before any handler runs, because a
        // handler may post events, which can replace the ring, or free the queue. For the same
        // reason the loop tests the ring anew on each pass.
        EventRecord record = gRing[gRead];
        gEventValue = record.value;
        gRead = (gRead + 1) % gCapacity;
        gMenusUpdated = true;
        if (gMenuBar) {
            gMenuBar->DisableAllItems();
            if (gCurrentHandler) gCurrentHandler->UpdateMenus();
        }
        CCommandHandler* target = ResolveHandlerRef(HandlerRef{record.target, record.targetSerial});
        // a view must still be in a live window; other handlers only need to be alive
        if (target) {
            auto* view = dynamic_cast<CView*>(target);
            // Clearing the target does not drop the event: it goes to the current handler, like
            // one posted without a target.
            if (view && !IsWindowAlive(view)) target = nullptr;
        }
        if (target) {
            // A targeted event goes straight to its handler, without the check for an enabled menu
            // item and without recording the modifier keys.
            if (target->PreviewCommand(record.command) == 0) target->DoCommand(record.command);
        } else {
            DispatchCommand(record.command);
        }
        gEventValue = 0;
    }
}

void RecordModifierKeys() {
    gShiftDown = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    gControlDown = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

int DispatchCommand(int32_t command) {
    if (command == 25 || command == 26 || command == 28) {
        if (gMdiClient) {
            UINT message = command == 25 ? WM_MDITILE : command == 26 ? WM_MDICASCADE : WM_MDIICONARRANGE;
            SendMessageW(gMdiClient, message, 0, 0);
        }
        return 0;
    }
    if (command == 29) return 0;
    // Message time is in milliseconds, so the shift gives ticks of 16 ms: 1600 ms become 100.
    gEventTicks = static_cast<int32_t>(GetMessageTime()) >> 4;
    RecordModifierKeys();
    // The top bits of a command flip the modifiers, so this must follow RecordModifierKeys. The
    // low 24 bits are the command itself: 0x40000056 is command 86 with Shift reversed.
    if (command < 0) gControlDown = !gControlDown;
    if (command & 0x40000000) gShiftDown = !gShiftDown;
    gCurrentCommand = command & 0xFFFFFF;
    if (!gCurrentHandler) return 0;
    if (gMenuBar) {
        // Items start disabled and the handlers enable what they accept, so the test below depends
        // on this pass or on the one made by DrainEventQueue.
        if (!gMenusUpdated) {
            gMenuBar->DisableAllItems();
            gCurrentHandler->UpdateMenus();
        }
        if (!gMenuBar->IsItemEnabled(command)) return 0;
    }
    int result;
    if (gCurrentHandler->PreviewCommand(gCurrentCommand) != 0) {
        result = 1;
    } else {
        result = gCurrentHandler->DoCommand(gCurrentCommand);
    }
    // The command may have changed what is allowed, so the next one must refresh the menus again.
    gMenusUpdated = false;
    RefreshPointerShape();
    return result;
}

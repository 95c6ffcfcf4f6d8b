// The XDND source of the X11 backend (protocol versions 3 to 5): a drag of the framework's that
// leaves the program's window goes to the XdndAware window under the pointer (enter, position,
// status, leave, drop, finished), and the data it asks for is served from the drag's offer as the
// XdndSelection. Every wait for the other program ends after kClipboardWaitMs of silence, a whole
// drop after kDragOutTransferMs.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/backends/x11_xdnd.h"

namespace qnui {

class ClipboardOffer;
class X11Selection;

class X11XdndSource {
public:
    X11XdndSource(Display* d, ::Window win, X11Selection* selection);
    ~X11XdndSource();
    X11XdndSource(const X11XdndSource&) = delete;
    X11XdndSource& operator=(const X11XdndSource&) = delete;

    // Takes XdndStatus and XdndFinished sent to the program's window; false for other events.
    bool handle(const XEvent& e);
    // DragOutStep, DragOutDrop and DragOutLeave of the window system (x, y in the window).
    std::optional<DropEffect> step(const std::shared_ptr<ClipboardOffer>& offer, DropEffect wanted, int x, int y);
    DropEffect drop();
    void leave();

private:
    // The XdndAware window under the root point and its protocol version; 0 when none. *self is
    // set when the program's own window lies there first.
    ::Window targetAt(int rootX, int rootY, bool* self, int* version);
    bool start(const std::shared_ptr<ClipboardOffer>& offer);
    void end();
    void send(Atom type, long l1, long l2, long l3, long l4);
    void sendPosition();
    void status(const XClientMessageEvent& m);
    // Whether the event is our target's answer (XdndStatus, XdndFinished).
    bool isAnswer(const XEvent& e) const;
    // Waits through the selection's wait for our messages' answers, serving the target's requests
    // for the data, until `done` holds: at most kClipboardWaitMs without a sign of the target and
    // `totalMs` in all. The program paints and runs its timers meanwhile.
    bool waitUntil(const std::function<bool()>& done, int totalMs);

    Display* d_;
    ::Window win_;
    X11Selection* selection_;
    XdndAtoms atoms_;

    std::shared_ptr<ClipboardOffer> offer_;  // the drag under way (null between drags)
    std::vector<Atom> types_;
    Time time_ = CurrentTime;  // when we took XdndSelection: every message carries it
    ::Window target_ = 0;
    int version_ = 0;
    int rootX_ = 0, rootY_ = 0;
    Atom action_ = 0;
    bool waitingStatus_ = false;  // a position was sent and has no answer yet
    bool positionPending_ = false;
    uint64_t sentAt_ = 0;
    bool accepted_ = false;
    DropEffect answer_ = DropEffect::NoDrop;
    bool gotFinished_ = false;
    DropEffect finishedAnswer_ = DropEffect::NoDrop;
};

}  // namespace qnui

// XDND source: the target is the innermost XdndAware window under the pointer (found from the
// root down, so that a window manager's frame is looked through); positions are sent one at a
// time, the next only once the last is answered or its answer is overdue; on the drop the target
// fetches the data from XdndSelection while we wait for its XdndFinished.
#include "platform/backends/x11_xdnd_source.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>

#include "platform/backends/x11_selection.h"
#include "platform/backends/x11_xdnd.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/dragdrop.h"

namespace qnui {
namespace {

constexpr int kOurVersion = 5, kOldestVersion = 3;
// Windows nested deeper than this are not looked into.
constexpr int kMaxDepth = 32;

uint64_t SteadyMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}  // namespace

X11XdndSource::X11XdndSource(Display* d, ::Window win, X11Selection* selection)
    : d_(d), win_(win), selection_(selection), atoms_(d) {}

X11XdndSource::~X11XdndSource() { leave(); }

bool X11XdndSource::handle(const XEvent& e) {
    if (e.type != ClientMessage || e.xclient.window != win_ || e.xclient.format != 32) return false;
    const Atom t = e.xclient.message_type;
    if (t != atoms_.status && t != atoms_.finished) return false;
    // answers from a window that is no longer our target are late: dropped
    if (!isAnswer(e)) return true;
    if (t == atoms_.status) {
        status(e.xclient);
    } else {
        gotFinished_ = true;
        // before version 5 the target names no action: the last status stands
        finishedAnswer_ = version_ < 5 ? answer_
                          : (e.xclient.data.l[1] & 1) ? atoms_.effectOf(static_cast<Atom>(e.xclient.data.l[2]))
                                                      : DropEffect::NoDrop;
    }
    return true;
}

void X11XdndSource::status(const XClientMessageEvent& m) {
    waitingStatus_ = false;
    accepted_ = (m.data.l[1] & 1) != 0;
    answer_ = accepted_ ? atoms_.effectOf(static_cast<Atom>(m.data.l[4])) : DropEffect::NoDrop;
    if (positionPending_) sendPosition();
}

void X11XdndSource::send(Atom type, long l1, long l2, long l3, long l4) {
    SendXdndMessage(d_, win_, target_, type, l1, l2, l3, l4);
}

void X11XdndSource::sendPosition() {
    positionPending_ = false;
    waitingStatus_ = true;
    sentAt_ = SteadyMs();
    const long at = (static_cast<long>(rootX_ & 0xFFFF) << 16) | static_cast<long>(rootY_ & 0xFFFF);
    send(atoms_.position, 0, at, static_cast<long>(time_), static_cast<long>(action_));
}

::Window X11XdndSource::targetAt(int rootX, int rootY, bool* self, int* version) {
    *self = false;
    const ::Window root = DefaultRootWindow(d_);
    ::Window child = 0;
    int x = 0, y = 0;
    if (!XTranslateCoordinates(d_, root, root, rootX, rootY, &x, &y, &child)) return 0;
    for (int depth = 0; child && depth < kMaxDepth; ++depth) {
        if (child == win_) {
            *self = true;
            return 0;
        }
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long v = 0;
        if (XGetWindowProperty(d_, child, atoms_.aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &data) ==
                Success &&
            data && type == XA_ATOM && format == 32 && count == 1)
            v = *reinterpret_cast<const long*>(data);
        if (data) XFree(data);
        if (v >= kOldestVersion) {
            *version = static_cast<int>(std::min<long>(v, kOurVersion));
            return child;
        }
        ::Window next = 0;
        if (!XTranslateCoordinates(d_, root, child, rootX, rootY, &x, &y, &next)) return 0;
        child = next;
    }
    return 0;
}

bool X11XdndSource::start(const std::shared_ptr<ClipboardOffer>& offer) {
    end();
    time_ = selection_->ownOther(atoms_.selectionAtom, offer);
    if (time_ == CurrentTime) return false;
    offer_ = offer;
    types_.clear();
    for (const std::string& name : offer->Targets()) types_.push_back(XInternAtom(d_, name.c_str(), False));
    XChangeProperty(d_, win_, atoms_.typeList, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(types_.data()), static_cast<int>(types_.size()));
    return true;
}

void X11XdndSource::end() {
    if (!offer_) return;
    offer_.reset();
    types_.clear();
    target_ = 0;
    waitingStatus_ = positionPending_ = accepted_ = gotFinished_ = false;
    answer_ = finishedAnswer_ = DropEffect::NoDrop;
    XDeleteProperty(d_, win_, atoms_.typeList);
    selection_->dropOther();
}

std::optional<DropEffect> X11XdndSource::step(const std::shared_ptr<ClipboardOffer>& offer, DropEffect wanted, int x,
                                              int y) {
    int rootX = x, rootY = y;
    ::Window child = 0;
    XTranslateCoordinates(d_, win_, DefaultRootWindow(d_), x, y, &rootX, &rootY, &child);
    bool self = false;
    int version = 0;
    const ::Window found = targetAt(rootX, rootY, &self, &version);
    if (found != target_ && target_) {
        send(atoms_.leave, 0, 0, 0, 0);
        target_ = 0;
    }
    if (self) return std::nullopt;
    if (!found) return DropEffect::NoDrop;
    if (offer != offer_ && !start(offer)) return DropEffect::NoDrop;
    if (found != target_) {
        target_ = found;
        version_ = version;
        waitingStatus_ = positionPending_ = accepted_ = gotFinished_ = false;
        answer_ = DropEffect::NoDrop;
        // up to three types go in the message itself; more are read from XdndTypeList
        long l1 = static_cast<long>(version_) << 24;
        if (types_.size() > 3) l1 |= 1;
        long first[3] = {0, 0, 0};
        for (size_t i = 0; i < types_.size() && i < 3; ++i) first[i] = static_cast<long>(types_[i]);
        send(atoms_.enter, l1, first[0], first[1], first[2]);
    }
    rootX_ = rootX;
    rootY_ = rootY;
    action_ = atoms_.actionOf(wanted == DropEffect::NoDrop ? DropEffect::Copy : wanted);
    positionPending_ = true;
    // a target that has not answered the last position for a wait's length has lost it: the
    // next one goes anyway, and until it answers nothing is accepted
    if (waitingStatus_ && SteadyMs() - sentAt_ > static_cast<uint64_t>(kClipboardWaitMs)) {
        waitingStatus_ = false;
        accepted_ = false;
        answer_ = DropEffect::NoDrop;
    }
    if (!waitingStatus_) sendPosition();
    return answer_;
}

bool X11XdndSource::isAnswer(const XEvent& e) const {
    return e.type == ClientMessage && e.xclient.window == win_ && e.xclient.format == 32 && target_ &&
           (e.xclient.message_type == atoms_.status || e.xclient.message_type == atoms_.finished) &&
           static_cast<::Window>(e.xclient.data.l[0]) == target_;
}

bool X11XdndSource::waitUntil(const std::function<bool()>& done, int totalMs) {
    return selection_->wait([this](const XEvent& e) { return isAnswer(e) && handle(e); }, done, kClipboardWaitMs,
                            totalMs);
}

DropEffect X11XdndSource::drop() {
    if (!target_) {
        end();
        return DropEffect::NoDrop;
    }
    // The answer to the last position decides. A position still to send (the pointer moved on
    // before the answer came) goes with that answer, and its own answer is awaited in turn: each
    // within a wait's length.
    if (waitingStatus_) waitUntil([this] { return !waitingStatus_; }, 2 * kClipboardWaitMs);
    if (waitingStatus_ || !accepted_) {
        send(atoms_.leave, 0, 0, 0, 0);
        end();
        return DropEffect::NoDrop;
    }
    gotFinished_ = false;
    send(atoms_.drop, 0, static_cast<long>(time_), 0, 0);
    DropEffect result = DropEffect::NoDrop;
    if (waitUntil([this] { return gotFinished_; }, kDragOutTransferMs)) result = finishedAnswer_;
    // without its XdndFinished the drop is taken as not made: the source keeps what it had
    end();
    return result;
}

void X11XdndSource::leave() {
    if (target_) send(atoms_.leave, 0, 0, 0, 0);
    end();
}

}  // namespace qnui

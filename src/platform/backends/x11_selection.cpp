// The CLIPBOARD selection over Xlib: serving our offer to other clients (whole, or INCR in pieces
// when larger than one request), reading theirs (INCR accepted), each wait for another client
// ending after kClipboardWaitMs. Requests for MULTIPLE are refused. Its wait is the backend's one
// wait for another client (the drag source's too): requests are served and the program paints and
// runs its timers meanwhile.
#include "platform/backends/x11_selection.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>

#include "platform/ui/clipboard.h"

namespace qnui {
namespace {

// Monotonic milliseconds, so a change of the wall clock can neither cut a wait short nor stretch
// it. The values are compared and subtracted only with each other.
uint64_t SteadyMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// A requestor that vanished mid-transfer, or a property too large for the server, must not end
// the program (Xlib's default handler exits).
int (*gPreviousHandler)(Display*, XErrorEvent*) = nullptr;
// Counts the live X11Selection objects. Xlib has one error handler for the whole process, so the
// first object installs IgnoreError and the last one puts the earlier handler back.
int gSelections = 0;
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// Filter for a wait that runs without the program's event handler: only these four types are
// pulled from Xlib's queue, and everything else stays there in order for the program to read
// later.
Bool IsSelectionEvent(Display*, XEvent* e, XPointer) {
    return e->type == SelectionRequest || e->type == SelectionClear || e->type == SelectionNotify ||
           e->type == PropertyNotify;
}

// Atom lists at most this long are read (TARGETS).
constexpr unsigned long kMaxAtoms = 4096;

}  // namespace

// The window is never mapped; it exists to own selections and to receive their data. It must
// select PropertyChangeMask, because serverTime() and the INCR loop in convert() both wait for
// PropertyNotify on it.
X11Selection::X11Selection(Display* d) : d_(d) {
    if (gSelections++ == 0) gPreviousHandler = XSetErrorHandler(&IgnoreError);
    win_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(d_, win_, PropertyChangeMask);
    clipboard_ = XInternAtom(d_, "CLIPBOARD", False);
    targets_ = XInternAtom(d_, "TARGETS", False);
    timestamp_ = XInternAtom(d_, "TIMESTAMP", False);
    multiple_ = XInternAtom(d_, "MULTIPLE", False);
    incr_ = XInternAtom(d_, "INCR", False);
    utf8_ = XInternAtom(d_, "UTF8_STRING", False);
    property_ = XInternAtom(d_, "QN_SELECTION", False);
    timeProp_ = XInternAtom(d_, "QN_TIMESTAMP", False);
    manager_ = XInternAtom(d_, "CLIPBOARD_MANAGER", False);
    saveTargets_ = XInternAtom(d_, "SAVE_TARGETS", False);
    // A piece must fit in one request with room for the request's own header; with big requests
    // the server takes up to a mebibyte at once, fewer round trips for large data.
    long words = XExtendedMaxRequestSize(d_);
    // XExtendedMaxRequestSize gives 0 when the server lacks big requests, hence the fallback. Both
    // sizes count four-byte units: 65535 units make 262140 bytes, less 1024 gives a chunk_ of
    // 261116.
    if (words <= 0) words = XMaxRequestSize(d_);
    chunk_ = static_cast<size_t>(std::clamp(words * 4 - 1024, 4096L, 1048576L));
}

X11Selection::~X11Selection() {
    // what the program copied outlives it when a clipboard manager takes it over
    if (owned_ && ClipboardOfferToServe()) flush();
    // Transfers still unfinished are abandoned here, so events from the requestors' windows are no
    // longer wanted.
    for (const Outgoing& o : outgoing_) XSelectInput(d_, o.requestor, NoEventMask);
    // Giving ownTime_ rather than CurrentTime makes the server ignore this release if another
    // client has taken the selection since.
    if (owned_) XSetSelectionOwner(d_, clipboard_, None, ownTime_);
    dropOther();
    XDestroyWindow(d_, win_);
    // Errors from the requests above arrive only once the server has processed them. The sync
    // collects them while IgnoreError is still installed; without it they could reach the restored
    // handler, and the default one exits.
    XSync(d_, False);
    if (--gSelections == 0) XSetErrorHandler(gPreviousHandler);
}

// Returns true when the event belonged to the selections and needs no further handling. The
// innermost running wait sees each event first, and one it takes goes no further; taking it also
// restarts that wait's silence limit through lastSign_.
bool X11Selection::handle(const XEvent& e) {
    if (waitTake_ && (*waitTake_)(e)) {
        lastSign_ = SteadyMs();
        return true;
    }
    switch (e.type) {
    case SelectionRequest:
        if (e.xselectionrequest.owner != win_) return false;
        serve(e.xselectionrequest);
        // the other client at work
        lastSign_ = SteadyMs();
        return true;
    case SelectionClear:
        if (e.xselectionclear.window != win_) return false;
        if (e.xselectionclear.selection == clipboard_ && owned_) {
            // The server has already given the selection to the new owner, so only our own state
            // changes. Clearing owned_ before the call means that code reached from it finds the
            // clipboard already given up.
            owned_ = false;
            ClipboardLostToOtherProgram();
        } else if (other_ && e.xselectionclear.selection == other_) {
            other_ = 0;
            otherOffer_.reset();
        }
        return true;
    case SelectionNotify:
        // an answer that came after we stopped waiting: its data is not wanted
        if (e.xselection.requestor != win_) return false;
        // Removes the late data from our window so that it does not stay on the server. A property
        // of None means the owner refused, and there is nothing to delete.
        if (e.xselection.property != None) XDeleteProperty(d_, win_, e.xselection.property);
        return true;
    case PropertyNotify: {
        // Changes on our own window matter only to a running wait, which has already had its
        // chance. The arrival of a property before its SelectionNotify, for example, ends here.
        if (e.xproperty.window == win_) return true;
        // We also hear of our own writes to the requestor's property, as PropertyNewValue. Only
        // the deletion means that the requestor has read a piece and wants the next.
        if (e.xproperty.state != PropertyDelete) return false;
        for (size_t i = 0; i < outgoing_.size(); ++i) {
            Outgoing& o = outgoing_[i];
            if (o.requestor != e.xproperty.window || o.property != e.xproperty.atom) continue;
            step(o);
            lastSign_ = SteadyMs();
            // The transfer is erased only after step() has written the empty last piece. The erase
            // invalidates o and shifts the indexes, which is why the function returns straight
            // after.
            if (o.done) {
                XSelectInput(d_, o.requestor, NoEventMask);
                outgoing_.erase(outgoing_.begin() + static_cast<std::ptrdiff_t>(i));
            }
            return true;
        }
        return false;
    }
    default: return false;
    }
}

// Drops transfers whose requestor has not asked for a piece within kClipboardWaitMs of the last
// one, releasing the data they hold. It walks backwards so that an erase does not shift entries
// still to be visited.
void X11Selection::expire() {
    const uint64_t now = SteadyMs();
    for (size_t i = outgoing_.size(); i-- > 0;) {
        if (now - outgoing_[i].lastStep <= static_cast<uint64_t>(kClipboardWaitMs)) continue;
        XSelectInput(d_, outgoing_[i].requestor, NoEventMask);
        outgoing_.erase(outgoing_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Every request gets one SelectionNotify, refused or not, since the requestor waits for it. A
// property of None in the answer is the refusal.
void X11Selection::serve(const XSelectionRequestEvent& r) {
    XSelectionEvent answer{};
    answer.type = SelectionNotify;
    answer.display = d_;
    answer.requestor = r.requestor;
    answer.selection = r.selection;
    answer.target = r.target;
    answer.time = r.time;
    // clients of the old convention name no property: the target serves as one
    answer.property = r.property != None ? r.property : r.target;
    std::shared_ptr<ClipboardOffer> offer;
    Time since = CurrentTime;
    bool ours = false;
    if (owned_ && r.selection == clipboard_) {
        ours = true;
        offer = ClipboardOfferToServe();
        since = ownTime_;
    } else if (other_ && r.selection == other_ && otherOffer_) {
        ours = true;
        offer = otherOffer_;
        since = otherTime_;
    }
    // A request stamped before we took the selection was meant for the previous owner: with since
    // at 5000, a request of 4000 is refused and one of 5000 is served. CurrentTime carries no
    // moment to compare and is accepted.
    const bool current = ours && (r.time == CurrentTime || r.time >= since);
    if (!current || r.target == multiple_ || !answerTarget(r.requestor, answer.property, r.target, offer, since))
        answer.property = None;
    // Sent after answerTarget() has written the property, because the requestor reads it as soon
    // as this event arrives. With an empty event mask the event goes to the client that created
    // the window.
    XSendEvent(d_, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
    XFlush(d_);
}

// Writes the data for one target to the requestor's property and returns true, or returns false
// having written nothing. A large value only starts here: true then means that INCR was announced
// and the pieces follow from handle().
bool X11Selection::answerTarget(::Window requestor, Atom property, Atom target,
                                const std::shared_ptr<ClipboardOffer>& offer, Time since) {
    if (target == targets_) {
        // Xlib takes format 32 data as an array of C longs, whatever their width, and Atom is an
        // unsigned long, so the vector can be passed as it is. TARGETS and TIMESTAMP are answered
        // even without an offer.
        std::vector<Atom> atoms{targets_, timestamp_};
        if (offer)
            for (const std::string& name : offer->Targets()) atoms.push_back(XInternAtom(d_, name.c_str(), False));
        XChangeProperty(d_, requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
        return true;
    }
    if (target == timestamp_) {
        long t = static_cast<long>(since);
        XChangeProperty(d_, requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&t), 1);
        return true;
    }
    if (!offer) return false;
    char* name = XGetAtomName(d_, target);
    if (!name) return false;
    std::string wanted = name;
    XFree(name);
    std::vector<std::string> names = offer->Targets();
    // Checked before rendering, so the offer is asked only for targets it announced itself.
    if (std::find(names.begin(), names.end(), wanted) == names.end()) return false;
    std::shared_ptr<const std::string> data = offer->RenderShared(wanted);
    if (!data) return false;
    if (data->size() <= chunk_) {
        XChangeProperty(d_, requestor, property, target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data->data()), static_cast<int>(data->size()));
        return true;
    }
    // Too large for one request: the requestor takes it in pieces, asking for the next by
    // deleting the property.
    outgoing_.erase(std::remove_if(outgoing_.begin(), outgoing_.end(),
                                   [&](const Outgoing& o) { return o.requestor == requestor && o.property == property; }),
                    outgoing_.end());
    // Must come before the INCR property is written: the requestor may delete it at once, and a
    // deletion we had not selected for would leave the transfer waiting for ever.
    XSelectInput(d_, requestor, PropertyChangeMask);
    long size = static_cast<long>(data->size());
    XChangeProperty(d_, requestor, property, incr_, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&size),
                    1);
    Outgoing o;
    o.requestor = requestor;
    o.property = property;
    o.type = target;
    // The transfer shares ownership of the rendered data, so the pieces stay consistent even if
    // the clipboard is given a new offer before the last one is sent.
    o.data = std::move(data);
    o.lastStep = SteadyMs();
    outgoing_.push_back(std::move(o));
    return true;
}

// Writes the piece at offset and advances. With a chunk_ of 261116, data of 600000 bytes goes as
// 261116, 261116, 77768 and then 0 bytes, so a transfer takes one more step than it has pieces of
// data.
void X11Selection::step(Outgoing& o) {
    // the next piece goes at once, from the event that asked for it
    const size_t n = std::min(chunk_, o.data->size() - o.offset);
    XChangeProperty(d_, o.requestor, o.property, o.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(o.data->data() + o.offset), static_cast<int>(n));
    XFlush(d_);
    o.offset += n;
    o.lastStep = SteadyMs();
    // the empty piece written last tells the requestor that the data is whole
    if (n == 0) o.done = true;
}

// With events set, wait() passes it everything that arrives; without it, wait() handles selection
// events alone. The queue function runs the program's pending work and returns the milliseconds to
// its next timer, negative when there is none.
void X11Selection::setProgram(std::function<void(XEvent&)> events, std::function<int()> queue) {
    programEvents_ = std::move(events);
    programQueue_ = std::move(queue);
}

// Runs until done() holds (true) or a limit passes (false). silentMs counts from the other
// client's last sign of life, totalMs from the start: with limits of 1000 and 5000, a sign at 4500
// moves the silent end to 5500, but the wait still ends at 5000.
bool X11Selection::wait(const std::function<bool(const XEvent&)>& take, const std::function<bool()>& done, int silentMs,
                        int totalMs) {
    const uint64_t start = SteadyMs();
    lastSign_ = start;
    // Program code called from the loop may start a wait of its own. The outer wait's callback is
    // kept on this stack frame and put back at the end, so waits nest and must end in reverse
    // order.
    const std::function<bool(const XEvent&)>* outer = waitTake_;
    waitTake_ = &take;
    bool ended = false;
    for (;;) {
        XEvent e;
        if (programEvents_) {
            while (XPending(d_)) {
                XNextEvent(d_, &e);
                // the backend's handling gives the selection's events to handle(), which offers
                // them to this wait first
                programEvents_(e);
            }
        } else {
            while (XCheckIfEvent(d_, &e, &IsSelectionEvent, nullptr)) handle(e);
        }
        // Tested after the queue is drained and before the deadline, so an answer that has already
        // arrived counts even when the time is up.
        if (done()) {
            ended = true;
            break;
        }
        int nextTimer = -1;
        if (programQueue_) {
            nextTimer = programQueue_();
            // The program's work may itself have handled events and completed this wait, so the
            // condition is tested again before sleeping.
            if (done()) {
                ended = true;
                break;
            }
        }
        const uint64_t now = SteadyMs();
        const uint64_t silentEnd = lastSign_ + static_cast<uint64_t>(silentMs);
        const uint64_t end = std::min(silentEnd, start + static_cast<uint64_t>(totalMs));
        if (now >= end) break;
        // events read while flushing sit in the queue, not on the socket: poll would miss them
        if (XEventsQueued(d_, QueuedAfterFlush) > 0) continue;
        int timeout = static_cast<int>(end - now);
        if (nextTimer >= 0) timeout = std::min(timeout, nextTimer);
        pollfd p{ConnectionNumber(d_), POLLIN, 0};
        // The result is not needed: after input, a timeout or a signal, the loop looks at the
        // queue and the clock again.
        poll(&p, 1, timeout);
    }
    waitTake_ = outer;
    return ended;
}

// Copies the first matching event to out and takes only that one; later matches go through
// handle() as usual. With both limits equal, signs of life cannot extend the wait beyond
// timeoutMs. On false, out is not to be read.
bool X11Selection::waitFor(const std::function<bool(const XEvent&)>& match, XEvent* out, int timeoutMs) {
    bool got = false;
    return wait(
        [&](const XEvent& e) {
            if (got || !match(e)) return false;
            *out = e;
            got = true;
            return true;
        },
        [&] { return got; }, timeoutMs, timeoutMs);
}

// Taking a selection needs a real server timestamp, and the PropertyNotify of our own change
// carries one. CurrentTime is returned when no event came, and callers treat it as failure.
Time X11Selection::serverTime() {
    // An empty append changes nothing but reports the server's time of the change.
    XChangeProperty(d_, win_, timeProp_, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XEvent e;
    const Atom prop = timeProp_;
    const ::Window win = win_;
    if (!waitFor([&](const XEvent& ev) {
            return ev.type == PropertyNotify && ev.xproperty.window == win && ev.xproperty.atom == prop;
        }, &e, kClipboardWaitMs))
        return CurrentTime;
    return e.xproperty.time;
}

// Owns one selection besides the clipboard, with its own offer. The previous one is dropped first,
// even if the new claim then fails. Returns the time of ownership, or CurrentTime on failure.
Time X11Selection::ownOther(Atom selection, std::shared_ptr<ClipboardOffer> offer) {
    dropOther();
    const Time t = serverTime();
    if (t == CurrentTime) return CurrentTime;
    XSetSelectionOwner(d_, selection, win_, t);
    // XSetSelectionOwner reports nothing, and the server ignores it when a later owner exists, so
    // success can be known only by asking.
    if (XGetSelectionOwner(d_, selection) != win_) return CurrentTime;
    other_ = selection;
    otherOffer_ = std::move(offer);
    otherTime_ = t;
    return t;
}

void X11Selection::dropOther() {
    if (!other_) return;
    // Ownership is given up only if it is still ours; the state below is cleared either way.
    if (XGetSelectionOwner(d_, other_) == win_) XSetSelectionOwner(d_, other_, None, otherTime_);
    XFlush(d_);
    other_ = 0;
    otherOffer_.reset();
}

// Takes the clipboard, or renews the ownership with a fresh timestamp. If no server time came,
// owned_ stays as it was; if another client holds the selection afterwards, it is cleared.
bool X11Selection::own() {
    const Time t = serverTime();
    if (t == CurrentTime) return false;
    XSetSelectionOwner(d_, clipboard_, win_, t);
    if (XGetSelectionOwner(d_, clipboard_) != win_) {
        owned_ = false;
        return false;
    }
    owned_ = true;
    ownTime_ = t;
    return true;
}

void X11Selection::disown() {
    if (!owned_) return;
    XSetSelectionOwner(d_, clipboard_, None, ownTime_);
    XFlush(d_);
    // The server answers the release with a SelectionClear for our window. As owned_ is false by
    // the time that is handled, it is not reported as a loss to another program.
    owned_ = false;
}

// Reads and deletes the property that holds converted data. The first call asks for zero length
// and so learns only the type and the size in after, which lets data above cap be refused before
// it is fetched. An empty property is a success with empty bytes, which convert() needs to see the
// end of INCR.
bool X11Selection::takeProperty(Atom* type, int* format, std::string* bytes, size_t cap) {
    bytes->clear();
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d_, win_, property_, 0, 0, False, AnyPropertyType, type, format, &count, &after, &data) !=
        Success)
        return false;
    if (data) XFree(data);
    if (*type == None) return false;
    if (after > cap) {
        XDeleteProperty(d_, win_, property_);
        return false;
    }
    data = nullptr;
    // The length is in four-byte units, rounded up: 10 bytes ask for 3. Delete is True, and during
    // INCR that deletion is what asks the sender for its next piece.
    if (XGetWindowProperty(d_, win_, property_, 0, static_cast<long>((after + 3) / 4), True, AnyPropertyType, type,
                           format, &count, &after, &data) != Success)
        return false;
    // Xlib hands format 32 items over as C longs, though each is four bytes on the wire. Where
    // long has eight bytes, three atoms are 12 bytes in after but 24 in the result.
    size_t unit = *format == 32 ? sizeof(long) : *format == 16 ? sizeof(short) : 1;
    if (data && count) bytes->assign(reinterpret_cast<const char*>(data), count * unit);
    if (data) XFree(data);
    return true;
}

// Asks the owner of the selection for one target and collects the whole answer, whether it comes
// at once or in pieces. On true, bytes, type and format describe the data; on false, bytes may
// hold a remnant, so callers clear it or ignore it.
bool X11Selection::convert(Atom selection, Atom target, Time time, std::string* bytes, Atom* type, int* format) {
    bytes->clear();
    const uint64_t start = SteadyMs();
    // Removes anything left from an earlier conversion, so that old data cannot be taken for this
    // answer.
    XDeleteProperty(d_, win_, property_);
    XConvertSelection(d_, selection, target, property_, win_, time);
    XFlush(d_);
    const ::Window win = win_;
    const Atom clipboard = selection, prop = property_;
    XEvent e;
    if (!waitFor([&](const XEvent& ev) {
            return ev.type == SelectionNotify && ev.xselection.requestor == win && ev.xselection.selection == clipboard;
        }, &e, kClipboardWaitMs))
        return false;
    if (e.xselection.property == None) return false;
    if (e.xselection.property != property_) {
        XDeleteProperty(d_, win_, e.xselection.property);
        return false;
    }
    if (!takeProperty(type, format, bytes, kClipboardReadCap)) return false;
    if (*type != incr_) return true;
    // In pieces: each deletion asks for the next; an empty piece ends the data.
    if (bytes->size() >= sizeof(long)) {
        // The INCR property carries the sender's estimate of the size. It serves only to refuse
        // early; the cap is enforced again on the pieces that really arrive.
        long hint = 0;
        std::memcpy(&hint, bytes->data(), sizeof hint);
        if (hint < 0 || static_cast<unsigned long>(hint) > kClipboardReadCap) return false;
    }
    // A sender that drips its pieces, each within the wait for the next, must not hold the program:
    // the whole transfer has a deadline, and past the first wait a least average rate.
    std::string whole;
    for (;;) {
        const uint64_t spent = SteadyMs() - start;
        if (spent >= static_cast<uint64_t>(kClipboardTransferMs)) return false;
        // Milliseconds times bytes per second gives bytes times 1000, hence the factor on the
        // left. If the least rate were 1000 bytes per second, 6000 ms spent would call for 6000
        // bytes received.
        if (spent > static_cast<uint64_t>(kClipboardWaitMs) && whole.size() * 1000 < kClipboardMinBytesPerSecond * spent)
            return false;
        const int wait = static_cast<int>(std::min<uint64_t>(kClipboardWaitMs, kClipboardTransferMs - spent));
        // Our own deletions raise PropertyNotify too, so only PropertyNewValue counts. No piece is
        // missed between two waits, because the sender writes the next one only after
        // takeProperty() has deleted the last.
        if (!waitFor([&](const XEvent& ev) {
                return ev.type == PropertyNotify && ev.xproperty.window == win && ev.xproperty.atom == prop &&
                       ev.xproperty.state == PropertyNewValue;
            }, &e, wait))
            return false;
        std::string piece;
        // The cap shrinks by what has been received, so all pieces together stay within
        // kClipboardReadCap.
        if (!takeProperty(type, format, &piece, kClipboardReadCap - whole.size())) return false;
        if (piece.empty()) break;
        whole += piece;
    }
    *bytes = std::move(whole);
    return true;
}

// Lists the names of the targets the clipboard's owner offers. An owner that answers with an empty
// list gives true and an empty out; false means that no usable answer came.
bool X11Selection::targets(std::vector<std::string>* out) {
    out->clear();
    std::string raw;
    Atom type = None;
    int format = 0;
    if (!convert(clipboard_, targets_, CurrentTime, &raw, &type, &format)) return false;
    if (format != 32) return false;
    // takeProperty() stored the atoms as C longs, so the count divides by sizeof(long) and not by
    // four.
    const size_t n = std::min<size_t>(raw.size() / sizeof(long), kMaxAtoms);
    std::vector<Atom> atoms;
    for (size_t i = 0; i < n; ++i) {
        long v = 0;
        std::memcpy(&v, raw.data() + i * sizeof(long), sizeof v);
        if (v != None) atoms.push_back(static_cast<Atom>(v));
    }
    if (atoms.empty()) return true;
    std::vector<char*> names(atoms.size(), nullptr);
    if (!XGetAtomNames(d_, atoms.data(), static_cast<int>(atoms.size()), names.data())) return false;
    for (char* name : names) {
        if (!name) continue;
        out->push_back(name);
        XFree(name);
    }
    return true;
}

bool X11Selection::read(const std::string& target, std::string* bytes) {
    Atom type = None;
    int format = 0;
    const Atom atom = XInternAtom(d_, target.c_str(), False);
    // These targets describe the selection or combine requests, and are not clipboard content.
    if (atom == targets_ || atom == timestamp_ || atom == multiple_) return false;
    // Only byte data is accepted. Formats 16 and 32 arrive in the machine's own item sizes, which
    // a caller expecting plain bytes could not interpret.
    if (!convert(clipboard_, atom, CurrentTime, bytes, &type, &format) || format != 8) {
        bytes->clear();
        return false;
    }
    return true;
}

// Like read(), but for a selection and a time of the caller's choosing, and without turning the
// descriptive targets away.
bool X11Selection::readSelection(Atom selection, Atom target, Time time, std::string* bytes) {
    Atom type = None;
    int format = 0;
    if (!convert(selection, target, time, bytes, &type, &format) || format != 8) {
        bytes->clear();
        return false;
    }
    return true;
}

// Asks the clipboard manager to keep our data after we exit. Returns 0 when its answer names a
// property, and -1 when we own nothing, no manager runs, it refuses or it does not answer in time.
// owned_ must still be set, or serve() would refuse the manager's requests.
int X11Selection::flush() {
    if (!owned_ || XGetSelectionOwner(d_, manager_) == None) return -1;
    XConvertSelection(d_, manager_, saveTargets_, None, win_, ownTime_);
    XFlush(d_);
    const ::Window win = win_;
    const Atom manager = manager_;
    XEvent e;
    // the manager asks for our targets meanwhile; they are served while waiting
    if (!waitFor([&](const XEvent& ev) {
            return ev.type == SelectionNotify && ev.xselection.requestor == win && ev.xselection.selection == manager;
        }, &e, kClipboardWaitMs))
        return -1;
    return e.xselection.property != None ? 0 : -1;
}

}  // namespace qnui

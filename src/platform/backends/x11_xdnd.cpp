// XDND target: the source's messages become the framework's drag messages (0 enter, 1 over,
// 2 leave, 3 drop) at the pointer's place on the virtual screen, and its answers XdndStatus and
// XdndFinished. Only the types the framework takes are fetched; what arrives is outside input.
#include "platform/backends/x11_xdnd.h"

#include <X11/Xatom.h>

#include <algorithm>

#include "platform/backends/x11_selection.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/dragdrop.h"

namespace qnui {
namespace {
// Turns the client messages of a foreign drag into calls of DeliverExternalDrag. An enter only
// records the source, its version and its type names; the first position delivers message 0 and
// later ones message 1, each answered with a status. A drop reads the data through the
// X11Selection, delivers message 3 if that worked and 2 if not, then answers with finished.
// entered_ and source_ tie the steps together: positions and drops from a window other than the
// recorded source are ignored.
constexpr long kXdndVersion = 5;
// Type lists longer than this are read no further.
constexpr unsigned long kMaxTypes = 256;
}  // namespace

// Passing False makes the server create a name that does not exist yet, so these atoms can be
// compared and sent without a check for None.
XdndAtoms::XdndAtoms(Display* d)
    : aware(XInternAtom(d, "XdndAware", False)), enter(XInternAtom(d, "XdndEnter", False)),
      position(XInternAtom(d, "XdndPosition", False)), status(XInternAtom(d, "XdndStatus", False)),
      leave(XInternAtom(d, "XdndLeave", False)), drop(XInternAtom(d, "XdndDrop", False)),
      finished(XInternAtom(d, "XdndFinished", False)), selectionAtom(XInternAtom(d, "XdndSelection", False)),
      typeList(XInternAtom(d, "XdndTypeList", False)), copy(XInternAtom(d, "XdndActionCopy", False)),
      move(XInternAtom(d, "XdndActionMove", False)), link(XInternAtom(d, "XdndActionLink", False)) {}

// NoDrop gives None, which position() and drop() turn into a cleared accept bit in their answers.
Atom XdndAtoms::actionOf(DropEffect effect) const {
    switch (effect) {
    case DropEffect::Copy: return copy;
    case DropEffect::Move: return move;
    case DropEffect::Link: return link;
    case DropEffect::NoDrop: break;
    }
    return None;
}

DropEffect XdndAtoms::effectOf(Atom action) const {
    if (action == move) return DropEffect::Move;
    if (action == link) return DropEffect::Link;
    return DropEffect::Copy;
}

X11Xdnd::X11Xdnd(Display* d, ::Window win, X11Selection* selection)
    : d_(d), win_(win), selection_(selection), atoms_(d) {
    // Xlib takes format 32 data as an array of long, even where long has 64 bits, so the version
    // must be a long and not an int.
    long version = kXdndVersion;
    XChangeProperty(d_, win_, atoms_.aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&version), 1);
}

bool X11Xdnd::handle(const XEvent& e) {
    if (e.type != ClientMessage || e.xclient.window != win_ || e.xclient.format != 32) return false;
    const Atom t = e.xclient.message_type;
    if (t == atoms_.enter) enter(e.xclient);
    else if (t == atoms_.position) position(e.xclient);
    else if (t == atoms_.leave) leave(e.xclient);
    else if (t == atoms_.drop) drop(e.xclient);
    else return false;
    return true;
}

void SendXdndMessage(Display* d, ::Window from, ::Window to, Atom type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = d;
    e.xclient.window = to;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(from);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, to, False, NoEventMask, &e);
    // Without the flush the message could stay in Xlib's output buffer while the other program
    // waits for it.
    XFlush(d);
}

void X11Xdnd::send(::Window to, Atom type, long l1, long l2, long l3, long l4) {
    SendXdndMessage(d_, win_, to, type, l1, l2, l3, l4);
}

// The framework's order decides, not the source's: the first accepted type that the source also
// offers wins. Empty when they share none.
std::string X11Xdnd::chooseType() const {
    for (const std::string& t : AcceptedDropTypes())
        if (std::find(types_.begin(), types_.end(), t) != types_.end()) return t;
    return "";
}

void X11Xdnd::enter(const XClientMessageEvent& m) {
    // A new enter while a drag is still recorded closes the old one first, so the handler gets its
    // leave before types_ and source_ are overwritten.
    if (entered_) leave(m);
    source_ = static_cast<::Window>(m.data.l[0]);
    // The top byte of the second word is the source's version and bit 0 says that the types are in
    // a property: 0x05000001 gives version 5 and a list to read.
    version_ = static_cast<int>((static_cast<unsigned long>(m.data.l[1]) >> 24) & 0xFF);
    types_.clear();
    std::vector<Atom> atoms;
    if (m.data.l[1] & 1) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d_, source_, atoms_.typeList, 0, static_cast<long>(kMaxTypes), False, XA_ATOM, &type, &format,
                               &count, &after, &data) == Success &&
            data && format == 32) {
            // Format 32 items come back as longs, whatever the size of long, hence the cast.
            const auto* list = reinterpret_cast<const long*>(data);
            for (unsigned long i = 0; i < count; ++i) atoms.push_back(static_cast<Atom>(list[i]));
        }
        if (data) XFree(data);
    } else {
        for (int i = 2; i <= 4; ++i)
            if (m.data.l[i]) atoms.push_back(static_cast<Atom>(m.data.l[i]));
    }
    for (Atom a : atoms) {
        // Zero is no valid atom, and asking the server for its name would raise an X error.
        char* name = a ? XGetAtomName(d_, a) : nullptr;
        if (!name) continue;
        types_.push_back(name);
        XFree(name);
    }
    entered_ = true;
    firstPosition_ = true;
    lastEffect_ = DropEffect::NoDrop;
}

void X11Xdnd::position(const XClientMessageEvent& m) {
    if (!entered_ || static_cast<::Window>(m.data.l[0]) != source_) return;
    // Root coordinates are packed as x in the high and y in the low 16 bits: 0x012C00C8 is x 300,
    // y 200.
    const int rootX = static_cast<int>((static_cast<unsigned long>(m.data.l[2]) >> 16) & 0xFFFF);
    const int rootY = static_cast<int>(static_cast<unsigned long>(m.data.l[2]) & 0xFFFF);
    int x = rootX, y = rootY;
    ::Window child = 0;
    XTranslateCoordinates(d_, DefaultRootWindow(d_), win_, rootX, rootY, &x, &y, &child);
    flags_ = DragFlagsAllowing(atoms_.effectOf(static_cast<Atom>(m.data.l[4])));
    ExternalDrop drop;
    drop.types = types_;
    const int message = firstPosition_ ? 0 : 1;
    firstPosition_ = false;
    lastEffect_ = DropEffectOfAnswer(DeliverExternalDrag(message, x, y, flags_, drop));
    lastX_ = x;
    lastY_ = y;
    // Without a type both sides know, the status refuses even if the handler's answer allowed the
    // drop. Accepting sends flags 3 and the action, refusing sends 2 and None.
    const Atom action = chooseType().empty() ? None : atoms_.actionOf(lastEffect_);
    // bit 1: send positions even inside the same rectangle
    send(source_, atoms_.status, (action != None ? 1 : 0) | 2, 0, 0, static_cast<long>(action));
}

void X11Xdnd::leave(const XClientMessageEvent&) {
    if (!entered_) return;
    ExternalDrop drop;
    drop.types = types_;
    // Before the first position the handler has heard nothing of this drag, so it gets no leave
    // either.
    if (!firstPosition_) DeliverExternalDrag(2, lastX_, lastY_, flags_, drop);
    entered_ = false;
    source_ = 0;
}

void X11Xdnd::drop(const XClientMessageEvent& m) {
    if (!entered_ || static_cast<::Window>(m.data.l[0]) != source_) return;
    // Kept in a local because source_ is cleared before the finished message goes out.
    const ::Window source = source_;
    ExternalDrop drop;
    drop.types = types_;
    const std::string type = chooseType();
    DropEffect result = DropEffect::NoDrop;
    // The order of the tests matters: the data is requested only when a type fits and the last
    // position was accepted. The request carries the drop message's own timestamp.
    if (!type.empty() && lastEffect_ != DropEffect::NoDrop &&
        selection_->readSelection(atoms_.selectionAtom, XInternAtom(d_, type.c_str(), False),
                                  static_cast<Time>(m.data.l[2]), &drop.bytes)) {
        drop.type = type;
        result = DropEffectOfAnswer(DeliverExternalDrag(3, lastX_, lastY_, flags_, drop));
    } else {
        // nothing came (or nothing wanted): the pane hears that the drag left
        DeliverExternalDrag(2, lastX_, lastY_, flags_, drop);
    }
    entered_ = false;
    source_ = 0;
    const Atom action = atoms_.actionOf(result);
    // Sent after a failed drop too, with 0 and None, so the source learns the outcome; sources
    // below version 2 get no such message.
    if (version_ >= 2) send(source, atoms_.finished, action != None ? 1 : 0, static_cast<long>(action), 0, 0);
}

}  // namespace qnui

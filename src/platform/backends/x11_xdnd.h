// The XDND target of the X11 backend (protocol version 5): drags from other programs over the
// program's window become enter, over, leave and drop for the framework's handler; a drop's data
// is fetched through the selection with the clipboard's bounded wait.
#pragma once
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "platform/ui/dragdrop.h"

namespace qnui {

class X11Selection;

// The atoms of the drag-and-drop protocol, interned once per side of a drag.
struct XdndAtoms {
    explicit XdndAtoms(Display* d);
    Atom aware, enter, position, status, leave, drop, finished, selectionAtom, typeList, copy, move, link;
    // A drop effect as the protocol's action and back (an action it does not name: a copy).
    Atom actionOf(DropEffect effect) const;
    DropEffect effectOf(Atom action) const;
};

// One XDND client message from window `from` to window `to`: the sender in its first word, then the
// message's four words. Both sides of a drag (receiving and sending) speak through it.
void SendXdndMessage(Display* d, ::Window from, ::Window to, Atom type, long l1, long l2, long l3, long l4);

class X11Xdnd {
public:
    X11Xdnd(Display* d, ::Window win, X11Selection* selection);
    // Takes the client messages of the protocol; false for every other event.
    bool handle(const XEvent& e);

private:
    void enter(const XClientMessageEvent& m);
    void position(const XClientMessageEvent& m);
    void leave(const XClientMessageEvent& m);
    void drop(const XClientMessageEvent& m);
    void send(::Window to, Atom type, long l1, long l2, long l3, long l4);
    std::string chooseType() const;

    Display* d_;
    ::Window win_;
    X11Selection* selection_;
    XdndAtoms atoms_;
    ::Window source_ = 0;
    int version_ = 0;
    std::vector<std::string> types_;
    int lastX_ = 0, lastY_ = 0, flags_ = 2;
    DropEffect lastEffect_ = DropEffect::NoDrop;
    bool entered_ = false;
    bool firstPosition_ = true;
};

}  // namespace qnui

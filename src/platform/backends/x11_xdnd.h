// The XDND target of the X11 backend (protocol version 5): drags from other programs over the
// program's window become enter, over, leave and drop for the framework's handler; a drop's data
// is fetched through the selection with the clipboard's bounded wait.
#pragma once
#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace qnui {

class X11Selection;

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
    int allowedFlags(Atom action) const;
    Atom actionOf(int result) const;
    std::string chooseType() const;

    Display* d_;
    ::Window win_;
    X11Selection* selection_;
    Atom aware_, enter_, position_, status_, leave_, drop_, finished_, selectionAtom_, typeList_, copy_, move_,
        link_;
    ::Window source_ = 0;
    int version_ = 0;
    std::vector<std::string> types_;
    int lastX_ = 0, lastY_ = 0, lastResult_ = 0, flags_ = 2;
    bool entered_ = false;
    bool firstPosition_ = true;
};

}  // namespace qnui

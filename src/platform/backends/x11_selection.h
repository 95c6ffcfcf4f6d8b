// The CLIPBOARD selection of the X11 backend: owner (TARGETS, TIMESTAMP, the offer's targets,
// INCR for large data, MULTIPLE refused) and requestor (INCR accepted), every wait for another
// client bounded; the hand-over to a clipboard manager (SAVE_TARGETS); and the owner of a drag's
// selection (XdndSelection), served alike from the drag's own offer.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qnui {

class ClipboardOffer;

class X11Selection {
public:
    // Works through its own unmapped window on the backend's connection.
    explicit X11Selection(Display* d);
    ~X11Selection();
    X11Selection(const X11Selection&) = delete;
    X11Selection& operator=(const X11Selection&) = delete;

    // Takes the event when a wait under way waits for it, or when it belongs to the selection
    // (requests, clears, property changes of transfers); false for every other event.
    bool handle(const XEvent& e);
    // Ends transfers whose requestor has stopped taking pieces.
    void expire();

    bool own();
    void disown();
    bool owned() const { return owned_; }
    bool targets(std::vector<std::string>* out);
    bool read(const std::string& target, std::string* bytes);
    int flush();
    // The data of another selection (a drag's XdndSelection) in one target, bounded as reads are.
    bool readSelection(Atom selection, Atom target, Time time, std::string* bytes);
    // Owns another selection (a drag's XdndSelection) serving `offer`: the server time of the
    // ownership, CurrentTime when the display refused it. dropOther lets it go.
    Time ownOther(Atom selection, std::shared_ptr<ClipboardOffer> offer);
    void dropOther();
    // The rest of the program while a wait for another client lasts: `events` is the backend's
    // handling of each event of the connection (the selection's own through handle(), then
    // exposures, input, drags coming in), `queue`
    // runs the program's paints and due timers and gives the milliseconds to its next timer (-1:
    // none). Without them a wait takes the selection's events only.
    void setProgram(std::function<void(XEvent&)> events, std::function<int()> queue);
    // Every wait for another client, the clipboard's and the drag source's: each event of the
    // connection goes to `take` first (true: a sign of the other client), then to the selection
    // (a request served or a piece taken is a sign too), then to the program, whose paints and
    // timers run meanwhile. True once done() holds; false after `silentMs` without a sign or
    // `totalMs` in all.
    bool wait(const std::function<bool(const XEvent&)>& take, const std::function<bool()>& done, int silentMs,
              int totalMs);
    // The piece size of INCR transfers and the largest property written whole.
    size_t chunk() const { return chunk_; }

private:
    struct Outgoing {
        ::Window requestor = 0;
        Atom property = 0;
        Atom type = 0;
        // shared with the offer: pieces are written straight from it
        std::shared_ptr<const std::string> data;
        size_t offset = 0;
        uint64_t lastStep = 0;
        bool done = false;
    };
    void serve(const XSelectionRequestEvent& r);
    bool answerTarget(::Window requestor, Atom property, Atom target, const std::shared_ptr<ClipboardOffer>& offer,
                      Time since);
    void step(Outgoing& o);
    // Waits for the selection event that `match` accepts; false when the time runs out.
    bool waitFor(const std::function<bool(const XEvent&)>& match, XEvent* out, int timeoutMs);
    Time serverTime();
    // Reads and deletes our property; false when it is missing or too large.
    bool takeProperty(Atom* type, int* format, std::string* bytes, size_t cap);
    bool convert(Atom selection, Atom target, Time time, std::string* bytes, Atom* type, int* format);

    Display* d_;
    ::Window win_ = 0;
    Atom clipboard_, targets_, timestamp_, multiple_, incr_, utf8_, property_, timeProp_, manager_, saveTargets_;
    bool owned_ = false;
    Time ownTime_ = CurrentTime;
    size_t chunk_ = 0;
    std::vector<Outgoing> outgoing_;
    // The other selection owned (0 none), its offer and the time it was taken.
    Atom other_ = 0;
    std::shared_ptr<ClipboardOffer> otherOffer_;
    Time otherTime_ = CurrentTime;
    std::function<void(XEvent&)> programEvents_;
    std::function<int()> programQueue_;
    // The innermost wait's `take` and the time of the last sign of the other client: the program's
    // queue, run during a wait, reads events too, and what the wait waits for must reach it.
    const std::function<bool(const XEvent&)>* waitTake_ = nullptr;
    uint64_t lastSign_ = 0;
};

}  // namespace qnui

// Drags out to other programs: what a dragged item offers (text, links as text/uri-list, pictures
// as PNG), a table's selected rows as the drag's text, and on the X display a row dragged with
// the pointer (xdotool) out of the program onto a small XDND target of the test's own, which gets
// the rows' text; a target that never answers ends the drag within the wait and takes nothing; a
// target that answers late still takes the drop, and the program paints and runs its timers while
// the drop waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fields/zwt_pane.h"
#include "graphics/drag_drop.h"
#include "graphics/image_codecs.h"
#include "graphics/picture_data_item.h"
#include "graphics/transfer_data.h"
#include "platform/ui/dragdrop.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "runtime/objects/typed_value.h"
#include "windows/local_drag.h"
#include "windows/wind.h"
// Xlib last: its macros would otherwise rename names the test framework uses.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;

// Two text columns.
class RowSource : public CDataSource {
public:
    // The texts differ in content and length, so a wrong row or a cut cell shows up in the strings
    // the tests compare.
    std::vector<std::vector<std::string>> rows{{"alpha", "1"}, {"beta", "22"}, {"gamma", "333"}};
    int32_t GetRowCount() override { return int32_t(rows.size()); }
    int32_t GetColumnCount() override { return 2; }
    // The row is checked before the column, so a cell outside both ranges gives -3, not -1. In
    // either case the value is left untouched.
    int32_t GetCell(int32_t row, int32_t column, CTypedValue* value) override {
        if (row < 0 || row >= GetRowCount()) return -3;
        if (column < 0 || column > 1) return -1;
        const std::string& text = rows[size_t(row)][size_t(column)];
        // The text is handed over by address and length straight out of rows; row 1, column 1
        // passes "22" with length 2.
        value->SetTextPointer(text.data(), int32_t(text.size()));
        return 0;
    }
};

// Compares whole names, and an empty list gives false. An EXPECT_FALSE on it therefore says
// something only beside a positive check on the same list.
bool Has(const std::vector<std::string>& list, const std::string& s) {
    for (const std::string& t : list)
        if (t == s) return true;
    return false;
}

TEST(DragOffer, TextGoesAsUtf8WithLineFeeds) {
    CTextDragItem item;
    const int32_t i = item.AddItem(RECT{0, 0, 10, 10});
    // This is the form a table gives its rows: a tab after each cell, the last one too, and a
    // carriage return after each row.
    item.SetText(i, 6, "beta\t22\t\rgamma\t333\t\r");
    auto offer = MakeDragOffer(&item);
    ASSERT_TRUE(offer);
    const std::vector<std::string> targets = offer->Targets();
    EXPECT_TRUE(Has(targets, "UTF8_STRING"));
    EXPECT_FALSE(Has(targets, "image/png"));
    std::string bytes;
    ASSERT_TRUE(offer->Render("UTF8_STRING", &bytes));
    // Each \r has become \n, while the tab before it stays.
    EXPECT_EQ(bytes, "beta\t22\t\ngamma\t333\t\n");
    // A type the offer did not list must be refused with false, not answered with empty bytes.
    EXPECT_FALSE(offer->Render("image/png", &bytes));
}

TEST(DragOffer, ALinkGoesAsAUriList) {
    CTextDragItem item;
    const int32_t i = item.AddItem(RECT{0, 0, 10, 10});
    item.SetText(i, 15, "https://example.org/logs/");
    auto offer = MakeDragOffer(&item);
    ASSERT_TRUE(Has(offer->Targets(), "text/uri-list"));
    std::string bytes;
    ASSERT_TRUE(offer->Render("text/uri-list", &bytes));
    // In text/uri-list each line ends with CR LF, so a single link carries the pair as well.
    EXPECT_EQ(bytes, "https://example.org/logs/\r\n");
}

TEST(DragOffer, APictureGoesAsPngWhateverItsTypeAndTheItemStaysTheDrags) {
    InstallImageCodecs();
    DecodedImage image;
    image.width = 6;
    image.height = 4;
    // One 32-bit value for each pixel: 6 * 4 = 24. The count has to follow width and height if
    // either changes.
    image.pixels.assign(24, 0xFF2060A0u);
    for (int codec : {kCodecPng, kCodecBmp, kCodecGif, kCodecJpeg}) {
        std::vector<uint8_t> bytes;
        ASSERT_EQ(EncodeImage(image, codec, 90, &bytes), 0) << codec;
        // Pairs each codec with the type number its item is built with. JPEG is the fall-through,
        // so a codec added to the loop above would get 28 unless it is named here.
        const int32_t type = codec == kCodecPng ? 24 : codec == kCodecBmp ? 10 : codec == kCodecGif ? 23 : 28;
        MemHandle h = 0;
        ASSERT_EQ(HandleFromBytes(bytes.data(), &h, uint32_t(bytes.size())), 0);
        auto* item = new CPictureDataItem(&h, type);
        {
            // The inner block ends the offer's life before the item is looked at again. Were the
            // offer to delete the item, the HasKind check and the delete below would touch freed
            // memory.
            auto offer = MakeDragOffer(item);
            ASSERT_TRUE(Has(offer->Targets(), "image/png")) << codec;
            std::string png;
            ASSERT_TRUE(offer->Render("image/png", &png)) << codec;
            // Has to stop the test on failure: substr(1, 3) throws on an empty string. A PNG
            // begins with an 8-byte signature whose bytes 1 to 3 are the letters "PNG".
            ASSERT_GT(png.size(), 8u);
            EXPECT_EQ(png.substr(1, 3), "PNG") << codec;
            DecodedImage back;
            // Decoding the result shows that a whole picture follows the signature, with its width
            // kept through the conversion from the other codec.
            ASSERT_EQ(DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size(), kCodecPng, &back), 0);
            EXPECT_EQ(back.width, 6);
        }
        // the offer is gone; the item is still whole
        EXPECT_EQ(item->HasKind(type), 1);
        delete item;
    }
    // The image operations are global to the process, so they are emptied again for the tests that
    // come after.
    SetImageOps(ImageOps{});
}

TEST(DragOffer, TheSelectedRowsAreTheDragsText) {
    // An earlier test may have left a window system running; this one starts from its own.
    ShutdownWindowSystem();
    InitWindowSystem(800, 600, true);
    RowSource source;
    CWin parent;
    const RECT frame{0, 0, 600, 500};
    ASSERT_EQ(parent.Create(&frame, 1, 0, nullptr, nullptr, false), 0);
    {
        // The pane lives in an inner block, so it is destroyed while its parent and the window
        // system are still there.
        CZwtPane pane;
        ASSERT_EQ(pane.CreateWithDataSource(RECT{0, 0, 400, 300}, &parent, nullptr, &source, 0), 0);
        pane.SetColumnCount(2);
        // Both columns are tied to their source columns, counted from 0, before the pane is synced
        // with the source.
        pane.GetColumn(0)->dataSourceColumn_ = 0;
        pane.GetColumn(1)->dataSourceColumn_ = 1;
        pane.SyncWithSource();
        pane.DoCommand(15);  // select none
        // With no row selected the text is empty, without even a lone row end.
        EXPECT_EQ(pane.SelectedRowsText(), "");
        // Rows count from 0, so this selects beta and gamma and leaves alpha out.
        pane.SelectRows(1, 2, kSelectOnly, nullptr);
        EXPECT_EQ(pane.SelectedRowsText(), "beta\t22\t\rgamma\t333\t\r");
    }
    ShutdownWindowSystem();
}

// A drop target on a second connection to the display: a window at a place of the screen outside
// the program's, XdndAware; it answers (or, silent, never answers) and on the drop fetches the
// text from XdndSelection and says XdndFinished.
struct DropTarget {
    // A silent target still counts the messages it gets; it just sends no XdndStatus and no
    // XdndFinished.
    bool silent = false;
    // how long each XdndStatus, and the XdndFinished after the data came, keep the source waiting
    int statusDelayMs = 0, finishedDelayMs = 0;
    Clock::time_point dropAt{};
    // The square reaches from 700 to 900 across and from 60 to 260 down. The display must be at
    // least that large for the pointer to get there.
    int x = 700, y = 60, size = 200;
    // These two are atomic because both threads use them while the target runs. The settings above
    // are filled in before the thread starts, and the results below are read after it is joined,
    // so they need no lock.
    std::atomic<bool> ready{false}, stop{false};
    std::vector<std::string> types, selectionTargets;
    int enters = 0, positions = 0, leaves = 0, drops = 0;
    std::string text;
    bool finishedSent = false;

    std::vector<std::string> AtomNames(Display* d, const std::vector<Atom>& atoms) {
        std::vector<std::string> out;
        for (Atom a : atoms) {
            // XdndEnter fills its unused type slots with 0, which is no atom, and asking the
            // server for its name would raise an X error.
            if (!a) continue;
            char* name = XGetAtomName(d, a);
            if (!name) continue;
            out.push_back(name);
            XFree(name);
        }
        return out;
    }

    // A selection conversion into our property; false when no answer comes in 3 s.
    bool Convert(Display* d, ::Window w, Atom target, Time time, std::string* bytes, Atom* type) {
        // The selection's owner writes the converted data into this property of our window. The
        // two conversions of a drop share it, which works because they run one after the other.
        const Atom sel = XInternAtom(d, "XdndSelection", False), prop = XInternAtom(d, "QN_TEST_DROP", False);
        XConvertSelection(d, sel, target, prop, w, time);
        XFlush(d);
        const auto deadline = Clock::now() + std::chrono::seconds(3);
        while (Clock::now() < deadline) {
            XEvent e;
            // Takes only SelectionNotify events for this window off the queue; XDND messages that
            // arrive meanwhile stay there for the loop in Run.
            if (!XCheckTypedWindowEvent(d, w, SelectionNotify, &e)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            // A property of None is the owner's way of refusing the conversion.
            if (e.xselection.property == None) return false;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // The length counts 32-bit units, so up to 4 MiB is read. True deletes the property
            // once it is read to its end, leaving it free for the next conversion.
            XGetWindowProperty(d, w, prop, 0, 1 << 20, True, AnyPropertyType, type, &format, &count, &after, &data);
            // Xlib hands out format 32 data as an array of long, whatever the size of a long.
            // Where it has 8 bytes, three atoms make 24 bytes, not 12.
            const size_t unit = format == 32 ? sizeof(long) : 1;
            if (data) bytes->assign(reinterpret_cast<const char*>(data), count * unit);
            if (data) XFree(data);
            return true;
        }
        return false;
    }

    // Body of the target's thread: it opens its own connection, maps the window, sets ready, then
    // answers XDND messages until stop is set. Nothing else uses this connection, so the Xlib
    // calls on it stay on one thread.
    void Run() {
        Display* d = XOpenDisplay(nullptr);
        if (!d) {
            // Set on failure too, since DragSecondRowOnto waits for ready without a deadline. The
            // counts then stay 0 and the test's checks fail instead of hanging.
            ready = true;
            return;
        }
        XSetWindowAttributes attrs{};
        // Keeps a window manager from moving or framing the window, so it sits exactly where the
        // pointer will be sent.
        attrs.override_redirect = True;
        ::Window w = XCreateWindow(d, DefaultRootWindow(d), x, y, unsigned(size), unsigned(size), 0, CopyFromParent,
                                   InputOutput, CopyFromParent, CWOverrideRedirect, &attrs);
        // XdndAware holds the protocol version the window speaks. It is a long because Xlib
        // expects longs for format 32.
        long version = 5;
        XChangeProperty(d, w, XInternAtom(d, "XdndAware", False), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&version), 1);
        // Must come before the mapping: without this mask no MapNotify arrives and the loop below
        // never ends.
        XSelectInput(d, w, StructureNotifyMask);
        XMapRaised(d, w);
        for (;;) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify) break;
        }
        XSync(d, False);
        ready = true;
        auto type = [&](const char* name) { return XInternAtom(d, name, False); };
        const Atom copy = type("XdndActionCopy");
        ::Window source = 0;
        // Sends one XDND answer to the source. The first data field names the answering window, as
        // the protocol asks; source is captured by reference, so the answer goes to the sender of
        // the latest message.
        auto reply = [&](const char* message, long l1, long l2, long l3, long l4) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = source;
            e.xclient.message_type = type(message);
            e.xclient.format = 32;
            e.xclient.data.l[0] = static_cast<long>(w);
            e.xclient.data.l[1] = l1;
            e.xclient.data.l[2] = l2;
            e.xclient.data.l[3] = l3;
            e.xclient.data.l[4] = l4;
            XSendEvent(d, source, False, NoEventMask, &e);
            XFlush(d);
        };
        while (!stop) {
            // Polls instead of blocking in XNextEvent, so that stop is noticed even when no more
            // events come.
            if (!XPending(d)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != ClientMessage) continue;
            const Atom t = e.xclient.message_type;
            source = static_cast<::Window>(e.xclient.data.l[0]);
            if (t == type("XdndEnter")) {
                ++enters;
                std::vector<Atom> atoms;
                // Bit 0 means the source offers more than three types and lists them in its
                // XdndTypeList property. Otherwise they are in the message itself, in fields 2 to
                // 4.
                if (e.xclient.data.l[1] & 1) {
                    Atom actual = None;
                    int format = 0;
                    unsigned long count = 0, after = 0;
                    unsigned char* data = nullptr;
                    XGetWindowProperty(d, source, type("XdndTypeList"), 0, 64, False, XA_ATOM, &actual, &format,
                                       &count, &after, &data);
                    for (unsigned long i = 0; data && i < count; ++i)
                        atoms.push_back(static_cast<Atom>(reinterpret_cast<long*>(data)[i]));
                    if (data) XFree(data);
                } else {
                    for (int i = 2; i <= 4; ++i) atoms.push_back(static_cast<Atom>(e.xclient.data.l[i]));
                }
                types = AtomNames(d, atoms);
            } else if (t == type("XdndPosition")) {
                ++positions;
                if (silent) continue;
                // The sleep holds up the whole thread, so positions that arrive meanwhile queue up
                // and each is answered after a delay of its own.
                std::this_thread::sleep_for(std::chrono::milliseconds(statusDelayMs));
                // The 1 accepts the drop at this position. The two zeros are an empty rectangle,
                // so the source has no area in which it may stop sending positions.
                reply("XdndStatus", 1, 0, 0, static_cast<long>(copy));
            } else if (t == type("XdndLeave")) {
                ++leaves;
            } else if (t == type("XdndDrop")) {
                ++drops;
                dropAt = Clock::now();
                if (silent) continue;
                // The drop's own timestamp goes with each conversion request, so the source can
                // tell which drop the request belongs to.
                const Time time = static_cast<Time>(e.xclient.data.l[2]);
                std::string raw;
                Atom actual = None;
                if (Convert(d, w, type("TARGETS"), time, &raw, &actual)) {
                    std::vector<Atom> atoms;
                    // Steps by the size of a long to match how Convert counted the bytes; a
                    // remainder shorter than that is ignored.
                    for (size_t i = 0; i + sizeof(long) <= raw.size(); i += sizeof(long))
                        atoms.push_back(static_cast<Atom>(*reinterpret_cast<const long*>(raw.data() + i)));
                    selectionTargets = AtomNames(d, atoms);
                }
                const bool got = Convert(d, w, type("UTF8_STRING"), time, &text, &actual);
                // By now the source has served its data, so this delay holds back nothing but
                // XdndFinished.
                std::this_thread::sleep_for(std::chrono::milliseconds(finishedDelayMs));
                reply("XdndFinished", got ? 1 : 0, got ? static_cast<long>(copy) : 0, 0, 0);
                finishedSent = true;
            }
        }
        XDestroyWindow(d, w);
        XCloseDisplay(d);
    }
};

class DragOutX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ShutdownWindowSystem();
        const char* display = std::getenv("DISPLAY");
        // A skip leaves SetUp at once, but TearDown still runs, which is why it checks frame_ for
        // null.
        if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool missing";
        if (!InitWindowSystemX11(640, 480)) GTEST_SKIP() << "the display cannot be opened";
        InstallDragDropHooks();
        RECT r{0, 0, 400, 300};
        frame_ = new CWin();
        ASSERT_EQ(frame_->Create(&r, 0, 0x0020 | 0x0100 | 0x0400, nullptr, nullptr, false), 0);
        pane_ = new CZwtPane();
        ASSERT_EQ(pane_->CreateWithDataSource(RECT{0, 0, 300, 200}, frame_, nullptr, &source_, 0), 0);
        pane_->SetColumnCount(2);
        pane_->GetColumn(0)->dataSourceColumn_ = 0;
        pane_->GetColumn(1)->dataSourceColumn_ = 1;
        pane_->SyncWithSource();
        frame_->Show();
        // Lets the window appear and paint before a test takes screen positions from it.
        Pump(std::chrono::milliseconds(200));
    }
    void TearDown() override {
        // Undoes the drag hooks first, then takes the windows down from the inside out, and ends
        // the window system last.
        qnui::SetExternalDragHandler(nullptr);
        SetDragOutOfferMaker(nullptr);
        if (frame_) {
            frame_->DisposeChildren();
            frame_->Close();
        }
        ShutdownWindowSystem();
    }
    // Runs the message loop for at least the given time, not just until the queue is empty, so
    // messages that come late are dispatched too.
    void Pump(std::chrono::milliseconds howLong) {
        const auto end = Clock::now() + howLong;
        while (Clock::now() < end) {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Presses on the second row, drags it out onto the target's window and lets go there; the
    // time from the release to the program's drag loop ending.
    double DragSecondRowOnto(DropTarget& target) {
        // The target needs a thread of its own, because this one has to run the program's messages
        // and the drag loop.
        std::thread t([&] { target.Run(); });
        while (!target.ready) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        RECT band{};
        // Row 1 is "beta". The press goes 30 to the right in the pane and halfway down the row's
        // band.
        pane_->GetRowBand(1, &band, true);
        auto* d = static_cast<Display*>(GetX11Display());
        const POINT p = GlobalPointOf(pane_, 30, (band.top + band.bottom) / 2);
        int rootX = 0, rootY = 0;
        ::Window child = 0;
        // xdotool moves the pointer in screen coordinates, so the point in the program's window is
        // converted to the root window's.
        XTranslateCoordinates(d, GetX11WindowId(), DefaultRootWindow(d), p.x, p.y, &rootX, &rootY, &child);
        const int tx = target.x + target.size / 2, ty = target.y + target.size / 2;
        // A short move of 20 by 5 starts the drag, then the pointer goes halfway, to the target's
        // centre (800, 160 by default) and 5 further, which gives a second position over the
        // target. The pauses let the program handle each step before the next.
        const std::string command =
            "xdotool mousemove " + std::to_string(rootX) + " " + std::to_string(rootY) +
            " sleep 0.2 mousedown 1 sleep 0.2 mousemove " + std::to_string(rootX + 20) + " " +
            std::to_string(rootY + 5) + " sleep 0.2 mousemove " + std::to_string((rootX + tx) / 2) + " " +
            std::to_string((rootY + ty) / 2) + " sleep 0.2 mousemove " + std::to_string(tx) + " " +
            std::to_string(ty) + " sleep 0.2 mousemove " + std::to_string(tx + 5) + " " + std::to_string(ty + 5) +
            " sleep 0.3 mouseup 1";
        // releasedAt is a plain value: it is written before released is set and read only once
        // released is seen true. Swapping the two assignments in the thread would break that.
        std::atomic<bool> released{false};
        Clock::time_point releasedAt{};
        // std::system blocks until xdotool is done, while the program must go on handling the
        // pointer's events, hence another thread.
        std::thread mouse([&] {
            std::system(command.c_str());
            releasedAt = Clock::now();
            released = true;
        });
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        // Stays at zero if the 30 seconds run out, which makes the returned time negative.
        Clock::time_point loopEnded{};
        while (Clock::now() < deadline) {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
            // The depth is 0 before the drag begins as well, so it counts as the end only after
            // the button was released.
            if (released && LocalDragDepth() == 0) {
                loopEnded = Clock::now();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        mouse.join();
        // The target is stopped only after this extra time, so a last message such as XdndLeave is
        // still counted.
        Pump(std::chrono::milliseconds(300));
        target.stop = true;
        t.join();
        return std::chrono::duration<double>(loopEnded - releasedAt).count();
    }
    RowSource source_;
    CWin* frame_ = nullptr;
    CZwtPane* pane_ = nullptr;
};

TEST_F(DragOutX11, ARowDraggedOutReachesAnotherProgramsWindowAsText) {
    DropTarget target;
    DragSecondRowOnto(target);
    EXPECT_EQ(target.enters, 1);
    // How many positions are sent depends on how the pointer's moves are picked up, so only a
    // lower bound is checked.
    EXPECT_GE(target.positions, 1);
    EXPECT_TRUE(Has(target.types, "UTF8_STRING"));
    EXPECT_EQ(target.drops, 1);
    EXPECT_TRUE(Has(target.selectionTargets, "TARGETS"));
    EXPECT_TRUE(Has(target.selectionTargets, "UTF8_STRING"));
    // One row, with its \r turned into \n on the way out.
    EXPECT_EQ(target.text, "beta\t22\t\n");
    EXPECT_TRUE(target.finishedSent);
    // the program goes on: the table still holds its rows
    EXPECT_EQ(pane_->RowCount(), 3);
}

TEST_F(DragOutX11, ATargetThatNeverAnswersEndsTheDragWithinTheWaitAndTakesNothing) {
    DropTarget target;
    target.silent = true;
    const double seconds = DragSecondRowOnto(target);
    EXPECT_EQ(target.enters, 1);
    EXPECT_GE(target.positions, 1);
    // no answer, no drop: the target hears that the drag left
    EXPECT_EQ(target.drops, 0);
    EXPECT_EQ(target.leaves, 1);
    // Fails when the drag loop did not end before the helper's deadline.
    EXPECT_GE(seconds, 0.0);
    // The source's own wait in seconds, with 1.5 s of slack for a slow machine.
    EXPECT_LT(seconds, qnui::kClipboardWaitMs / 1000.0 + 1.5);
    EXPECT_EQ(pane_->RowCount(), 3);
    // The dragged row is still selected after the failed drag, and here it keeps the table's own
    // \r ending.
    EXPECT_EQ(pane_->SelectedRowsText(), "beta\t22\t\r");
}

TEST_F(DragOutX11, ATargetWhoseEveryStatusComesLateStillTakesTheDrop) {
    // Each answer comes within the wait for it; the pointer moved on over the target before the
    // first came, so the drop waits for the answer to that last position too.
    DropTarget target;
    // One answer takes 0.9 of the wait and is in time, but two in a row take 1.8. A single wait
    // spanning both would give up, so each answer must get its own.
    target.statusDelayMs = qnui::kClipboardWaitMs * 9 / 10;
    DragSecondRowOnto(target);
    EXPECT_EQ(target.enters, 1);
    // With fewer than two positions the delays would not add up and the test would show nothing.
    EXPECT_GE(target.positions, 2);
    EXPECT_EQ(target.drops, 1);
    EXPECT_EQ(target.leaves, 0);
    EXPECT_EQ(target.text, "beta\t22\t\n");
    EXPECT_TRUE(target.finishedSent);
}

// A window of the window system's own that counts its paints and the ticks of its timer, each
// tick asking for a paint, with the time of each.
struct TickingWindow {
    // Static because the window procedure is a plain function without an object. The lists outlive
    // a window, so a test clears them before use.
    static inline std::vector<Clock::time_point> ticks, paints;
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
        if (message == WM_TIMER) {
            ticks.push_back(Clock::now());
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        if (message == WM_PAINT) {
            PAINTSTRUCT ps;
            // The BeginPaint and EndPaint pair marks the window as painted. Without it WM_PAINT
            // would keep coming and the count would no longer follow the ticks.
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            paints.push_back(Clock::now());
            return 0;
        }
        return DefWindowProcW(hwnd, message, wp, lp);
    }
    // Counts the times from one moment to the other, both ends included; each comparison adds 0 or
    // 1.
    static int Within(const std::vector<Clock::time_point>& times, Clock::time_point from, Clock::time_point to) {
        int n = 0;
        for (const Clock::time_point& t : times) n += t >= from && t <= to;
        return n;
    }
};

TEST_F(DragOutX11, TheProgramPaintsAndRunsItsTimersWhileADropWaitsForItsTarget) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &TickingWindow::Proc;
    wc.lpszClassName = u"QnTickingTest";
    RegisterClassW(&wc);
    HWND ticking = CreateWindowExW(0, u"QnTickingTest", u"Ticks", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 420, 10, 150, 100,
                                   nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(ticking, nullptr);
    TickingWindow::ticks.clear();
    TickingWindow::paints.clear();
    SetTimer(ticking, 1, 50, nullptr);
    DropTarget target;
    // Holds XdndFinished back for 1500 ms after the text was fetched, longer than the stretch
    // examined below.
    target.finishedDelayMs = 1500;
    DragSecondRowOnto(target);
    // The timer and the window go before the checks, because a failing ASSERT leaves the test at
    // once.
    KillTimer(ticking, 1);
    DestroyWindow(ticking);
    ASSERT_EQ(target.drops, 1);
    EXPECT_TRUE(target.finishedSent);
    // while the target holds the drop, the timer ticks and the window is painted again
    const Clock::time_point from = target.dropAt + std::chrono::milliseconds(200);
    // Ends 200 ms before the target's 1500 ms pause can be over, so the whole stretch lies within
    // the wait.
    const Clock::time_point to = target.dropAt + std::chrono::milliseconds(1300);
    // At 50 ms a tick the 1100 ms stretch has room for about 22, so asking for 3 allows for a slow
    // machine but not for a stalled loop.
    EXPECT_GE(TickingWindow::Within(TickingWindow::ticks, from, to), 3);
    EXPECT_GE(TickingWindow::Within(TickingWindow::paints, from, to), 3);
}

}  // namespace

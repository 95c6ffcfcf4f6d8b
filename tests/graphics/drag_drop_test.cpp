// Drops from other programs: the incoming data by data type, the panes' drag messages as the
// display reports a drag (headless through the backend's hook), auto-scroll near an edge, and a
// real XDND source on the X display dropping files on a pane.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "graphics/drag_drop.h"
#include "platform/ui/dragdrop.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "windows/local_drag.h"
#include "windows/wind.h"
#include "windows_fixture.h"
// Xlib last: its macros would otherwise rename names the test framework uses.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// GetData fills a handle that starts empty. The bytes are copied while the handle is locked, and
// the lock ends with its block before the handle is freed. On an error the text is empty and the
// code is in status.
std::string DataOf(CDragItem* item, int32_t index, int32_t kind, StatusCode* status) {
    MemHandle h = AllocHandle(0);
    *status = item->GetData(index, h, kind);
    std::string out;
    if (*status == 0 && GetHandleLength(h)) {
        HandleLock lock(h);
        out.assign(lock.as<const char>(), GetHandleLength(h));
    }
    FreeHandle(&h);
    return out;
}

// A pane that records drag messages and reads the drop's files.
class DropPane : public CPane {
public:
    // The messages are 0 for entering, 1 for moving over, 2 for leaving and 3 for the drop. All
    // are recorded; leaving returns 0 and the others return answer. Only a drop that has data is
    // read, and it is read during the call, because the data is gone once the drop is over.
    int DragMessage(int message, int, int, int, CDragItem* data) override {
        messages.push_back(message);
        if (message != 3 || !data) return message == 2 ? 0 : answer;
        StatusCode status = 0;
        first = DataOf(data, 0, 1, &status);
        // Item 5 does not exist in these tests' drops; the status is kept to show which error a
        // pane gets for it.
        DataOf(data, 5, 1, &pastEnd);
        // Passing 0xFFFFFFFF as the index makes the query return the number of files instead of a
        // name.
        if (auto* drop = dynamic_cast<CDropData*>(data))
            count = DragQueryFileMb(&drop->Files(), 0xFFFFFFFFu, nullptr, 0);
        return answer;
    }
    // Records the scroll commands that a drag near an edge causes, and reports them as handled.
    int DoCommand(int32_t command) override {
        commands.push_back(command);
        return 1;
    }
    std::vector<int> messages;
    std::vector<int32_t> commands;
    int answer = 1;
    std::string first;
    StatusCode pastEnd = 0;
    uint32_t count = 0;
};

// A drop whose data has arrived: types lists what the source offers, while type and bytes hold
// what was fetched.
qnui::ExternalDrop UriDrop(const std::string& list) {
    qnui::ExternalDrop d;
    d.types = {"text/uri-list"};
    d.type = "text/uri-list";
    d.bytes = list;
    return d;
}

TEST(DropData, IncomingDataByDataType) {
    CDropData files(UriDrop("file:///logs/a%20b.log\r\nfile:///logs/c.qnl\r\nhttps://example.com/pics/My%20Link.url\r\n"));
    StatusCode status = -1;
    // Only the two file addresses count as items; the web link is read by its own kinds.
    EXPECT_EQ(files.GetItemCount(), 2);
    // Kind 1 gives a file's path with the escapes decoded, so %20 becomes a space.
    EXPECT_EQ(DataOf(&files, 0, 1, &status), "/logs/a b.log");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(DataOf(&files, 1, 1, &status), "/logs/c.qnl");
    DataOf(&files, 5, 1, &status);
    EXPECT_EQ(status, 6005);
    // Kind 15 gives the link exactly as it came, escapes included. Kind 19 makes a name of its
    // last part, decoded and without .url.
    EXPECT_EQ(DataOf(&files, 0, 15, &status), "https://example.com/pics/My%20Link.url");
    EXPECT_EQ(DataOf(&files, 0, 19, &status), "My Link");
    DataOf(&files, 0, 6, &status);
    // The two errors differ: 6005 for a file that is not there, 6004 for text, which this drop
    // does not carry.
    EXPECT_EQ(status, 6004);

    qnui::ExternalDrop text;
    text.types = {"UTF8_STRING"};
    text.type = "UTF8_STRING";
    // The literal is split before the e because a hex escape takes in every hex digit that
    // follows, and e is one.
    text.bytes = "Gr\xC3\xBC\xC3\x9F" "e";
    CDropData t(text);
    EXPECT_EQ(t.GetItemCount(), 1);
    EXPECT_EQ(DataOf(&t, 0, 6, &status), "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(DataOf(&t, 0, 39, &status), "Gr\xC3\xBC\xC3\x9F" "e");
    DataOf(&t, 0, 1, &status);
    EXPECT_EQ(status, 6005);

    // refused entries and lists give no files
    std::string many;
    // A list of 5000 entries is refused as a whole and not cut short. In the other list each entry
    // fails by itself: another host, no file address, and an encoded zero byte.
    for (int i = 0; i < 5000; ++i) many += "file:///f\n";
    for (const std::string& list : {std::string("file://otherhost/x\nrelative/x\nfile:///%00\n"), many}) {
        CDropData bad(UriDrop(list));
        EXPECT_EQ(bad.HasKind(1), 0);
    }
    // An address without a path has no last part, so the host serves as the name.
    EXPECT_EQ(LinkNameFromURL("http://example.com/"), "example.com");
}

TEST(DropData, ADragNotYetDroppedCarriesFilesWhenItOffersAnAddressList) {
    // While a drag moves, the display has fetched nothing: what it offers decides.
    const struct {
        // The order of the offered types does not matter, and plain text alone promises no files.
        std::vector<std::string> types;
        int files;
    } cases[] = {{{"text/uri-list"}, 1}, {{"UTF8_STRING", "text/uri-list"}, 1}, {{"UTF8_STRING"}, 0}, {{}, 0}};
    for (const auto& c : cases) {
        qnui::ExternalDrop moving;
        moving.types = c.types;
        CDropData d(moving);
        EXPECT_EQ(d.HasKind(1), c.files) << c.types.size();
        // The promise rests on the offered type alone; there are no paths to read before the drop.
        EXPECT_TRUE(d.Files().paths.empty());
    }
    // Dropped, the list itself tells: links only are no files.
    CDropData links(UriDrop("https://example.com/a\r\n"));
    EXPECT_EQ(links.HasKind(1), 0);
}

class DropPanes : public qnwtest::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        InstallDragDropHooks();
        RECT r{0, 0, 400, 300};
        frame_ = new CWin();
        ASSERT_EQ(frame_->Create(&r, 0, 0x0020 | 0x0100 | 0x0400, nullptr, nullptr, false), 0);
        a_ = new DropPane();
        b_ = new DropPane();
        // The panes leave a gap of 50 between them, so a point inside one is never near the other.
        RECT ra{0, 0, 150, 150}, rb{200, 0, 350, 150};
        ASSERT_EQ(a_->Create(1, &ra, frame_, frame_), 0);
        ASSERT_EQ(b_->Create(2, &rb, frame_, frame_), 0);
        frame_->Show();
    }
    void TearDown() override {
        // The handler goes first, so no drag can be delivered to panes that are being disposed of.
        qnui::SetExternalDragHandler(nullptr);
        frame_->DisposeChildren();
        frame_->Close();
        WindowsTest::TearDown();
    }
    POINT In(CWin* pane, int x, int y) { return GlobalPointOf(pane, x, y); }
    // Goes in through the backend as a drag from the display would, and returns the answer that
    // comes back for it.
    int Send(int message, POINT p, const qnui::ExternalDrop& d) {
        return qnui::DeliverExternalDrag(message, p.x, p.y, 2, d);
    }
    CWin* frame_ = nullptr;
    DropPane* a_ = nullptr;
    DropPane* b_ = nullptr;
};

TEST_F(DropPanes, ADragFromAnotherProgramMovesAcrossPanesAndDrops) {
    qnui::ExternalDrop over;
    over.types = {"text/uri-list"};
    EXPECT_EQ(Send(0, In(a_, 50, 50), over), 1);
    EXPECT_EQ(Send(1, In(a_, 60, 50), over), 1);
    // Moving straight into the other pane is sent as a plain move, but the first pane gets a leave
    // and the second an enter. That is why b_ records 0 and then 3, without a 1.
    EXPECT_EQ(Send(1, In(b_, 50, 50), over), 1);
    EXPECT_EQ(Send(3, In(b_, 50, 50), UriDrop("file:///logs/a%20b.log\nfile:///logs/c.qnl\n")), 1);
    EXPECT_EQ(a_->messages, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(b_->messages, (std::vector<int>{0, 3}));
    EXPECT_EQ(b_->first, "/logs/a b.log");
    EXPECT_EQ(b_->pastEnd, 6005);
    EXPECT_EQ(b_->count, 2u);
    // The drop's data is current only while the drop is being handled.
    EXPECT_EQ(CurrentDropData(), nullptr);
}

TEST_F(DropPanes, OverNearAnEdgeScrollsThePane) {
    qnui::ExternalDrop over;
    over.types = {"UTF8_STRING"};
    RECT r{};
    a_->GetLocalClientRect(&r);
    Send(0, In(a_, 50, 50), over);
    // Points 5 and 3 pixels above the bottom edge each cause command 85, and the point 5 pixels
    // from the left edge causes 92. The entry in the middle and the leave cause none, and the pane
    // still receives every message as usual.
    Send(1, In(a_, 50, r.bottom - 5), over);
    Send(1, In(a_, 50, r.bottom - 3), over);
    Send(1, In(a_, 5, 50), over);
    Send(2, In(a_, 5, 50), over);
    EXPECT_EQ(a_->commands, (std::vector<int32_t>{85, 85, 92}));
    EXPECT_EQ(a_->messages, (std::vector<int>{0, 1, 1, 1, 2}));
}

// A drag source on a second connection to the display: offers text/uri-list, moves over the
// program's window, drops, serves the data (or not) and waits for XdndFinished.
struct XdndSource {
    std::string list;
    // When false, requests for the data go unanswered, as with a source that hangs.
    bool serve = true;
    // The drop point in root window coordinates; it must be filled in before Run starts.
    int rootX = 0, rootY = 0;
    // The one member both threads use while the source runs, hence atomic. The plain flags below
    // are for reading after the thread has been joined.
    std::atomic<bool> done{false};
    bool accepted = false;
    bool statusSeen = false;
    bool finished = false;

    // Runs on its own thread with its own connection, so nothing Xlib keeps for the program's
    // display is shared with it.
    void Run(::Window target) {
        Display* d = XOpenDisplay(nullptr);
        if (!d) {
            done = true;
            return;
        }
        ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        const Atom sel = XInternAtom(d, "XdndSelection", False), uri = XInternAtom(d, "text/uri-list", False);
        // The target asks the owner of this selection for the data, so the window must own it
        // before the drag is announced.
        XSetSelectionOwner(d, sel, w, CurrentTime);
        auto message = [&](const char* type, long l1, long l2, long l3, long l4) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = target;
            e.xclient.message_type = XInternAtom(d, type, False);
            e.xclient.format = 32;
            // The first value of these XDND messages names the source window, to which the target
            // sends its replies.
            e.xclient.data.l[0] = static_cast<long>(w);
            e.xclient.data.l[1] = l1;
            e.xclient.data.l[2] = l2;
            e.xclient.data.l[3] = l3;
            e.xclient.data.l[4] = l4;
            XSendEvent(d, target, False, NoEventMask, &e);
            XFlush(d);
        };
        // The top byte holds protocol version 5. The lowest bit is clear, so the types are those
        // listed in the message itself, here one.
        message("XdndEnter", 5L << 24, static_cast<long>(uri), 0, 0);
        // The protocol packs the point into one value: x in the upper 16 bits, y in the lower.
        const long at = (static_cast<long>(rootX) << 16) | rootY;
        const long copy = static_cast<long>(XInternAtom(d, "XdndActionCopy", False));
        message("XdndPosition", 0, at, CurrentTime, copy);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool dropped = false;
        while (std::chrono::steady_clock::now() < deadline && !finished) {
            // XNextEvent would block without end if nothing came, so it is called only when an
            // event is waiting. This keeps the deadline effective.
            if (!XPending(d)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == ClientMessage && e.xclient.message_type == XInternAtom(d, "XdndStatus", False)) {
                statusSeen = true;
                // The target may send more than one status; only the first one triggers the drop.
                if (!dropped) {
                    dropped = true;
                    message("XdndDrop", 0, CurrentTime, 0, 0);
                }
            } else if (e.type == ClientMessage && e.xclient.message_type == XInternAtom(d, "XdndFinished", False)) {
                finished = true;
                // Bit 0 of the second value says whether the target accepted the drop.
                accepted = e.xclient.data.l[1] & 1;
            } else if (e.type == SelectionRequest && serve) {
                XSelectionRequestEvent r = e.xselectionrequest;
                // The data is placed on the requestor's window first and announced afterwards,
                // since the target reads the property once the notification arrives.
                XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
                XSelectionEvent a{};
                a.type = SelectionNotify;
                a.requestor = r.requestor;
                a.selection = r.selection;
                a.target = r.target;
                a.property = r.property;
                a.time = r.time;
                XSendEvent(d, r.requestor, False, 0, reinterpret_cast<XEvent*>(&a));
                XFlush(d);
            }
        }
        XDestroyWindow(d, w);
        XCloseDisplay(d);
        // Set last, when the connection is closed and no other member will be written.
        done = true;
    }
};

class XdndTarget : public ::testing::Test {
protected:
    void SetUp() override {
        // Ends any window system already running, so that the X11 one can be started in its place.
        ShutdownWindowSystem();
        const char* display = std::getenv("DISPLAY");
        // A skip returns from SetUp but TearDown still runs, which is why frame_ is checked for
        // null there.
        if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
        if (!InitWindowSystemX11(640, 480)) GTEST_SKIP() << "the display cannot be opened";
        InstallDragDropHooks();
        RECT r{0, 0, 400, 300};
        frame_ = new CWin();
        ASSERT_EQ(frame_->Create(&r, 0, 0x0020 | 0x0100 | 0x0400, nullptr, nullptr, false), 0);
        pane_ = new DropPane();
        RECT rp{0, 0, 200, 200};
        ASSERT_EQ(pane_->Create(1, &rp, frame_, frame_), 0);
        frame_->Show();
    }
    void TearDown() override {
        qnui::SetExternalDragHandler(nullptr);
        if (frame_) {
            frame_->DisposeChildren();
            frame_->Close();
        }
        ShutdownWindowSystem();
    }
    void Drag(XdndSource& source) {
        auto* d = static_cast<Display*>(GetX11Display());
        const POINT p = GlobalPointOf(pane_, 40, 40);
        ::Window child = 0;
        // The source needs the point relative to the root window. It is translated here, before
        // the thread starts, so the thread never touches this connection.
        XTranslateCoordinates(d, GetX11WindowId(), DefaultRootWindow(d), p.x, p.y, &source.rootX, &source.rootY,
                              &child);
        std::thread t([&] { source.Run(GetX11WindowId()); });
        // Longer than the source's own limit of 10 seconds, so normally the source ends first and
        // the join below does not wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!source.done && std::chrono::steady_clock::now() < deadline) {
            // The target side lives on this thread, so messages must be pumped while the source
            // waits for its replies.
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        t.join();
    }
    CWin* frame_ = nullptr;
    DropPane* pane_ = nullptr;
};

TEST_F(XdndTarget, X11FilesDroppedByAnotherProgramReachThePane) {
    XdndSource source;
    source.list = "file:///tmp/logs/a%20b.log\r\nfile:///tmp/logs/c.qnl\r\n";
    Drag(source);
    EXPECT_TRUE(source.statusSeen);
    EXPECT_TRUE(source.finished);
    EXPECT_TRUE(source.accepted);
    // The source sends a single position, which arrives as the enter, so the drop follows with no
    // move between.
    EXPECT_EQ(pane_->messages, (std::vector<int>{0, 3}));
    EXPECT_EQ(pane_->first, "/tmp/logs/a b.log");
    EXPECT_EQ(pane_->pastEnd, 6005);
    EXPECT_EQ(pane_->count, 2u);
}

TEST_F(XdndTarget, X11ASourceThatNeverSendsItsDataDropsNothing) {
    XdndSource source;
    source.list = "file:///tmp/x.log\r\n";
    source.serve = false;
    Drag(source);
    EXPECT_TRUE(source.finished);
    EXPECT_FALSE(source.accepted);
    // Without data the drag ends for the pane as a leave, never as a drop. The source is still
    // told that it has finished, with the accepted bit clear.
    EXPECT_EQ(pane_->messages, (std::vector<int>{0, 2}));
    EXPECT_TRUE(pane_->first.empty());
}

}  // namespace

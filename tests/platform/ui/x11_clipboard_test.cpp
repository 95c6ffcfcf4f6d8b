// The CLIPBOARD selection against another X client (xclip): text both ways, TARGETS, large data
// in INCR pieces both ways, and owners that stop answering.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "platform/ui/clipboard.h"
#include "platform/ui/edit.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "support/xclip_support.h"
// Xlib last: its macros would otherwise rename names the test framework uses.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace {

using namespace xcliptest;

class X11Clipboard : public ::testing::Test {
protected:
    void SetUp() override {
        ShutdownWindowSystem();
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
        if (system("command -v xclip >/dev/null 2>&1") != 0) GTEST_SKIP() << "xclip is not installed";
        if (!InitWindowSystemX11(640, 480)) GTEST_SKIP() << "the display cannot be opened";
    }
    void TearDown() override {
        qnui::SetClipboardOffer(nullptr);
        ShutdownWindowSystem();
        for (const std::string& p : files_) unlink(p.c_str());
    }
    std::string File(const std::string& name, const std::string& bytes) {
        files_.push_back(TempFile(name, bytes));
        return files_.back();
    }
    std::vector<std::string> files_;
};

std::string Pattern(size_t n) {
    std::string s(n, 'a');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return s;
}

TEST_F(X11Clipboard, TextCopiedFromAnEditFieldIsWhatXclipPrints) {
    HWND edit = CreateWindowExW(0, u"EDIT", u"", WS_VISIBLE, 10, 10, 200, 24, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    SetWindowTextW(edit, u"Gr\u00fc\u00dfe 1");
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_COPY, 0, 0);
    EXPECT_TRUE(qnui::ClipboardOwnedHere());
    EXPECT_EQ(RunXclip({"-o", "-selection", "clipboard"}), "Gr\xC3\xBC\xC3\x9F" "e 1");
    // STRING gives the same text in ISO 8859-1
    EXPECT_EQ(RunXclip({"-o", "-selection", "clipboard", "-t", "STRING"}), "Gr\xFC\xDF" "e 1");
    DestroyWindow(edit);
}

TEST_F(X11Clipboard, TargetsListTargetsTimestampAndUtf8String) {
    qnui::SetClipboardUtf8("x");
    std::string targets = RunXclip({"-o", "-selection", "clipboard", "-t", "TARGETS"});
    for (const char* t : {"TARGETS\n", "TIMESTAMP\n", "UTF8_STRING\n", "STRING\n"})
        EXPECT_NE(targets.find(t), std::string::npos) << t << " in " << targets;
    // MULTIPLE is refused: xclip prints nothing and fails
    int status = 0;
    EXPECT_EQ(RunXclip({"-o", "-selection", "clipboard", "-t", "MULTIPLE"}, &status), "");
    EXPECT_NE(status, 0);
}

TEST_F(X11Clipboard, TextSetWithXclipPastesIntoAnEditField) {
    XclipOwner owner(File("zwoelf", "zw\xC3\xB6lf"), "UTF8_STRING");
    ASSERT_TRUE(owner.ready());
    EXPECT_FALSE(qnui::ClipboardOwnedHere());
    EXPECT_TRUE(qnui::ClipboardHasText());
    HWND edit = CreateWindowExW(0, u"EDIT", u"", WS_VISIBLE, 10, 10, 200, 24, nullptr, nullptr, nullptr, nullptr);
    SendMessageW(edit, WM_PASTE, 0, 0);
    WCHAR buf[32] = {};
    GetWindowTextW(edit, buf, 32);
    EXPECT_EQ(std::u16string(buf), u"zw\u00f6lf");
    DestroyWindow(edit);
}

TEST_F(X11Clipboard, Latin1StringFromAnotherProgramReadsAsUtf8) {
    XclipOwner owner(File("cafe", "caf\xE9"), "STRING");
    ASSERT_TRUE(owner.ready());
    std::string text;
    ASSERT_TRUE(qnui::ReadClipboardText(&text));
    EXPECT_EQ(text, "caf\xC3\xA9");
}

TEST_F(X11Clipboard, ThreeMillionBytesCrossInPiecesBothWays) {
    const std::string big = Pattern(3000000);
    qnui::SetClipboardOffer(qnui::MakeTextClipboardOffer(big));
    std::string printed = RunXclip({"-o", "-selection", "clipboard"});
    EXPECT_EQ(printed.size(), big.size());
    EXPECT_TRUE(printed == big);

    XclipOwner owner(File("big", big), "UTF8_STRING");
    ASSERT_TRUE(owner.ready());
    std::string read;
    ASSERT_TRUE(qnui::ReadClipboard("UTF8_STRING", &read));
    EXPECT_EQ(read.size(), big.size());
    EXPECT_TRUE(read == big);
}

TEST_F(X11Clipboard, ConsoleMarkedTextReachesXclip) {
    // the console copies its marked lines as framework text (lone CR line breaks made CR LF)
    qnui::SetClipboardUtf8("one\r\ntwo");
    EXPECT_EQ(RunXclip({"-o", "-selection", "clipboard"}), "one\ntwo");
}

TEST_F(X11Clipboard, AnOwnerThatNeverAnswersGivesNothing) {
    // a second connection takes CLIPBOARD and never serves a request
    Display* silent = XOpenDisplay(nullptr);
    ASSERT_NE(silent, nullptr);
    ::Window w = XCreateSimpleWindow(silent, DefaultRootWindow(silent), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(silent, XInternAtom(silent, "CLIPBOARD", False), w, CurrentTime);
    XSync(silent, False);
    std::vector<std::string> targets;
    EXPECT_FALSE(qnui::GetClipboardTargets(&targets));
    std::string bytes;
    EXPECT_FALSE(qnui::ReadClipboard("UTF8_STRING", &bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(qnui::ClipboardHasText());
    XDestroyWindow(silent, w);
    XCloseDisplay(silent);
}

TEST_F(X11Clipboard, AnIncrTransferThatStopsHalfWayGivesNothing) {
    // an owner that announces INCR and sends one piece, then nothing more
    Display* half = XOpenDisplay(nullptr);
    ASSERT_NE(half, nullptr);
    ::Window w = XCreateSimpleWindow(half, DefaultRootWindow(half), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(half, "CLIPBOARD", False), incr = XInternAtom(half, "INCR", False);
    XSetSelectionOwner(half, clipboard, w, CurrentTime);
    XSync(half, False);
    std::thread owner([&] {
        XEvent e;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!XPending(half)) {
                usleep(5000);
                continue;
            }
            XNextEvent(half, &e);
            if (e.type != SelectionRequest) continue;
            XSelectionRequestEvent r = e.xselectionrequest;
            XSelectInput(half, r.requestor, PropertyChangeMask);
            long size = 1000000;
            XChangeProperty(half, r.requestor, r.property, incr, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&size), 1);
            XSelectionEvent a{};
            a.type = SelectionNotify;
            a.requestor = r.requestor;
            a.selection = r.selection;
            a.target = r.target;
            a.property = r.property;
            a.time = r.time;
            XSendEvent(half, r.requestor, False, 0, reinterpret_cast<XEvent*>(&a));
            XFlush(half);
            // one piece after the first deletion, then silence
            for (;;) {
                XNextEvent(half, &e);
                if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete) break;
            }
            std::string piece(1000, 'x');
            XChangeProperty(half, r.requestor, r.property, r.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(piece.data()), 1000);
            XFlush(half);
            break;
        }
    });
    std::string bytes;
    EXPECT_FALSE(qnui::ReadClipboard("UTF8_STRING", &bytes));
    EXPECT_TRUE(bytes.empty());
    owner.join();
    XDestroyWindow(half, w);
    XCloseDisplay(half);
}

TEST_F(X11Clipboard, OurOwnOfferIsReadWithoutTheDisplayAndLostToAnotherOwner) {
    qnui::SetClipboardUtf8("ours");
    ASSERT_NE(qnui::HeldClipboardOffer(), nullptr);
    EXPECT_EQ(qnui::GetClipboardUtf8(), "ours");
    XclipOwner owner(File("theirs", "theirs"), "UTF8_STRING");
    ASSERT_TRUE(owner.ready());
    Pump();
    EXPECT_EQ(qnui::HeldClipboardOffer(), nullptr);
    EXPECT_EQ(qnui::GetClipboardUtf8(), "theirs");
}

TEST_F(X11Clipboard, FlushWithoutAClipboardManagerAnswersMinusOne) {
    qnui::SetClipboardUtf8("kept");
    EXPECT_EQ(qnui::FlushClipboard(), -1);
}

// Another client owning CLIPBOARD that answers with INCR and then writes a piece of `pieceBytes`
// every `everyMs` after each deletion, never the empty piece that would end the data, until the
// test ends it (or 25 s have passed).
class DrippingOwner {
public:
    DrippingOwner(size_t pieceBytes, int everyMs) : piece_(pieceBytes, 'd'), everyMs_(everyMs) {
        d_ = XOpenDisplay(nullptr);
        if (!d_) return;
        w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(d_, XInternAtom(d_, "CLIPBOARD", False), w_, CurrentTime);
        XSync(d_, False);
        thread_ = std::thread([this] { Serve(); });
    }
    ~DrippingOwner() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (!d_) return;
        XDestroyWindow(d_, w_);
        XCloseDisplay(d_);
    }
    bool ok() const { return d_ != nullptr; }
    size_t sent() const { return sent_; }

private:
    // The next event, or false when the test has ended.
    bool Next(XEvent* e) {
        // gives up by itself well after the bound, so that a reader without one fails, not hangs
        while (!stop_ && std::chrono::steady_clock::now() - born_ < std::chrono::seconds(25)) {
            if (XPending(d_)) {
                XNextEvent(d_, e);
                return true;
            }
            usleep(2000);
        }
        return false;
    }
    void Serve() {
        const Atom incr = XInternAtom(d_, "INCR", False);
        XEvent e;
        while (Next(&e)) {
            if (e.type != SelectionRequest) continue;
            const XSelectionRequestEvent r = e.xselectionrequest;
            XSelectInput(d_, r.requestor, PropertyChangeMask);
            long size = 60000000;
            XChangeProperty(d_, r.requestor, r.property, incr, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&size), 1);
            XSelectionEvent a{};
            a.type = SelectionNotify;
            a.requestor = r.requestor;
            a.selection = r.selection;
            a.target = r.target;
            a.property = r.property;
            a.time = r.time;
            XSendEvent(d_, r.requestor, False, 0, reinterpret_cast<XEvent*>(&a));
            XFlush(d_);
            while (Next(&e)) {
                if (e.type != PropertyNotify || e.xproperty.state != PropertyDelete) continue;
                for (int slept = 0; slept < everyMs_ && !stop_; slept += 10) usleep(10000);
                XChangeProperty(d_, r.requestor, r.property, r.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(piece_.data()), static_cast<int>(piece_.size()));
                XFlush(d_);
                sent_ += piece_.size();
            }
            return;
        }
    }
    Display* d_ = nullptr;
    ::Window w_ = 0;
    std::string piece_;
    int everyMs_;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> sent_{0};
    const std::chrono::steady_clock::time_point born_ = std::chrono::steady_clock::now();
    std::thread thread_;
};

TEST_F(X11Clipboard, ASenderThatDripsItsPiecesIsGivenUpWithinTheBound) {
    // Each piece comes within the wait for the next: one byte every 1.5 s ends on the least rate,
    // once past the first wait and a piece, 32 KB every 0.7 s (above that rate, never ending) on the
    // whole transfer's deadline. Each is held to twice its bound, as slack on a loaded machine;
    // both stay below the 25 s after which the sender gives up by itself.
    const struct {
        size_t piece;
        int everyMs;
        double withinSeconds;
    } cases[] = {{1, 1500, 2 * (qnui::kClipboardWaitMs + 1500) / 1000.0},
                 {32768, 700, 2 * qnui::kClipboardTransferMs / 1000.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.piece);
        DrippingOwner owner(c.piece, c.everyMs);
        ASSERT_TRUE(owner.ok());
        Pump();
        std::string bytes = "before";
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(qnui::ReadClipboard("UTF8_STRING", &bytes));
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        RecordProperty("seconds_" + std::to_string(c.piece), std::to_string(spent));
        EXPECT_TRUE(bytes.empty());
        EXPECT_GT(owner.sent(), 0u);
        EXPECT_LT(spent, c.withinSeconds);
    }
}

}  // namespace

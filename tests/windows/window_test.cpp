// Window creation, content coordinates, sizing rules, scrolling, keys, the wheel and framed
// windows.
#include "platform/gdi/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/testhooks.h"
#include "runtime/objects/property_root.h"
#include "runtime/resource_hooks.h"
#include "windows/menu_state.h"
#include "windows/wind.h"
#include "windows/window_table.h"
#include "windows/window_utils.h"
#include "windows/windows_setup.h"
#include "windows_fixture.h"

using namespace qnwtest;

namespace {

// Creates windows and panes, sends them messages or injected input, and checks the geometry,
// handler and drawing state that results. Tests mostly create a parent, add children to it, act,
// and then dispose of the parent, which takes the children along. Positions appear in screen,
// client and content coordinates; the scroll origin links the last two. Input that is injected or
// painting that is invalidated takes effect only when messages are pumped. The text export tests
// replace global hooks, which the export then calls.
class WindowTest : public WindowsTest {};

struct ScrollWin : RecordingWin {
    // Answers from a field so that one type can serve as window or pane; the tests set it before
    // Create.
    int IsPane() override { return pane; }
    int pane = 0;
};

}  // namespace

TEST_F(WindowTest, CreationEntersTheWindowInTheTableAndDestructionRemovesIt) {
    RecordingHandler handler;
    auto* win = new RecordingWin();
    ASSERT_EQ(win->Create(nullptr, 9, 0x0100, nullptr, &handler, false), 0);
    // Kept in a local because the handle is looked up again after the window object is gone.
    HWND hwnd = win->GetHWND();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(FindWindowObject(hwnd), win);
    EXPECT_EQ(win->WhichView(), 9);
    EXPECT_EQ(win->GetNextHandler(), &handler);
    EXPECT_TRUE(IsWindowAlive(win));
    // The reference is taken while the window lives, and must report it dead after Dispose without
    // anyone following the old pointer.
    HandlerRef ref = MakeHandlerRef(win);
    win->Dispose();
    EXPECT_EQ(FindWindowObject(hwnd), nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(IsWindowAlive(ref));
}

TEST_F(WindowTest, ChildViewsAreAliveAndDisposedWithTheirWindow) {
    auto* win = new RecordingWin();
    ASSERT_EQ(win->Create(nullptr, 1, 0x0100, nullptr, nullptr, false), 0);
    auto* child = new ScrollWin();
    child->pane = 1;
    RECT r{10, 10, 60, 40};
    ASSERT_EQ(child->Create(&r, 2, 0x4000, win, win, false), 0);
    EXPECT_EQ(child->GetParent(), win);
    EXPECT_EQ(win->FirstChild(), child);
    EXPECT_TRUE(IsWindowAlive(child));
    HandlerRef ref = MakeHandlerRef(child);
    // Only the parent is disposed of; the child's reference must go dead with it.
    win->Dispose();
    EXPECT_EQ(ResolveHandlerRef(ref), nullptr);
}

TEST_F(WindowTest, KeyDownSendsDoKeyOnlyForTheKeysTheFrameworkTakes) {
    auto* win = new RecordingWin();
    ASSERT_EQ(win->Create(nullptr, 1, 0x0100, nullptr, nullptr, false), 0);
    SendMessageW(win->GetHWND(), WM_KEYDOWN, VK_F5, 0);
    // F5 does not reach DoKey, whereas Tab does.
    EXPECT_TRUE(win->keys.empty());
    SendMessageW(win->GetHWND(), WM_KEYDOWN, VK_TAB, 0);
    ASSERT_EQ(win->keys.size(), 1u);
    // A key from WM_KEYDOWN arrives as character 0 plus a key code, and one from WM_CHAR as a
    // character plus key code 0.
    EXPECT_EQ(win->keys[0], std::make_pair(0, static_cast<int>(VK_TAB)));
    SendMessageW(win->GetHWND(), WM_CHAR, 'a', 0);
    ASSERT_EQ(win->keys.size(), 2u);
    EXPECT_EQ(win->keys[1], std::make_pair(static_cast<int>('a'), 0));
    win->Dispose();
}

TEST_F(WindowTest, WheelOverAPaneWithoutAVerticalRangeScrollsItsParent) {
    auto* parent = new ScrollWin();
    RECT pr{100, 100, 500, 400};
    ASSERT_EQ(parent->Create(&pr, 1, 0x0100 | 0x2000, nullptr, nullptr, false), 0);
    // Only the parent gets a vertical range. The pane keeps none, which is what sends the wheel on
    // to the parent.
    parent->SetVertScrollInfo(0, 300, -1);
    auto* pane = new ScrollWin();
    pane->pane = 1;
    RECT r{10, 10, 200, 150};
    ASSERT_EQ(pane->Create(&r, 2, 0x4000, parent, parent, false), 0);
    ShowWindow(parent->GetHWND(), SW_SHOW);
    qnui::PumpMessages();
    RECT screen{};
    // The wheel is injected at screen coordinates, so the pane's place on the screen is needed.
    pane->GetClientScreenRect(&screen);
    // Focus and pointer are both on the pane, so the scroll seen on the parent cannot have been
    // aimed at it directly.
    SetFocus(pane->GetHWND());
    qnui::InjectWheel(-120, screen.left + 20, screen.top + 20);
    qnui::PumpMessages();
    POINT origin{};
    parent->GetScrollOrigin(&origin);
    // One notch of -120 moves the content by 16 pixels, and the opposite notch brings it back to
    // 0.
    EXPECT_EQ(origin.y, 16);
    qnui::InjectWheel(120, screen.left + 20, screen.top + 20);
    qnui::PumpMessages();
    parent->GetScrollOrigin(&origin);
    EXPECT_EQ(origin.y, 0);
    parent->Dispose();
}

TEST_F(WindowTest, ScrollCommandsNeedTheirBarAndStopAtTheRange) {
    auto* win = new ScrollWin();
    RECT r{100, 100, 300, 110};
    ASSERT_EQ(win->Create(&r, 1, 0x0100 | 0x2000, nullptr, nullptr, false), 0);
    // Starts at -1 so that the expected page of 0 must have been written by the call.
    int line = 0, page = -1;
    win->GetScrollLimits(1, &line, &page);
    EXPECT_EQ(line, 16);
    EXPECT_EQ(page, 0);  // a view 10 pixels high
    win->SetVertScrollInfo(0, 40, -1);
    // Command 85 scrolls down by a line of 16. Three of them would reach 48, but the range ends at
    // 40.
    EXPECT_EQ(win->DoScrollCommand(85, 0), 1);
    EXPECT_EQ(win->DoScrollCommand(85, 0), 1);
    EXPECT_EQ(win->DoScrollCommand(85, 0), 1);
    POINT origin{};
    win->GetScrollOrigin(&origin);
    EXPECT_EQ(origin.y, 40);
    // Command 88 goes back to the top in one step.
    EXPECT_EQ(win->DoScrollCommand(88, 0), 1);
    win->GetScrollOrigin(&origin);
    EXPECT_EQ(origin.y, 0);
    // no horizontal bar: a line scroll to the right does nothing
    win->SetHorzScrollInfo(0, 100, -1);
    // Flag 0x2000 gave a vertical bar only, so command 93 is refused although a horizontal range
    // is set.
    EXPECT_EQ(win->DoScrollCommand(93, 0), 0);
    win->GetScrollOrigin(&origin);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(win->DoScrollCommand(98, 60), 1);  // a position needs no bar
    win->GetScrollOrigin(&origin);
    EXPECT_EQ(origin.x, 60);
    win->Dispose();
}

TEST_F(WindowTest, SizingRulesAndPendingShrink) {
    auto* win = new ScrollWin();
    RECT pr{0, 0, 600, 400};
    ASSERT_EQ(win->Create(&pr, 1, 0x0100, nullptr, nullptr, false), 0);
    struct Case {
        int16_t h, v;
        int dx, dy;
        RECT expect;
    };
    // Each case starts from the same 90 by 50 pane and moves by (20, 10). Stretching turns 10..100
    // into 10..120, keeping the far distance shifts it to 30..120, and the last case leaves it
    // alone.
    const Case cases[] = {
        {0, 0, 20, 10, {10, 10, 120, 70}},  // stretch
        {2, 4, 20, 10, {30, 20, 120, 70}},  // keep the distance to the right and bottom
        {1, 1, 20, 10, {10, 10, 100, 60}},  // does not follow
    };
    for (const Case& c : cases) {
        auto* pane = new ScrollWin();
        pane->pane = 1;
        RECT r{10, 10, 100, 60};
        ASSERT_EQ(pane->Create(&r, 2, 0x4000, win, win, false), 0);
        // Sizing is set before ResizeBy, which reads it to decide which edges move.
        pane->SetSizing(c.h, c.v);
        pane->ResizeBy(c.dx, c.dy);
        RECT f{};
        pane->GetFrame(&f);
        EXPECT_EQ(f.left, c.expect.left);
        EXPECT_EQ(f.top, c.expect.top);
        EXPECT_EQ(f.right, c.expect.right);
        EXPECT_EQ(f.bottom, c.expect.bottom);
        pane->Dispose();
    }
    auto* pane = new ScrollWin();
    pane->pane = 1;
    RECT r{10, 10, 100, 60};
    ASSERT_EQ(pane->Create(&r, 2, 0x4000, win, win, false), 0);
    // The pane is 90 wide, so 60 of the 150 cannot be taken off. The frame stops at 0 and the
    // missing 60 is remembered.
    pane->ResizeBy(-150, 0);
    RECT f{};
    pane->GetFrame(&f);
    EXPECT_EQ(f.right - f.left, 0);
    // The remembered 60 is used up first, and the remaining 90 restores the old width.
    pane->ResizeBy(150, 0);
    pane->GetFrame(&f);
    EXPECT_EQ(f.right - f.left, 90);
    win->Dispose();
}

TEST_F(WindowTest, WindowCreatedWithAnEmptyRectangleAndNoPlacementOpensAtTheDefault) {
    auto* wind = new CWind();
    RECT empty{0, 0, 0, 0};
    ASSERT_EQ(wind->Create(0x0500, &empty, nullptr, 2001, -1, nullptr, nullptr), 0);
    // The chosen rectangle describes the client area, as the screen check below confirms; the
    // frame lies outside it.
    EXPECT_EQ(wind->ChosenRect().left, 80);
    EXPECT_EQ(wind->ChosenRect().top, 80);
    EXPECT_EQ(wind->ChosenRect().right, 620);
    EXPECT_EQ(wind->ChosenRect().bottom, 300);
    RECT client{};
    wind->GetClientScreenRect(&client);
    EXPECT_EQ(client.left, 80);
    EXPECT_EQ(client.top, 80);
    EXPECT_EQ(client.right, 620);
    EXPECT_EQ(client.bottom, 300);
    wind->Dispose();
}

TEST_F(WindowTest, SavedPlacementIsUsedAndMovesAreRemembered) {
    // The placement is stored under the id 2002 before the window with that id is created, and the
    // empty rectangle makes Create look it up.
    ASSERT_EQ(SaveWindowRect(2002, RECT{200, 150, 400, 350}, 0), 1);
    auto* wind = new CWind();
    RECT empty{0, 0, 0, 0};
    ASSERT_EQ(wind->Create(0x0500, &empty, nullptr, 2002, -1, nullptr, nullptr), 0);
    RECT client{};
    wind->GetClientScreenRect(&client);
    EXPECT_EQ(client.left, 200);
    EXPECT_EQ(client.top, 150);
    wind->Show();
    RECT frame{};
    GetWindowRect(wind->GetHWND(), &frame);
    // Moves the window from outside the object, so the new place has to be picked up from the
    // window's messages.
    MoveWindow(wind->GetHWND(), frame.left + 30, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    RECT saved{};
    int32_t value = -1;
    ASSERT_EQ(GetSavedWindowRect(2002, &saved, &value), 1);
    // The saved rectangle follows the client area: 200 plus the move of 30.
    EXPECT_EQ(saved.left, 230);
    EXPECT_EQ(value, 0);
    wind->Dispose();
}

TEST_F(WindowTest, FramedWindowKindTestAndFactories) {
    // Registers the factories that creation by name and by id depends on.
    InstallWindowLayerHooks();
    CPropertyRoot* object = CreateObjectByName("CWind");
    ASSERT_NE(object, nullptr);
    auto* wind = dynamic_cast<CWind*>(object);
    ASSERT_NE(wind, nullptr);
    // The test accepts the object's own class id 77 and also 76 and 74, while the unrelated 47
    // fails.
    EXPECT_TRUE(IsKindOfClass(wind, 77));
    EXPECT_TRUE(IsKindOfClass(wind, 76));
    EXPECT_TRUE(IsKindOfClass(wind, 74));
    EXPECT_FALSE(IsKindOfClass(wind, 47));
    EXPECT_EQ(wind->GetClassId(), 77);
    EXPECT_STREQ(wind->GetClassName(), "CWind");
    object->Dispose();
    CPropertyRoot* view = CreateObjectById(74);
    ASSERT_NE(dynamic_cast<CView*>(view), nullptr);
    view->Dispose();
}

TEST_F(WindowTest, WindPaneRectIsAProperty) {
    CWin win;
    PropRect rect{1, 2, 30, 40};
    // Without a native window the rectangle is held as property 2, and GetFrame falls back on it.
    ASSERT_EQ(win.SetProperty(2, &rect, sizeof rect, propRect), 0);
    RECT frame{};
    win.GetFrame(&frame);  // no native window: the property
    EXPECT_EQ(frame.left, 1);
    EXPECT_EQ(frame.bottom, 40);
    int16_t h = 2;
    // Property 78 sets the horizontal sizing rule alone.
    ASSERT_EQ(win.SetProperty(78, &h, sizeof h, propShort), 0);
    int16_t hs = 0, vs = 0;
    win.GetSizing(&hs, &vs);
    EXPECT_EQ(hs, 2);
}

TEST_F(WindowTest, ZoomAndBusyDepth) {
    auto* wind = new CWind();
    RECT r{100, 100, 300, 200};
    ASSERT_EQ(wind->Create(0x0500, &r, nullptr, 2003, -1, nullptr, nullptr), 0);
    RECT before{};
    GetWindowRect(wind->GetHWND(), &before);
    // Flags 0x0500 give no sizable frame, so this zoom has to leave the size alone.
    wind->Zoom(3);  // not sizable: nothing
    RECT after{};
    GetWindowRect(wind->GetHWND(), &after);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    wind->Zoom(4);  // sized to its (empty) ideal rectangle: at least 80 by 20
    RECT client{};
    GetClientRect(wind->GetHWND(), &client);
    EXPECT_EQ(client.right, 80);
    EXPECT_EQ(client.bottom, 20);

    // The counter may already have moved during creation, so the checks work from its present
    // value.
    int clears = wind->ProgressClears();
    // Busy calls nest. Two starts and one end leave a depth of 1 and have cleared the progress
    // line once between them; the last end clears it again.
    wind->SetBusy(1);
    wind->SetBusy(1);
    wind->SetBusy(0);
    EXPECT_EQ(wind->BusyDepth(), 1);
    EXPECT_EQ(wind->ProgressClears(), clears + 1);
    wind->SetBusy(0);
    EXPECT_EQ(wind->BusyDepth(), 0);
    EXPECT_EQ(wind->ProgressClears(), clears + 2);
    // A finished count, 5 of 5, clears the line instead of drawing it, whereas 1 of 4 is drawn.
    wind->ShowProgress(5, 5);
    EXPECT_EQ(wind->ProgressClears(), clears + 3);
    wind->ShowProgress(1, 4);
    EXPECT_EQ(wind->ProgressDraws(), 1);
    wind->Dispose();
}

TEST_F(WindowTest, OpenEndedProgressPieceTravels) {
    // A total of 0 means that the end is unknown, so a piece travels along the line instead of a
    // bar growing.
    ProgressLine line = ComputeProgressLine(400, 3, 0);
    ASSERT_TRUE(line.openEnded);
    // The piece moves 16 pixels a step, so step 3 is at 48. The remainder wraps it round before
    // its own 16 pixels would pass the end.
    EXPECT_EQ(line.pieceStart, line.x0 + 48 % (line.length - 16));
    ProgressLine half = ComputeProgressLine(400, 1, 2);
    EXPECT_EQ(half.redEnd, half.x0 + half.length / 2);
}

TEST_F(WindowTest, ProposedTextFileNames) {
    // The colon and the slash become underscores while the space stays.
    EXPECT_EQ(ProposedTextFileName("Web: a/b"), "Web_ a_b.txt");
    // The hyphen, both quotes and the backslash are each replaced, so neighbouring ones give two
    // underscores in a row.
    EXPECT_EQ(ProposedTextFileName("x-\"y\"\\z"), "x__y__z.txt");
    // String 7 of list 141 stands in for an empty title.
    FakeStrings()[{141, 7}] = "Untitled";
    EXPECT_EQ(ProposedTextFileName(""), "Untitled.txt");
}

TEST_F(WindowTest, FocusMakesTheActiveChildChainCurrent) {
    auto* win = new RecordingWin();
    ASSERT_EQ(win->Create(nullptr, 1, 0x0100, nullptr, nullptr, false), 0);
    auto* pane = new ScrollWin();
    pane->pane = 1;
    RECT r{10, 10, 60, 40};
    ASSERT_EQ(pane->Create(&r, 2, 0x4000, win, win, false), 0);
    ShowWindow(win->GetHWND(), SW_SHOW);
    pane->Focus();
    // Focusing the pane also tells its parent which child is active, not just the global current
    // handler.
    EXPECT_EQ(win->ActiveChild(), pane);
    EXPECT_EQ(gCurrentHandler, pane);
    win->Dispose();
    // The pane went with its window, so the global must not be left pointing at it.
    EXPECT_NE(gCurrentHandler, static_cast<CCommandHandler*>(pane));
}

TEST_F(WindowTest, RubberBandFollowsTheHeldButton) {
    auto* win = new ScrollWin();
    RECT r{100, 100, 400, 300};
    ASSERT_EQ(win->Create(&r, 1, 0x0100, nullptr, nullptr, false), 0);
    ShowWindow(win->GetHWND(), SW_SHOW);
    RECT screen{};
    win->GetClientScreenRect(&screen);
    // The script is in screen coordinates, the selection in client ones, hence the offsets. The
    // last step releases the button, which ends the tracking.
    std::vector<qnui::PointerStep> steps = {
        {screen.left + 10, screen.top + 20, true, false, 3},
        {screen.left + 60, screen.top + 50, true, false, 3},
        {screen.left + 90, screen.top + 70, true, false, 3},
        {screen.left + 90, screen.top + 70, false, false, 1},
    };
    // Must be set before the tracking starts, because TrackRubberBand returns only once the button
    // is up.
    qnui::ScriptPointer(steps);
    EXPECT_EQ(win->TrackRubberBand(10, 20), 1);
    const RECT& s = win->SelectionRect();
    EXPECT_EQ(s.left, 10);
    EXPECT_EQ(s.top, 20);
    EXPECT_EQ(s.right, 90);
    EXPECT_EQ(s.bottom, 70);
    // released: nothing to track, and the old selection is gone
    EXPECT_EQ(win->TrackRubberBand(5, 5), 0);
    // A call without a held button still resets the selection.
    EXPECT_EQ(win->SelectionRect().right, 0);
    win->Dispose();
}

namespace {
// Paints a red square at a fixed content position and notes the update rectangle. It draws through
// GetDrawingContext, so the same code serves direct and buffered painting.
struct PaintedWin : ScrollWin {
    void Draw(const RECT& update) override {
        ++draws;
        lastUpdate = update;
        HDC dc = GetDrawingContext();
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT box{20, 20, 40, 40};  // content coordinates
        FillRect(dc, &box, red);
        // The brush was created here and is released here; GDI does not free it with the context.
        DeleteObject(red);
    }
    int draws = 0;
    RECT lastUpdate{};
};
}  // namespace

TEST_F(WindowTest, DirectAndDoubleBufferedPaintingDrawInContentCoordinates) {
    // Both ways of painting must give the same pixels and the same update rectangle.
    for (bool buffered : {false, true}) {
        auto* win = new PaintedWin();
        RECT r{100, 100, 300, 250};
        ASSERT_EQ(win->Create(&r, 1, 0x0100 | 0x2000, nullptr, nullptr, false), 0);
        win->SetDoubleBuffer(buffered);
        win->SetVertScrollInfo(0, 100, -1);
        ShowWindow(win->GetHWND(), SW_SHOW);
        // Command 90 sets the position, so from here on client y is content y minus 10.
        win->DoScrollCommand(90, 10);  // content y 10 is now at the top
        win->Invalidate();
        qnui::PumpMessages();
        // At least one draw, as the system may ask for more than one paint.
        EXPECT_GE(win->draws, 1) << buffered;
        EXPECT_EQ(win->lastUpdate.top, 10) << buffered;
        HDC dc = GetDC(win->GetHWND());
        // GetPixel takes client coordinates: y 15 is content 25, inside the square (20 to 40), and
        // y 35 is content 45, below it.
        EXPECT_EQ(GetPixel(dc, 25, 15), RGB(255, 0, 0)) << buffered;   // content (25, 25)
        EXPECT_NE(GetPixel(dc, 25, 35), RGB(255, 0, 0)) << buffered;   // content (25, 45)
        ReleaseDC(win->GetHWND(), dc);
        win->Dispose();
    }
}

#include "support/test_support.h"

namespace {
// Globals, because the hooks are plain functions and have no other way to share state with the
// test.
std::string gProposed;
std::string gExportPath;
StatusCode ExportPath(const std::string& proposed, std::string* path) {
    gProposed = proposed;
    // An empty path plays the part of a user who cancels, reported as status 4109.
    if (gExportPath.empty()) return 4109;
    *path = gExportPath;
    return 0;
}
// A plain file writer standing in for the controls layer's.
struct PlainFileSink : CTextExportSink {
    void Write(const char* text, size_t length) override {
        // A short write is only noted here, since Write returns nothing; ClosePlain reports it.
        if (std::fwrite(text, 1, length, file) != length) failed = true;
    }
    FILE* file = nullptr;
    bool failed = false;
};
// Returns a sink that ClosePlain must later close and delete, or null with the status set when the
// file cannot be opened.
CTextExportSink* OpenPlain(const std::string& path, StatusCode* status) {
    // Binary mode keeps the line ends as the export writes them.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *status = 4112;
        return nullptr;
    }
    auto* sink = new PlainFileSink;
    sink->file = f;
    *status = 0;
    return sink;
}
StatusCode ClosePlain(CTextExportSink* sink) {
    // The cast is valid because the hooks are set as a pair and the sinks come from OpenPlain.
    auto* plain = static_cast<PlainFileSink*>(sink);
    // fclose comes first in the condition so that the file is closed even after a failed write;
    // its own failure counts too.
    const bool ok = std::fclose(plain->file) == 0 && !plain->failed;
    delete plain;
    return ok ? 0 : 4102;
}
struct TextView : CView {
    explicit TextView(const char* t) : text(t) {}
    // The untyped output must be a CTextExportSink for this cast to hold.
    int PrintContents(void* output) override {
        static_cast<CTextExportSink*>(output)->Write(text.data(), text.size());
        return 0;
    }
    std::string text;
};
}  // namespace

TEST_F(WindowTest, SaveAsTextWritesTheExportedViewsUnderTheProposedName) {
    qntest::TempDir dir;
    SetTextExportPathHook(&ExportPath);
    // Opening and closing are set together because the close hook frees what the open hook made.
    SetTextWriterHooks(&OpenPlain, &ClosePlain);
    auto* wind = new CWind();
    RECT r{100, 100, 300, 200};
    ASSERT_EQ(wind->Create(0x0500, &r, nullptr, 2004, -1, nullptr, nullptr), 0);
    Str255 title;
    CToPStr(title, "Web: a/b");
    wind->SetTitle(title);
    auto* first = new TextView("first");
    first->Attach(1, wind, wind);
    auto* hidden = new TextView("hidden");
    hidden->Attach(2, wind, wind);
    // Takes this view out of the export although it sits between the two others.
    hidden->SetTextExport(false);
    auto* second = new TextView("second");
    second->Attach(3, wind, wind);
    gExportPath = dir.file("out.txt");
    EXPECT_EQ(wind->DoCommand(6), 1);
    EXPECT_EQ(gProposed, "Web_ a_b.txt");
    // The views write no line ends, so the export adds one after each view. The order is that of
    // the attached views.
    EXPECT_EQ(qntest::ReadFileBytes(gExportPath), "first\r\nsecond\r\n");
    // cancelled: nothing written, nothing shown
    gExportPath.clear();
    // Command 14 reaches the same export; a cancel still counts as handled, so the result is 1.
    EXPECT_EQ(wind->DoCommand(14), 1);
    EXPECT_TRUE(qnui::RecordedMessageBoxes().empty());
    // a file that cannot be made is reported
    gExportPath = dir.file("missing/out.txt");
    wind->DoCommand(6);
    EXPECT_EQ(qnui::RecordedMessageBoxes().size(), 1u);
    // The hooks are global and would otherwise still be in force for the tests that follow.
    SetTextExportPathHook(nullptr);
    SetTextWriterHooks(nullptr, nullptr);
    wind->Dispose();
}

TEST_F(WindowTest, ObsoleteWindResourceGivesRectangleInPointsAndTitle) {
    // Static so that the lambda can read it without a capture, and so that the cut further down
    // shows in the next read.
    static std::vector<uint8_t> record;
    // Left 72, top 36, right 144 and bottom 180 in points, high byte first. The title's length is
    // at offset 20 with the text behind it, 24 bytes in all.
    record = {0, 72, 0, 36, 0, 144, 0, 180, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 3, 'O', 'l', 'd'};
    // Starts from the hooks in force, so that only the resource lookup is replaced.
    ResourceHooks hooks = GetResourceHooks();
    hooks.getResource = [](FourCC type, int16_t id, std::vector<uint8_t>* out) {
        // The window asks for its number plus 128, so 5 is looked up as 133.
        if (type != MakeFourCC('W', 'I', 'N', 'D') || id != 5 + 128) return false;
        *out = record;
        return true;
    };
    SetResourceHooks(hooks);
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    auto* wind = new CWind();
    RECT empty{0, 0, 0, 0};
    ASSERT_EQ(wind->CreateFromWindResource(&empty, 5, nullptr), 0);
    // Points become pixels at the screen's resolution; at 96 per inch a left edge of 72 becomes 96
    // and a top of 36 becomes 48.
    EXPECT_EQ(wind->ChosenRect().left, 72 * dpi / 72);
    EXPECT_EQ(wind->ChosenRect().top, 36 * dpi / 72);
    EXPECT_EQ(wind->ChosenRect().right, 144 * dpi / 72);
    EXPECT_EQ(wind->ChosenRect().bottom, 180 * dpi / 72);
    Str255 title;
    wind->GetTitle(title);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Old");
    wind->Dispose();
    // a title that runs past the end of the record is not read
    record.resize(22);
    auto* cut = new CWind();
    // The window is still created from the rectangle, which lies before the cut; just the title
    // stays empty.
    ASSERT_EQ(cut->CreateFromWindResource(&empty, 5, nullptr), 0);
    cut->GetTitle(title);
    EXPECT_EQ(title[0], 0);
    cut->Dispose();
}

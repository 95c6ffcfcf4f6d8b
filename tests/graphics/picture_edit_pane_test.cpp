// The picture edit pane: zoom limits, quarter turns, the DCX page table and its pages' commands,
// the keys, the tools, what a view shows turned and zoomed, and saving over an old file.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "fields/blob_field.h"
#include "files/zwfile.h"
#include "graphics/image_codecs.h"
#include "graphics/picture_edit_pane.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"
#include "runtime/services/settings.h"
#include "runtime/time/dates.h"
#include "platform/os/regular_file.h"
#include "support/test_support.h"
#include "windows/command_handler.h"
#include "windows/menu_state.h"
#include "windows_fixture.h"

using namespace picedit;

namespace {

// Drives the picture edit pane by direct calls and then inside a shown window, checking its zoom,
// turns, pages, keys, saving, cursor and closing. Pictures are built in memory from plain colours
// and known sizes, so that a width, a corner or the saved bytes tell which one is in use. Save
// dialogs, cursor changes and alerts are caught by hooks that read or fill globals. A test sets or
// clears those globals before it acts, and the hooks are put back afterwards.
DecodedImage Solid(int w, int h, uint32_t colour) {
    DecodedImage image;
    image.width = w;
    image.height = h;
    image.pixels.assign(static_cast<size_t>(w) * h, colour);
    return image;
}

std::vector<uint8_t> Encode(const DecodedImage& image, int codec) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(EncodeImage(image, codec, 80, &bytes), 0);
    return bytes;
}

// Writes the low byte first, whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void PutLE32(std::vector<uint8_t>* b, uint32_t v) {
    for (int k = 0; k < 4; ++k) b->push_back(static_cast<uint8_t>((v >> (8 * k)) & 0xFF));
}

// A DCX of PCX pages; `extra` offsets follow the real ones in the table.
std::vector<uint8_t> Dcx(const std::vector<std::vector<uint8_t>>& pages, const std::vector<uint32_t>& extra = {}) {
    std::vector<uint8_t> out;
    PutLE32(&out, kDCXMagic);
    // The first page starts after the magic, the offsets and the closing zero. With three pages
    // and no extra offsets that is 4 + 4 x 4 = 20.
    uint32_t at = static_cast<uint32_t>(4 + 4 * (pages.size() + extra.size() + 1));
    for (const auto& p : pages) {
        PutLE32(&out, at);
        at += static_cast<uint32_t>(p.size());
    }
    for (uint32_t e : extra) PutLE32(&out, e);
    // A zero offset ends the table, so it must come after the extra ones and before the page data.
    PutLE32(&out, 0);
    for (const auto& p : pages) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The caller owns the handle until it passes it to SetImageData, which takes it over and sets the
// caller's variable to 0.
MemHandle HandleOf(const std::vector<uint8_t>& bytes) {
    MemHandle h = 0;
    EXPECT_EQ(HandleFromBytes(bytes.data(), &h, static_cast<uint32_t>(bytes.size())), 0);
    return h;
}

std::string gChosenPath;
// Where the last save dialog started: the file's whole path as the dialog got it.
std::string gDialogStart;
// Stands in for the save dialog. An empty gChosenPath acts as a cancel and answers 4109; the
// starting path is noted before that, so a cancelled save still shows where the dialog would have
// opened.
StatusCode AnswerWithPath(ZWFile* file, int32_t, uint32_t, const unsigned char*) {
    gDialogStart = file->FullPath();
    if (gChosenPath.empty()) return 4109;
    return file->SetPathC(gChosenPath.c_str());
}

class PictureEditPane : public ::testing::Test {
protected:
    void SetUp() override {
        InstallImageCodecs();
        previousHooks_ = SetFileDialogHooks(FileDialogHooks{nullptr, &AnswerWithPath});
        // With the path cleared, a save counts as cancelled until the test chooses a file.
        gChosenPath.clear();
    }
    void TearDown() override {
        SetFileDialogHooks(previousHooks_);
        SetImageOps(ImageOps{});
        // A test that stops while Shift is held would otherwise pass that state on to the next
        // one.
        gShiftDown = false;
    }
    // Which of the commands UpdateMenus enables.
    std::vector<int> Enabled(CPictureEditPane* pane, const std::vector<int>& ids) {
        HMENU bar = CreateMenu();
        HMENU popup = CreatePopupMenu();
        // The items start out greyed and are disabled again through the menu bar, so an item found
        // enabled at the end was turned on by UpdateMenus.
        for (int id : ids) AppendMenuUtf8(popup, MF_STRING | MF_GRAYED, static_cast<uintptr_t>(id), "x");
        AppendMenuUtf8(bar, MF_POPUP, reinterpret_cast<uintptr_t>(popup), "View");
        CMenuBar menu(bar);
        for (int id : ids) menu.DisableItem(id);
        // gMenuBar points at a local object here, so it must be reset before this function
        // returns.
        gMenuBar = &menu;
        pane->UpdateMenus();
        std::vector<int> on;
        for (int id : ids)
            if (menu.IsItemEnabled(id)) on.push_back(id);
        gMenuBar = nullptr;
        DestroyMenu(bar);
        return on;
    }
    FileDialogHooks previousHooks_;
};

// A zoom outside the limits is refused and not clamped: after SetZoom(25) the pane is still at 1,
// not at the largest zoom allowed.
TEST_F(PictureEditPane, ZoomStaysWithinItsLimits) {
    CPictureEditPane pane;
    pane.SetSharedImage(std::make_shared<const DecodedImage>(Solid(2000, 10, 0xFF102030u)));
    EXPECT_EQ(pane.GetZoom(), 1.0f);
    pane.SetZoom(25.0f);
    EXPECT_EQ(pane.GetZoom(), 1.0f);
    pane.SetZoom(0.0005f);
    EXPECT_EQ(pane.GetZoom(), 1.0f);
    pane.SetZoom(16.38f);
    EXPECT_FLOAT_EQ(pane.GetZoom(), 16.38f);
    pane.SetZoom(16.39f);  // 2,000 x 16.39 is beyond 32,767
    EXPECT_FLOAT_EQ(pane.GetZoom(), 16.38f);
    // 16.38 x 1.25 is about 20.5, which would make the picture about 40,950 pixels wide, so the
    // step is refused as a whole.
    pane.ZoomBy(1.25f);
    EXPECT_FLOAT_EQ(pane.GetZoom(), 16.38f);
    // 2,000 x 16.38 = 32,760, just under the limit of 32,767.
    EXPECT_EQ(pane.ContentBounds().right, 32760);
    pane.SetZoom(0.002f);
    pane.ZoomBy(0.8f);  // 0.0016 is too small a step target
    EXPECT_FLOAT_EQ(pane.GetZoom(), 0.002f);
}

// Turns add up and wrap at 360, so the fourth quarter turn gives 0. An angle that is no quarter
// turn is ignored, and an odd number of quarter turns swaps width and height: 40 x 10 becomes 10 x
// 40.
TEST_F(PictureEditPane, RotationTurnsByQuarters) {
    CPictureEditPane pane;
    pane.SetSharedImage(std::make_shared<const DecodedImage>(Solid(40, 10, 0xFF000000u)));
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        pane.Rotate(90);
        seen.push_back(pane.GetRotation());
    }
    EXPECT_EQ(seen, (std::vector<int>{90, 180, 270, 0}));
    pane.Rotate(45);
    EXPECT_EQ(pane.GetRotation(), 0);
    pane.Rotate(90);
    EXPECT_EQ(pane.ContentBounds().right, 10);
    EXPECT_EQ(pane.ContentBounds().bottom, 40);
}

TEST_F(PictureEditPane, ATurnedZoomedViewShowsThePicturesCorners) {
    // a 3 x 2 picture with a different colour in each corner
    DecodedImage image = Solid(3, 2, 0xFFFFFFFFu);
    const uint32_t tl = 0xFFFF0000u, tr = 0xFF00FF00u, bl = 0xFF0000FFu, br = 0xFF000000u;
    image.pixels = {tl, 0xFFFFFFFFu, tr, bl, 0xFFFFFFFFu, br};
    CPictureEditPane pane;
    pane.SetSharedImage(std::make_shared<const DecodedImage>(image));
    pane.SetZoom(2.0f);
    // Turns are clockwise: at 90 degrees the picture's bottom-left corner comes to the top left.
    // The angles must stay in rising order, because the loop below reaches each one by turning on
    // from the last.
    const struct {
        int angle;
        uint32_t topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {{0, tl, tr, bl, br}, {90, bl, tl, br, tr}, {180, br, bl, tr, tl}, {270, tr, br, tl, bl}};
    for (const auto& c : cases) {
        while (pane.GetRotation() != c.angle) pane.Rotate(90);
        const RECT b = pane.ContentBounds();
        // The bounds start at 0, so right and bottom serve as the size: 6 x 4 for the upright
        // picture at zoom 2, and 4 x 6 after a quarter turn.
        const int w = b.right, h = b.bottom;
        std::vector<uint32_t> view(static_cast<size_t>(w) * h);
        pane.RenderInto(b, view.data());
        EXPECT_EQ(view[0], c.topLeft) << c.angle;
        EXPECT_EQ(view[static_cast<size_t>(w - 1)], c.topRight) << c.angle;
        EXPECT_EQ(view[static_cast<size_t>((h - 1) * w)], c.bottomLeft) << c.angle;
        EXPECT_EQ(view[static_cast<size_t>(h * w - 1)], c.bottomRight) << c.angle;
        // each picture pixel covers 2 x 2 view pixels
        EXPECT_EQ(view[1], c.topLeft) << c.angle;
        // Index w is the first pixel of the second row. Together with view[1] it shows that the
        // zoom repeats pixels both across and down.
        EXPECT_EQ(view[static_cast<size_t>(w)], c.topLeft) << c.angle;
    }
}

TEST_F(PictureEditPane, DcxPagesAndTheirCommands) {
    // Each page has a width of its own, so Image()->width tells which page is shown.
    const std::vector<std::vector<uint8_t>> pages{Encode(Solid(10, 4, 0xFFFF0000u), kCodecPcx),
                                                  Encode(Solid(20, 4, 0xFF00FF00u), kCodecPcx),
                                                  Encode(Solid(30, 4, 0xFF0000FFu), kCodecPcx)};
    CPictureEditPane pane;
    MemHandle h = HandleOf(Dcx(pages));
    ASSERT_EQ(pane.SetImageData(&h, kCodecDcx), 0);
    // A handle set to 0 means that the pane has taken the data over, so the test has nothing to
    // free.
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(pane.PageCount(), 3);
    ASSERT_NE(pane.Image(), nullptr);
    EXPECT_EQ(pane.Image()->width, 10);
    const std::vector<int> pageCommands{kNextPage, kPreviousPage};
    // The first page has nothing before it, so just the next-page command is enabled; the middle
    // page enables both and the last just the previous one.
    EXPECT_EQ(Enabled(&pane, pageCommands), std::vector<int>{kNextPage});
    pane.DoCommand(kNextPage);
    EXPECT_EQ(pane.Image()->width, 20);
    EXPECT_EQ(Enabled(&pane, pageCommands), pageCommands);
    pane.DoCommand(kNextPage);
    EXPECT_EQ(pane.Image()->width, 30);
    EXPECT_EQ(Enabled(&pane, pageCommands), std::vector<int>{kPreviousPage});
    pane.DoCommand(kNextPage);  // no fourth page
    // CurrentPage counts from 0, so 2 is the third page, and stepping past the end leaves it
    // there.
    EXPECT_EQ(pane.CurrentPage(), 2);
    pane.DoCommand(kPreviousPage);
    EXPECT_EQ(pane.Image()->width, 20);
}

TEST_F(PictureEditPane, ABadPageTableShowsNoPage) {
    CPictureEditPane pane;
    // codec 10 without the magic
    MemHandle h = HandleOf(Encode(Solid(8, 8, 0xFF000000u), kCodecPcx));
    // Plain PCX data passed as a DCX fails on the missing magic with 4203, while having no data at
    // all answers 4202.
    EXPECT_EQ(pane.SetImageData(&h, kCodecDcx), 4203);
    EXPECT_EQ(pane.Image(), nullptr);
    EXPECT_EQ(pane.LoadPageTable(0), 4202);
    // an offset past the data: page 2 does not show
    const std::vector<uint8_t> page = Encode(Solid(12, 4, 0xFF00FF00u), kCodecPcx);
    h = HandleOf(Dcx({page}, {0x7FFFFFF0u}));
    ASSERT_EQ(pane.SetImageData(&h, kCodecDcx), 0);
    // The bad offset still counts as a page, because the table is counted without checking where
    // its entries point. The fault shows up when the page is asked for, and the page already on
    // view then stays.
    EXPECT_EQ(pane.PageCount(), 2);
    EXPECT_NE(pane.ShowPage(2), 0);
    EXPECT_EQ(pane.CurrentPage(), 0);
    EXPECT_EQ(pane.Image()->width, 12);
    // a table of more than 1,024 offsets is read up to 1,024
    std::vector<uint32_t> many(1100, 8);
    h = HandleOf(Dcx({page}, many));
    pane.SetImageData(&h, kCodecDcx);
    EXPECT_EQ(pane.PageCount(), 1024);
}

TEST_F(PictureEditPane, KeysChooseToolsZoomAndTurn) {
    CPictureEditPane pane;
    pane.SetSharedImage(std::make_shared<const DecodedImage>(Solid(50, 40, 0xFF000000u)));
    EXPECT_EQ(pane.Tool(), kToolSelect);
    std::vector<int> tools;
    // Eight presses are one more than the seven tools in the cycle, so the last press shows the
    // step from 10006 back to 10000.
    for (int i = 0; i < 8; ++i) {
        pane.DoKey('`', 0xC0);
        tools.push_back(pane.Tool());
    }
    EXPECT_EQ(tools, (std::vector<int>{10000, 10001, 10002, 10003, 10004, 10005, 10006, 10000}));
    // A step in multiplies the zoom by 1.25 and a step out by 0.8, so one of each comes back to 1.
    // The '=' character zooms in just as '+' does, and the space bar returns to actual size.
    pane.DoKey('+', 0xBB);
    EXPECT_FLOAT_EQ(pane.GetZoom(), 1.25f);
    pane.DoKey('-', 0xBD);
    EXPECT_FLOAT_EQ(pane.GetZoom(), 1.0f);
    pane.DoKey('=', 0xBB);
    pane.DoKey(' ', 0x20);
    EXPECT_EQ(pane.GetZoom(), 1.0f);
    // The test sets the Shift state itself, since DoKey is called directly and no key message
    // arrives to update it.
    gShiftDown = true;
    pane.DoKey(0, 0x25);  // Shift+Left turns by 270
    EXPECT_EQ(pane.GetRotation(), 270);
    pane.DoKey(0, 0x27);  // Shift+Right by 90
    // 270 + 90 wraps to 0.
    EXPECT_EQ(pane.GetRotation(), 0);
    pane.DoKey(0, 0x26);  // Shift+Up zooms in
    EXPECT_FLOAT_EQ(pane.GetZoom(), 1.25f);
    gShiftDown = false;
    // the tools by their commands
    pane.DoCommand(kToolHand);
    EXPECT_EQ(pane.Tool(), kToolHand);
    pane.DoCommand(kFitWhole);
    EXPECT_EQ(pane.FitMode(), 3);
    pane.DoCommand(kFitWhole);  // again: actual size
    EXPECT_EQ(pane.FitMode(), 0);
    EXPECT_EQ(pane.GetZoom(), 1.0f);
}

TEST_F(PictureEditPane, SavesStartInTheDownloadFolderAndThenWhereTheLastSaveChose) {
    // The panes share one save file, which remembers the folder of the last save. The first
    // expectation below therefore needs that no earlier save in this process has chosen a folder.
    ZWFile* shared = CPictureEditPane::GetSaveFile();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(CPictureEditPane::GetSaveFile(), shared);
    // where the program's other save dialogs start
    ZWFile* download = ZWFile::New();
    ASSERT_NE(download, nullptr);
    // The expected path is built through ZWFile, so the test doesn't depend on where the download
    // folder lies on the machine.
    download->SetLocation("Download", "");
    download->SetName("photo.png", true);
    const std::string expected = download->FullPath();
    download->Dispose();
    CPictureEditPane pane;
    std::vector<uint8_t> png = Encode(Solid(6, 4, 0xFF336699u), kCodecPng);
    MemHandle h = HandleOf(png);
    ASSERT_EQ(pane.SetImageData(&h, kCodecPng), 0);
    pane.SetFileRecord("photo.png", 0, 0);
    gChosenPath.clear();  // cancelled: nothing written
    EXPECT_EQ(pane.SaveImage(), 4109);
    EXPECT_EQ(gDialogStart, expected);
    qntest::TempDir dir;
    gChosenPath = dir.file("first.png");
    ASSERT_EQ(pane.SaveImage(), 0);
    gChosenPath.clear();
    pane.SetFileRecord("again.png", 0, 0);
    EXPECT_EQ(pane.SaveImage(), 4109);
    // The folder comes from the last save that went through and the name from the file record, so
    // the two change independently.
    EXPECT_EQ(gDialogStart, dir.file("again.png"));
}

TEST_F(PictureEditPane, SaveWritesThePictureAndAFailedSaveLeavesTheOldFile) {
    qntest::TempDir dir;
    const std::vector<uint8_t> png = Encode(Solid(6, 5, 0xFF336699u), kCodecPng);
    CPictureEditPane pane;
    MemHandle h = HandleOf(png);
    ASSERT_EQ(pane.SetImageData(&h, kCodecPng), 0);
    EXPECT_EQ(pane.SaveImage(), 4109);  // cancelled
    gChosenPath = dir.file("picture.png");
    qntest::WriteFileBytes(gChosenPath, "old picture");
    // The date lies far in the past, so a file that merely kept the time of writing could not pass
    // the check on its modification time.
    DateRecord when{};
    when.year = 2001;
    when.month = 2;
    when.day = 3;
    when.hour = 4;
    uint32_t seconds = 0;
    ASSERT_TRUE(DateRecordToSeconds(&when, &seconds));
    pane.SetFileRecord("photo.png", seconds, seconds);
    ASSERT_EQ(pane.SaveImage(), 0);
    // The saved file equals the encoded data byte for byte, so the pane writes the bytes it was
    // given and doesn't encode the picture again.
    EXPECT_TRUE(qntest::ReadFileBytes(gChosenPath) == std::string(png.begin(), png.end()));
    struct stat st {};
    ASSERT_EQ(stat(gChosenPath.c_str(), &st), 0);
    std::tm local{};
    // The date record is read as local time, so the file's time is converted to local time before
    // the two are compared.
    localtime_r(&st.st_mtime, &local);
    EXPECT_EQ(local.tm_year + 1900, 2001);
    EXPECT_EQ(local.tm_mon + 1, 2);
    // the new file cannot be written whole (no more than 16 bytes a file): the old file stays as
    // it was, and no temporary is left beside it
    gChosenPath = dir.file("kept.png");
    qntest::WriteFileBytes(gChosenPath, "old picture");
    {
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        // Writing past the size limit raises SIGXFSZ, which by default ends the process. When it
        // is ignored, the write fails with an error that SaveImage can report.
        const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        // Lowering just the soft limit lets the process raise it again without special rights.
        small.rlim_cur = 16;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const StatusCode saved = pane.SaveImage();
        // The limit and the signal are put back before the result is checked, so a failure message
        // written to a log file isn't cut off by the 16 bytes.
        setrlimit(RLIMIT_FSIZE, &before);
        signal(SIGXFSZ, oldSignal);
        EXPECT_NE(saved, 0);
    }
    // The old bytes must survive in full, which rules out emptying the file before the new data is
    // known to be written.
    EXPECT_EQ(qntest::ReadFileBytes(gChosenPath), "old picture");
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_FALSE(IsSiblingTempName(entry.path().filename().string())) << entry.path();
}

// The edit pane inside a shown window: the cursor the zoom tool shows follows Shift and Control
// as they go down and up, without the pointer moving.
class PictureEditPaneInWindow : public qnwtest::WindowsTest {};

std::vector<int16_t> gCursors;
// Notes the cursor's id in place of setting a cursor, so the steps can be checked without a real
// pointer.
uintptr_t RecordCursor(int, int16_t id) {
    gCursors.push_back(id);
    return 0;
}

TEST_F(PictureEditPaneInWindow, TheZoomCursorFollowsTheModifierKeys) {
    RECT r{0, 0, 300, 200};
    auto* frame = new CWin();
    ASSERT_EQ(frame->Create(&r, 0, 0x0020 | 0x0100 | 0x0400, nullptr, nullptr, false), 0);
    auto* pane = new CPictureEditPane();
    ASSERT_EQ(pane->CreateIn(frame, RECT{0, 0, 200, 150}), 0);
    pane->SetSharedImage(std::make_shared<const DecodedImage>(Solid(100, 80, 0xFF204060u)));
    frame->Show();
    pane->DoCommand(kToolZoom);
    // Injected keys go to the window with the focus, so the pane must have it before the first
    // step.
    SetFocus(pane->GetHWND());
    POINT p{50, 40};
    pane->LocalToScreen(&p);
    // The pointer is brought over the pane and the move is handled before the hook goes in, so the
    // cursor set by the move itself isn't recorded.
    qnui::InjectMouseMove(p.x, p.y);
    qnui::PumpMessages();
    SystemServiceHooks hooks = GetSystemServiceHooks();
    const SystemServiceHooks saved = hooks;
    hooks.setCursor = &RecordCursor;
    SetSystemServiceHooks(hooks);
    gCursors.clear();
    // Key 0x10 is Shift and 0x11 is Control. Holding either one shows cursor 302, and letting it
    // go brings back 301.
    const struct {
        int key;
        bool down;
        int16_t cursor;
    } steps[] = {{0x10, true, 302}, {0x10, false, 301}, {0x11, true, 302}, {0x11, false, 301}};
    for (const auto& step : steps) {
        // The modifier state is changed before the key is injected, so code that asks for it while
        // handling the message sees the new state.
        qnui::SetInjectedModifiers(step.key == 0x10 && step.down, step.key == 0x11 && step.down, false);
        qnui::InjectKey(step.key, step.down);
        qnui::PumpMessages();
        ASSERT_FALSE(gCursors.empty()) << step.key << " " << step.down;
        EXPECT_EQ(gCursors.back(), step.cursor) << step.key << " " << step.down;
        // Clearing after each step makes the next one prove that it set a cursor itself.
        gCursors.clear();
    }
    // a key that changes no state leaves the cursor alone
    qnui::SetInjectedModifiers(false, false, false);
    // Control is already up here, so its release changes nothing and no cursor may be set.
    qnui::InjectKey(0x11, false);
    qnui::PumpMessages();
    EXPECT_TRUE(gCursors.empty());
    SetSystemServiceHooks(saved);
    frame->DisposeChildren();
    frame->Close();
}

std::vector<std::string> gAlerts;
std::vector<int32_t> gFrameCommands;
// A frame that records the commands its panes pass up (and keeps itself open).
class RecordingFrame : public CWin {
public:
    // Command 4 is the request to close. It is answered as handled and not passed on, so the frame
    // stays open and the test can count the requests.
    int DoCommand(int32_t command) override {
        gFrameCommands.push_back(command);
        return command == 4 ? 1 : CWin::DoCommand(command);
    }
};
// Answers at once with 1, so the alert can't hold up the test, and a null text is kept as an empty
// string.
int RecordAlert(const char* text, const char*, int) {
    gAlerts.emplace_back(text ? text : "");
    return 1;
}

TEST_F(PictureEditPaneInWindow, OnlyAPictureShownNowhereClosesThePane) {
    SystemServiceHooks hooks = GetSystemServiceHooks();
    const SystemServiceHooks saved = hooks;
    hooks.showAlert = &RecordAlert;
    SetSystemServiceHooks(hooks);
    // a picture smaller than the view, and one without pixels
    const struct {
        int width, height;
        bool closes;
    } cases[] = {{20, 10, false}, {0, 0, true}};
    for (const auto& c : cases) {
        gAlerts.clear();
        gFrameCommands.clear();
        RECT r{0, 0, 300, 200};
        auto* frame = new RecordingFrame();
        ASSERT_EQ(frame->Create(&r, 0, 0x0020 | 0x0100 | 0x0400, nullptr, nullptr, false), 0);
        auto* pane = new CPictureEditPane();
        ASSERT_EQ(pane->CreateIn(frame, RECT{0, 0, 200, 150}), 0);
        DecodedImage picture = Solid(c.width, c.height, 0xFF204060u);
        pane->SetSharedImage(std::make_shared<const DecodedImage>(picture));
        frame->Show();
        // Several repaints show that the alert and the request to close come once and not with
        // each paint. Messages and queued events are worked off each time, so what a paint leaves
        // behind is handled before the count.
        for (int i = 0; i < 3; ++i) {
            pane->Invalidate();
            pane->Update();
            qnui::PumpMessages();
            DrainEventQueue();
        }
        const int closes = static_cast<int>(std::count(gFrameCommands.begin(), gFrameCommands.end(), 4));
        EXPECT_EQ(closes, c.closes ? 1 : 0) << c.width;
        EXPECT_EQ(gAlerts.size(), c.closes ? 1u : 0u) << c.width;
        // The pane is disposed of before its frame closes, and each case builds a new pair, so
        // nothing carries over from one picture to the next.
        frame->DisposeChildren();
        frame->Close();
    }
    SetSystemServiceHooks(saved);
}

}  // namespace

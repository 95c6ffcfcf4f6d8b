// CPicture: data from bytes and resources, drawing, PICT/BMP/any-type output, freeing picture data
// and the viewer window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas.h"
#include "graphics/bitmap_to_pict.h"
#include "graphics/image_cache.h"
#include "graphics/image_dispatch.h"
#include "graphics/image_viewer.h"
#include "graphics/picture.h"
#include "image_test_support.h"
#include "picture_hooks_reset.h"
#include "platform/ui/testhooks.h"
#include "support/test_support.h"
#include "windows/application.h"
#include "windows/command_handler.h"
#include "windows/wind.h"
#include "windows/window_utils.h"
#include "runtime/services/address_utils.h"
#include "windows/view.h"
#include "windows_fixture.h"

namespace {

// Exercises CPicture from loading to display, using small two-colour images that the tests encode
// themselves. A pair of stand-alone callbacks plays the resource source: one name yields the PNG
// held in a global, and a counter tells how often it was asked. The first fixture checks data,
// output formats and the freeing of cached data, while the second runs an application so that
// viewer windows can open, track the mouse and close. Both fixtures swap the resource source in
// before a test and put the former one back afterwards.
constexpr FourCC kPNGf = MakeFourCC('P', 'N', 'G', 'f');

// A w x h picture of two colours, encoded in the format.
std::vector<uint8_t> Encoded(int w, int h, int32_t format) {
    CDIBitmap dib;
    EXPECT_TRUE(dib.Create(w, h, kDIBRGBA));
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(dib.GetRowAddress(y));
        // The left half is opaque red and the right half opaque blue, split at w / 2: with a width
        // of 20, columns 0 to 9 are red and 10 to 19 blue.
        for (int x = 0; x < w; ++x) row[x] = x < w / 2 ? 0xFFFF0000u : 0xFF0000FFu;
    }
    MemHandle h0 = 0;
    EXPECT_EQ(qnimg::EncodeImage(&dib, &h0, format, 90), 0);
    return imgtest::TakeBytes(h0);
}

std::vector<uint8_t> gNamedPng;
int gResourceReads = 0;
bool ByName(FourCC type, const std::string& name, std::vector<uint8_t>* out) {
    // Counted before the name is looked at, so failed lookups count too.
    ++gResourceReads;
    if (type != kPNGf || name != "dot") return false;
    *out = gNamedPng;
    return true;
}
// Finds nothing for any id, so in these tests a resource can be loaded only by its name.
bool ById(FourCC, int16_t, std::vector<uint8_t>*) { return false; }

class Picture : public ::testing::Test {
protected:
    void SetUp() override {
        // The image must be ready before a picture asks for it, since ByName hands out whatever
        // this global holds at that moment. Its 6 by 4 size is what the tests below expect.
        gNamedPng = Encoded(6, 4, qnimg::kFormatPNG);
        old_ = SetImageResourceSource(ImageResourceSource{&ById, &ByName});
        InstallPictureHooks();
    }
    void TearDown() override {
        SetImageResourceSource(old_);
        RemovePictureHooks();
    }
    ImageResourceSource old_;
};

TEST_F(Picture, NamedResourceLoadsAndAnEmptyNameFails) {
    CPicture byName;
    EXPECT_EQ(byName.SetNamedResource("dot", kPNGf), 0);
    RECT r{};
    byName.GetBounds(&r);
    EXPECT_EQ(r.right, 6);
    EXPECT_EQ(r.bottom, 4);
    CPicture empty;
    // The two failures have different codes: 6001 for resource id 0 and -1 for an empty name.
    EXPECT_EQ(empty.SetResource(0, kPNGf), 6001);
    EXPECT_EQ(empty.SetNamedResource("", kPNGf), -1);
    // The rectangle still holds 6 by 4 from the first picture, so a right edge of 0 shows that
    // GetBounds overwrites it even when there is no data.
    empty.GetBounds(&r);
    EXPECT_EQ(r.right, 0);
}

TEST_F(Picture, JpegTakesItsTypeFromTheNameAndDraws) {
    const std::vector<uint8_t> jpeg = Encoded(20, 10, qnimg::kFormatJPEG);
    CPicture p;
    MemHandle h = 0;
    ASSERT_EQ(HandleFromBytes(jpeg.data(), &h, uint32_t(jpeg.size())), 0);
    // Type 0 leaves the choice to the file name, and the .jpg ending gives type 28. On success
    // SetData takes the handle and zeroes the caller's variable.
    ASSERT_EQ(p.SetData(&h, 0, "x.jpg"), 0);
    EXPECT_EQ(h, 0u);  // taken
    EXPECT_EQ(p.GetDataType(), 28);
    imgtest::Canvas canvas(20, 10, 0xFFFFFF, true);
    const RECT all{0, 0, 20, 10};
    EXPECT_EQ(p.Draw(all, &all, 0), 0);
    // The sample columns 2 and 17 lie well away from the colour edge at column 10, and the limits
    // leave room because JPEG does not keep exact values.
    EXPECT_GT(canvas.rgb(2, 5) >> 16, 200u);      // red on the left
    EXPECT_GT(canvas.rgb(17, 5) & 0xFF, 200u);    // blue on the right
    // bytes of no picture are not taken
    CPicture bad;
    MemHandle junk = 0;
    ASSERT_EQ(HandleFromBytes("not a picture", &junk, 13), 0);
    // A refused handle stays with the caller, who has to free it.
    EXPECT_EQ(bad.SetData(&junk, 0, "y.jpg"), 6001);
    EXPECT_NE(junk, 0u);
    FreeHandle(&junk);
}

TEST_F(Picture, PictDataIsHandedOutByteForByte) {
    HBITMAP b = nullptr;
    {
        imgtest::Canvas c(12, 7, 0x00FF00);
        b = PICTToBitmap(0);  // none for no data
        EXPECT_EQ(b, nullptr);
        CDeviceImage image;
        ASSERT_EQ(image.CreateSection(RECT{0, 0, 12, 7}), 0);
        MemHandle pict = 0;
        ASSERT_EQ(image.AppendAsPICT(&pict), 0);
        // The bytes are taken from a clone because the picture needs the original handle in the
        // next step.
        const std::vector<uint8_t> bytes = imgtest::TakeBytes(CloneHandle(pict));
        CPicture p;
        ASSERT_EQ(p.SetDataWithDataType(&pict, 7), 0);
        MemHandle out = 0;
        ASSERT_EQ(p.GetAsPICT(&out), 0);
        EXPECT_EQ(imgtest::TakeBytes(out), bytes);
        // BMP data is written from the image
        MemHandle bmp = 0;
        ASSERT_EQ(p.GetAsBMP(&bmp), 0);
        EXPECT_EQ(imgtest::TakeBytes(bmp)[0], 'B');
    }
}

TEST_F(Picture, AnyDataTypeOfADeepPictureIsAPaletteGif) {
    CPicture p;
    const std::vector<uint8_t> png = Encoded(30, 20, qnimg::kFormatPNG);
    ASSERT_EQ(p.SetDataFromBytes(png.data(), uint32_t(png.size()), kPNGf, "a.png"), 0);
    MemHandle gif = 0;
    // Type 23 asks for a GIF, as the signature check below shows, so the PNG has to be converted.
    ASSERT_EQ(p.GetAsDataType(&gif, 23), 0);
    const std::vector<uint8_t> bytes = imgtest::TakeBytes(gif);
    ASSERT_GT(bytes.size(), 6u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "GIF");
    EXPECT_LE(1 << ((bytes[10] & 7) + 1), 256);
    // The full decode needs an outside tool and is left out where that is missing; the header
    // checks above run everywhere.
    if (imgtest::Have("giftopnm")) {
        qntest::TempDir dir;
        qntest::WriteFileBytes(dir.file("a.gif"), std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(imgtest::Run("giftopnm " + dir.file("a.gif") + " > " + dir.file("a.ppm") + " 2>/dev/null"));
        const imgtest::Pnm pnm = imgtest::ParsePnm(qntest::ReadFileBytes(dir.file("a.ppm")));
        ASSERT_EQ(pnm.width, 30);
        // The first sample is the red value of the top left pixel, which must come through the
        // palette unchanged.
        EXPECT_EQ(pnm.samples[0], 255);
    }
    // its own type is handed out as it is
    MemHandle same = AllocHandle(0);
    ASSERT_EQ(p.GetAsDataType(&same, 24), 0);
    EXPECT_EQ(imgtest::TakeBytes(same), png);
    MemHandle none = 0;
    EXPECT_EQ(p.GetAsDataType(&none, 6), -1);  // text is no image type
}

TEST_F(Picture, FreeAllPictureDataKeepsGivenDataAndDropsResourceData) {
    CPicture given, resource;
    ASSERT_EQ(given.SetDataFromBytes(gNamedPng.data(), uint32_t(gNamedPng.size()), kPNGf, "g.png"), 0);
    ASSERT_EQ(resource.SetNamedResource("dot", kPNGf), 0);
    ASSERT_NE(resource.GetHandle(), 0u);
    // Both pictures lose their decoded image. The given one keeps its encoded bytes, as there is
    // no resource to read them from again, while the other drops its handle too.
    FreeAllPictureData();
    EXPECT_NE(given.GetHandle(), 0u);
    EXPECT_EQ(given.GetImage(), nullptr);
    EXPECT_EQ(resource.GetHandle(), 0u);
    EXPECT_EQ(resource.GetImage(), nullptr);
    // the next drawing reads the resource again
    gResourceReads = 0;
    RECT r{};
    resource.GetBounds(&r);
    EXPECT_EQ(r.right, 6);
    EXPECT_EQ(gResourceReads, 1);
    // the list holds both
    int seen = 0;
    // Other pictures may be in the list as well, so only these two are counted, each adding 1.
    for (CPicture* p = FirstPicture(); p; p = p->Next()) seen += (p == &given || p == &resource);
    EXPECT_EQ(seen, 2);
}

int CountWindows() {
    int n = 0;
    // The callback captures nothing and reaches the counter through the data pointer.
    ForEachAppWindow([](CWin*, void* data) { ++*static_cast<int*>(data); return 0; }, &n);
    return n;
}

// Runs a started application around each test, because viewers are windows that need messages,
// events and idle time to open and close.
class PictureViewer : public qnwtest::WindowsTest {
protected:
    void SetUp() override {
        qnwtest::WindowsTest::SetUp();
        gNamedPng = Encoded(40, 30, qnimg::kFormatPNG);
        old_ = SetImageResourceSource(ImageResourceSource{&ById, &ByName});
        app_ = new CFrameApplication();
        ASSERT_EQ(app_->Start(false), 0);
        Settle();
    }
    void TearDown() override {
        // The application goes first, while the test's resource source is still in place.
        delete app_;
        SetImageResourceSource(old_);
        qnwtest::WindowsTest::TearDown();
    }
    void Settle() {
        // Handling a message can queue an event, and an event or idle call can post further
        // messages, so one round may not be enough; ten are run without checking whether anything
        // is left.
        for (int i = 0; i < 10; ++i) {
            qnui::PumpMessages();
            DrainEventQueue();
            app_->Idle();
        }
    }
    CFrameApplication* app_ = nullptr;
    ImageResourceSource old_;
};

TEST_F(PictureViewer, ShowViewerTwiceLeavesOneWindowAndDeletingClosesIt) {
    auto* p = new CPicture();
    ASSERT_EQ(p->SetNamedResource("dot", kPNGf), 0);
    // Windows the application already has are part of this count, so the checks compare against it
    // and not against fixed numbers.
    const int before = CountWindows();
    ASSERT_EQ(p->ShowViewer(), 0);
    Settle();
    CWind* viewer = p->GetViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(CountWindows(), before + 1);
    Str255 title;
    viewer->GetTitle(title);
    // The title is a Pascal string: byte 0 holds the length and the text follows without a
    // terminator, here 3 and then the letters of "dot".
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "dot");
    ASSERT_EQ(p->ShowViewer(), 0);
    Settle();
    EXPECT_EQ(p->GetViewer(), viewer);
    EXPECT_EQ(CountWindows(), before + 1);
    auto* pane = dynamic_cast<CPictureViewPane*>(viewer->FirstPane());
    ASSERT_NE(pane, nullptr);
    RECT bounds{};
    pane->GetPictureBounds(&bounds);
    EXPECT_EQ(bounds.right, 40);
    // Deleting the picture must also close its viewer. From here on the viewer pointer is only
    // handed to IsWindowAlive, and nothing is called through it.
    delete p;
    Settle();
    EXPECT_EQ(CountWindows(), before);
    EXPECT_FALSE(IsWindowAlive(viewer));
}

TEST_F(PictureViewer, ClosingTheViewerForgetsIt) {
    CPicture p;
    ASSERT_EQ(p.SetNamedResource("dot", kPNGf), 0);
    ASSERT_EQ(p.ShowViewer(), 0);
    Settle();
    ASSERT_NE(p.GetViewer(), nullptr);
    // Event 4 closes the window from its own side. The picture outlives it and must drop its
    // pointer, or the next ShowViewer would work with a window that is gone.
    PostEvent(p.GetViewer(), 4, 0);
    Settle();
    EXPECT_EQ(p.GetViewer(), nullptr);
    ASSERT_EQ(p.ShowViewer(), 0);
    Settle();
    EXPECT_NE(p.GetViewer(), nullptr);
}

int gCopiedWidth = 0, gCopiedHeight = 0;
// Keeps only the size of the copied image, which is enough to tell a selection from the whole 40
// by 30 picture.
bool RecordCopy(const uint32_t*, int width, int height) {
    gCopiedWidth = width;
    gCopiedHeight = height;
    return true;
}

// A left press in the viewer drags out a selection rectangle, which Copy then takes instead of the
// whole picture; a right press leaves the selection as it is.
TEST_F(PictureViewer, ALeftPressTracksTheSelectionThatCopyTakes) {
    CPicture p;
    ASSERT_EQ(p.SetNamedResource("dot", kPNGf), 0);
    ASSERT_EQ(p.ShowViewer(), 0);
    Settle();
    auto* pane = dynamic_cast<CPictureViewPane*>(p.GetViewer()->FirstPane());
    ASSERT_NE(pane, nullptr);
    RECT screen{};
    pane->GetClientScreenRect(&screen);
    // The script uses screen positions and MouseDown pane positions, so the pane's corner is added
    // here and the first step matches the press at (4, 6). The release repeats the last held
    // position, which fixes the far corner at (30, 25).
    qnui::ScriptPointer({{screen.left + 4, screen.top + 6, true, false, 3},
                         {screen.left + 20, screen.top + 16, true, false, 3},
                         {screen.left + 30, screen.top + 25, true, false, 3},
                         {screen.left + 30, screen.top + 25, false, false, 1}});
    // The pane tells the buttons apart by this global, so it has to agree with the button in the
    // script.
    gRightClick = false;
    pane->MouseDown(4, 6);
    const RECT band = pane->SelectionRect();
    EXPECT_EQ(band.left, 4);
    EXPECT_EQ(band.top, 6);
    EXPECT_EQ(band.right, 30);
    EXPECT_EQ(band.bottom, 25);

    // the right button neither tracks nor clears
    qnui::ScriptPointer({{screen.left + 2, screen.top + 2, false, true, 3},
                         {screen.left + 2, screen.top + 2, false, false, 1}});
    gRightClick = true;
    pane->MouseDown(2, 2);
    gRightClick = false;
    EXPECT_EQ(pane->SelectionRect().right, 30);

    // Copy takes the selection; with the framework's copy flag off the pane leaves the command
    SetWindowImageCopyHook(&RecordCopy);
    gCopiedWidth = gCopiedHeight = 0;
    EXPECT_EQ(pane->DoCommand(19), 1);
    // The size is that of the selection: 30 - 4 = 26 wide and 25 - 6 = 19 high.
    EXPECT_EQ(gCopiedWidth, 26);
    EXPECT_EQ(gCopiedHeight, 19);
    SetFrameworkFlag1(0);
    // Cleared again, so that a width still 0 after the command proves the hook was not called.
    gCopiedWidth = 0;
    pane->DoCommand(19);
    // The flag and the hook are global, so both are set back before later tests use them.
    SetFrameworkFlag1(1);
    EXPECT_EQ(gCopiedWidth, 0);
    SetWindowImageCopyHook(nullptr);
}

// The image viewer pane keeps its place and size whatever the picture's; a picture larger than
// the pane gets scroll ranges both ways, a smaller one none.
TEST_F(PictureViewer, ImageViewerPaneScrollsOverALargerPicture) {
    auto* wind = new CWind();
    RECT r{0, 0, 200, 150};
    ASSERT_EQ(wind->CreateFromWindResource(&r, 101, nullptr), 0);
    RECT content{};
    wind->GetLocalClientRect(&content);
    auto* pane = new CImageViewerPane();
    ASSERT_EQ(pane->CreateIn(wind, content), 0);
    wind->Show();
    Settle();
    // The frame is measured once the window is shown and settled, so that later differences can
    // only come from setting a picture.
    RECT before{};
    pane->GetFrame(&before);
    struct Case {
        int width, height;
        bool scrolls;
    };
    // The large picture comes first, so the small one also has to take away the scroll ranges left
    // by it. The window asked for is 200 by 150: 480 by 320 exceeds it both ways and 40 by 30
    // fits.
    for (const Case c : {Case{480, 320, true}, Case{40, 30, false}}) {
        DecodedImage image;
        image.width = c.width;
        image.height = c.height;
        image.pixels.assign(size_t(c.width) * c.height, 0xFF336699u);
        pane->SetImage(ImageFromDecoded(image), true);
        Settle();
        RECT after{};
        pane->GetFrame(&after);
        EXPECT_EQ(after.left, before.left) << c.width;
        EXPECT_EQ(after.top, before.top) << c.width;
        EXPECT_EQ(after.right - after.left, before.right - before.left) << c.width;
        EXPECT_EQ(after.bottom - after.top, before.bottom - before.top) << c.width;
        int hMin = 0, hMax = 0, vMin = 0, vMax = 0;
        pane->GetHorzScrollRange(&hMin, &hMax);
        pane->GetVertScrollRange(&vMin, &vMax);
        // A range whose ends are equal means there is nothing to scroll in that direction.
        EXPECT_EQ(hMax > hMin, c.scrolls) << c.width;
        EXPECT_EQ(vMax > vMin, c.scrolls) << c.width;
    }
    wind->DoCommand(4);
    Settle();
}

}  // namespace

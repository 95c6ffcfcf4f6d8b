// Icons by id (with damaged and oversized image data), image effects, packed bitmaps, regions,
// the stream base and the geometry functions.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "drawing/drawing_fixture.h"
#include "graphics/drawing/bitmap_draw.h"
#include "graphics/drawing/drawing_hooks.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/icon_resources.h"
#include "graphics/drawing/regions.h"
#include "support/test_images.h"

namespace {

// Tests pictures, bitmaps, regions and geometry, most of them by drawing on the canvas and reading
// pixels back. Pictures take a route of their own: a test puts image bytes into this map under an
// id, the drawing code asks the installed image layer for that id, and StoreSource answers from
// the map. The map is static because the source is a plain function without a context argument, so
// the fixture has to empty it for each test. Pure calculations run as plain tests without the
// fixture.
std::map<int, std::vector<uint8_t>>& Store() {
    static std::map<int, std::vector<uint8_t>> store;
    return store;
}

// Answers false for an unknown id, which is how a missing picture is simulated. The bytes are
// copied out, so a later change to the map does not reach the caller's copy.
bool StoreSource(int16_t id, std::vector<uint8_t>* out) {
    auto it = Store().find(id);
    if (it == Store().end()) return false;
    *out = it->second;
    return true;
}

// Cairo may deliver one PNG in several pieces, so each call adds to the end of the vector.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::vector<uint8_t>*>(closure)->insert(static_cast<std::vector<uint8_t>*>(closure)->end(), data,
                                                         data + length);
    return CAIRO_STATUS_SUCCESS;
}

// A PNG of one opaque colour.
std::vector<uint8_t> SolidPng(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    // Cairo takes colour parts from 0 to 1. Dividing by 255.0 matters: integer division would turn
    // every value below 255 into 0.
    cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::vector<uint8_t> bytes;
    cairo_surface_write_to_png_stream(s, &Append, &bytes);
    cairo_surface_destroy(s);
    return bytes;
}

class IconTest : public DrawingTest {
protected:
    IconTest() : DrawingTest(200, 120) {}
    void SetUp() override {
        DrawingTest::SetUp();
        Store().clear();
        // Installed after the map is emptied, so no picture from an earlier test can be found.
        images_ = std::make_unique<qntest::TestImages>(&StoreSource);
    }
    void TearDown() override {
        // The image layer is taken down first, while the base fixture's drawing context is still
        // current.
        images_.reset();
        DrawingTest::TearDown();
    }
    std::unique_ptr<qntest::TestImages> images_;
};

TEST_F(IconTest, CentredIconFillsItsRectangle) {
    Store()[700] = SolidPng(32, 32, 200, 0, 0);
    // The last argument is a shift that gives the distance from centre to edge: 32 >> 1 is 16, so
    // the icon spans 84 to 116. With 2 it is 8, and the icon is 16 wide.
    EXPECT_EQ(DrawIconCentred(100, 50, 700, 0, 1), 1);
    RECT ink = canvas().Ink(kWhite);
    EXPECT_EQ(ink.left, 84);
    EXPECT_EQ(ink.top, 34);
    EXPECT_EQ(ink.right, 116);
    EXPECT_EQ(ink.bottom, 66);
    EXPECT_EQ(At(100, 50), RGB(200, 0, 0));
    canvas().Clear(kWhite);
    EXPECT_EQ(DrawIconCentred(100, 50, -700, 0, 2), 1) << "negative ids name the same image";
    ink = canvas().Ink(kWhite);
    EXPECT_EQ(ink.right - ink.left, 16) << "shift 2 draws half size";
}

TEST_F(IconTest, BoundsOfMissingPicturesAreTheDefault) {
    RECT r{1, 2, 3, 4};
    // A failed lookup still writes the rectangle: the old 1, 2, 3, 4 become 0, 0, 32, 32, so
    // callers can lay out without testing the result.
    EXPECT_EQ(GetPictureResourceBounds(&r, 4321, 0), 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 32);
    EXPECT_EQ(r.bottom, 32);
    Store()[701] = SolidPng(20, 12, 0, 0, 0);
    EXPECT_EQ(GetPictureResourceBounds(&r, 701, 0), 1);
    EXPECT_EQ(r.right, 20);
    EXPECT_EQ(r.bottom, 12);
    EXPECT_EQ(DrawIconResource(RECT{0, 0, 10, 10}, 4321, 0), 0);
    EXPECT_EQ(DrawIconCentred(50, 50, 4321, 0, 1), 0);
    EXPECT_EQ(canvas().Ink(kWhite).right, 20 - 20) << "nothing drawn";
}

TEST_F(IconTest, DamagedHugeAndOversizedImagesDrawNothing) {
    std::vector<uint8_t> random(5000);
    // A fixed seed gives the same bytes on every run with the same C library.
    srand(7);
    for (auto& b : random) b = uint8_t(rand());
    Store()[801] = random;
    std::vector<uint8_t> huge = SolidPng(4, 4, 0, 0, 0);
    const uint8_t side[4] = {0x00, 0x01, 0x86, 0xA0};  // 100000
    // In a PNG the width is at byte 16 and the height at byte 20, both big-endian, so the picture
    // claims 100000 by 100000 pixels while its data is tiny.
    std::memcpy(huge.data() + 16, side, 4);
    std::memcpy(huge.data() + 20, side, 4);
    Store()[802] = huge;
    std::vector<uint8_t> big = SolidPng(4, 4, 0, 0, 0);
    // The start is still a valid PNG; only the total length, 20 million bytes, makes this entry
    // too big.
    big.resize(20000000, 0);
    Store()[803] = big;
    std::vector<uint8_t> truncated = SolidPng(30, 30, 0, 0, 0);
    truncated.resize(truncated.size() / 2);
    Store()[804] = truncated;
    for (int id : {801, 802, 803, 804}) {
        EXPECT_EQ(DrawIconResource(RECT{0, 0, 100, 100}, id, 0), 0) << id;
        RECT r;
        EXPECT_EQ(GetPictureResourceBounds(&r, id, 0), 0) << id;
    }
    // The four attempts share one canvas without a Clear, so an empty result here covers them all.
    EXPECT_EQ(canvas().Ink(kWhite).right, 0);
}

TEST_F(IconTest, WithoutTheImageLayerThereAreNoPicturesById) {
    Store()[706] = SolidPng(8, 8, 200, 0, 0);
    // The call returns the hooks it replaces. They are put back below, both to show that drawing
    // works again and because the fixture's images depend on them.
    const ImageLayerHooks installed = SetImageLayerHooks(ImageLayerHooks{});
    EXPECT_EQ(DrawIconResource(RECT{0, 0, 8, 8}, 706, 0), 0);
    RECT r{};
    EXPECT_EQ(GetPictureResourceBounds(&r, 706, 0), 0);
    EXPECT_EQ(r.right, 32) << "the default bounds";
    EXPECT_EQ(canvas().Ink(kWhite).right, 0);
    SetImageLayerHooks(installed);
    EXPECT_EQ(DrawIconResource(RECT{0, 0, 8, 8}, 706, 0), 1);
    EXPECT_EQ(At(4, 4), RGB(200, 0, 0));
}

TEST_F(IconTest, EffectsApplyToACopy) {
    Store()[705] = SolidPng(8, 8, 200, 100, 40);
    // Each variant is drawn at its own x, and the plain one after the pressed one: had the effect
    // changed the stored image, the second drawing would show 255, 125, 50.
    DrawIconResource(RECT{0, 0, 8, 8}, 705, kIconPressed);
    EXPECT_EQ(At(4, 4), RGB(255, 125, 50));
    DrawIconResource(RECT{10, 0, 18, 8}, 705, 0);
    EXPECT_EQ(At(14, 4), RGB(200, 100, 40)) << "the kept image is unchanged";
    DrawIconResource(RECT{20, 0, 28, 8}, 705, kIconHighlight);
    EXPECT_EQ(At(24, 4), RGB(150, 75, 30));
    DrawIconResource(RECT{30, 0, 38, 8}, 705, kIconDisabled);
    EXPECT_NE(At(34, 4), RGB(200, 100, 40));
    EXPECT_NE(At(34, 4), kWhite);
}

TEST(ImageEffect, PerPixelRules) {
    // Pressed (0x1000) raises 100 to 125 and 40 to 50, yet 200 becomes 255, not 250, so it is more
    // than a factor of 1.25. 0x80 keeps three quarters. 0x400 doubles red up to 255 and halves the
    // other two. 0x83 makes the pixel grey first and then darkens it: 105 * 3 / 4 is 78. 0x200
    // changes nothing.
    struct Case {
        int flags;
        uint8_t r, g, b;
        uint8_t er, eg, eb;
    } cases[] = {
        {0x1000, 200, 100, 40, 255, 125, 50},
        {0x80, 200, 100, 40, 150, 75, 30},
        {0x400, 200, 100, 40, 255, 50, 20},
        {0x400, 100, 100, 40, 200, 50, 20},
        {3, 200, 100, 40, 105, 105, 105},
        {0x83, 200, 100, 40, 78, 78, 78},
        {0x200, 200, 100, 40, 200, 100, 40},
    };
    for (const Case& c : cases) {
        // Pixels lie in memory as blue, green, red, alpha, so the expected red is checked at index
        // 2.
        uint8_t px[4] = {c.b, c.g, c.r, 255};
        ApplyImageEffect(px, 4, 1, 1, c.flags, 0);
        EXPECT_EQ(px[2], c.er) << std::hex << c.flags;
        EXPECT_EQ(px[1], c.eg) << std::hex << c.flags;
        EXPECT_EQ(px[0], c.eb) << std::hex << c.flags;
        EXPECT_EQ(px[3], 255);
    }
    uint8_t half[4] = {20, 50, 100, 128};  // premultiplied (200, 100, 40) at alpha 128
    // The final 1 marks premultiplied data. Red 100 at alpha 128 stands for 200; the effect lifts
    // that to 255, and multiplying by the alpha again gives 128.
    ApplyImageEffect(half, 4, 1, 1, 0x1000, 1);
    EXPECT_EQ(half[3], 128) << "alpha never changes";
    EXPECT_NEAR(half[2], 128, 1);
    // With alpha 0 there is no colour to recover by division, and the pixel has to stay 0.
    uint8_t clear[4] = {0, 0, 0, 0};
    ApplyImageEffect(clear, 4, 1, 1, 0x1000, 1);
    EXPECT_EQ(clear[2], 0);
}

TEST(PackedBitmap, BitsPointerChecksHeaderTableAndLength) {
    // Room for a 40-byte header, a full table of 256 four-byte colours and four rows of four
    // bytes: 1080 in all.
    std::vector<uint8_t> dib(40 + 256 * 4 + 4 * 4, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(dib.data() + at, &v, 4); };
    put32(0, 40);
    put32(4, 4);
    put32(8, 4);
    dib[12] = 1;
    dib[14] = 8;
    // A colours-used field of 0 at byte 32 means the full table for 8 bits, so the pixels start at
    // 40 + 1024. With 2 colours below, they start at 40 + 8.
    EXPECT_EQ(GetDibBitsPointer(dib.data(), dib.size()), dib.data() + 40 + 1024);
    put32(32, 2);  // two colours used
    EXPECT_EQ(GetDibBitsPointer(dib.data(), dib.size()), dib.data() + 48);
    // This many colours would need a 64 MB table, far past the end of the buffer, so the count has
    // to be checked against the length before it is used.
    put32(32, 1u << 24);
    EXPECT_EQ(GetDibBitsPointer(dib.data(), dib.size()), nullptr);
    put32(32, 0);
    EXPECT_EQ(GetDibBitsPointer(dib.data(), 40 + 1024 + 3), nullptr) << "bits cut short";
    dib[14] = 32;
    EXPECT_EQ(GetDibBitsPointer(dib.data(), 40 + 64), dib.data() + 40) << "no table above 8 bits";
    // A 12-byte header has 16-bit fields: width 2, height 2, one plane, 1 bit per pixel. Two
    // colours of three bytes end at 18, and two rows padded to four bytes each need 8 more.
    put32(0, 12);
    dib[4] = 2;
    dib[5] = 0;
    dib[6] = 2;
    dib[7] = 0;
    dib[8] = 1;
    dib[9] = 0;
    dib[10] = 1;
    dib[11] = 0;
    EXPECT_EQ(GetDibBitsPointer(dib.data(), 12 + 6 + 8), dib.data() + 18) << "three-byte entries";
    put32(0, 64);
    EXPECT_EQ(GetDibBitsPointer(dib.data(), dib.size()), nullptr);
    EXPECT_EQ(GetDibBitsPointer(nullptr, 100), nullptr);
}

TEST_F(IconTest, BitmapsDrawCentredOrStretched) {
    std::vector<uint32_t> pixels(4 * 4, 0xFF0000C8);
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, pixels.data());
    ASSERT_NE(bitmap, nullptr);
    // A 4-pixel bitmap in a 20-pixel rectangle leaves 8 on each side, so it starts at 10 + 8 = 18.
    // The last argument 1 stretches it to the full rectangle instead.
    DrawBitmapInRect(RECT{10, 10, 30, 30}, bitmap, 0, 0);
    RECT ink = canvas().Ink(kWhite);
    EXPECT_EQ(ink.left, 18);
    EXPECT_EQ(ink.right - ink.left, 4);
    canvas().Clear(kWhite);
    DrawBitmapInRect(RECT{10, 10, 30, 30}, bitmap, 0, 1);
    ink = canvas().Ink(kWhite);
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.right, 30);
    DeleteObject(bitmap);
    canvas().Clear(kWhite);
    DrawBitmapInRect(RECT{10, 10, 30, 30}, nullptr, 0, 0);
    EXPECT_EQ(At(10, 10), kBlack) << "a missing bitmap is framed";
    EXPECT_EQ(LoadBitmapByIdOrName(5, "Name"), nullptr);
    RECT size;
    EXPECT_EQ(GetBitmapResourceSize("Name", &size), 0);
}

TEST(Geometry, RotateAndScale) {
    POINT p{2, 1};
    // The sizes are those of the rotated area. At 90 degrees x becomes width - y - 1 and y becomes
    // the old x: 10 - 1 - 1 = 8 and 2. At 270 x becomes the old y and y becomes 5 - 2 - 1 = 2.
    RotatePoint(10, 5, 90, &p);
    EXPECT_EQ(p.x, 8);
    EXPECT_EQ(p.y, 2);
    p = POINT{2, 1};
    RotatePoint(10, 5, 270, &p);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    // Angles other than quarter turns leave the point as it is.
    RotatePoint(10, 5, 45, &p);
    EXPECT_EQ(p.x, 1);
    const RECT start{1, 2, 4, 3};
    RECT r = start;
    // Edges are turned like pixel positions and then put back in order, so the new left comes from
    // the old right, 10 - 4 - 1 = 5, and a second half turn restores the start exactly.
    RotateRect(&r, 10, 8, 180);
    EXPECT_EQ(r.left, 5);
    RotateRect(&r, 10, 8, 180);
    EXPECT_EQ(std::memcmp(&r, &start, sizeof r), 0);
    RotateRect(&r, 10, 8, 90);
    EXPECT_EQ(r.left, 10 - 3 - 1);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.right, 10 - 2 - 1);
    EXPECT_EQ(r.bottom, 4);
    RECT s{1, 1, 3, 3};
    // Scaling rounds outward: 1.5 goes down to 1 on the near edges and 4.5 up to 5 on the far
    // ones.
    ScaleRect(&s, 1.5f);
    EXPECT_EQ(s.left, 1);
    EXPECT_EQ(s.top, 1);
    EXPECT_EQ(s.right, 5);
    EXPECT_EQ(s.bottom, 5);
}

TEST_F(IconTest, RegionsCombineAndDraw) {
    CRegion region;
    // A new CRegion holds no region; queries and changes answer 0 until AddRect creates one.
    EXPECT_EQ(region.ContainsPoint(5, 5), 0);
    EXPECT_EQ(region.SubtractRect(nullptr), 0);
    RECT a{10, 10, 30, 30};
    EXPECT_EQ(region.SubtractRect(&a), 0) << "no region yet";
    EXPECT_EQ(region.Invert(), 0);
    EXPECT_EQ(region.AddRect(&a), 1);
    EXPECT_EQ(region.ContainsPoint(15, 15), 1);
    EXPECT_EQ(region.ContainsPoint(30, 15), 0);
    RECT b{20, 20, 25, 25};
    EXPECT_EQ(region.SubtractRect(&b), 1);
    EXPECT_EQ(region.ContainsPoint(22, 22), 0);
    CRegion copy(&region);
    EXPECT_EQ(copy.ContainsPoint(12, 12), 1);
    RECT c{100, 100, 110, 110};
    EXPECT_EQ(copy.IntersectsRect(&c), 0);
    EXPECT_EQ(copy.AddRect(&c), 1);
    EXPECT_EQ(copy.IntersectsRect(&c), 1);
    EXPECT_EQ(region.ContainsPoint(105, 105), 0) << "copies are independent";
    EXPECT_EQ(region.Paint(RGB(0, 0, 200)), 1);
    EXPECT_EQ(At(12, 12), RGB(0, 0, 200));
    EXPECT_EQ(At(22, 22), kWhite);
    CRegion empty;
    // Adding an empty region is refused with 0, while an empty one can take over another's area.
    EXPECT_EQ(region.UnionRegion(&empty), 0);
    EXPECT_EQ(empty.UnionRegion(&region), 1);
    EXPECT_EQ(empty.ContainsPoint(12, 12), 1);
    EXPECT_EQ(empty.Assign(nullptr), 0);
    CRegion none;
    // Assigning an empty region succeeds and empties the target; only a null pointer is refused.
    EXPECT_EQ(empty.Assign(&none), 1);
    EXPECT_EQ(empty.ContainsPoint(12, 12), 0);
    EXPECT_EQ(region.SelectAsClip(), 1);
    CRegion clip;
    EXPECT_EQ(clip.GetClip(), 1);
    // The hole cut out earlier survives the trip through the context's clip.
    EXPECT_EQ(clip.ContainsPoint(22, 22), 0);
    // The clip is removed so that it does not limit later drawing on this canvas.
    SelectClipRgn(canvas().dc(), nullptr);
    EXPECT_EQ(region.Invalidate(nullptr), 0);
}

TEST(StreamBase, EveryOperationAnswersZero) {
    // The live count is shared by all streams, so it is compared with its value at the start.
    int before = CStreamBase::LiveCount();
    auto* stream = new CStreamBase();
    EXPECT_EQ(CStreamBase::LiveCount(), before + 1);
    int32_t size = 10;
    char buffer[10];
    EXPECT_EQ(stream->Read(buffer, &size), 0);
    EXPECT_EQ(stream->Write(buffer, &size), 0);
    EXPECT_EQ(stream->GetPosition(), 0);
    EXPECT_EQ(stream->SetPosition(5, 0), 0);
    EXPECT_EQ(stream->GetLength(), 0);
    EXPECT_EQ(stream->SetLength(5), 0);
    EXPECT_EQ(stream->Flush(), 0);
    EXPECT_EQ(stream->LastError(), 0);
    // Dispose destroys the object, so there is no delete, and the pointer must not be used
    // afterwards.
    stream->Dispose();
    EXPECT_EQ(CStreamBase::LiveCount(), before);
}

TEST_F(IconTest, RectangleUtilities) {
    RECT out;
    const RECT bounds{0, 0, 200, 100};
    // The bottom would be 110, so the rectangle moves up by 10. In the next call the overflow is
    // 70, but a top of 80 is less than the height 90, and it goes to 0 instead of 10.
    FitRectOnScreen(&out, 10, 80, 30, 30, &bounds);  // 10 pixels too low, top below its height
    EXPECT_EQ(out.top, 70);
    EXPECT_EQ(out.bottom, 100);
    FitRectOnScreen(&out, 10, 80, 30, 90, &bounds);  // top less than its height
    EXPECT_EQ(out.top, 0);
    FitRectOnScreen(&out, 190, 5, 30, 30, &bounds);
    EXPECT_EQ(out.left, 170);
    FitRectOnScreen(&out, -20, -10, 30, 30, &bounds);
    EXPECT_EQ(out.left, -20) << "a rectangle starting outside is not moved";
    DrawingHooks hooks = GetDrawingHooks();
    // Changing a copy keeps the other hooks working; the originals go back in as soon as the call
    // is checked.
    DrawingHooks withArea = hooks;
    withArea.getScreenArea = [](const RECT&, RECT* area) {
        *area = RECT{0, 0, 50, 50};
        return true;
    };
    SetDrawingHooks(withArea);
    // Without bounds the area comes from the hook: 40 + 20 passes 50 by 10 on both axes, so both
    // move to 30.
    FitRectOnScreen(&out, 40, 40, 20, 20, nullptr);
    EXPECT_EQ(out.left, 30);
    EXPECT_EQ(out.top, 30);
    SetDrawingHooks(hooks);

    RECT frame{10, 10, 50, 40};
    // The frame is first moved in by 2 pixels, which also changes the caller's rectangle to 12,
    // 12, 48, 38. A band 3 pixels thick is then inverted: 36 * 26 less the 30 * 20 inside.
    InvertFrame(&frame, 2, 3);
    EXPECT_EQ(frame.left, 12);
    EXPECT_EQ(At(12, 20), kBlack);
    EXPECT_EQ(At(20, 12), kBlack);
    EXPECT_EQ(At(20, 20), kWhite);
    EXPECT_EQ(At(47, 37), kBlack);
    EXPECT_EQ(canvas().Count(kBlack), 36 * 26 - 30 * 20);

    RECT clip{0, 0, 50, 50};
    SetClipRect(&clip);
    EXPECT_EQ(RectIsVisible(RECT{10, 10, 20, 20}), 1);
    EXPECT_EQ(RectIsVisible(RECT{60, 60, 70, 70}), 0) << "clipped rows are not visible";
    SetClipRect(nullptr);
    RECT button{10, 10, 20, 20};
    InflateDefaultButtonRect(&button, 0);
    EXPECT_EQ(button.left, 6);
    EXPECT_EQ(button.bottom, 24);
}

TEST(ScaleSpan, SpansAndPositions) {
    RECT r{0, 0, 0, 0};
    // Ten cells with gaps of 2 share 98 pixels: (98 + 2) / 10 is a step of 10, so each cell is 8
    // wide and cell 2 covers 20 to 28. Offset 25 falls in it; 29 falls in the gap before cell 3.
    EXPECT_EQ(ScaleSpan(&r, 2, 0, 10, 98, 1, 2), 28);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.right, 28);
    EXPECT_EQ(r.top, 0) << "only the horizontal axis";
    int position = -1;
    EXPECT_EQ(PositionFromOffset(&position, 25, 10, 98, 2), 1);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(PositionFromOffset(&position, 29, 10, 98, 2), 0) << "in the gap";
}

}  // namespace

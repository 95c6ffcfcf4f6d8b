// Colour icons: the effects on colour entries, placement (squeezed, centred, stretched),
// transparency through the mask, the header swap, the embossed form; window icons made from them.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "graphics/color_icons.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/image_cache.h"
#include "graphics/image_dispatch.h"
#include "graphics/window_icons.h"
#include "icon_test_records.h"
#include "canvas.h"
#include "image_test_support.h"
#include "platform/ui/messages.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "windows/wind.h"

namespace {

using icontest::ColorIcon;

using imgtest::Canvas;

// A w x h icon of one red colour, fully opaque.
std::vector<uint8_t> RedIcon(int w, int h) {
    ColorIcon icon(w, h, 8);
    // The table has a single entry, index 0, so the zero-filled pixels on the next line all come
    // out red.
    icon.table = {{0, 255, 0, 0}};
    icon.pixels.assign(size_t(w * h), 0);
    icon.maskAll(true);
    return icon.record();
}

struct EffectCase {
    int flags;
    uint8_t r, g, b;
};

TEST(ColorIcons, EffectsOnAColourEntry) {
    // 0x80 keeps three quarters of each channel: 200, 100, 40 becomes 150, 75, 30. Flags 3 turn
    // the input to the grey 105, and 0x83 does both, 105 * 3/4 = 78.75, cut to 78. With 0x400
    // green and blue are halved while red goes to 255.
    const EffectCase cases[] = {
        {0x1000, 255, 125, 50}, {3, 105, 105, 105}, {0x80, 150, 75, 30}, {0, 200, 100, 40},
        {0x83, 78, 78, 78},     {0x400, 255, 50, 20},
    };
    for (const EffectCase& c : cases) {
        uint8_t r = 200, g = 100, b = 40;
        ApplyColorIconEffect(c.flags, &r, &g, &b);
        EXPECT_EQ(r, c.r) << std::hex << c.flags;
        EXPECT_EQ(g, c.g) << std::hex << c.flags;
        EXPECT_EQ(b, c.b) << std::hex << c.flags;
    }
}

TEST(ColorIcons, PlacementSqueezesCentresOrFills) {
    const std::vector<uint8_t> icon = RedIcon(32, 32);
    struct Case {
        RECT rect;
        int flags;
        RECT painted;
    };
    // An icon smaller than the rectangle keeps its 32 x 32 size and is centred: in 48 x 40 the
    // margins are (48 - 32) / 2 = 8 and (40 - 32) / 2 = 4, giving 8..40 by 4..36. Each axis is
    // decided alone, as the last case shows.
    const Case cases[] = {
        {{0, 0, 16, 16}, 0, {0, 0, 16, 16}},
        {{0, 0, 48, 40}, 0, {8, 4, 40, 36}},
        {{0, 0, 48, 40}, kIconStretch, {0, 0, 48, 40}},
        {{0, 0, 48, 20}, 0, {8, 0, 40, 20}},  // centred across, squeezed down
    };
    for (const Case& c : cases) {
        Canvas canvas(50, 50, 0xFF000000u);
        ASSERT_EQ(DrawColorIconRecord(c.rect, icon.data(), icon.size(), canvas.dc, c.flags), 1);
        // Painted compares colours without their top byte, so the opaque black fill counts as 0.
        // Each case has its own canvas, or earlier paint would widen the box.
        const RECT p = canvas.Painted(0);
        EXPECT_EQ(p.left, c.painted.left);
        EXPECT_EQ(p.top, c.painted.top);
        EXPECT_EQ(p.right, c.painted.right);
        EXPECT_EQ(p.bottom, c.painted.bottom);
        EXPECT_EQ(canvas.rgb(c.painted.left, c.painted.top), 0xFF0000u);
    }
}

TEST(ColorIcons, MaskedPixelsKeepTheBackground) {
    ColorIcon icon(8, 1, 8);
    icon.table = {{0, 0, 0, 255}};
    icon.pixels.assign(8, 0);
    icon.maskAll(true);
    // One bit per pixel, the highest bit leftmost: 0xF0 leaves pixels 0 to 3 opaque and 4 to 7
    // transparent.
    icon.mask[0] = 0xF0;
    const std::vector<uint8_t> rec = icon.record();
    Canvas canvas(8, 1, 0xFF00FF00u);
    ASSERT_EQ(DrawColorIconRecord(RECT{0, 0, 8, 1}, rec.data(), rec.size(), canvas.dc, 0x1000), 1);
    EXPECT_EQ(canvas.rgb(0, 0), 0x0000FFu);  // 255 stays 255 when lightened
    EXPECT_EQ(canvas.rgb(7, 0), 0x00FF00u);
}

TEST(ColorIcons, SwappingTheHeaderTwiceRestoresIt) {
    std::vector<uint8_t> rec = RedIcon(16, 16);
    const std::vector<uint8_t> original = rec;
    ASSERT_TRUE(SwapPixMapHeader(rec.data(), rec.size()));
    // Without this check a swap that changed nothing would pass the round trip below.
    EXPECT_NE(rec, original);
    EXPECT_EQ(rec[4], original[5]);  // row bytes swapped
    EXPECT_EQ(rec[0], original[3]);
    ASSERT_TRUE(SwapPixMapHeader(rec.data(), rec.size()));
    EXPECT_EQ(rec, original);
    EXPECT_FALSE(SwapPixMapHeader(rec.data(), 81));
}

TEST(ColorIcons, TheDisabledFormIsEmbossed) {
    GdiSetSysColor(COLOR_BTNHIGHLIGHT, RGB(255, 255, 255));
    GdiSetSysColor(COLOR_BTNSHADOW, RGB(128, 128, 128));
    // a 6 x 6 black square in the middle of a 16 x 16 icon
    ColorIcon icon(16, 16, 1);
    icon.table = {{0, 255, 255, 255}, {1, 0, 0, 0}};
    icon.pixels.assign(256, 0);
    icon.maskAll(true);
    // Two bytes a row, highest bit leftmost: 0x07 sets x 5 to 7 and 0xE0 sets x 8 to 10. The
    // square is only in bits, since pixels stay 0 throughout, so the outline expected below has to
    // come from bits.
    for (int y = 5; y < 11; ++y) icon.bits[size_t(y * 2)] = 0x07, icon.bits[size_t(y * 2 + 1)] = 0xE0;
    const std::vector<uint8_t> rec = icon.record();
    Canvas canvas(16, 16, 0xFFC0C0C0u);
    HDC previous = SetCurrentDrawingContext(canvas.dc);  // the background comes from the context
    const int drawn = DrawColorIconRecord(RECT{0, 0, 16, 16}, rec.data(), rec.size(), canvas.dc, kIconEmbossed);
    // Put back before the assertion, which returns from the test when it fails and would leave the
    // canvas current after its destruction.
    SetCurrentDrawingContext(previous);
    ASSERT_EQ(drawn, 1);
    // the shadow outlines the figure's top and left from outside, the highlight lines its bottom
    // and right edge inside; the rest shows the background
    const char* expected[16] = {
        "................", "................", "................", "................",
        "....SSSSSS......", "....S.....H.....", "....S.....H.....", "....S.....H.....",
        "....S.....H.....", "....S.....H.....", ".....HHHHHH.....", "................",
        "................", "................", "................", "................",
    };
    for (int y = 0; y < 16; ++y) {
        std::string line;
        for (int x = 0; x < 16; ++x) {
            const uint32_t v = canvas.rgb(x, y);
            // Any fourth colour becomes '?', which no expected row contains, so a stray shade
            // fails and shows its place in the printed row.
            line += v == 0xFFFFFFu ? 'H' : v == 0x808080u ? 'S' : v == 0xC0C0C0u ? '.' : '?';
        }
        EXPECT_EQ(line, expected[y]) << "row " << y;
    }
}

TEST(ColorIcons, BadRecordsDrawNothing) {
    std::vector<uint8_t> rec = RedIcon(16, 16);
    rec.resize(rec.size() - 1);
    Canvas canvas(16, 16, 0xFF000000u);
    EXPECT_EQ(DrawColorIconRecord(RECT{0, 0, 16, 16}, rec.data(), rec.size(), canvas.dc, 0), 0);
    EXPECT_EQ(DrawColorIconRecord(RECT{0, 0, 16, 16}, nullptr, 0, canvas.dc, 0), 0);
    // Painted starts with right at 0 and raises it only for a differing pixel, so 0 means an
    // untouched canvas.
    EXPECT_EQ(canvas.Painted(0).right, 0);
}

// ---- Window icons

std::map<int, std::vector<uint8_t>>& Resources() {
    static std::map<int, std::vector<uint8_t>> m;
    return m;
}
bool FromMap(FourCC type, int16_t id, std::vector<uint8_t>* out) {
    // The key is the type's code xor the id; tests must store a picture under the same expression
    // or it is not found.
    auto it = Resources().find(int(type) ^ id);
    if (it == Resources().end()) return false;
    *out = it->second;
    return true;
}

class WindowIcons : public ::testing::Test {
protected:
    void SetUp() override {
        InitWindowSystem(800, 600, true);
        previous_ = SetImageResourceSource(ImageResourceSource{&FromMap, nullptr});
        SetWindowIconMaker(&MakeWindowIcon);
        // The map is static and outlives a test, so pictures of an earlier one are dropped here.
        Resources().clear();
        wind_ = new CWind();
        RECT r{10, 10, 210, 110};
        // window_ stays null when Create fails, which is why the tests assert it first.
        if (wind_->Create(0x0100, &r, nullptr, 3001, -1, nullptr, nullptr) == 0) window_ = wind_->GetHWND();
    }
    void TearDown() override {
        // The window goes first, while the icon maker and the picture source are still installed.
        wind_->Dispose();
        SetWindowIconMaker(nullptr);
        SetImageResourceSource(previous_);
    }
    HICON Icon(WPARAM which) const { return reinterpret_cast<HICON>(SendMessageW(window_, WM_GETICON, which, 0)); }
    ImageResourceSource previous_;
    CWind* wind_ = nullptr;
    HWND window_ = nullptr;
};

TEST_F(WindowIcons, AColourIconBecomesTheSmallAndBigIcon) {
    ASSERT_NE(window_, nullptr);
    Resources()[int(MakeFourCC("cicn")) ^ 11002] = RedIcon(16, 16);
    wind_->SetIconFromResource(11002);
    HICON first = Icon(kIconBigSlot);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Icon(kIconSmallSlot), first);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(first, &info));
    BITMAP bm{};
    GetObjectW(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 16);
    // GetIconInfo hands out copies of both bitmaps, which the caller must delete.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // a second icon replaces the first, which is destroyed
    wind_->SetIconFromResource(11002);
    EXPECT_NE(Icon(kIconBigSlot), first);
    ICONINFO gone{};
    EXPECT_FALSE(GetIconInfo(first, &gone));
    // an id without a picture keeps the icon
    HICON kept = Icon(kIconBigSlot);
    // FromMap finds nothing for 4444, so the slot must still hold the same handle.
    wind_->SetIconFromResource(4444);
    EXPECT_EQ(Icon(kIconBigSlot), kept);
}

TEST_F(WindowIcons, APNGiOnlyIdGivesItsImage) {
    ASSERT_NE(window_, nullptr);
    CDIBitmap b;
    b.Create(24, 24, kDIBRGBA);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) b.SetPixelRGBA(x, y, 0, 200, 0, x < 12 ? 255 : 0);
    b.alphaBits = 8;
    MemHandle h = 0;
    ASSERT_EQ(qnimg::EncodeImage(&b, &h, qnimg::kFormatPNG, 0), 0);
    Resources()[int(MakeFourCC("PNGi")) ^ 11231] = imgtest::TakeBytes(h);
    wind_->SetIconFromResource(11231);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(Icon(kIconSmallSlot), &info));
    BITMAP bm{};
    GetObjectW(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 24);
    // the icon drawn over blue: green at the left, blue where the picture is transparent
    Canvas canvas(24, 24, 0xFF0000FFu);
    DrawIconEx(canvas.dc, 0, 0, Icon(kIconSmallSlot), 24, 24, 0, nullptr, DI_NORMAL);
    // 200 is 0xC8; x 2 lies in the opaque half (x below 12), x 20 in the transparent one.
    EXPECT_EQ(canvas.rgb(2, 2), 0x00C800u);
    EXPECT_EQ(canvas.rgb(20, 2), 0x0000FFu);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

}  // namespace

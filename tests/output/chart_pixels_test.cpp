// The pixels a chart's image hands to a picture box with its PNG: the very pixels the PNG decodes
// to, or none where only the decoder knows them (transparency, a colour not allocated).
#include <gd.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart_test_support.h"
#include "fields/blob_field.h"
#include "fields/image_ops.h"
#include "graphics/image_codecs.h"
#include "output/chart.h"
#include "output/chart_pixels.h"
#include "runtime/memhandle.h"

namespace {

// A handle's bytes (the handle is kept).
std::string HandleBytes(MemHandle h) {
    HandleLock lock(h);
    return std::string(static_cast<const char*>(lock.data()), GetHandleLength(h));
}

// What the program's decoder makes of a PNG handle (the handle is freed).
DecodedImage DecodeHandle(MemHandle png) {
    DecodedImage out;
    if (!png) return out;
    {
        HandleLock lock(png);
        const auto* bytes = static_cast<const uint8_t*>(lock.data());
        const size_t length = GetHandleLength(png);
        EXPECT_EQ(DecodeImage(bytes, length, DetectImageFormat(bytes, length), &out), 0);
    }
    FreeHandle(&png);
    return out;
}

// The weekly two-series chart the tests below hand to fields, drawn at 200 x 150 on `chart`;
// `before` changes the fresh image first. Null when the chart could not be drawn.
MemHandle DrawWeekly(CChart& chart, const std::function<void(gdImagePtr)>& before = nullptr) {
    static const int32_t first[7] = {1, 2, 3, 4, 5, 6, 7}, second[7] = {7, 6, 5, 4, 3, 2, 1};
    if (!chart.CreateImage(200, 150, false)) return 0;
    if (before) before(chart.image());
    return chart.DrawWeeklyComparisonChart(first, second, 20);
}

class ChartPixels : public charttest::ChartTest {
protected:
    void SetUp() override {
        ChartTest::SetUp();
        InstallImageCodecs();
    }
};

TEST_F(ChartPixels, AreWhatTheChartsPngDecodesTo) {
    const int32_t first[24] = {0, 3, 9, 27, 5, 0, 1, 2, 40, 41, 12, 6, 7, 8, 9, 10, 11, 12, 3, 2, 1, 0, 5, 6};
    const int32_t second[24] = {4, 0, 1, 8, 2, 9, 0, 0, 10, 30, 22, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0};
    const struct {
        const char* name;
        int width, height;
        std::function<MemHandle(CChart&)> draw;
    } cases[] = {
        {"hourly twin", 518, 387, [&](CChart& c) { return c.DrawDailyComparisonChartTwin(first, second, 20); }},
        {"weekly", 518, 387, [&](CChart& c) { return c.DrawWeeklyComparisonChart(first, second, 3); }},
        {"monthly, small", 120, 90, [&](CChart& c) { return c.DrawMonthlyComparisonChart(first, second, 20); }},
        {"daily, data report size", 450, 420, [&](CChart& c) { return c.DrawDailyComparisonChart(first, second, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CChart chart;
        ASSERT_TRUE(chart.CreateImage(c.width, c.height, false));
        const DecodedImage expected = DecodeHandle(c.draw(chart));
        DecodedImage pixels;
        ASSERT_TRUE(ChartImagePixels(chart.image(), &pixels));
        EXPECT_EQ(pixels.width, expected.width);
        EXPECT_EQ(pixels.height, expected.height);
        EXPECT_TRUE(pixels.pixels == expected.pixels);
    }
}

TEST_F(ChartPixels, FollowTheColoursLeftAfterOneIsFreed) {
    // The PNG writer leaves a freed colour out of its palette and renumbers the others.
    CChart chart;
    chart.CreateImage(200, 150, false);
    gdImagePtr im = chart.image();
    ASSERT_NE(im, nullptr);
    const int white = gdImageColorAllocate(im, 255, 255, 255);
    const int spare = gdImageColorAllocate(im, 1, 2, 3);
    const int red = gdImageColorAllocate(im, 200, 10, 20);
    gdImageFilledRectangle(im, 0, 0, 39, 29, white);
    gdImageFilledRectangle(im, 5, 5, 20, 20, red);
    gdImageColorDeallocate(im, spare);
    DecodedImage pixels;
    ASSERT_TRUE(ChartImagePixels(im, &pixels));
    EXPECT_TRUE(pixels.pixels == DecodeHandle(chart.EncodePng(im)).pixels);
    EXPECT_EQ(pixels.pixels[static_cast<size_t>(10) * 200 + 10], 0xFFC80A14u);
}

TEST_F(ChartPixels, LeaveTransparencyAndUnallocatedColoursToTheDecoder) {
    const struct {
        const char* name;
        std::function<void(gdImagePtr, int colour)> change;
    } cases[] = {
        {"transparent colour", [](gdImagePtr im, int colour) { gdImageColorTransparent(im, colour); }},
        {"translucent colour", [](gdImagePtr im, int colour) { im->alpha[colour] = 64; }},
        {"pixel of a freed colour", [](gdImagePtr im, int colour) { gdImageColorDeallocate(im, colour); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CChart chart;
        chart.CreateImage(200, 150, false);
        gdImagePtr im = chart.image();
        ASSERT_NE(im, nullptr);
        const int white = gdImageColorAllocate(im, 255, 255, 255);
        const int blue = gdImageColorAllocate(im, 0, 0, 255);
        gdImageFilledRectangle(im, 0, 0, 15, 15, white);
        gdImageFilledRectangle(im, 2, 2, 6, 6, blue);
        DecodedImage pixels;
        EXPECT_TRUE(ChartImagePixels(im, &pixels));
        c.change(im, blue);
        pixels = DecodedImage();
        EXPECT_FALSE(ChartImagePixels(im, &pixels));
        EXPECT_TRUE(pixels.empty());
    }
    DecodedImage pixels;
    EXPECT_FALSE(ChartImagePixels(nullptr, &pixels));
}

TEST_F(ChartPixels, APictureFieldShowsTheHandedPixelsAndKeepsTheBytes) {
    CChart chart;
    MemHandle png = DrawWeekly(chart);
    ASSERT_NE(png, 0u);
    const std::string bytes = HandleBytes(png);
    // Fields that decode the bytes themselves and fields handed the pixels end up alike.
    CBlobField handed, decoded;
    ASSERT_TRUE(PutChartIntoBox(&handed, png, chart.image()));
    ASSERT_TRUE(PutChartIntoBox(&decoded, png, nullptr));
    for (CBlobField* field : {&handed, &decoded}) {
        std::string kept(static_cast<size_t>(field->GetPictureDataLength()), '\0');
        ASSERT_EQ(field->GetPictureData(kept.data(), static_cast<int32_t>(kept.size())), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(kept, bytes);
        EXPECT_EQ(field->Codec(), kCodecPng);
    }
    EXPECT_EQ(handed.Picture().width, 200);
    EXPECT_TRUE(handed.Picture().pixels == decoded.Picture().pixels);
    // Bytes that are no picture are refused even with pixels handed over.
    CBlobField refused;
    MemHandle junk = 0;
    ASSERT_EQ(HandleFromBytes("not a picture at all", &junk, 20), 0);
    EXPECT_FALSE(PutChartIntoBox(&refused, junk, chart.image()));
    EXPECT_TRUE(refused.Picture().empty());
    FreeHandle(&junk);
    FreeHandle(&png);
}

TEST_F(ChartPixels, AChartLeavingItsPngForLaterGivesTheSameBytesWhenAFieldIsAskedForThem) {
    CChart eager;
    MemHandle png = DrawWeekly(eager);
    ASSERT_NE(png, 0u);
    const std::string bytes = HandleBytes(png);
    FreeHandle(&png);

    auto later = std::make_shared<CChart>();
    later->pngLater = true;
    MemHandle empty = DrawWeekly(*later);
    ASSERT_NE(empty, 0u);
    EXPECT_EQ(GetHandleLength(empty), 0u);
    FreeHandle(&empty);
    DecodedImage pixels;
    ASSERT_TRUE(ChartImagePixels(later->image(), &pixels));
    int made = 0;
    CBlobField field;
    ASSERT_GE(field.SetPictureWithLaterBytes(kCodecPng, std::move(pixels), [later, &made] {
        ++made;
        later->pngLater = false;
        return later->EncodePng(later->image());
    }), 0);
    // Shown without the bytes: the picture is the one they decode to.
    EXPECT_EQ(made, 0);
    EXPECT_EQ(field.Codec(), kCodecPng);
    MemHandle copy = 0;
    ASSERT_EQ(HandleFromBytes(bytes.data(), &copy, static_cast<uint32_t>(bytes.size())), 0);
    EXPECT_TRUE(field.Picture().pixels == DecodeHandle(copy).pixels);
    int32_t id = 0, type = 0;
    field.GetValueProperty(&id, &type);
    EXPECT_EQ(id, 28);
    EXPECT_EQ(made, 0);
    // Asked for, they are made once and are the bytes drawn at once.
    ASSERT_EQ(field.GetPictureDataLength(), static_cast<int32_t>(bytes.size()));
    std::string kept(bytes.size(), '\0');
    ASSERT_EQ(field.GetPictureData(kept.data(), static_cast<int32_t>(kept.size())), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(kept, bytes);
    std::vector<uint8_t> picture;
    ASSERT_TRUE(field.GetPictureBytes(&picture));
    EXPECT_EQ(std::string(picture.begin(), picture.end()), bytes);
    EXPECT_EQ(made, 1);

    // A new picture drops bytes still waiting to be made.
    DecodedImage again;
    ASSERT_TRUE(ChartImagePixels(eager.image(), &again));
    ASSERT_GE(field.SetPictureWithLaterBytes(kCodecPng, std::move(again), [&made] {
        ++made;
        return MemHandle(0);
    }), 0);
    field.SetPictureData(nullptr, 0);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(field.GetPictureDataLength(), 0);
    // Pixels that are no whole picture are refused.
    DecodedImage torn;
    torn.width = 4;
    torn.height = 4;
    torn.pixels.assign(3, 0xFF000000u);
    EXPECT_LT(field.SetPictureWithLaterBytes(kCodecPng, std::move(torn), [] { return MemHandle(0); }), 0);
}

TEST_F(ChartPixels, AChartForABoxGoesInAsPixelsOrWithItsBytesMadeNow) {
    const struct {
        const char* name;
        bool transparent;  // an image the pixels cannot stand for: its bytes are made at once
    } cases[] = {{"opaque chart", false}, {"chart with a transparent colour", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = [&c](gdImagePtr im) {
            if (c.transparent) gdImageColorTransparent(im, gdImageColorAllocate(im, 1, 2, 3));
        };
        CChart eager;
        MemHandle eagerPng = DrawWeekly(eager, before);
        ASSERT_NE(eagerPng, 0u);
        const std::string bytes = HandleBytes(eagerPng);

        const std::shared_ptr<CChart> chart = ChartForBox();
        MemHandle png = DrawWeekly(*chart, before);
        ASSERT_NE(png, 0u);
        CBlobField field;
        ASSERT_TRUE(PutChartIntoPictureBox(&field, &png, chart));
        // Made now only when the box could not take the pixels; the box shows what the bytes decode to.
        EXPECT_EQ(chart->pngLater, !c.transparent);
        EXPECT_EQ(HandleBytes(png), c.transparent ? bytes : std::string());
        EXPECT_TRUE(field.Picture().pixels == DecodeHandle(eagerPng).pixels);
        std::string kept(bytes.size(), '\0');
        ASSERT_EQ(field.GetPictureData(kept.data(), static_cast<int32_t>(kept.size())), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(kept, bytes);
        EXPECT_FALSE(chart->pngLater);
        FreeHandle(&png);
    }
    // A box that refuses the picture is left empty.
    const std::shared_ptr<CChart> chart = ChartForBox();
    MemHandle none = 0;
    CBlobField field;
    EXPECT_FALSE(PutChartIntoPictureBox(&field, &none, chart));
    EXPECT_TRUE(field.Picture().empty());
}

}  // namespace

// The chart record: defaults and layout, the image life cycle, saving into the images folder, the
// stamp and the palette.
#include <sys/stat.h>

#include <filesystem>

#include "chart_test_support.h"
#include "core/code_tables.h"
#include "runtime/resource_hooks.h"
#include "support/test_support.h"

using namespace charttest;

namespace {

// Follows a chart record from its default layout through creating, replacing and freeing its image
// to encoding or saving it, then checks the stamp, the palette and the file names. An image must
// be created before anything can be drawn, and SavePng destroys it whether or not the file was
// written, so each save needs a new CreateImage. Saving goes to the report folder's Images unless
// a folder hook is set; the tests that set one steer it through g_folder.
std::string g_folder;
// Reads g_folder at the time of the call, so a test must fill it before SavePng asks for the
// folder.
std::string TestFolder() { return g_folder; }

class ChartRecordTest : public ChartTest {};

}  // namespace

TEST_F(ChartRecordTest, NewChartHasTheDefaultLayout) {
    CChart chart;
    EXPECT_EQ(chart.plotLeft, 65);
    EXPECT_EQ(chart.plotTop, 40);
    EXPECT_EQ(chart.plotWidth, 535);
    EXPECT_EQ(chart.plotHeight, 200);
    // The bottom follows from the top and the height: 40 + 200 = 240.
    EXPECT_EQ(chart.plotBottom, 240);
    EXPECT_EQ(chart.depthY, 5);
    EXPECT_EQ(chart.wallDepthX, 12);
    EXPECT_EQ(chart.wallDepthY, 6);
    EXPECT_EQ(chart.yMax, 100);
    EXPECT_EQ(chart.xAxisKind, 5);
    EXPECT_EQ(chart.image(), nullptr);
}

TEST_F(ChartRecordTest, LegendNarrowsThePlotOnlyWithTheValueTableSetting) {
    for (int incData : {1, 0}) {
        Set(pref::ImIncData, incData);
        CChart chart;
        EXPECT_TRUE(chart.CreateImage(620, 290, true));
        // The legend takes 535 - 395 = 140 pixels of width, and only when it is asked for while
        // the setting is on.
        EXPECT_EQ(chart.plotWidth, incData ? 395 : 535);
        chart.FreeImage();
    }
}

TEST_F(ChartRecordTest, KindsSetDivisionsAndMaximum) {
    CChart chart;
    chart.yScaleKind = 2;
    chart.xAxisKind = 4;
    chart.ComputeLayout();
    EXPECT_EQ(chart.yDivisions, 11);
    // Eleven divisions of 10 each reach 110, so the labels keep round steps.
    EXPECT_EQ(chart.yMax, 110);
    chart.xAxisKind = 5;  // applies after the y kind: the maximum goes back to 100
    chart.ComputeLayout();
    EXPECT_EQ(chart.yDivisions, 11);
    // The x kind resets the maximum alone; the eleven divisions chosen by the y kind stay.
    EXPECT_EQ(chart.yMax, 100);
    chart.xAxisKind = 3;
    chart.ComputeLayout();
    EXPECT_EQ(chart.xDivisions, 60);
}

TEST_F(ChartRecordTest, SecondImageReplacesTheFirst) {
    CChart chart;
    // The first image is destroyed by the second call (AddressSanitizer reports a leak otherwise).
    ASSERT_TRUE(chart.CreateImage(100, 100, false));
    ASSERT_TRUE(chart.CreateImage(620, 290, false));
    ASSERT_NE(chart.image(), nullptr);
    EXPECT_EQ(gdImageSX(chart.image()), 620);
    chart.FreeImage();
    EXPECT_EQ(chart.image(), nullptr);
    // Freeing again with no image left still counts as success, so callers need not track whether
    // one exists.
    EXPECT_TRUE(chart.FreeImage());
}

TEST_F(ChartRecordTest, HugeAndEmptySizesAreRefused) {
    CChart chart;
    // 100000 * 100000 is ten thousand million pixels, more than a 32-bit int can count.
    EXPECT_FALSE(chart.CreateImage(100000, 100000, false));
    EXPECT_EQ(chart.image(), nullptr);
    EXPECT_FALSE(chart.CreateImage(0, 290, false));
    EXPECT_FALSE(chart.CreateImage(620, -1, false));
    EXPECT_EQ(chart.image(), nullptr);
    EXPECT_EQ(chart.width, 620);  // the record keeps its last good size
    int32_t values[24] = {};
    // Without an image the drawing methods return handle 0 instead of touching a null image.
    EXPECT_EQ(chart.DrawServiceHourlyChart(1, values, true), 0u);
    EXPECT_EQ(chart.DrawSeriesChart({}, {1, 2}), 0u);
}

TEST_F(ChartRecordTest, DefaultFolderIsTheReportFoldersImages) {
    GetPreferences().SetText(pref::ReportFolder, "/srv/reports");
    EXPECT_EQ(ChartImagesFolder(), "/srv/reports/Images");
}

TEST_F(ChartRecordTest, SavePngWritesIntoImagesAndForgetsTheImage) {
    qntest::TempDir dir;
    GetPreferences().SetText(pref::ReportFolder, dir.path());
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(80, 50, false));
    // In a gd palette image pixels start at index 0, so the first colour allocated becomes the
    // background.
    ChartColour(chart.image(), 255, 0, 0);
    EXPECT_TRUE(chart.SavePng(chart.image(), "first.png"));
    EXPECT_EQ(chart.image(), nullptr);
    EXPECT_TRUE(chart.FreeImage());
    // The second image under the same name replaces the first.
    ASSERT_TRUE(chart.CreateImage(90, 60, false));
    ChartColour(chart.image(), 0, 0, 255);
    EXPECT_TRUE(chart.SavePng(chart.image(), "first.png"));
    Decoded saved(DecodeFile(dir.file("Images/first.png")));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved.width(), 90);
    // No partly written file may stay beside the finished one.
    EXPECT_FALSE(qntest::FileExists(dir.file("Images/.first.png.part")));
}

TEST_F(ChartRecordTest, SavePngRefusesNamesThatLeaveTheFolder) {
    qntest::TempDir dir;
    g_folder = dir.file("out/Images");
    ::mkdir(dir.file("out").c_str(), 0755);
    SetChartImagesFolderHook(TestFolder);
    // A parent step, a subfolder, the two dot names and an empty name: none of them is a plain
    // file name inside the folder.
    for (const char* name : {"../x.png", "a/b.png", "..", ".", ""}) {
        CChart chart;
        ASSERT_TRUE(chart.CreateImage(80, 50, false));
        ChartColour(chart.image(), 0, 0, 255);
        EXPECT_FALSE(chart.SavePng(chart.image(), name)) << name;
        EXPECT_EQ(chart.image(), nullptr) << name;  // destroyed all the same
    }
    EXPECT_FALSE(qntest::FileExists(dir.file("out/x.png")));
    EXPECT_TRUE(!qntest::FileExists(dir.file("out/Images")) || std::filesystem::is_empty(dir.file("out/Images")));
    // Stricter than the check above: out must have no entry at all, so a refused name does not
    // even create Images.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("out")), {}), 0);
}

TEST_F(ChartRecordTest, SavePngIntoAnUnmakeableFolderWritesNothing) {
    qntest::TempDir dir;
    // A regular file stands where the parent folder should be, so creating plain/Images must fail.
    qntest::WriteFileBytes(dir.file("plain"), "x");
    g_folder = dir.file("plain/Images");
    SetChartImagesFolderHook(TestFolder);
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(80, 50, false));
    EXPECT_FALSE(chart.SavePng(chart.image(), "c.png"));
    EXPECT_EQ(chart.image(), nullptr);
}

TEST_F(ChartRecordTest, StampDrawsIconAndNameInItsGrey) {
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(620, 290, false));
    ChartColour(chart.image(), 255, 255, 255);
    EXPECT_TRUE(chart.DrawStamp(chart.image()));
    Decoded png(DecodeHandle(chart.EncodePng(chart.image())));
    // The name takes rows 290 - 20 = 270 to 290 - 4 = 286, to the right of the icon.
    EXPECT_TRUE(png.HasColour(22, 270, 126, 286, {203, 201, 201}));
    EXPECT_TRUE(png.HasColour(2, 270, 17, 285, {9, 91, 166}));  // the icon's ring
    EXPECT_GT(chart.pngSize, 0);
    chart.FreeImage();
}

TEST_F(ChartRecordTest, MissingStampIconLeavesNoStamp) {
    // Empty hooks supply no icon. The chart must still be drawn, but the stamp's name is left out
    // together with the icon.
    const ResourceHooks previous = SetResourceHooks(ResourceHooks{});
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(620, 290, false));
    int32_t values[24] = {};
    Decoded png(DecodeHandle(chart.DrawServiceHourlyChart(1, values, true)));
    // Put back before the assertion, which leaves the test at once when it fails.
    SetResourceHooks(previous);
    ASSERT_TRUE(png);
    EXPECT_FALSE(png.HasColour(22, 270, 126, 286, {203, 201, 201}));
    EXPECT_EQ(png.at(5, 275), (Rgb{255, 255, 255}));
    chart.FreeImage();
}

TEST_F(ChartRecordTest, PaletteHoldsBaseLightAndDarkColours) {
    CChart chart;
    chart.CreateImage(10, 10, false);  // too small for the margins, but an image all the same
    ASSERT_NE(chart.image(), nullptr);
    gdImagePtr im = chart.image();
    chart.AllocatePalette(im);
    // The palette stores gd colour indexes, so the components have to be read back from the image
    // that owns them.
    auto rgb = [&](int index) { return Rgb{gdImageRed(im, index), gdImageGreen(im, index), gdImageBlue(im, index)}; };
    EXPECT_EQ(rgb(chart.palette[5]), (Rgb{0, 112, 208}));
    // Light entries sit 24 after their base and add 48 to each component, capped at 255: 208 + 48
    // = 256 becomes 255.
    EXPECT_EQ(rgb(chart.palette[24 + 5]), (Rgb{48, 160, 255}));
    // Dark entries sit 48 after their base, at about two thirds of its brightness: 208 becomes
    // 139.
    EXPECT_EQ(rgb(chart.palette[48 + 5]), (Rgb{0, 76, 139}));
    EXPECT_EQ(rgb(chart.palette[0]), (Rgb{32, 176, 232}));
    EXPECT_EQ(rgb(SettingColour(im, ChartSetting(pref::ImDataColor))), (Rgb{9, 91, 166}));
    // Setting colours are lightened by 64, not by the palette's 48: 9, 91, 166 become 73, 155,
    // 230.
    EXPECT_EQ(rgb(LightShade(im, ChartSetting(pref::ImDataColor))), (Rgb{73, 155, 230}));
    EXPECT_EQ(rgb(DarkShade(im, ChartSetting(pref::ImDataColor))), (Rgb{5, 61, 111}));
    chart.FreeImage();
}

TEST_F(ChartRecordTest, ColoursAreAllocatedOncePerImage) {
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(620, 290, true));
    Set(pref::ImIncData, 1);
    int32_t values[24];
    for (int i = 0; i < 24; ++i) values[i] = i * 3;
    const int before = gdImageColorsTotal(chart.image());
    // Several pieces allocate the palette and setting colours again on the same image.
    for (int round = 0; round < 20; ++round) {
        chart.AllocatePalette(chart.image());
        chart.DrawBars(chart.image(), values, 24);
        chart.DrawValueTable(chart.image(), values, 24, HourNumberTable);
    }
    EXPECT_EQ(before, 0);
    // A gd palette holds at most 256 colours, so allocating afresh in each of the 20 rounds would
    // use it up; staying under 100 shows that existing entries are found again.
    EXPECT_LT(gdImageColorsTotal(chart.image()), 100);
    const int red = ChartColour(chart.image(), 192, 0, 0);
    // The same red was allocated with the palette, so asking for it returns that index instead of
    // a new one.
    EXPECT_EQ(red, chart.palette[2]);
    chart.FreeImage();
}

TEST_F(ChartRecordTest, FileNamesKeepOnlyPlainCharacters) {
    EXPECT_EQ(SafeChartFileName("Msg Delete-2_x.y"), "Msg Delete-2_x.y");
    // Replacement works byte by byte: the last letter is two bytes in UTF-8 and becomes two
    // underscores.
    EXPECT_EQ(SafeChartFileName("a/b\\c:d\xC3\xA9"), "a_b_c_d__");
    // Dots are kept; losing the slash is what stops the name from climbing out of its folder.
    EXPECT_EQ(SafeChartFileName("../up"), ".._up");
}

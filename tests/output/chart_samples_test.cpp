// The sample charts of qn-chart-demo: sizes, pinned pixels, and golden images compared pixel for
// pixel (the goldens were drawn by this code and checked by eye against the chart geometry).
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

#include "chart_test_support.h"
#include "output/chart_samples.h"
#include "support/test_support.h"

using namespace charttest;

namespace {

// Checks the sample charts as files on disk. Before each fixture test a full set is written into a
// scratch folder, and the tests read it back through Decoded, so encoding and file names are
// covered along with the drawing. Sizes, single pixels and whole golden pictures are compared, and
// one test looks at the global settings that the writing leaves behind. The tool tests use no
// fixture: they run the demo program through the shell and judge its exit status and captured
// output.
class ChartSamplesTest : public ChartTest {
protected:
    void SetUp() override {
        ChartTest::SetUp();
        std::string error;
        // The base SetUp has already saved the preferences, so whatever the writing leaves in them
        // is undone by TearDown. A fatal failure here also keeps the test body from running
        // without files.
        ASSERT_TRUE(WriteChartSamples(dir_.path(), &files_, &error)) << error;
    }
    Decoded Open(const std::string& name) const { return Decoded(DecodeFile(dir_.file(name))); }
    qntest::TempDir dir_;
    std::vector<ChartSampleFile> files_;
};

}  // namespace

TEST_F(ChartSamplesTest, EveryFileWithItsSize) {
    const char* names[] = {"hourly.png",  "hourly-area.png", "hourly-ribbon.png", "hourly-zero.png", "series-zero.png",
                           "top-country.png", "legend.png",  "performance.png",   "Images/qnWkly.png"};
    // Must be fatal: the loop indexes names by positions of files_, so a tenth file would read
    // past the nine names. The loop then pins the order as well as the names.
    ASSERT_EQ(files_.size(), std::size(names));
    for (size_t i = 0; i < files_.size(); ++i) {
        EXPECT_EQ(files_[i].name, names[i]);
        Decoded png = Open(files_[i].name);
        ASSERT_TRUE(png) << files_[i].name;
        EXPECT_EQ(png.width(), files_[i].width) << files_[i].name;
        EXPECT_EQ(png.height(), files_[i].height) << files_[i].name;
    }
    EXPECT_EQ(Open("Images/qnWkly.png").width(), 600);
    EXPECT_EQ(Open("top-country.png").height(), 450);
}

TEST_F(ChartSamplesTest, HourlyPixels) {
    Decoded png = Open("hourly.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png.width(), 620);
    EXPECT_EQ(png.height(), 290);
    EXPECT_EQ(png.at(0, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(png.at(66, 240), (Rgb{0, 0, 0}));
    EXPECT_EQ(png.at(588, 140), (Rgb{255, 204, 0}));
    EXPECT_TRUE(png.HasColour(22, 270, 126, 286, {203, 201, 201}));
}

TEST_F(ChartSamplesTest, ZeroChartsHaveNoBarAtTheTop) {
    for (const char* name : {"hourly-zero.png", "series-zero.png"}) {
        Decoded png = Open(name);
        ASSERT_TRUE(png) << name;
        // The point that HourlyPixels finds yellow in hourly.png.
        EXPECT_NE(png.at(588, 140), (Rgb{255, 204, 0})) << name;
        EXPECT_EQ(png.at(588, 140), (Rgb{192, 192, 192})) << name;  // the back wall shows
    }
}

TEST_F(ChartSamplesTest, GoldenImages) {
    for (const char* name : {"hourly.png", "hourly-area.png", "hourly-ribbon.png", "legend.png", "performance.png"}) {
        Decoded drawn = Open(name);
        Decoded golden(DecodeFile(qntest::FixturePath(std::string("charts/") + name)));
        ASSERT_TRUE(golden) << name;
        std::string where;
        EXPECT_TRUE(SamePixels(drawn, golden, &where)) << name << " differs at " << where;
    }
}

TEST_F(ChartSamplesTest, SettingsAndDataArePutBack) {
    EXPECT_EQ(ChartSetting(pref::ImChartType), 1);
    EXPECT_EQ(PerformanceCounterMaxima[9], 0);
    GetPreferences().SetText(pref::ReportFolder, "/r");
    EXPECT_EQ(ChartImagesFolder(), "/r/Images");  // the samples' own folder is forgotten
}

#ifdef QN_CHART_DEMO_PATH
TEST(ChartDemoTool, FolderUnderARegularFileFails) {
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("plain"), "x");
    // A regular file in the middle of the path makes the folder impossible even for root, which a
    // permission bit would not.
    const std::string target = dir.file("plain/out");
    const std::string command = std::string(QN_CHART_DEMO_PATH) + " '" + target + "' >" + dir.file("stdout") +
                                " 2>" + dir.file("stderr");
    const int status = std::system(command.c_str());
    // std::system gives a wait status, not the exit code (on Linux an exit with 1 arrives as 256),
    // so it is unpacked once the shell is known to have ended normally.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string message = qntest::ReadFileBytes(dir.file("stderr"));
    EXPECT_NE(message.find(target), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
    EXPECT_EQ(qntest::ReadFileBytes(dir.file("stdout")), "");
}

TEST(ChartDemoTool, PrintsOneLinePerFile) {
    qntest::TempDir dir;
    const std::string command = std::string(QN_CHART_DEMO_PATH) + " '" + dir.file("out") + "' >" + dir.file("stdout");
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string out = qntest::ReadFileBytes(dir.file("stdout"));
    // Position 0 makes this the first line printed; the next two may stand anywhere after it.
    EXPECT_EQ(out.find("hourly.png 620 290\n"), 0u);
    EXPECT_NE(out.find("top-country.png 625 450\n"), std::string::npos);
    EXPECT_NE(out.find("Images/qnWkly.png 600 290\n"), std::string::npos);
}
#endif

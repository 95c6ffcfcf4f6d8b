// Font settings read from the settings file: the default sizes, and magnification through the
// screen's dots per inch.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "drawing/drawing_fixture.h"
#include "graphics/drawing/drawing_shapes.h"
#include "platform/ui/window.h"
#include "platform/os/folders.h"
#include "runtime/services/settings.h"
#include "support/test_support.h"

namespace {

// Writes a settings file, has the font module read it, and checks the sizes and resolutions that
// result. Values take effect only at ReadFontSettings, so each test calls Write first. The
// settings outlive a test, so TearDown reads an empty section to bring the defaults back while the
// private home folder still exists.
class FontSettingsTest : public DrawingTest {
protected:
    void Write(const std::string& body) {
        ResetSettingsFileForTest();
        ASSERT_TRUE(EnsureSettingsFolder());
        // Binary mode keeps the "\r\n" line ends as written, and the stream is closed on return,
        // before the file is read.
        std::ofstream out(GetSettingsFilePath(), std::ios::binary);
        out << "[QNSetup]\r\n" << body;
    }
    void TearDown() override {
        Write("");
        ReadFontSettings();  // back to the defaults for the other tests
        ResetSettingsFileForTest();
        DrawingTest::TearDown();
    }
    qntest::PrivateHome home_;
};

TEST_F(FontSettingsTest, SizesAndMagnificationComeFromTheSettings) {
    Write("FONTSIZE=12\r\nMagnification=150\r\nFamily=255\r\n");
    ReadFontSettings();
    EXPECT_EQ(GetDefaultTextSize(), 12);
    EXPECT_EQ(GetTextEditorSize(), 12) << "a negative editor size means the default size";
    EXPECT_EQ(GetMagnification(), 150);
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(GetVerticalResolution(), MulDivInt(dpi, 150, 100));
    EXPECT_EQ(GetLogicalFont().lfPitchAndFamily, 0x3F);
    SetTextSize(10);
    // With a screen of 96 dots per inch, 150 percent gives 144; size 10 is then 10 * 144 / 72 = 20
    // pixels, plus 1, so the height is -21.
    EXPECT_EQ(GetLogicalFont().lfHeight, -(MulDivInt(10, GetVerticalResolution(), 72) + 1));
}

TEST_F(FontSettingsTest, NoMagnificationIsOnePixelPerPoint) {
    // A negative magnification is stored as 0, which stands for 72 dots per inch and makes
    // PointsToPixels leave a rectangle unchanged.
    Write("Magnification=-5\r\nTEXTEDITORFONTSIZE=9\r\n");
    ReadFontSettings();
    EXPECT_EQ(GetMagnification(), 0);
    EXPECT_EQ(GetVerticalResolution(), 72);
    EXPECT_EQ(GetHorizontalResolution(), 72);
    EXPECT_EQ(GetDefaultTextSize(), 10);
    EXPECT_EQ(GetTextEditorSize(), 9);
    RECT r{10, 20, 30, 40};
    PointsToPixels(&r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 40);
}

}  // namespace

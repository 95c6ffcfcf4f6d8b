// The console's picture: 40 cells wide and 10 rows high after 12 written lines, with a keyboard
// selection over three rows; headless and read back from the display, against one golden image.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "console_fixture.h"
#include "platform/ui/input.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"
#include "support/png_compare.h"

namespace {

// Builds one fixed console picture and compares it with a stored PNG, once from the headless
// screen and once from a grab of an X11 display. BuildScene creates the console window, so the
// window system and the settings must be ready before it is called. With QN_UPDATE_GOLDENS set to
// 1 the headless test writes the golden image and skips the comparison; the X11 test only reads
// that image.
constexpr const char* kGolden = "diagnostics/console_scene.png";

void BuildScene(ConsoleFixture& f, void (*key)(ConsoleFixture&, int, bool)) {
    ASSERT_TRUE(InitConsoleWindow());
    for (int i = 1; i <= 12; ++i) {
        std::string line = "Line " + std::to_string(i) + ": ZWTask switch \xC3\xA9t\xC3\xA9\n";
        ConsoleWriteText(line.data(), line.size());
    }
    SendMessageW(ConsoleWindowHandle(), WM_COMMAND, kConsoleMark, 0);
    key(f, VK_RIGHT, false);
    key(f, VK_RIGHT, false);
    key(f, VK_RIGHT, true);  // one row, two cells
    for (int i = 0; i < 6; ++i) key(f, VK_RIGHT, true);
    key(f, VK_DOWN, true);
    key(f, VK_DOWN, true);   // three rows
    qnui::PumpMessages();
}

}  // namespace

class ConsoleScene : public ConsoleFixture {
public:
    static void PressKey(ConsoleFixture& f, int vk, bool shift) { static_cast<ConsoleScene&>(f).Key(vk, shift); }

protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        // Has to follow the base SetUp, which writes an empty section, and come before BuildScene,
        // which opens the window with these values.
        WriteSettings("Width=40\r\nHeight=10\r\nPosX=20\r\nPosY=30");
    }
};

TEST_F(ConsoleScene, GoldenPictureOfASelectionOverThreeRows) {
    BuildScene(*this, PressKey);
    std::string path = qntest::FixturePath(kGolden);
    const char* update = getenv("QN_UPDATE_GOLDENS");
    if (update && std::string(update) == "1") {
        ASSERT_EQ(WriteScreenPng(path.c_str()), 0);
        GTEST_SKIP() << "golden written to " << path;
    }
    qntest::TempDir tmp;
    std::string out = tmp.file("console.png");
    ASSERT_EQ(WriteScreenPng(out.c_str()), 0);
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, path, &first), 0) << first;
}

TEST_F(ConsoleScene, X11GrabEqualsTheGoldenPicture) {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    // The fixture has already started a headless window system, which must be gone before the X11
    // one is opened.
    ShutdownWindowSystem();
    if (!InitWindowSystemX11(1280, 1024)) GTEST_SKIP() << "the display cannot be opened";
    BuildScene(*this, PressKey);
    // The grab reads what the display shows, so the finished picture has to be presented first.
    PresentScreen();
    cairo_surface_t* grabbed = GrabDisplayedScreen();
    ASSERT_NE(grabbed, nullptr);
    qntest::TempDir tmp;
    std::string out = tmp.file("grabbed.png");
    ASSERT_EQ(cairo_surface_write_to_png(grabbed, out.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(grabbed);
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, qntest::FixturePath(kGolden), &first), 0) << first;
}

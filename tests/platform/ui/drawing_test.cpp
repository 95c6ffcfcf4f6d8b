// Pixels: the demo scene composed headless equals its golden image, and the same scene shown
// through the X11 backend and read back from the X window equals the headless picture.
#include <cairo.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/ui/demo_scene.h"
#include "platform/ui/screen.h"
#include "support/test_support.h"

namespace {

// Compares pictures pixel by pixel: the composed screen with a stored PNG, the contents of the X11
// window with the composed screen, and the PNG from a separate demo process with the stored one.
// Differences does the counting for all three tests and describes the first mismatch for the
// failure message. The window system is shared by the whole process, so the fixture shuts it down
// around each test and the tests that draw start the backend they need.
constexpr char kGolden[] = "platform/demo_scene.png";

// Needs a flushed image surface with 4 bytes per pixel and coordinates inside it; nothing is
// checked here. The stride is in bytes and may exceed the width times 4. The mask drops the top
// byte, so 0xFF102030 and 0x00102030 count as the same colour.
uint32_t Pixel(cairo_surface_t* s, int x, int y) {
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0x00FFFFFFu;
}

// Counts the pixels whose colours differ and describes the first one.
long Differences(cairo_surface_t* a, cairo_surface_t* b, std::string* first) {
    int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    // Unequal sizes give -1, which cannot pass for the 0 of equal pictures, and keep the loop from
    // reading outside the smaller one.
    if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b)) {
        *first = "sizes differ";
        return -1;
    }
    // Cairo requires a flush before the pixel memory is read directly, or pending drawing could be
    // missed.
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    long n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (Pixel(a, x, y) != Pixel(b, x, y)) {
                // The old value of n is tested, so only the first mismatch in row order is
                // described, while the count goes on. With no mismatch the string is left as it
                // was.
                if (n++ == 0) {
                    char buf[96];
                    snprintf(buf, sizeof buf, "first at (%d, %d): %06x vs %06x", x, y, Pixel(a, x, y), Pixel(b, x, y));
                    *first = buf;
                }
            }
    return n;
}

class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override { ShutdownWindowSystem(); }
    void TearDown() override { ShutdownWindowSystem(); }
};

TEST_F(DrawingTest, DemoSceneEqualsGolden) {
    InitWindowSystem(1280, 1024, true);
    ASSERT_NE(BuildPlatformDemoScene(), nullptr);
    cairo_surface_t* screen = GetComposedScreen();
    std::string path = qntest::FixturePath(kGolden);
    const char* update = getenv("QN_UPDATE_GOLDENS");
    // Only the exact value 1 rewrites the picture. The test is then skipped, because comparing the
    // screen with a file just made from it would prove nothing.
    if (update && std::string(update) == "1") {
        ASSERT_EQ(WriteScreenPng(path.c_str()), 0);
        GTEST_SKIP() << "golden written to " << path;
    }
    // On a missing or unreadable file cairo returns an error surface, not null, so the status is
    // what has to be tested.
    cairo_surface_t* golden = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(golden), CAIRO_STATUS_SUCCESS) << "missing golden " << path;
    std::string first;
    EXPECT_EQ(Differences(screen, golden, &first), 0) << first;
    cairo_surface_destroy(golden);
}

TEST_F(DrawingTest, X11WindowShowsTheSamePixelsAsHeadless) {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    if (!InitWindowSystemX11(1280, 1024)) GTEST_SKIP() << "the display cannot be opened";
    // Makes sure the grab below really comes from the X11 backend.
    ASSERT_EQ(GetBackendKind(), BackendKind::X11);
    ASSERT_NE(BuildPlatformDemoScene(), nullptr);
    // The composed picture must be sent to the window before it can be read back.
    PresentScreen();
    cairo_surface_t* grabbed = GrabDisplayedScreen();
    ASSERT_NE(grabbed, nullptr);
    cairo_surface_t* screen = GetComposedScreen();
    std::string first;
    EXPECT_EQ(Differences(grabbed, screen, &first), 0) << first;
    cairo_surface_t* golden = cairo_image_surface_create_from_png(qntest::FixturePath(kGolden).c_str());
    // A missing golden is no failure here, since the grab has already been compared with the
    // composed screen. Destroying the error surface afterwards is allowed.
    if (cairo_surface_status(golden) == CAIRO_STATUS_SUCCESS) {
        EXPECT_EQ(Differences(grabbed, golden, &first), 0) << first;
    }
    cairo_surface_destroy(golden);
    cairo_surface_destroy(grabbed);
}

}  // namespace

namespace {

// The demo program itself, run with --png, writes the same picture (it is built beside the tests).
TEST_F(DrawingTest, DemoProgramWritesTheGoldenPicture) {
    char self[4096];
    // readlink adds no terminating null, so one byte is kept back for the one written below.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    std::string dir(self);
    // Cuts off the program name: /b/tests/t becomes /b/tests, and the demo is then looked for
    // under /b/tests/../tools.
    dir = dir.substr(0, dir.rfind('/'));
    std::string demo = dir + "/../tools/platform_demo/qn_platform_demo";
    if (access(demo.c_str(), X_OK) != 0) GTEST_SKIP() << "the demo program is not built: " << demo;
    qntest::TempDir tmp;
    std::string out = tmp.file("demo.png");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Set in the child, so the environment of the test process stays unchanged.
        setenv("QN_HEADLESS", "1", 1);
        // Returns only if the program could not be started. _exit then ends the child without
        // running the exit handlers copied from the test process, and 127 fails the exit code
        // check in the parent.
        execl(demo.c_str(), demo.c_str(), "--png", out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Must hold before WEXITSTATUS means anything; a child killed by a signal stops the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    cairo_surface_t* written = cairo_image_surface_create_from_png(out.c_str());
    cairo_surface_t* golden = cairo_image_surface_create_from_png(qntest::FixturePath(kGolden).c_str());
    ASSERT_EQ(cairo_surface_status(written), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_surface_status(golden), CAIRO_STATUS_SUCCESS);
    std::string first;
    EXPECT_EQ(Differences(written, golden, &first), 0) << first;
    cairo_surface_destroy(written);
    cairo_surface_destroy(golden);
}

}  // namespace

// The pictures of the paste dialog and of a picture viewer at zoom 2.0 turned by 90 degrees (its
// Shift+Right key), played with qn-script headless; the same script on the X display gives the
// same pixels. QN_UPDATE_GOLDENS=1 rewrites the pictures (only on purpose).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/png_compare.h"
#include "support/test_support.h"

namespace {

struct GoldenCase {
    const char* name;
    std::vector<std::string> lines;
    const char* grab;
};

const std::vector<GoldenCase>& Cases() {
    static const std::vector<GoldenCase> cases = {
        {"paste_dialog", {"report 40101", "idle"}, "grab-window"},
        {"picture_viewer", {"report 40102", "idle", "key shift+Right", "idle"}, "grab"},
    };
    return cases;
}

class PasteDialogAndViewerGoldens : public ::testing::Test {
protected:
    void Check(bool x11) {
        for (const GoldenCase& c : Cases()) {
            const std::string out = tmp_.file(std::string(c.name) + ".png");
            std::string text;
            for (const std::string& line : c.lines) text += line + "\n";
            text += std::string(c.grab) + " " + out + "\n";
            const std::string script = tmp_.file("script.txt");
            qntest::WriteFileBytes(script, text);
            std::vector<std::string> args{"--script", script, "--size", "640", "480", "--set", "Loadiptocountry=0"};
            if (x11) args.push_back("--x11");
            const auto r = qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.path());
            ASSERT_EQ(r.status, 0) << c.name << " " << r.err;
            const std::string golden = qntest::FixturePath(std::string("pictures/") + c.name + ".png");
            std::string first;
            EXPECT_EQ(qntest::GoldenDifferences(out, golden, &first, !x11), 0) << c.name << " " << first;
        }
    }
    qntest::TempDir tmp_;
};

TEST_F(PasteDialogAndViewerGoldens, PasteDialogAndTurnedViewerAsTheirGoldens) { Check(false); }

TEST_F(PasteDialogAndViewerGoldens, X11GrabsEqualTheGoldens) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    Check(true);
}

}  // namespace

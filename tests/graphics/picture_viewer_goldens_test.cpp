// The pictures of the picture viewers and of picture cells, played with qn-script headless: a
// picture's own viewer with a selection dragged out, the image viewer pane with scroll bars over a
// larger picture, a picture field's viewer opened by a double click, and a table of PNG and JPEG
// cells (fitted, centred, a damaged cell empty), a field and cells of half-clear PNG pictures
// blended over their white; the same script on the X display gives the same
// pixels. QN_UPDATE_GOLDENS=1 rewrites the pictures (only on purpose).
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
        // The script aims at form windows, and the viewer is none: the drag's points are in the
        // desktop window's client area, where the viewer lies over it. The wait lets the
        // selection's dashed outline take a step.
        {"picture_view", {"report 40160", "idle", "drag -10 -10 110 60", "wait 100", "idle"}, "grab"},
        {"image_viewer_pane", {"report 40161", "idle"}, "grab"},
        {"picture_field_viewer", {"report 40162", "idle", "dclick #1001", "idle"}, "grab"},
        {"picture_cells", {"report 40163", "idle"}, "grab"},
        // half-clear PNG pictures show the field's and the cells' white through them
        {"translucent_field", {"report 40164", "idle"}, "grab"},
        {"translucent_cells", {"report 40165", "idle"}, "grab"},
    };
    return cases;
}

class PictureViewerGoldens : public ::testing::Test {
protected:
    void Check(bool x11) {
        for (const GoldenCase& c : Cases()) {
            const std::string out = tmp_.file(std::string(c.name) + ".png");
            std::string text;
            for (const std::string& line : c.lines) text += line + "\n";
            text += std::string(c.grab) + " " + out + "\n";
            const std::string script = tmp_.file("script.txt");
            qntest::WriteFileBytes(script, text);
            std::vector<std::string> args{"--script", script,   "--size", "640", "480", "--set", "Loadiptocountry=0",
                                          "--rez",    QN_FORMS_REZ};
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

TEST_F(PictureViewerGoldens, ViewersAndPictureCellsAsTheirGoldens) { Check(false); }

TEST_F(PictureViewerGoldens, X11GrabsEqualTheGoldens) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    Check(true);
}

}  // namespace

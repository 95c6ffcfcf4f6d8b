// The Speedtally window's picture as qn-script draws it headless, against its golden picture, and
// the same script on the X display (under xvfb-run) giving the same pixels. QN_UPDATE_GOLDENS=1 rewrites the pictures (only on purpose, with the reason in the
// commit).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/png_compare.h"
#include "support/test_support.h"

namespace {

// Both tests walk the kPictures table and hand each entry to Draw, which turns its lines into a
// script ending in a grab and runs qn-script on it. The PNG left in the fixture's temporary folder
// is then compared with the golden of the same name. Only the headless test can rewrite a golden;
// the X11 test just reads them.
std::string Golden(const std::string& name) { return qntest::FixturePath("speedtally_window/" + name); }

struct Picture {
    const char* name;
    // Held without line ends, which Draw adds.
    std::vector<std::string> lines;  // before the grab
};

const Picture kPictures[] = {
    {"speedtally.png", {"click #1000"}},
};

class SpeedtallyWindowPicture : public ::testing::Test {
protected:
    qntest::ProgramResult Draw(const Picture& picture, const std::string& out, bool x11) {
        std::string text;
        for (const std::string& line : picture.lines) text += line + "\n";
        // The grab comes last, once the picture's own lines have played: "click #1000", then
        // "grab-window <out>".
        text += "grab-window " + out + "\n";
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, text);
        std::vector<std::string> args{"--script", script, "--set", "FolderMode=1", "--set",
                                      "LogFolder=" + qntest::FixturePath("qnl/Mon")};
        if (x11) args.push_back("--x11");
        return qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.path());
    }
    qntest::TempDir tmp_;
};

TEST_F(SpeedtallyWindowPicture, HeadlessPicturesEqualTheGoldens) {
    const char* update = std::getenv("QN_UPDATE_GOLDENS");
    for (const Picture& picture : kPictures) {
        SCOPED_TRACE(picture.name);
        const std::string out = tmp_.file(picture.name);
        const auto r = Draw(picture, out, false);
        ASSERT_EQ(r.status, 0) << r.err;
        // Looks at the first character only, so "10" counts too. The status check above keeps a
        // failed run from replacing a golden.
        if (update && *update == '1') qntest::WriteFileBytes(Golden(picture.name), qntest::ReadFileBytes(out));
        std::string first;
        EXPECT_EQ(qntest::PngDifferences(out, Golden(picture.name), &first), 0) << first;
    }
}

TEST_F(SpeedtallyWindowPicture, X11GrabsEqualTheGoldens) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    for (const Picture& picture : kPictures) {
        SCOPED_TRACE(picture.name);
        const std::string out = tmp_.file(std::string("x11-") + picture.name);
        const auto r = Draw(picture, out, true);
        // Must precede the status assertion, which would turn an unreachable display into a
        // failure. Skipping leaves the whole test, not just this picture.
        if (r.status == 1 && r.err.find("display cannot be opened") != std::string::npos) GTEST_SKIP() << r.err;
        ASSERT_EQ(r.status, 0) << r.err;
        std::string first;
        EXPECT_EQ(qntest::PngDifferences(out, Golden(picture.name), &first), 0) << first;
    }
}

}  // namespace

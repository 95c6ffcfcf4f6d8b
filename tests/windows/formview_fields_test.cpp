// The display and compound fields in the form viewer: template 9281 after a script that presses
// the control button twice, types into the timer field and waits, headless and read back from
// the display, against its golden picture.
// QN_UPDATE_GOLDENS=1 rewrites 9281.png (only on purpose, with the reason in the commit).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/png_compare.h"
#include "support/test_support.h"

namespace {

std::string Fixture(const std::string& name) { return std::string(QN_FIXTURES_DIR) + "/forms/" + name; }

class FieldsInTheViewer : public ::testing::Test {
protected:
    // The viewer's exit status on template 9281 with its script, writing the picture to `out`.
    int Run(const std::string& pictureOption, const std::string& out, bool display) {
        return qntest::RunFormViewer(QN_FORMVIEW_PATH, QN_FORMS_REZ,
                                     {"--form", "9281", "--input", Fixture("9281.input"), pictureOption, out}, tmp_,
                                     display, &err_);
    }
    qntest::TempDir tmp_;
    std::string err_;
};

TEST_F(FieldsInTheViewer, GaugesShapesAndCompoundFieldsMatchTheirPicture) {
    const std::string out = tmp_.file("9281.png");
    ASSERT_EQ(Run("--png", out, false), 0) << err_;
    std::string first;
    EXPECT_EQ(qntest::GoldenDifferences(out, Fixture("9281.png"), &first), 0) << first;
}

TEST_F(FieldsInTheViewer, GrabUnderXShowsTheSamePixels) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    const std::string out = tmp_.file("grab.png");
    const int status = Run("--grab", out, true);
    if (status == 1 && err_.find("display cannot be opened") != std::string::npos) GTEST_SKIP() << err_;
    ASSERT_EQ(status, 0) << err_;
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, Fixture("9281.png"), &first), 0) << first;
}

}  // namespace

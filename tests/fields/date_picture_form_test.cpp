// The dates-and-pictures test form in the form viewer: date fields at three widths, a period, a
// resource field, a blob showing a PNG resource and a date field with time whose calendar the
// script opens, moving its focus cell right; headless and read back from the display.
// QN_UPDATE_GOLDENS=1 rewrites 9291.png (only on purpose, with the reason in the commit).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/png_compare.h"
#include "support/test_support.h"

namespace {

std::string FormFixture(const std::string& name) { return std::string(QN_FIXTURES_DIR) + "/forms/" + name; }

class DatePictureForm : public ::testing::Test {
protected:
    int Run(const std::vector<std::string>& args, bool display = false) {
        std::string command = display ? "env -u QN_HEADLESS" : "env QN_HEADLESS=1";
        // A fixed locale: the date pictures are the C locale's.
        command += " LC_ALL=C LANG=C ASAN_OPTIONS=detect_leaks=0 XDG_CONFIG_HOME='" + tmp_.file("config") +
                   "' XDG_STATE_HOME='" + tmp_.file("state") + "' XDG_DOCUMENTS_DIR='" + tmp_.path() + "'";
        command += " '" + std::string(QN_FORMVIEW_PATH) + "' --rez '" + std::string(QN_FORMS_REZ) + "'";
        for (const std::string& a : args) command += " '" + a + "'";
        command += " >'" + tmp_.file("out") + "' 2>'" + tmp_.file("err") + "'";
        const int status = std::system(command.c_str());
        err_ = qntest::ReadFileBytes(tmp_.file("err"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<std::string> Args(const std::string& mode, const std::string& out) {
        return {"--form", "9291", "--input", FormFixture("9291.input"), mode, out};
    }
    qntest::TempDir tmp_;
    std::string err_;
};

TEST_F(DatePictureForm, MatchesItsGoldenPicture) {
    const std::string out = tmp_.file("9291.png");
    ASSERT_EQ(Run(Args("--png", out)), 0) << err_;
    std::string first;
    EXPECT_EQ(qntest::GoldenDifferences(out, FormFixture("9291.png"), &first), 0) << first;
    // without the script the calendar is not open: the picture differs
    ASSERT_EQ(Run({"--form", "9291", "--png", out}), 0) << err_;
    EXPECT_GT(qntest::PngDifferences(out, FormFixture("9291.png"), &first), 0);
}

TEST_F(DatePictureForm, GrabUnderX11ShowsTheSamePixels) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    const std::string out = tmp_.file("grab.png");
    const int status = Run(Args("--grab", out), true);
    if (status == 1 && err_.find("display cannot be opened") != std::string::npos) GTEST_SKIP() << err_;
    ASSERT_EQ(status, 0) << err_;
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, FormFixture("9291.png"), &first), 0) << first;
}

}  // namespace

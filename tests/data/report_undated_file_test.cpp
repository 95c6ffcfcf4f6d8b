// Writing a report page straight into the report folder: with "DOWReport" 1 the page still goes
// into the report folder itself and no dated folder is made; an existing page is replaced whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/preferences.h"
#include "data/report_controller.h"
#include "support/test_support.h"

namespace {

// The preferences are one object shared by the whole process, so each test works on changed values
// and puts the full earlier copy back afterwards. The report folder is a nested path that the
// fixture does not create, which leaves making it to the writer.
class ReportUndated : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = GetPreferences();
        GetPreferences().SetText(pref::ReportFolder, folder());
        // Both flags start cleared, so a test can see that the writer sets the ready flag and
        // leaves the dated one alone.
        GetPreferences().SetInt(pref::DatedFolderMade, 0);
        GetPreferences().SetByte(pref::ReportFolderReady, 0);
    }
    void TearDown() override { GetPreferences() = saved_; }
    std::string folder() const { return tmp_.file("reports/here"); }
    qntest::TempDir tmp_;
    Preferences saved_{};
};

TEST_F(ReportUndated, PagesGoIntoTheReportFolderWhateverTheDatedSwitch) {
    for (int dated : {0, 1}) {
        GetPreferences().SetInt(pref::DOWReport, dated);
        std::string error;
        ASSERT_EQ(WriteReportFileUndated("index.html", "a longer first page", &error), 1) << error;
        // The second page is shorter on purpose: overwriting without truncating would leave
        // "shortger first page".
        ASSERT_EQ(WriteReportFileUndated("index.html", "short", &error), 1) << error;
        EXPECT_EQ(qntest::ReadFileBytes(folder() + "/index.html"), "short") << dated;
        EXPECT_EQ(GetPreferences().GetByte(pref::ReportFolderReady), 1);
        EXPECT_EQ(GetPreferences().GetInt(pref::DatedFolderMade), 0) << dated;
        size_t entries = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder())) {
            ++entries;
            EXPECT_FALSE(e.is_directory()) << e.path();
        }
        // Exactly one entry means that index.html is there and no temporary file or dated folder
        // is left beside it.
        EXPECT_EQ(entries, 1u) << dated;
    }
}

TEST_F(ReportUndated, ANameOutsideTheFolderOrAFolderThatCannotBeMadeIsRefused) {
    std::string error;
    EXPECT_EQ(WriteReportFileUndated("../escape.html", "x", &error), 0);
    EXPECT_FALSE(error.empty());
    // From reports/here the name resolves to reports/escape.html, so that is where a stray page
    // would appear.
    EXPECT_FALSE(qntest::FileExists(tmp_.file("reports/escape.html")));
    qntest::WriteFileBytes(tmp_.file("plain"), "a file, not a folder");
    // A regular file stands where the parent folder should be, so creating the folder fails
    // whatever the user's permissions.
    GetPreferences().SetText(pref::ReportFolder, tmp_.file("plain/reports"));
    EXPECT_EQ(WriteReportFileUndated("index.html", "x", &error), 0);
    EXPECT_NE(error.find("could not be made"), std::string::npos) << error;
}

}  // namespace

// Save as of a saved analysis: the save dialog starts in the analysed-data folder with the
// analysis's name under the title "Save Analyzed Data", and the writer's steps then write the
// chosen file, which the table tool loads.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "data/qnl_writer.h"
#include "files/resources/module_res_file.h"
#include "platform/ui/testhooks.h"
#include "qnl_test_support.h"
#include "runtime/resource_hooks.h"
#include "windows/file_dialogs.h"

using namespace qnltest;

namespace {

class FileDialogCallers : public QnlTest {
protected:
    void SetUp() override {
        QnlTest::SetUp();
        // the dialog's title comes from the program's own strings
        savedResources_ = GetResourceHooks();
        InstallModuleResourceHooks();
    }
    void TearDown() override {
        SetResourceHooks(savedResources_);
        qnui::SetDialogHook(nullptr);
        SetFileDialogHooks(FileDialogHooks{});
        QnlTest::TearDown();
    }
    // Runs the writer from its first step to its last, as the idle steps of state 11 do.
    void WriteSteps() {
        int step = 1;
        for (int guard = 0; guard < 100; ++guard) {
            GetProcessingState().SaveStep = step;
            const int next = WriteAnalysedDataStep(app_, 1);
            if (step == 29) break;
            step = next;
        }
    }
    ResourceHooks savedResources_;
};

std::vector<std::string> gRequests;

TEST_F(FileDialogCallers, SaveAnalysedDataFileAsWritesTheChosenFile) {
    std::vector<std::string> settings = AcceptanceSettings();
    settings[0] = "SaveData=0";
    ASSERT_TRUE(Run(settings));
    InstallFileDialogHooks();
    qntest::TempDir out;
    const std::string target = out.file("chosen.qnl");
    gRequests.clear();
    qnui::SetDialogHook([&](const std::string& kind, const std::string& request, std::string* answer) {
        gRequests.push_back(kind + "\n" + request);
        *answer = target;
        return true;
    });
    std::string reason;
    ASSERT_TRUE(SaveAnalysedDataFileAs(&reason)) << reason;
    ASSERT_EQ(gRequests.size(), 1u);
    EXPECT_EQ(gRequests[0], "save-file\nSave Analyzed Data\n" + DataFolder() + "\nMon.qnl");
    WriteSteps();
    EXPECT_EQ(Saved(), target);
    std::string verh;
    ASSERT_TRUE(Resource(target, "Verh", 0, &verh));
    EXPECT_EQ(verh, "QNLA");
    const qntest::ProgramResult r =
        qntest::RunProgram(QN_REPORT_TABLE_PATH, {"--load", target, "--raw", "BuildIpChoiceList"}, out.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.out.empty());
}

TEST_F(FileDialogCallers, SaveAnalysedDataFileAsCancelledWritesNothing) {
    std::vector<std::string> settings = AcceptanceSettings();
    settings[0] = "SaveData=0";
    ASSERT_TRUE(Run(settings));
    InstallFileDialogHooks();
    qnui::SetDialogHook([](const std::string&, const std::string&, std::string*) { return false; });
    std::string reason;
    EXPECT_FALSE(SaveAnalysedDataFileAs(&reason));
    EXPECT_EQ(reason, "cancelled");
    struct stat st {};
    EXPECT_NE(stat((DataFolder() + "/Mon.qnl").c_str(), &st), 0);
}

}  // namespace

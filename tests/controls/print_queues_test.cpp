// Print queues: `lpstat -e` and `lp -d` replaced by scripts first on PATH that record their
// arguments; the dialog's destinations, a job handed to a queue, a failing lp, an lpstat that never
// ends, and a remembered queue that is gone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/os/print_queues.h"
#include "print_fixture.h"

namespace qnwtest {
namespace {

// Follows a print job from the queue listing, through the chosen destination, to the lp command,
// with real child processes doing the work. SetUp puts a scratch folder ahead of the old PATH and
// fills it with default scripts, and a test may overwrite one through Script before it lists or
// prints. The tests then read lp.args and queued.pdf, which the lp script leaves behind, or pdf_,
// which a job that goes to no queue writes. TearDown has to restore PATH because the environment
// belongs to the whole process.
class PrintQueues : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        bin_ = dir_ + "/bin";
        std::filesystem::create_directories(bin_);
        oldPath_ = getenv("PATH") ? getenv("PATH") : "";
        // The old PATH stays behind the scratch folder because the scripts themselves need cp and
        // sleep.
        setenv("PATH", (bin_ + ":" + oldPath_).c_str(), 1);
        Script("lpstat", "printf 'office\\nlab-2\\n-o\\nmy printer\\n'\n");
        // The script takes the third argument as the job's file, after "-d" and the queue name. It
        // copies the file because the original is expected to be gone when Print returns.
        Script("lp", "echo \"$@\" > '" + dir_ + "/lp.args'\ncp \"$3\" '" + dir_ + "/queued.pdf'\n");
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        PrintTest::TearDown();
    }
    void Script(const std::string& name, const std::string& body) {
        const std::string path = bin_ + "/" + name;
        // The temporary stream closes at the end of this statement, so the script is complete
        // before it is made executable and run.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0755);
    }
    std::string Read(const std::string& path) {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string bin_, oldPath_;
};

TEST_F(PrintQueues, ListsOnlyPlausibleNames) {
    EXPECT_EQ(qnos::ListPrintQueues(), (std::vector<std::string>{"office", "lab-2"}));
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {{"office", true}, {"lab-2", true}, {"-o", false}, {"my printer", false}, {"", false}, {"a\tb", false}};
    for (const Case& c : cases) EXPECT_EQ(qnos::IsPlausibleQueueName(c.name), c.ok) << c.name;
}

TEST_F(PrintQueues, DialogOffersPdfFileThenTheQueues) {
    AddLines(10);
    frame_->Print(1);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0], "print:PDF file\noffice\nlab-2");
}

TEST_F(PrintQueues, JobGoesToTheQueueAndItsFileGoes) {
    AddLines(10);
    printAnswer = "office";
    frame_->Print(1);
    const std::string args = Read(dir_ + "/lp.args");
    ASSERT_EQ(args.rfind("-d office ", 0), 0u) << args;
    // "-d office " is 10 characters long, so the rest is the file's path and the newline echo
    // adds.
    std::string file = args.substr(10);
    while (!file.empty() && (file.back() == '\n' || file.back() == ' ')) file.pop_back();
    EXPECT_EQ(file.find(' '), std::string::npos);  // one argument
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(PdfPages(dir_ + "/queued.pdf"), 1);
    EXPECT_FALSE(std::filesystem::exists(pdf_));  // no save dialog, no PDF file
    EXPECT_EQ(GetPrintDestination(), "office");
}

TEST_F(PrintQueues, FailingLpIsReportedByName) {
    Script("lp", "echo 'lp: no such queue' >&2\nexit 1\n");
    AddLines(10);
    printAnswer = "office";
    qnui::ClearRecordedMessageBoxes();
    frame_->Print(1);
    ASSERT_EQ(qnui::RecordedMessageBoxes().size(), 1u);
    EXPECT_NE(qnui::RecordedMessageBoxes()[0].text.find("\"office\""), std::string::npos)
        << qnui::RecordedMessageBoxes()[0].text;
    EXPECT_TRUE(IsWindowEnabled(frame_->GetHWND()));
}

TEST_F(PrintQueues, LpstatThatNeverEndsLeavesPdfFileAlone) {
    // With exec, sleep takes over the shell's process, so no separate child is left behind when
    // that process is ended. The name already printed must not count, since the listing never
    // finished.
    Script("lpstat", "echo office\nexec sleep 30\n");
    EXPECT_TRUE(qnos::ListPrintQueues().empty());
    AddLines(10);
    frame_->Print(1);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0], "print:PDF file");
    EXPECT_EQ(PdfPages(pdf_), 1);
}

TEST_F(PrintQueues, RememberedQueueNoLongerListedPrintsToPdfFile) {
    SetPrintDestination("office");
    Script("lpstat", "echo lab-2\n");
    AddLines(10);
    frame_->Print(0);  // command 9 with a positive value: no dialog
    EXPECT_EQ(GetPrintDestination(), kPdfDestination);
    EXPECT_EQ(PdfPages(pdf_), 1);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/lp.args"));
}

TEST_F(PrintQueues, PrintSetupChoosesTheNextJobsDestination) {
    printAnswer = "lab-2";
    ShowPrintSetup();
    EXPECT_EQ(GetPrintDestination(), "lab-2");
    AddLines(10);
    frame_->Print(0);
    // The destination stored by the setup dialog is used although Print(0) asks nothing.
    EXPECT_EQ(Read(dir_ + "/lp.args").rfind("-d lab-2 ", 0), 0u);
}

}  // namespace
}  // namespace qnwtest

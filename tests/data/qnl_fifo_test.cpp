// Saved analyses that are not regular files: a FIFO (or a folder) named like a saved analysis is
// refused at once by the reader and by the table tool's --load, never waited on for a writer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "data/qnl_source.h"
#include "support/test_support.h"

namespace {

// Opens `path` on another thread; when it has not answered within `seconds`, the FIFO is opened
// for writing once so that a blocked open returns and the test can fail instead of hanging.
StatusCode OpenWithin(const std::string& path, double seconds, bool* inTime) {
    auto opened = std::async(std::launch::async, [path] {
        QnlSource source;
        return source.OpenFile(path);
    });
    *inTime = opened.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready;
    if (!*inTime) {
        const int writer = open(path.c_str(), O_RDWR | O_NONBLOCK);
        const StatusCode status = opened.get();
        if (writer >= 0) close(writer);
        return status;
    }
    return opened.get();
}

TEST(QnlFifo, TheReaderRefusesWhatIsNotARegularFileAtOnce) {
    qntest::TempDir tmp;
    const std::string fifo = tmp.file("pipe.qnl");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = tmp.file("folder.qnl");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    for (const std::string& path : {fifo, folder, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        bool inTime = false;
        EXPECT_EQ(OpenWithin(path, 5, &inTime), kRezErrOpenRejected);
        EXPECT_TRUE(inTime) << "the open waited for a writer";
    }
    bool inTime = false;
    EXPECT_EQ(OpenWithin(tmp.file("missing.qnl"), 5, &inTime), kRezErrNotOpen);
}

// The table tool loading one saved analysis, or two to compare, one of them a FIFO: it ends at
// once and refuses the FIFO as it refuses a folder of that name.
TEST(QnlFifo, TheTableToolRefusesAFifoAtOnceAsAFolder) {
    qntest::PrivateHome home;
    const std::string fifo = home.root().file("pipe.qnl");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = home.root().file("folder.qnl");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const struct {
        std::vector<std::string> args;  // PATH: the FIFO, or the folder
        const char* said;
    } cases[] = {
        {{"--load", "PATH", "BuildIpChoiceList"}, ": not a saved analysis of this program"},
        {{"--load", folder, "--load", "PATH", "ShowSummaryRows"}, ": Wrong File Format..."},
        {{"--load", "PATH", "--load", folder, "ShowSummaryRows"}, ": Wrong File Format..."},
    };
    for (const auto& c : cases) {
        qntest::ProgramResult results[2];
        const std::string paths[2] = {fifo, folder};
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(paths[i]);
            std::vector<std::string> args = c.args;
            for (std::string& a : args) a = a == "PATH" ? paths[i] : a;
            double seconds = 0;
            results[i] = qntest::RunProgramWithin(QN_REPORT_TABLE_PATH, args, home.root().path(), 20, &seconds);
            EXPECT_LT(seconds, 20) << "the tool waited on the FIFO";
            EXPECT_EQ(results[i].status, 2) << results[i].err;
        }
        // The same words, the paths aside.
        std::string said[2] = {results[0].err, results[1].err};
        for (std::string& text : said) {
            for (const std::string& path : paths) {
                for (size_t at; (at = text.find(path)) != std::string::npos;) text.replace(at, path.size(), "PATH");
            }
        }
        EXPECT_EQ(said[0], said[1]);
        EXPECT_NE(said[0].find(c.said), std::string::npos) << said[0];
    }
}

}  // namespace

// Folders of many log files: a run takes the most files an analysis can store whole, refuses a
// folder of more with a reason that names the limit, and finds each file's index by its name.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "core/analysis_data.h"
#include "engine_fixture.h"

using enginetest::EngineTest;
using enginetest::Header7;

namespace {

class EngineFileLimit : public EngineTest {
protected:
    static std::string Name(int i) {
        char name[32];
        std::snprintf(name, sizeof name, "s%05d.log", i);
        return name;
    }
    // Tiny statistics files `from` to `to` - 1 in a folder, each with one login of its own user
    // ("u<n>").
    void WriteLogs(const std::string& folder, int from, int to) {
        const std::string header = Header7(false, false);
        for (int i = from; i < to; ++i) {
            const std::string bytes = header + "Login\tu" + std::to_string(i) + "\t20240304\t081502\tGUI\tMac\n";
            const int fd = ::open((folder + "/" + Name(i)).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
            ::close(fd);
        }
    }
};

}  // namespace

// A folder grown past the limit: one file more (33,000), or more than the 16-bit range (70,000),
// and nothing is read, nothing stays counted, and the reason names the folder and the limit (the
// files at the limit each keep their own index: see the look-up test below); a dropped list past
// the limit is refused as a folder is.
TEST_F(EngineFileLimit, AFolderPastTheLimitIsRefusedWhole) {
    ASSERT_EQ(kMaxInputFiles, 32767);
    int written = 0;
    for (int count : {33000, 70000}) {
        SCOPED_TRACE(count);
        WriteLogs(dir_.path(), written, count);
        written = count;
        GetProcessingState().State = kStateIdle;
        ASSERT_TRUE(RunFolder());
        EXPECT_EQ(app_.State(), kStateIdle);
        EXPECT_EQ(app_.LastStatus(), "The log folder " + dir_.path() +
                                         " holds more than 32767 log files, the most one analysis can take.");
        EXPECT_EQ(Summary("files"), "0");
        EXPECT_EQ(Summary("lines"), "0");
        EXPECT_EQ(GetAnalysisState().FilesDone, 0);
        EXPECT_EQ(app_.RunExitStatus(), 1);
    }

    std::vector<std::string> paths;
    for (int i = 0; i <= kMaxInputFiles; ++i) paths.push_back(dir_.file(Name(i)));
    app_.ProcessFileList(paths);
    EXPECT_EQ(app_.State(), kStateIdle);
    EXPECT_EQ(app_.LastStatus(), "A run takes at most 32767 log files; " + paths.back() + " is one more.");
    EXPECT_EQ(Summary("files"), "0");
}

// Each registered file's index is found from its name as it was given, with no walk over the other
// files: the per-file tables of the last files are theirs.
TEST_F(EngineFileLimit, EachFileIsFoundUnderItsOwnIndex) {
    WriteLogs(dir_.path(), 0, 300);
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(app_.State(), kStateDone);
    const AnalysisData& d = Analysis();
    ASSERT_EQ(d.InputFileNames.size(), 300u);
    const int login = d.RunActionTable.Find(std::string_view("Login"));
    for (const auto& [index, name] : d.InputFileNames) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GetFileIndex(name.c_str()), index);
        EXPECT_EQ(d.ActionCountsByFile.at(index).at(login), 1);
        const std::string user = "u" + std::to_string(std::stoi(name.substr(1, 5)));
        EXPECT_EQ(d.ActionUserEvents.Events(index, login, d.UserIdTable.Find(std::string_view(user))).size(), 1u);
    }
    EXPECT_EQ(GetFileIndex("none.log"), -1);
    EXPECT_EQ(GetFileIndex(nullptr), -1);
}

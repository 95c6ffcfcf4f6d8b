// The built program's HTML report when its folder is refused: a scheduled run that saves and then
// reports into a folder that cannot be made (a path under a plain file) or is refused (its
// Images/ a symbolic link) ends with status 4 and the report folder's line, keeps its saved
// analysis, and never crashes (the charts drawn ahead while it saved are let go safely).
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

std::vector<std::string> ReportArguments(const std::string& reportFolder) {
    std::vector<std::string> args{"--scheduled", "--set", "LogFolder=" + qntest::FixturePath("../../samples/logs"),
                                  "--set", "ReportFolder=" + reportFolder};
    for (const char* s : {"SaveData=1", "CreateReport=1", "Report=1", "PColOutPut=1", "StatControlOutPut=1",
                          "IPActivityOutPut=1", "UserActivityOutPut=1", "HourlyActivityOutPut=1",
                          "OUActivityOutPut=1", "Login Details=1", "Actions=1", "Activity by IP Address=1",
                          "OU Activity=1", "Users Daily Activity=1", "CliVer=1"}) {
        args.push_back("--set");
        args.push_back(s);
    }
    return args;
}

// The names in a folder that a crash leaves (its report and dump).
std::vector<std::string> CrashFiles(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (name.find(".rpt") != std::string::npos || name.find(".dmp") != std::string::npos ||
                name.find("crash") != std::string::npos) {
                names.push_back(e->d_name);
            }
        }
        closedir(dir);
    }
    return names;
}

// The saved analyses (*.qnl) under a folder and its sub-folders.
int SavedAnalyses(const std::string& folder) {
    int count = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = folder + "/" + name;
            struct stat st {};
            if (lstat(path.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) count += SavedAnalyses(path);
            else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".qnl") == 0) ++count;
        }
        closedir(dir);
    }
    return count;
}

TEST(ReportFolderProgram, AFolderUnderAPlainFileEndsWithStatusFourEveryTime) {
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE(run);
        qntest::PrivateHome home;
        const std::string plain = home.root().file("F");
        qntest::WriteFileBytes(plain, "x\n");
        const qntest::ProgramResult r =
            qntest::RunProgramWithin(QN_PROGRAM_PATH, ReportArguments(plain + "/rep"), home.root().path(), 120);
        EXPECT_EQ(r.status, 4) << r.err;
        EXPECT_NE(r.err.find("The report folder " + plain + "/rep could not be made"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Exception"), std::string::npos) << r.err;
        EXPECT_TRUE(CrashFiles(home.stateDir()).empty()) << CrashFiles(home.stateDir()).front();
        EXPECT_EQ(SavedAnalyses(home.documentsDir()), 1);
    }
}

// A save and a report that both fail: the standard error names both, not only the last.
TEST(ReportFolderProgram, AFailedSaveAndReportAreBothNamed) {
    qntest::PrivateHome home;
    const std::string plain = home.root().file("F");
    qntest::WriteFileBytes(plain, "x\n");
    std::vector<std::string> args = ReportArguments(plain + "/rep");
    args.push_back("--set");
    args.push_back("AnalysedDataFolder=" + plain + "/data");
    const qntest::ProgramResult r = qntest::RunProgramWithin(QN_PROGRAM_PATH, args, home.root().path(), 120);
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("the folder " + plain + "/data cannot be made"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The report folder " + plain + "/rep could not be made"), std::string::npos) << r.err;
}

TEST(ReportFolderProgram, ALinkedImagesFolderIsRefusedWithStatusFour) {
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        qntest::PrivateHome home;
        const std::string report = home.root().file("rep");
        const std::string elsewhere = home.root().file("elsewhere");
        ASSERT_EQ(mkdir(report.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
        ASSERT_EQ(symlink(elsewhere.c_str(), (report + "/Images").c_str()), 0);
        const qntest::ProgramResult r =
            qntest::RunProgramWithin(QN_PROGRAM_PATH, ReportArguments(report), home.root().path(), 120);
        EXPECT_EQ(r.status, 4) << r.err;
        EXPECT_NE(r.err.find("The report folder " + report + "/Images is a symbolic link"), std::string::npos) << r.err;
        EXPECT_TRUE(CrashFiles(home.stateDir()).empty()) << CrashFiles(home.stateDir()).front();
        EXPECT_EQ(SavedAnalyses(home.documentsDir()), 1);
        // Nothing went through the link.
        EXPECT_EQ(SavedAnalyses(elsewhere), 0);
        DIR* dir = opendir(elsewhere.c_str());
        ASSERT_NE(dir, nullptr);
        int entries = 0;
        while (readdir(dir)) ++entries;
        closedir(dir);
        EXPECT_EQ(entries, 2);
    }
}

}  // namespace

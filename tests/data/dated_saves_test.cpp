// The dated copies a save keeps of the analysis it replaces: which names count as copies, the
// newest kept and the rest removed, the copy just made never removed, the settings file's number,
// and a scheduled run that saves over a folder already holding more copies than are kept.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/dated_saves.h"
#include "data/qnl_format.h"
#include "data/qnl_source.h"
#include "runtime/services/settings.h"
#include "support/test_support.h"

namespace {

std::vector<std::string> Names(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const std::string& p : paths) names.push_back(p.substr(p.rfind('/') + 1));
    return names;
}

// The bytes of a saved analysis saved under `savedName` (none when empty), as the resource
// container lays them out.
std::string SaveBytes(const std::string& savedName) {
    QnlImage image;
    image.Add(qnl::kVerh, 0, "QNLA");
    image.Add(qnl::kVers, 0, "1100");
    if (!savedName.empty()) image.Add(qnl::kSvnm, 0, savedName);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(image.Build(&bytes), 0);
    return std::string(bytes.begin(), bytes.end());
}

class DatedSaves : public ::testing::Test {
protected:
    // A dated copy the program made of Mon.qnl.
    std::string Put(const std::string& name) {
        const std::string path = tmp_.file(name);
        qntest::WriteFileBytes(path, SaveBytes("Mon.qnl"));
        return path;
    }
    std::string Target() const { return tmp_.file("Mon.qnl"); }
    qntest::TempDir tmp_;
};

TEST_F(DatedSaves, OnlyRegularDatedCopiesOfTheNameAreListedNewestFirst) {
    Put("Mon.qnl");
    Put("Mon-20240101-080000.qnl");
    Put("Mon-20240101-080000-1.qnl");
    Put("Mon-20240101-080000-12.qnl");
    Put("Mon-20231231-235959.qnl");
    Put("Mon-20240102-000000.qnl");
    // Not copies of Mon.qnl: another name's, other shapes, a link and a folder of a copy's name.
    for (const char* other : {"Monday-20240101-080000.qnl", "Mon-2024010-080000.qnl", "Mon-20240101-080000.QNL",
                              "Mon-20240101-0800001.qnl", "Mon-20240101-080000-.qnl", "Mon-20240101-080000-x.qnl",
                              "Mon-20240101T080000.qnl", "xMon-20240101-080000.qnl", "Mon-20240101-080000-0.qnl",
                              "Mon-20240101-080000-01.qnl", "Mon-20240101-080000-100000.qnl"}) {
        Put(other);
    }
    // Nor what the program did not make of this name: another folder's analysis named like a copy,
    // an analysis saved before saves were named, a note of that shape.
    qntest::WriteFileBytes(tmp_.file("Mon-20250103-000000.qnl"), SaveBytes("Mon-20250103-000000.qnl"));
    qntest::WriteFileBytes(tmp_.file("Mon-20250104-000000.qnl"), SaveBytes(""));
    qntest::WriteFileBytes(tmp_.file("Mon-20250105-000000.qnl"), "a note of mine");
    ASSERT_EQ(symlink(Target().c_str(), tmp_.file("Mon-20250101-000000.qnl").c_str()), 0);
    ASSERT_EQ(mkdir(tmp_.file("Mon-20250102-000000.qnl").c_str(), 0700), 0);
    EXPECT_EQ(Names(DatedSavesOf(Target())),
              (std::vector<std::string>{"Mon-20240102-000000.qnl", "Mon-20240101-080000-12.qnl",
                                        "Mon-20240101-080000-1.qnl", "Mon-20240101-080000.qnl",
                                        "Mon-20231231-235959.qnl"}));
}

TEST_F(DatedSaves, TheNewestAreKeptTheSpareAlwaysAndANegativeNumberKeepsAll) {
    const struct {
        int keep;
        bool spare;
        size_t left;
    } cases[] = {{30, false, 30}, {30, true, 30}, {5, false, 5}, {0, false, 0}, {0, true, 1}, {-1, false, 35},
                 {40, false, 35}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keep << " " << c.spare);
        qntest::TempDir folder;
        const std::string target = folder.file("Mon.qnl");
        qntest::WriteFileBytes(target, "saved");
        std::vector<std::string> made;
        for (int day = 1; day <= 35; ++day) {
            char name[64];
            std::snprintf(name, sizeof name, "Mon-202401%02d-120000.qnl", day);
            made.push_back(folder.file(name));
            qntest::WriteFileBytes(made.back(), SaveBytes("Mon.qnl"));
        }
        // The spare: the oldest by its name (a clock set back), still never removed.
        const std::string spare = c.spare ? made.front() : std::string();
        const std::vector<std::string> removed = PruneDatedSaves(target, c.keep, spare);
        const std::vector<std::string> left = DatedSavesOf(target);
        EXPECT_EQ(left.size(), c.left);
        EXPECT_EQ(removed.size(), 35 - c.left);
        EXPECT_TRUE(qntest::FileExists(target));
        if (c.spare) {
            EXPECT_TRUE(qntest::FileExists(spare));
        }
        // Those left are the newest and the spare (listed last: its name is the oldest).
        const size_t newest = c.spare ? left.size() - 1 : left.size();
        for (size_t i = 0; i < newest; ++i) EXPECT_EQ(left[i], made[made.size() - 1 - i]);
        if (c.spare && !left.empty()) {
            EXPECT_EQ(left.back(), spare);
        }
        for (const std::string& gone : removed) EXPECT_FALSE(qntest::FileExists(gone)) << gone;
    }
}

// A number of copies in decimal is taken; anything else is read as the default, never as none.
TEST(DatedSavesSetting, TheSettingsFileMayChangeHowManyAreKept) {
    qntest::PrivateHome home;
    ResetSettingsFileForTest();
    EXPECT_EQ(DatedSavesToKeep(), kDatedSavesKept);
    EXPECT_EQ(kDatedSavesKept, 30);
    ASSERT_EQ(system(("mkdir -p '" + home.configDir() + "'").c_str()), 0);
    const struct {
        const char* value;
        int kept;
    } cases[] = {{"7", 7},          {"0", 0},         {"-1", -1},        {"+4", 4},    {"", 30},
                 {"abc", 30},       {"0x5", 30},      {"1e3", 30},       {"5 copies", 30},
                 {"4294967296", 30}, {"2147483648", 30}, {"2147483647", 2147483647}, {"-", 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        qntest::WriteFileBytes(home.configDir() + "/QN LOG VOZEVEVA.INI",
                               std::string("[QNSetup]\r\nKeepDatedSaves=") + c.value + "\r\n");
        ResetSettingsFileForTest();
        EXPECT_EQ(DatedSavesToKeep(), c.kept);
    }
    ResetSettingsFileForTest();
}

// A copy takes the first free number after its stamp, as DatedSavesOf reads them back.
TEST_F(DatedSaves, TheNamesMadeAreTheNamesRead) {
    const std::string target = Target();
    qntest::WriteFileBytes(target, SaveBytes("Mon.qnl"));
    std::vector<std::string> made;
    for (int i = 0; i < 3; ++i) {
        made.push_back(ArchiveNameFor(target));
        ASSERT_EQ(link(target.c_str(), made.back().c_str()), 0);
    }
    EXPECT_EQ(made[1], made[0].substr(0, made[0].size() - 4) + "-1.qnl");
    EXPECT_EQ(made[2], made[0].substr(0, made[0].size() - 4) + "-2.qnl");
    EXPECT_EQ(DatedSavesOf(target), (std::vector<std::string>{made[2], made[1], made[0]}));
    EXPECT_EQ(DatedSaveName(target, 0, kMostDatedNumber).size(), DatedSaveName(target, 0, 0).size() + 6);
}

// A scheduled run that saves over an earlier save keeps it under its dated name and leaves the
// newest thirty dated copies: the two oldest of the thirty-one already there go.
TEST(DatedSavesProgram, ASaveLeavesTheNewestThirtyDatedCopies) {
    qntest::PrivateHome home;
    const std::vector<std::string> args{"--scheduled", "--set", "LogFolder=" + qntest::FixturePath("qnl/Mon"),
                                        "--set", "SaveData=1"};
    const qntest::ProgramResult first = qntest::RunProgram(QN_PROGRAM_PATH, args, home.root().path());
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string folder = home.documentsDir() + "/Quillane/ZuzIdavuzor/AnalyzedData";
    const std::string target = folder + "/Mon.qnl";
    ASSERT_TRUE(qntest::FileExists(target));
    for (int day = 1; day <= 31; ++day) {
        char name[64];
        std::snprintf(name, sizeof name, "/Mon-201901%02d-120000.qnl", day);
        qntest::WriteFileBytes(folder + name, qntest::ReadFileBytes(target));
    }
    const qntest::ProgramResult second = qntest::RunProgram(QN_PROGRAM_PATH, args, home.root().path());
    ASSERT_EQ(second.status, 0) << second.err;
    const std::vector<std::string> left = Names(DatedSavesOf(target));
    ASSERT_EQ(left.size(), 30u);
    // The copy of the first save (dated now) is the newest; the two oldest of January 2019 are gone.
    EXPECT_EQ(left.front().compare(0, 6, "Mon-20"), 0);
    EXPECT_NE(left.front().compare(0, 10, "Mon-201901"), 0) << left.front();
    EXPECT_EQ(left.back(), "Mon-20190103-120000.qnl");
    EXPECT_FALSE(qntest::FileExists(folder + "/Mon-20190101-120000.qnl"));
    EXPECT_FALSE(qntest::FileExists(folder + "/Mon-20190102-120000.qnl"));
    EXPECT_TRUE(qntest::FileExists(target));
}

}  // namespace

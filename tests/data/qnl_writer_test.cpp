// The saved-analysis writer over the Monday fixture: the file's resources in writer order, the
// stored tables, saving again beside an earlier save, and saves that must fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <regex>
#include <sys/stat.h>

#include "data/dated_saves.h"
#include "data/qnl_writer.h"
#include "qnl_test_support.h"

using namespace qnltest;

namespace {

// A Format 7 log of 4 March 2024 and a GUI login of a user with a client version.
const char kVersionsHeader[] =
    "StatsFormat\tQNSERV1\t20240304\t000000\t\tFormat=7\tDelimiter=9\tDates=Fixed\tPeriod=Daily\tIP=Y\tOU=N\t\r\n";
std::string VersionLogin(const char* user, const char* version) {
    return std::string("Login\t") + user + "\t20240304\t081500\t192.0.2.10\tGUI\tWindows\t\t\t\t" + version + "\r\n";
}

class QnlWriter : public QnlTest {};

TEST_F(QnlWriter, MondayFolderIsSavedWithItsResourcesInWriterOrder) {
    ASSERT_TRUE(Run());
    const std::string path = DataFolder() + "/Mon.qnl";
    EXPECT_EQ(Saved(), path);
    EXPECT_EQ(app_.RunExitStatus(), 0);
    EXPECT_EQ(FolderNames(DataFolder()), std::vector<std::string>{"Mon.qnl"});
    const std::string bytes = qntest::ReadFileBytes(path);
    // Every protocol switch but CIFS's starts on: each of those protocols has its table.
    EXPECT_EQ(TypesOf(bytes), (std::vector<std::string>{"Verh", "Vers", "QNgl", "QNla", "QNfn", "FNum", "QNdt", "Qten",
                                                         "Qnli", "Qnlc", "Vten", "Hten", "Pten", "Iten", "Sten", "Nten",
                                                         "Ftte", "Fite", "Lten", "Gten", "UAct", "Acti", "Actc", "QNip",
                                                         "ip2d", "FUid", "sfmk", "xcfd", "Svnm"}));
    std::string r;
    ASSERT_TRUE(Resource(path, "Verh", 0, &r));
    EXPECT_EQ(r, "QNLA");
    // The name it is saved under, by which its dated copy is known as the program's own.
    ASSERT_TRUE(Resource(path, "Svnm", 0, &r));
    EXPECT_EQ(r, "Mon.qnl");
    ASSERT_TRUE(Resource(path, "Vers", 0, &r));
    EXPECT_EQ(r, "1100");
    ASSERT_TRUE(Resource(path, "QNgl", 0, &r));
    EXPECT_EQ(r.size(), 14044u);
    ASSERT_TRUE(Resource(path, "QNla", 0, &r));
    ASSERT_EQ(r.size(), 3712u);
    int32_t files = 0;
    std::memcpy(&files, r.data() + offsetof(AnalysisState, OtherFileCount), 4);
    EXPECT_EQ(files, 2);
    EXPECT_STREQ(r.data() + offsetof(AnalysisState, SelectedFile), "All Files");
    ASSERT_TRUE(Resource(path, "QNfn", 0, &r));
    EXPECT_EQ(r.size(), 216u);
    EXPECT_STREQ(r.data() + 4, "a.log");
    EXPECT_STREQ(r.data() + 108 + 4, "b.log");
    ASSERT_TRUE(Resource(path, "FNum", 0, &r));
    EXPECT_EQ(r, "2");
    ASSERT_TRUE(Resource(path, "QNdt", 0, &r));
    EXPECT_EQ(r.size(), 5272u);
    for (const auto& [type, ids] : MapOrder(bytes)) {
        if (type == "Qten" || type == "Qnli" || type == "Qnlc" || type == "Acti") {
            EXPECT_EQ(ids, (std::vector<int>{0, 1, -1})) << type;
        }
        if (type == "xcfd") {
            EXPECT_EQ(ids, std::vector<int>{1});
        }
    }
}

TEST_F(QnlWriter, StoredTablesAreTheBuildersTexts) {
    ASSERT_TRUE(Run());
    const std::string path = Saved();
    struct Case {
        const char* type;
        int32_t id;
        const char* text;
    } cases[] = {
        {"Qten", 0, "anna\t2\r"},
        {"Qten", -1, "anna\t2\rcarl\t1\r"},
        {"Qnli", 0, "anna\t1100\ranna\t1200\r"},
        {"Qnlc", -1, "1100\t2\r1200\t1\r"},
        {"Acti", -1, "a.log\tDownload\t1\ra.log\tLogin\t3\ra.log\tLogout\t1\rb.log\tLogin\t2\r"},
    };
    for (const Case& c : cases) EXPECT_EQ(Unscrambled(path, c.type, c.id), c.text) << c.type << " " << c.id;
    std::string r;
    ASSERT_TRUE(Resource(path, "UAct", 0, &r));
    CKeyedTable actions;
    ReadNameList(r, actions);
    EXPECT_EQ(std::vector<std::string>(actions.Keys().begin(), actions.Keys().end()),
              (std::vector<std::string>{"Login", "Download", "Logout"}));
    ASSERT_TRUE(Resource(path, "Actc", 0, &r));
    std::string ints;
    for (uint32_t v : {2, 0, 3, 0, 3, 1, 1, 2, 1, 1, 1, 0, 2}) PutLE32(ints, v);
    EXPECT_EQ(r, ints);

    // The stored texts are those the builders give for the analysis in memory.
    AnalysisDataSet ds = LiveDataSet();
    const char* names[] = {"a.log", "b.log", "All Files"};
    const int32_t ids[] = {0, 1, -1};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Unscrambled(path, "Qten", ids[k]), CReportController::BuildUserLoginsTable(ds, names[k], 2, 1).value());
        EXPECT_EQ(Unscrambled(path, "Pten", ids[k]),
                  CReportController::BuildUserLoginsTable(ds, names[k], 0x20000, 6).value());
        EXPECT_EQ(Unscrambled(path, "Qnli", ids[k]), CReportController::BuildUserIdClientCounts(ds, names[k]).value());
        EXPECT_EQ(Unscrambled(path, "Qnlc", ids[k]), CReportController::BuildClientCounts(ds, names[k]).value());
        EXPECT_EQ(Unscrambled(path, "Acti", ids[k]), CReportController::BuildStatisticsTable(ds, names[k]).value());
    }
    // The save makes the All-Files tables in the same walks as the files' ones; built on their own,
    // with nothing cached, they come out the same.
    ds.side->AllFilesCache.clear();
    ds.side->FileTextCache.clear();
    EXPECT_EQ(Unscrambled(path, "Qten", -1), CReportController::BuildAllFilesFrequentUsersTable(ds, 2, 1).value());
    EXPECT_EQ(Unscrambled(path, "Pten", -1), CReportController::BuildAllFilesFrequentUsersTable(ds, 0x20000, 6).value());
    EXPECT_EQ(Unscrambled(path, "Qnli", -1), CReportController::BuildUserIdClientCounts(ds, "All Files").value());
    EXPECT_EQ(Unscrambled(path, "Qnli", 1), CReportController::BuildUserIdClientCounts(ds, "b.log").value());
}

// The client-version tables list their rows in the byte order of "<user>_<version>_<file>\r",
// version and file index as text ("10" before "9", file 10 before file 2), so that an ID going on
// with "_" falls among the rows of the ID it begins.
TEST_F(QnlWriter, ClientVersionRowsFollowTheTextOrderOfTheirKeys) {
    const std::string folder = home_.root().file("Versions");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string header = kVersionsHeader;
    const auto login = VersionLogin;
    for (int i = 0; i <= 10; ++i) {
        std::string text = header;
        if (i == 0) text += login("ann_10", "5");
        if (i == 2 || i == 10) text += login("ann", "9") + login("ann", "10");
        if (i == 10) text += login("ann_9", "1") + login("ann", "1100") + login("ann", "9");
        char name[16];
        std::snprintf(name, sizeof name, "f%02d.log", i);
        qntest::WriteFileBytes(folder + "/" + name, text);
    }
    ASSERT_TRUE(Run(AcceptanceSettings(), folder));
    const std::string path = Saved();
    EXPECT_EQ(Unscrambled(path, "Qnli", -1),
              "f10.log\tann\t10\rf02.log\tann\t10\rf00.log\tann_10\t5\rf10.log\tann\t1100\r"
              "f10.log\tann\t9\rf10.log\tann_9\t1\rf02.log\tann\t9\r");
    EXPECT_EQ(Unscrambled(path, "Qnli", 10), "ann\t10\rann\t1100\rann\t9\rann_9\t1\r");
    EXPECT_EQ(Unscrambled(path, "Qnli", 2), "ann\t10\rann\t9\r");
    EXPECT_EQ(Unscrambled(path, "Qnli", 1), "");
    EXPECT_EQ(Unscrambled(path, "Qnlc", -1), "1\t1\r10\t2\r1100\t1\r5\t1\r9\t3\r");
}

// A file's client-version table is the one its name asks for: a log named "All Files" stores the
// All-Files rows, as the builder gives them for that name.
TEST_F(QnlWriter, AFileNamedAllFilesStoresTheAllFilesClientVersions) {
    const std::string folder = home_.root().file("Named");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string header = kVersionsHeader;
    const auto login = VersionLogin;
    qntest::WriteFileBytes(folder + "/All Files", header + login("anna", "1100"));
    qntest::WriteFileBytes(folder + "/b.log", header + login("bob", "1200"));
    ASSERT_TRUE(Run(AcceptanceSettings(), folder));
    const std::string path = Saved();
    EXPECT_EQ(Unscrambled(path, "Qnli", -1), "All Files\tanna\t1100\rb.log\tbob\t1200\r");
    EXPECT_EQ(Unscrambled(path, "Qnli", 0), Unscrambled(path, "Qnli", -1));
    EXPECT_EQ(Unscrambled(path, "Qnli", 1), "bob\t1200\r");
}

TEST_F(QnlWriter, SavingAgainKeepsTheEarlierFileByItsDate) {
    ASSERT_TRUE(Run());
    const std::string path = Saved();
    const std::string first = qntest::ReadFileBytes(path);
    std::vector<std::string> settings = AcceptanceSettings();
    settings.push_back("Pop=0");
    settings.push_back("SaveStatControl=0");
    ASSERT_TRUE(Run(settings));
    EXPECT_EQ(Saved(), path);
    const std::vector<std::string> names = FolderNames(DataFolder());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], "Mon.qnl");
    EXPECT_TRUE(std::regex_match(names[0], std::regex("Mon-[0-9]{8}-[0-9]{6}\\.qnl"))) << names[0];
    EXPECT_EQ(qntest::ReadFileBytes(DataFolder() + "/" + names[0]), first);
    const std::vector<std::string> types = TypesOf(qntest::ReadFileBytes(path));
    for (const char* gone : {"Pten", "Acti", "Actc"}) {
        EXPECT_EQ(std::find(types.begin(), types.end(), gone), types.end()) << gone;
    }
    // The action names stay: the users' events, saved still, name their actions by them.
    EXPECT_EQ(std::count(types.begin(), types.end(), "UAct"), 1);
    // A third save takes the next free name when the dated one is taken.
    EXPECT_NE(ArchiveNameFor(path), DataFolder() + "/" + names[0]);
}

TEST_F(QnlWriter, ATextFileOfThatNameStaysAndTheSaveFails) {
    ASSERT_TRUE(EnsureAnalysedDataFolder());
    const std::string path = DataFolder() + "/Mon.qnl";
    qntest::WriteFileBytes(path, "not a saved analysis\n");
    ASSERT_TRUE(Run());
    EXPECT_EQ(qntest::ReadFileBytes(path), "not a saved analysis\n");
    EXPECT_EQ(FolderNames(DataFolder()), std::vector<std::string>{"Mon.qnl"});
    EXPECT_EQ(Saved(), "none");
    EXPECT_EQ(app_.RunExitStatus(), 4);
}

TEST_F(QnlWriter, DocumentsAsAFileFailsTheSaveOnce) {
    rmdir(home_.documentsDir().c_str());
    qntest::WriteFileBytes(home_.documentsDir(), "a file");
    ASSERT_EQ(qntest::ReadFileBytes(home_.documentsDir()), "a file");
    ASSERT_TRUE(Run());
    EXPECT_EQ(app_.State(), kStateDone);
    EXPECT_EQ(Saved(), "none");
    EXPECT_EQ(app_.RunExitStatus(), 4);
    const auto& history = app_.StatusHistory();
    EXPECT_EQ(std::count(history.begin(), history.end(), "File Not Saved."), 1);
    const auto& trace = app_.StateTrace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), kStateSaving), 1);
}

TEST_F(QnlWriter, ProgressFollowsTheSteps) {
    std::vector<std::string> settings = AcceptanceSettings();
    for (const char* s : {"Smtp=1", "Nntp=1", "Cifs=1", "Finger=1", "Ldap=1", "Gateway Activity=1"}) settings.push_back(s);
    ASSERT_TRUE(Run(settings));
    // With every protocol on, step 15 has a call of its own.
    EXPECT_FALSE(display_.CallsStartingWith("progress main 50/100").empty());
    EXPECT_FALSE(display_.CallsStartingWith("progress main 96/100").empty());
    // With SMTP and NNTP off, the switched-off steps 11 and 12 pass within the call of step 11.
    settings = AcceptanceSettings();
    for (const char* s : {"Smtp=0", "Nntp=0"}) settings.push_back(s);
    ASSERT_TRUE(Run(settings));
    EXPECT_FALSE(display_.CallsStartingWith("progress main 36/100").empty());
    EXPECT_TRUE(display_.CallsStartingWith("progress main 40/100").empty());
}

TEST_F(QnlWriter, OneFileWritesNoAllFilesTables) {
    qntest::TempDir logs;
    qntest::WriteFileBytes(logs.file("a.log"), qntest::ReadFileBytes(MonFolder() + "/a.log"));
    ASSERT_TRUE(Run(AcceptanceSettings(), logs.path()));
    const std::string bytes = qntest::ReadFileBytes(Saved());
    for (const auto& [type, ids] : MapOrder(bytes)) {
        EXPECT_EQ(std::find(ids.begin(), ids.end(), -1), ids.end()) << type;
    }
    std::string r;
    ASSERT_TRUE(Resource(Saved(), "QNla", 0, &r));
    EXPECT_STRNE(r.data() + offsetof(AnalysisState, SelectedFile), "All Files");
}

TEST(QnlFileName, ByRunMode) {
    AnalysisDataSet ds = LiveDataSet();
    Preferences saved = *ds.prefs;
    const AnalysisState savedState = *ds.state;
    ds.prefs->SetText(pref::LogFolder, "/logs/Mon");
    ds.prefs->SetByte(pref::FolderMode, 1);
    ds.state->RunMode = 0;
    EXPECT_EQ(MakeAnalysedDataFileName(ds), "Mon.qnl");
    ds.prefs->SetText(pref::LogFolder, "/logs/Mon/");
    EXPECT_EQ(MakeAnalysedDataFileName(ds), "Mon.qnl");
    ds.prefs->SetByte(pref::FolderMode, 0);
    EXPECT_EQ(MakeAnalysedDataFileName(ds), "");
    ds.state->RunMode = 1;
    ds.fileAnalyses->clear();
    FileAnalysis record{};
    std::strcpy(record.Name, "stats.txt");
    ds.fileAnalyses->push_back(record);
    for (const char* n : {"stats.txt", "b.txt", "c.txt", "d.txt"}) (*ds.inputFiles)[n] = InputFile();
    EXPECT_EQ(MakeAnalysedDataFileName(ds), "stats(+4).qnl");
    ds.state->RunMode = 2;
    std::strcpy(record.Name, "last.one.log");
    ds.fileAnalyses->push_back(record);
    EXPECT_EQ(MakeAnalysedDataFileName(ds), "last.qnl");
    ds.state->RunMode = 3;
    EXPECT_EQ(MakeAnalysedDataFileName(ds), "");
    ds.fileAnalyses->clear();
    ds.inputFiles->clear();
    *ds.prefs = saved;
    *ds.state = savedState;
}

}  // namespace

namespace {

TEST(QnlImage, AResourceStartingBeyondTheOffsetLimitDoesNotFit) {
    QnlImage image;
    image.Add(MakeFourCC("Verh"), 0, "QNLA");
    image.Add(MakeFourCC("FUid"), 0, std::string(0xFFFFFF - 8, 'x'));
    EXPECT_TRUE(image.Fits());  // starts at 8: a resource may end beyond the limit
    image.Add(MakeFourCC("xcfd"), 1, std::string());
    EXPECT_FALSE(image.Fits());
    std::vector<uint8_t> bytes;
    EXPECT_EQ(image.Build(&bytes), 4704);
}

// The image is laid out as the resource container's own writer lays out a new container:
// resources of interleaved types, empty ones, negative ids; pieces and one array agree.
TEST(QnlImage, IsLaidOutAsTheContainerWriterLaysANewContainer) {
    QnlImage image;
    std::vector<std::pair<FourCC, std::pair<int16_t, std::string>>> added = {
        {MakeFourCC("Verh"), {0, "QNLA"}},  {MakeFourCC("Qten"), {0, "anna\t2\r"}},
        {MakeFourCC("Qnli"), {0, ""}},      {MakeFourCC("Qten"), {1, std::string(300, 'b')}},
        {MakeFourCC("Qnli"), {1, "x"}},     {MakeFourCC("Qten"), {-1, "all"}},
        {MakeFourCC("xcfd"), {1, ""}},      {MakeFourCC("Qnli"), {-1, std::string(70000, 'z')}},
    };
    RezMap map;
    for (size_t i = 0; i < added.size(); ++i) {
        image.Add(added[i].first, added[i].second.first, added[i].second.second);
        RezTypeEntry* type = map.FindType(added[i].first);
        if (!type) {
            map.types.push_back(RezTypeEntry{added[i].first, {}});
            type = &map.types.back();
        }
        RezRef ref;
        ref.id = added[i].second.first;
        ref.changed = true;
        ref.cache = static_cast<uint32_t>(i);
        type->refs.push_back(ref);
    }
    std::vector<uint8_t> expected;
    std::vector<uint32_t> offsets;
    ASSERT_EQ(BuildRezImage(map, nullptr,
                            [&](const RezRef& ref, std::vector<uint8_t>* bytes) {
                                const std::string& b = added[ref.cache].second.second;
                                bytes->assign(b.begin(), b.end());
                                return true;
                            },
                            &expected, &offsets),
              0);
    std::vector<uint8_t> built;
    ASSERT_EQ(image.Build(&built), 0);
    EXPECT_EQ(built, expected);
    std::vector<std::string_view> pieces;
    std::string fixed;
    ASSERT_EQ(image.Pieces(&pieces, &fixed), 0);
    std::string joined;
    for (std::string_view piece : pieces) joined += piece;
    EXPECT_EQ(joined, std::string(expected.begin(), expected.end()));
    // And it reads back.
    QnlSource source;
    ASSERT_EQ(source.OpenMemory(built.data(), built.size()), 0);
    std::string bytes;
    ASSERT_TRUE(source.Get(MakeFourCC("Qnli"), -1, &bytes));
    EXPECT_EQ(bytes, std::string(70000, 'z'));
}

}  // namespace

namespace {

// The container lists some 5,440 tables at most, up to 16 for each log file: a run of 3,000 small
// logs is not saved, and the reason names the real limit rather than a size.
TEST(QnlWriterProgram, ASaveOfTooManyLogFilesNamesTheLimit) {
    qntest::PrivateHome home;
    const std::string logs = home.root().file("many");
    ASSERT_EQ(mkdir(logs.c_str(), 0755), 0);
    const std::string log = qntest::ReadFileBytes(qntest::FixturePath("qnl/Mon/a.log"));
    for (int i = 0; i < 3000; ++i) qntest::WriteFileBytes(logs + "/" + std::to_string(10000 + i) + ".log", log);
    const std::vector<std::string> args{"--scheduled", "--set", "LogFolder=" + logs, "--set", "SaveData=1",
                                        "--set", "CliVer=1"};
    const qntest::ProgramResult run = qntest::RunProgram(QN_PROGRAM_PATH, args, home.root().path());
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_NE(run.err.find("File Not Saved."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the analysis of 3000 log files has more tables than one saved analysis can hold (at most 5437"),
              std::string::npos)
        << run.err;
}

}  // namespace

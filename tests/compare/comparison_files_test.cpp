// The comparison's files: which files are taken, the sides they go to, the load of both through
// states 15 to 17, reset and swap, and the table tool over two analyses saved by the program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "compare/comparison_files.h"
#include "compare/comparison_values.h"
#include "core/analysis_records.h"
#include "core/run_display.h"
#include "core/vozeveva_app.h"
#include "data/analysis_session.h"
#include "data/qnl_source.h"
#include "saved_analyses.h"
#include "support/test_support.h"

namespace {

using SavedAnalyses = comparisontest::SavedAnalyses<>;
using ComparisonDataSets = SavedAnalyses;

// A container holding just the version resources.
std::string VersionFile(const std::string& header, const std::string& version) {
    // Only the two version resources go in, so the header and version strings given are what
    // decide whether the file is taken.
    QnlImage image;
    std::string h = header, v = version;
    // Both strings are padded with NUL bytes to a fixed 50 bytes; a longer one would be cut to 50.
    h.resize(50, '\0');
    v.resize(50, '\0');
    image.Add(MakeFourCC("Verh"), 0, h);
    image.Add(MakeFourCC("Vers"), 0, v);
    std::vector<uint8_t> bytes;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // has to return a string.
    EXPECT_EQ(image.Build(&bytes), 0);
    return std::string(bytes.begin(), bytes.end());
}

// Each refused case that VersionFile builds breaks one condition and keeps the others: "x.QNL" has
// the bytes of "ok.qnl" and differs in the case of its extension, "old.qnl" is one below the
// lowest version, and "other.qnl" has a high version under a wrong header.
TEST_F(ComparisonDataSets, OnlyQnlFilesOfVersion1100AndAboveAreTaken) {
    qntest::TempDir tmp;
    const std::string real = qntest::ReadFileBytes(*mon_);
    // The cut case takes the first 100 bytes, so the saved file must be longer than that or the
    // cut would leave it whole.
    ASSERT_GT(real.size(), 100u);
    // The length of 16 has to be given because the literal holds NUL bytes: without it the string
    // would end after the first 8.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    struct Case {
        const char* name;
        std::string bytes;
        bool taken;
    } cases[] = {
        {"ok.qnl", VersionFile("QNLA", "1100"), true},
        {"x.QNL", VersionFile("QNLA", "1100"), false},
        {"old.qnl", VersionFile("QNLA", "1099"), false},
        {"other.qnl", VersionFile("QNLB", "9000"), false},
        {"noextension", VersionFile("QNLA", "1100"), false},
        {"cut.qnl", real.substr(0, 100), false},
        {".qnl", png, false},
        {"real.qnl", real, true},
    };
    for (const Case& c : cases) {
        const std::string path = tmp.file(c.name);
        qntest::WriteFileBytes(path, c.bytes);
        EXPECT_EQ(OpenComparisonFile(path) != nullptr, c.taken) << c.name;
    }
    // A container without 'Verh' is told apart, so that its user can be warned.
    QnlImage bare;
    // Version 2000 would be high enough, so the refusal below comes from the missing header.
    bare.Add(MakeFourCC("Vers"), 0, "2000");
    std::vector<uint8_t> bytes;
    ASSERT_EQ(bare.Build(&bytes), 0);
    qntest::WriteFileBytes(tmp.file("bare.qnl"), std::string(bytes.begin(), bytes.end()));
    // Starts as false, so a true afterwards can only have been set by the call.
    bool noHeader = false;
    EXPECT_EQ(OpenComparisonFile(tmp.file("bare.qnl"), &noHeader), nullptr);
    EXPECT_TRUE(noHeader);
}

TEST_F(ComparisonDataSets, DropsFillTheLeftSideFirstAndBoxesChooseTheirSide) {
    ResetComparisonSets();
    // Box 0 stands for a drop that names no side: it gets the left side while that is free, then
    // the right, and the left again once both are chosen.
    EXPECT_EQ(ComparisonSideForBox(0), kLeftSide);
    AssignComparisonSide(kLeftSide, OpenComparisonFile(*mon_), *mon_);
    EXPECT_EQ(ComparisonSideForBox(0), kRightSide);
    // A box with a side of its own wins over the filling order: the left side is given although it
    // is taken and the right is still free.
    EXPECT_EQ(ComparisonSideForBox(2115), kLeftSide);
    AssignComparisonSide(kRightSide, OpenComparisonFile(*tue_), *tue_);
    // With both sides chosen, the next drop without a side would replace the left one.
    EXPECT_EQ(ComparisonSideForBox(0), kLeftSide);
    EXPECT_EQ(ComparisonSideForBox(1081), kRightSide);
    EXPECT_TRUE(IsComparisonSideChosen(kLeftSide) && IsComparisonSideChosen(kRightSide));
    ResetComparisonSets();
    EXPECT_FALSE(IsComparisonSideChosen(kLeftSide) || IsComparisonSideChosen(kRightSide));
    EXPECT_TRUE(GetComparisonFile(kLeftSide).path.empty());
}

// Runs the load step by step through the application's state machine, then checks what a swap
// moves, what it leaves in place and what a reset clears.
TEST_F(ComparisonDataSets, BothSidesLoadRightFirstThenLeftAndSwapMovesNamesAndCounts) {
    CVozevevaApp app;
    CHeadlessRunDisplay display;
    PrepareSession(app, display, {});
    // A copy by value, taken before the load, so that the byte comparison further down can show
    // that loading two saved analyses left the live settings alone.
    const Preferences live = GetPreferences();
    ResetComparisonSets();
    AssignComparisonSide(kLeftSide, OpenComparisonFile(*mon_), *mon_);
    AssignComparisonSide(kRightSide, OpenComparisonFile(*tue_), *tue_);
    InstallComparisonEngine();
    ASSERT_TRUE(StartComparisonLoad(app));
    // 15, 16 ... (the right side), 15, 16 ... (the left side), 17, 7.
    std::vector<int> trace{app.State()};
    // The limit of 1000 steps ends the loop if the load never finishes; the test then fails on its
    // checks instead of hanging.
    for (int i = 0; i < 1000 && app.HasRunWork(); ++i) {
        app.RunStep();
        // Only changes are recorded, so a state that lasts for several steps appears once and the
        // trace doesn't depend on how many steps a load takes.
        if (app.State() != trace.back()) trace.push_back(app.State());
    }
    EXPECT_EQ(trace, (std::vector<int>{15, 16, 15, 16, 17, 7}));
    // These references are bound to the two bundles for the rest of the test. The swap and the
    // reset work on the bundles' contents, so `left` and `right` show the new contents without
    // being fetched again.
    AnalysisDataSet& left = GetComparisonDataSet(kLeftSide).Bundle();
    AnalysisDataSet& right = GetComparisonDataSet(kRightSide).Bundle();
    EXPECT_EQ(AnalysisRowCounts(*left.state), (std::array<int32_t, 12>{3, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(AnalysisRowCounts(*right.state), (std::array<int32_t, 12>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ComparisonSideName(kLeftSide), "All Files");
    EXPECT_EQ(ComparisonSideName(kRightSide), "c.log");
    // If neither side had samples, the size checks after the swap would hold without proving
    // anything.
    ASSERT_FALSE(right.perfSamples->empty());
    const size_t leftSamples = left.perfSamples->size(), rightSamples = right.perfSamples->size();
    // The live settings are not the sides' settings.
    EXPECT_EQ(std::memcmp(GetPreferences().bytes, live.bytes, kPreferencesSize), 0);
    // The raw pointers are kept to compare identity: the swap has to hand over the same open
    // sources, not open the files again.
    const QnlSource* leftSource = GetComparisonFile(kLeftSide).source.get();
    const QnlSource* rightSource = GetComparisonFile(kRightSide).source.get();
    SwapComparisonSets();
    EXPECT_EQ(GetComparisonFile(kLeftSide).source.get(), rightSource);
    EXPECT_EQ(GetComparisonFile(kRightSide).source.get(), leftSource);
    // The first count was 3 on the left and 1 on the right before the swap, so 1 here means the
    // right side's counts have arrived.
    EXPECT_EQ(AnalysisRowCounts(*left.state)[0], 1);
    EXPECT_EQ(ComparisonSideName(kLeftSide), "c.log");
    EXPECT_EQ(GetComparisonFile(kLeftSide).path, *tue_);
    // The right side now lists the two logs of the analysis that was loaded on the left.
    EXPECT_EQ(BuildPerFileChoiceList(right), "All Files =0;a.log=1;b.log=2;");
    // The samples stay with the side they were loaded for.
    EXPECT_EQ(right.perfSamples->size(), rightSamples);
    EXPECT_EQ(left.perfSamples->size(), leftSamples);
    ResetComparisonSets();
    // Read through the reference taken before the swap, which shows that the reset empties the
    // bundle in place.
    EXPECT_EQ(AnalysisRowCounts(*left.state)[0], 0);
    EXPECT_TRUE(right.fileAnalyses->empty());
}

TEST_F(ComparisonDataSets, TheTableToolComparesTwoSavedAnalyses) {
    // Puts both analyses before the operation's own arguments. The order matters: the first file
    // loaded becomes the left side and the second the right.
    auto tool = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--load", *mon_, "--load", *tue_});
        return qntest::RunProgram(QN_REPORT_TABLE_PATH, args, home_->root().path());
    };
    const qntest::ProgramResult rows = tool({"ShowSummaryRows"});
    ASSERT_EQ(rows.status, 0) << rows.err;
    // Columns two to five are left, right, right minus left, and that difference as a percentage
    // of the right count: 3 and 1 give -2 and -200%. Where the right count is 0 the percentage is
    // 0%, as in the HTTP row with 1 and 0. The text is cut before the IMAP4 row, so later rows are
    // not compared.
    EXPECT_EQ(rows.out.substr(0, rows.out.find("IMAP4")),
              "Quillane\t3\t1\t-2\t-200%\tred\t15026\t1\nHTTP\t1\t0\t-1\t0%\tred\t15026\t0\n"
              "Voice\t0\t0\t0\t0%\tred\t0\t0\nPOP3\t1\t0\t-1\t0%\tred\t15026\t0\n");
    const qntest::ProgramResult users = tool({"BuildComparisonListTable", "13500"});
    ASSERT_EQ(users.status, 0) << users.err;
    // Users are matched by name: anna, bob and carl occur only on the left, so their second cell
    // is empty, and dave only on the right, so his first is.
    EXPECT_EQ(users.out, "anna\t\nbob\t\ncarl\t\n\tdave\n");
    const qntest::ProgramResult perf = tool({"ShowPerformanceValues", "right", "All Files"});
    ASSERT_EQ(perf.status, 0) << perf.err;
    EXPECT_EQ(perf.out.substr(0, perf.out.find('\n')), "Network Connections\t12\t12");
    // A batch loads both once and prints each operation's table after its number, as alone.
    const std::string batch = home_->root().file("comparison-batch.txt");
    // One operation to a line, with its arguments separated by tabs.
    qntest::WriteFileBytes(batch, "BuildComparisonListTable\t13500\nShowPerformanceValues\tright\tAll Files\n");
    const qntest::ProgramResult both = tool({"--batch", batch});
    ASSERT_EQ(both.status, 0) << both.err;
    // Built from the output of the two single runs, so a batch operation that picked up something
    // from the one before it would show here.
    EXPECT_EQ(both.out, "== 1 table\n" + users.out + "== 2 table\n" + perf.out);
    qntest::WriteFileBytes(batch, "ShowSummaryRows\nShowPerformanceValues\tmiddle\tAll Files\n");
    const qntest::ProgramResult wrong = tool({"--batch", batch});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("line 2: not a side (left or right): middle"), std::string::npos) << wrong.err;
    // A refused file names itself; a side that is no side is a usage error.
    const qntest::ProgramResult refused =
        qntest::RunProgram(QN_REPORT_TABLE_PATH, {"--load", *mon_, "--load", *mon_ + ".missing", "ShowSummaryRows"},
                           home_->root().path());
    // Status 2 is for a file that can't be loaded, and status 1 for a wrong argument such as the
    // side "middle" below.
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("Wrong File Format..."), std::string::npos) << refused.err;
    EXPECT_EQ(tool({"BuildPerFileChoiceList", "middle"}).status, 1);
}

}  // namespace

// The generator's other kinds, each read by the analyser's reader of its kind without a skipped
// line; the web requests are the same in both web formats.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/reader_tables.h"
#include "core/vozeveva_app.h"
#include "loggen/log_generator.h"
#include "support/test_support.h"

namespace {

// Collects the whole log in memory. AppendNextLine adds one line, with its line end, to what out
// already holds and returns false when the log is finished, so the loop needs no body.
std::string Generate(const LogGenOptions& options) {
    CLogGenerator generator(options);
    std::string out;
    while (generator.AppendNextLine(out)) {
    }
    return out;
}

struct KindCase {
    LogKind kind;
    bool variable;
    const char* key;  // a summary key that the file must make non-zero
};

// Preferences, engine hooks and analysis state are shared by the whole process, so the fixture
// resets them both before and after each case; otherwise one kind's results could leak into the
// next summary.
class GeneratedKinds : public ::testing::TestWithParam<KindCase> {
protected:
    void SetUp() override {
        // Zeroing first means that any byte InitPreferences does not write is 0 rather than a
        // value left by an earlier test. The single settings must follow it, or the defaults could
        // overwrite them.
        std::memset(GetPreferences().bytes, 0, kPreferencesSize);
        InitPreferences(GetPreferences(), 0);
        for (size_t offset : {pref::Performance, pref::Conference, pref::Folder, pref::Document, pref::ActivityByIp,
                              pref::OuActivity}) {
            GetPreferences().SetInt(offset, 1);
        }
        GetPreferences().SetInt(pref::Loadiptocountry, 0);
        // The hooks are emptied before the readers' hooks are installed; the other order would
        // wipe out the readers' own.
        SetEngineHooks(EngineHooks{});
        InstallReaderHooks();
        app_.SetRunDisplay(&display_);
    }
    void TearDown() override {
        SetEngineHooks(EngineHooks{});
        app_.ClearAnalysisTables();
        ClearAnalysisState(GetAnalysisState(), GetProcessingState());
        InitAnalysisStateFields(GetAnalysisState());
        std::memset(GetPreferences().bytes, 0, kPreferencesSize);
        InitPreferences(GetPreferences(), 0);
    }
    qntest::TempDir dir_;
    // Declared before app_, so it is destroyed after it and the pointer given to SetRunDisplay
    // outlives the application.
    CRecordingRunDisplay display_;
    CVozevevaApp app_;
};

}  // namespace

TEST_P(GeneratedKinds, AreReadWithoutASkippedLine) {
    const KindCase& c = GetParam();
    LogGenOptions o;
    o.kind = c.kind;
    o.seed = 5;
    o.lines = 3000;
    o.users = 50;
    o.addresses = 40;
    o.variableDates = c.variable;
    o.crlf = false;
    qntest::WriteFileBytes(dir_.file("a.log"), Generate(o));
    app_.StartFolderRun(dir_.path());
    // The run advances only through RunStep. The limit of 10000 steps turns a run that never
    // finishes into a failed state check below instead of a hang.
    for (int i = 0; i < 10000 && app_.HasRunWork(); ++i) app_.RunStep();
    const RunSummary s = app_.BuildRunSummary();
    EXPECT_EQ(s.Value("state"), "7") << s.Format();
    EXPECT_EQ(s.Value("files"), "1");
    EXPECT_EQ(s.Value("lines.skipped"), "0") << s.Format();
    // Values are text, so this check alone would also accept an empty one; the next line rules
    // that out.
    EXPECT_NE(s.Value(c.key), "0") << s.Format();
    EXPECT_NE(s.Value(c.key), "") << c.key;
}

// The first and third rows generate identical logs and differ only in the key checked, as a case
// holds a single key.
INSTANTIATE_TEST_SUITE_P(Kinds, GeneratedKinds,
                         ::testing::Values(KindCase{LogKind::kFormat8, false, "sessions.seconds"},
                                           KindCase{LogKind::kFormat8, true, "containers.opens"},
                                           KindCase{LogKind::kFormat8, false, "perf.samples"},
                                           KindCase{LogKind::kDiskUse, false, "diskuse.records"},
                                           KindCase{LogKind::kVoice, false, "calls.outbound"},
                                           KindCase{LogKind::kWeb, false, "web.pages"}));

// Only the kind changes between the two calls, so seed and counts are the same and line n of one
// log must match line n of the other.
TEST(GeneratedWeb, BothFormatsCarryTheSameRequests) {
    LogGenOptions o;
    o.kind = LogKind::kWeb;
    o.lines = 500;
    o.crlf = false;
    const std::string ours = Generate(o);
    o.kind = LogKind::kWebCombined;
    const std::string combined = Generate(o);
    size_t a = 0, b = 0;
    int lines = 0;
    while (a < ours.size() && b < combined.size()) {
        const std::string x = ours.substr(a, ours.find('\n', a) - a), y = combined.substr(b, combined.find('\n', b) - b);
        // The two formats have lines of different lengths, so each text keeps its own offset; the
        // 1 skips the newline.
        a += x.size() + 1;
        b += y.size() + 1;
        ++lines;
        // Host, method and URL in both.
        const std::string host = x.substr(x.find("] ") + 2, x.find('\t') - x.find("] ") - 2);
        // rfind with position 0 is a test for a prefix: it matches only at the start of the line.
        EXPECT_EQ(y.rfind(host + " - - [", 0), 0u) << y;
        size_t t1 = x.find('\t'), t2 = x.find('\t', t1 + 1), t3 = x.find('\t', t2 + 1), t4 = x.find('\t', t3 + 1),
               t5 = x.find('\t', t4 + 1);
        // The method is the third tab-separated field and the URL the fifth, hence the text
        // between t2 and t3 and between t4 and t5.
        const std::string method = x.substr(t2 + 1, t3 - t2 - 1), url = x.substr(t4 + 1, t5 - t4 - 1);
        EXPECT_NE(y.find("\"" + method + " " + url + " HTTP/1.1\""), std::string::npos) << y;
    }
    EXPECT_EQ(lines, 500);
    // The loop stops at the end of the shorter text, so both offsets are checked. A missing final
    // newline would also show here, as the offset would pass the end by one.
    EXPECT_EQ(a, ours.size());
    EXPECT_EQ(b, combined.size());
}

TEST(GeneratedKindNames, RoundTrip) {
    for (LogKind k : {LogKind::kFormat7, LogKind::kFormat8, LogKind::kDiskUse, LogKind::kVoice, LogKind::kWeb,
                      LogKind::kWebCombined}) {
        LogKind back = LogKind::kFormat7;
        ASSERT_TRUE(LogKindOfName(LogKindName(k), &back));
        EXPECT_EQ(back, k);
    }
    LogKind unused;
    EXPECT_FALSE(LogKindOfName("format9", &unused));
    EXPECT_FALSE(LogKindOfName(nullptr, &unused));
}

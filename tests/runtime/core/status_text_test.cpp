// Status texts and messages, and the ring of recent debug lines.
#include "runtime/status_text.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/recent_messages.h"
#include "runtime/resource_hooks.h"

namespace {

// Checks how status codes become messages and how recent debug lines are kept. FakeLists stands in
// for the string resources through a hook: code 6001 arrives as list 600, index 1, and 6006 as
// index 6, whose 300 characters test the length limit. The messages are built from text, detail
// and codes, either directly or through the report hook. The ring of recent lines is process-wide,
// so its tests clear it first.
bool FakeLists(int16_t listId, int index, std::string* out) {
    if (listId == 600 && index == 1) {
        *out = "Out of Memory.";
        return true;
    }
    if (listId == 600 && index == 6) {
        *out = std::string(300, 'L');
        return true;
    }
    return false;
}

class StatusTexts : public ::testing::Test {
protected:
    void SetUp() override {
        ResourceHooks hooks;
        hooks.getListString = &FakeLists;
        previous_ = SetResourceHooks(hooks);
    }
    void TearDown() override { SetResourceHooks(previous_); }
    static std::string Build(bool oneLine, int a, int b, const char* detail) {
        Str255 out;
        BuildStatusMessage(oneLine, a, b, detail, out);
        return PStrToString(out);
    }
    ResourceHooks previous_;
};

TEST_F(StatusTexts, TextOfACode) {
    Str255 out;
    FormatStatusText(6001, out);
    EXPECT_EQ(PStrToString(out), "Out of Memory.");
    FormatStatusText(4101, out);
    // A code without a list entry gives an empty string, not an error text.
    EXPECT_EQ(out[0], 0);
}

TEST_F(StatusTexts, Messages) {
    EXPECT_EQ(Build(true, 6001, 0, "x"), "Out of Memory. x [6001]");
    EXPECT_EQ(Build(true, 0, 0, "d"), "d");
    // The separators stay when the parts are empty: a missing text and an empty detail still leave
    // two blanks before the codes.
    EXPECT_EQ(Build(true, 4101, 4105, ""), "  [4101:4105]");
    // With a first code of 0 just the second one is shown, with neither a colon nor a zero.
    EXPECT_EQ(Build(true, 0, 4105, nullptr), " [4105]");
    EXPECT_EQ(Build(false, 6001, 0, "x"), "Out of Memory.\n\nx\n\n[6001]");
}

TEST_F(StatusTexts, MessagesStopAt255Characters) {
    std::string message = Build(true, 6006, 0, "detail");
    EXPECT_EQ(message.size(), 255u);
    // The text alone fills the 255 characters, so both the detail and the code are lost.
    EXPECT_EQ(message, std::string(255, 'L'));
}

TEST_F(StatusTexts, LengthPrefixedDetail) {
    Str255 detail, out;
    StringToPStr("disk", detail);
    ShowStatusMessage(true, 6001, 0, detail, out);
    EXPECT_EQ(PStrToString(out), "Out of Memory. disk [6001]");
}

std::string gReported;
void CatchReport(ConstStringPtr message) { gReported = PStrToString(message); }

TEST_F(StatusTexts, ReportGoesToTheHook) {
    SetStatusReportHook(&CatchReport);
    ReportStatus(6001, 0, 0, "file %d", 3);
    SetStatusReportHook(nullptr);
    EXPECT_EQ(gReported, "Out of Memory. file 3 [6001]");
}

TEST(RecentMessages, LinesAreKeptWhenEnded) {
    ClearRecentMessages();
    SetRecentMessageRecording(true);
    RecordRecentMessage("one\ntwo\nthr");
    // "thr" has no line end yet, so it is not counted; the next call completes it to "three".
    EXPECT_EQ(GetKeptLineCount(), 2u);
    EXPECT_STREQ(GetRecentLine(0), "one");
    EXPECT_STREQ(GetRecentLine(1), "two");
    EXPECT_EQ(GetRecentLine(2), nullptr);
    RecordRecentMessage("ee\n");
    EXPECT_STREQ(GetRecentLine(2), "three");
    char out[4];
    // The limit of 3 leaves out the terminating zero, which is why the buffer has four bytes.
    EXPECT_EQ(GetRecentLineText(2, out, 3), 1);
    EXPECT_STREQ(out, "thr");
    for (int i = 0; i < 300; ++i) RecordRecentMessage("x\n");
    EXPECT_EQ(GetKeptLineCount(), 250u);
    // Line numbers keep counting as old lines drop out: 3 + 300 = 303 lines, of which the last 250
    // are numbers 53 to 302.
    EXPECT_EQ(GetFirstKeptLineNumber(), 53u);
    EXPECT_EQ(GetRecentLine(52), nullptr);
    // Recording is switched off again because the next test expects it to be off.
    SetRecentMessageRecording(false);
    ClearRecentMessages();
}

TEST(RecentMessages, OffByDefault) {
    ClearRecentMessages();
    RecordRecentMessage("line\n");
    EXPECT_EQ(GetKeptLineCount(), 0u);
}

}  // namespace

// The openers' policies on a test window kind: bring to the front, replace (the old window waits
// for command 8000), two replacements before 8000, kinds the program does not have yet, and the
// windows a new analysis closes.
#include "controller_fixture.h"

#include <functional>

#include "core/app_windows.h"

namespace {

using controllertest::ControllerTest;

class ReportRegistryPolicy : public ControllerTest {};

TEST_F(ReportRegistryPolicy, ReopeningWithoutReplaceKeepsTheSameWindow) {
    UseTestKind(ReportKind::Http);
    EXPECT_EQ(CReportWindows::OpenHttpReport("a.log", 0), 1);
    CReportWindow* first = GetReportKindWindow(ReportKind::Http);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetHttpWindow(), first);
    EXPECT_EQ(CReportWindows::OpenHttpReport("b.log", 0), 1);
    // Pending commands are delivered here, so the zero count of command 8000 below means that none
    // was sent, not that one is still waiting.
    Idle();
    EXPECT_EQ(GetReportKindWindow(ReportKind::Http), first);
    // The view list still holds only a.log: without replacing, the second call brings the window
    // forward and does not show b.log in it.
    EXPECT_EQ(static_cast<controllertest::TestKindWindow*>(first)->views, std::vector<std::string>{"a.log"});
    EXPECT_EQ(testApp_->commands8000, 0);
}

TEST_F(ReportRegistryPolicy, ReplacingLeavesTheOldWindowUntilCommand8000) {
    UseTestKind(ReportKind::Http);
    CReportWindows::OpenHttpReport("a.log", 0);
    // A reference with a serial is kept instead of the pointer, because the window is destroyed
    // later. The serial also tells the two windows apart if the new one should get the same
    // address.
    const HandlerRef old = MakeHandlerRef(GetReportKindWindow(ReportKind::Http));
    CReportWindows::OpenHttpReport("b.log", 1);
    CReportWindow* now = GetReportKindWindow(ReportKind::Http);
    ASSERT_NE(now, nullptr);
    EXPECT_NE(MakeHandlerRef(now).serial, old.serial);
    EXPECT_NE(ResolveHandlerRef(old), nullptr);  // still on screen
    // The replaced window waits without being entered in PendingDispose.
    EXPECT_EQ(GetAnalysisState().PendingDispose, 0u);
    Idle();
    EXPECT_EQ(testApp_->commands8000, 1);
    EXPECT_EQ(ResolveHandlerRef(old), nullptr);
    EXPECT_EQ(GetReportKindWindow(ReportKind::Http), now);
}

TEST_F(ReportRegistryPolicy, TwoReplacementsBefore8000LeaveOneWindow) {
    UseTestKind(ReportKind::Ftp);
    // Holds the windows in the order they were opened, so the last entry is the one that must
    // survive.
    std::vector<HandlerRef> made;
    CReportWindows::OpenFtpReport("a.log", 0);
    made.push_back(MakeHandlerRef(GetReportKindWindow(ReportKind::Ftp)));
    CReportWindows::OpenFtpReport("a.log", 1);
    made.push_back(MakeHandlerRef(GetReportKindWindow(ReportKind::Ftp)));
    CReportWindows::OpenFtpReport("b.log", 1);
    made.push_back(MakeHandlerRef(GetReportKindWindow(ReportKind::Ftp)));
    // All three are still alive: the current one and the two parked ones, since a second
    // replacement does not push out the window parked by the first.
    EXPECT_EQ(LiveWindows(made), 3);
    EXPECT_EQ(ParkedReportWindowCount(), 2u);
    Idle();
    // Both replaced windows went (the leak checker sees to the rest); the newest stays.
    EXPECT_EQ(LiveWindows(made), 1);
    EXPECT_NE(ResolveHandlerRef(made.back()), nullptr);
    EXPECT_EQ(ParkedReportWindowCount(), 0u);
}

TEST_F(ReportRegistryPolicy, ReplacePolicyAlwaysMakesANewWindow) {
    UseTestKind(ReportKind::Quillane);
    CReportWindows::OpenMainProtocolReport("a.log");
    const HandlerRef first = MakeHandlerRef(GetReportKindWindow(ReportKind::Quillane));
    // This opener takes no replace argument, and the same file is asked for again, yet a new
    // window is made.
    CReportWindows::OpenMainProtocolReport("a.log");
    EXPECT_NE(MakeHandlerRef(GetReportKindWindow(ReportKind::Quillane)).serial, first.serial);
    Idle();
    EXPECT_EQ(ResolveHandlerRef(first), nullptr);
}

TEST_F(ReportRegistryPolicy, AKindTheProgramDoesNotHaveOpensNothingAndSaysSoOnce) {
    struct Case {
        // Wrapping the calls lets openers with different parameters stand in one table.
        std::function<int()> open;
        const char* opener;
        ReportKind kind;
    };
    // No test kind is set up here, so each of these openers finds no window to make.
    const std::vector<Case> cases = {
        {[] { return CReportWindows::OpenHttpReport("a.log", 0); }, "OpenHttpReport", ReportKind::Http},
        {[] { return CReportWindows::OpenConferenceReport("a.log"); }, "OpenConferenceReport", ReportKind::Conference},
        {[] { return CReportWindows::OpenChartsWindow(); }, "OpenChartsWindow", ReportKind::Charts},
        {[] { return CReportWindows::OpenSpeedtallyWindow(); }, "OpenSpeedtallyWindow", ReportKind::Speedtally},
    };
    for (const Case& c : cases) {
        ClearRecentMessages();
        // The answer is 1 although nothing opens, so a caller cannot tell a missing kind from the
        // result; the log line is what reports it.
        EXPECT_EQ(c.open(), 1) << c.opener;
        EXPECT_EQ(GetReportKindWindow(c.kind), nullptr) << c.opener;
        int lines = 0;
        for (const std::string& line : LogLines()) lines += line.find(c.opener) != std::string::npos ? 1 : 0;
        // Exactly one line is expected, so both silence and a repeated message fail.
        EXPECT_EQ(lines, 1) << c.opener;
    }
}

TEST_F(ReportRegistryPolicy, OpenedWindowsAreRegisteredAndAClosedOneLeavesTheRegistry) {
    UseTestKind(ReportKind::Http);
    UseTestKind(ReportKind::Pop3);
    CReportWindows::OpenHttpReport("a.log", 0);
    CReportWindows::OpenPop3Report("a.log", 0);
    EXPECT_EQ(RegisteredReportWindowCount(), 2u);
    // Closing a window directly takes effect at once: the count drops without Idle, unlike a
    // replacement, which waits for command 8000.
    GetReportKindWindow(ReportKind::Pop3)->Dispose();
    EXPECT_EQ(RegisteredReportWindowCount(), 1u);
    EXPECT_EQ(GetReportKindWindow(ReportKind::Pop3), nullptr);
}

TEST_F(ReportRegistryPolicy, ANewRunClosesEveryRegisteredWindow) {
    UseTestKind(ReportKind::Http);
    UseTestKind(ReportKind::Smtp);
    CReportWindows::OpenHttpReport("a.log", 0);
    CReportWindows::OpenSmtpReport("a.log", 0);
    // The references are taken before the run, as the pointers would be dead after it.
    std::vector<HandlerRef> made = {MakeHandlerRef(GetReportKindWindow(ReportKind::Http)),
                                    MakeHandlerRef(GetReportKindWindow(ReportKind::Smtp))};
    RunMon();
    Idle();
    EXPECT_EQ(LiveWindows(made), 0);
    EXPECT_EQ(RegisteredReportWindowCount(), 0u);
}

TEST_F(ReportRegistryPolicy, OpeningASavedAnalysisClosesEveryRegisteredWindow) {
    // The run comes first, both because it writes the file opened below and because a later run
    // would itself close the window under test.
    RunMon({"SaveData=1"});
    UseTestKind(ReportKind::Http);
    CReportWindows::OpenHttpReport("All Files", 0);
    const HandlerRef made = MakeHandlerRef(GetReportKindWindow(ReportKind::Http));
    const std::string saved = run_->BuildRunSummary().Value("saved");
    ASSERT_FALSE(saved.empty());
    // The summary can give the word "none" in place of a path, so being non-empty is not enough to
    // show that a file was saved.
    ASSERT_NE(saved, "none");
    // OpenAnalysisFile takes no argument and finds its file through this variable, so the path
    // must be set before the call.
    OpenedAnalysisPath = saved;
    run_->OpenAnalysisFile();
    // The call only starts the loading. The window is checked after Idle, when the pending work
    // has been done.
    EXPECT_EQ(GetProcessingState().State, kStateLoading);
    Idle();
    EXPECT_EQ(ResolveHandlerRef(made), nullptr);
}

TEST_F(ReportRegistryPolicy, TheChainHeadIsTheFirstFileOfTheChain) {
    EXPECT_EQ(GetResourceChainHead(), rez_);
    // Without a first file in the link the head falls back to the module's own file.
    SetResourceLink(kLinkFirstApp, nullptr);
    EXPECT_EQ(GetResourceChainHead(), module_);
    // The link is put back so that the fixture's teardown finds the chain as it was set up.
    SetResourceLink(kLinkFirstApp, rez_);
}

}  // namespace

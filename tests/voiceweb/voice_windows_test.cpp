// The voice windows as qn-script opens them after a voice run: the Voice Stats Report window's
// totals, chooser and view groups, the call windows' tables, the channels windows' port list,
// port choice and hourly table, the user windows' tables, the stored legend option, the
// replacement of open windows, and runs over mixed and hostile input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "files/resources/rez_fmt.h"
#include "files/zwfile.h"
#include "support/png_compare.h"
#include "support/test_support.h"
#include "viewer/table_export.h"
#include "voiceweb_fixture.h"

namespace {

std::string VoiceFolder() { return qntest::FixturePath("voiceweb/voice"); }

// The lines that run the folder and open the reports with View.
const std::vector<std::string> kRunAndView = {"click #1002", "idle", "click #1003", "idle"};

// Client points of the detail forms' tabs (the tool bar above them is the same in every window).
const char* kCallsTableTab = "click 77 107";
const char* kCallsUsersTab = "click 135 107";
const char* kCallsChartTab = "click 30 107";
const char* kChannelsHourlyTab = "click 260 107";
const char* kDetailsOutboundTab = "click 150 107";
// The row of port 3 in the Inbound Channels port list.
const char* kPortThreeRow = "dclick 40 158";
const char* kAllPortsRow = "dclick 40 144";

// The stored voice view states of a preferences store: how many, and the legend of the last.
struct StoredViewState {
    int count = 0;
    int32_t legend = -1;
};
StoredViewState ReadViewState(const std::string& path) {
    StoredViewState state;
    ZWFile* file = ZWFile::New();
    if (file->SetPathC(path.c_str()) != kNoErr) return state;
    auto* rez = new CRezFmt;
    if (rez->Open(&file, false) != kNoErr) {
        rez->Dispose();
        return state;
    }
    rez->ForEachResource(MakeFourCC("QNvl"), [](FourCC, int32_t, ConstStringPtr, uint16_t, void* count) {
        ++*static_cast<int*>(count);
        return 0;
    }, &state.count);
    if (MemHandle h = rez->GetResource(MakeFourCC("QNvl"), 0)) {
        uint8_t bytes[8] = {};
        uint32_t n = 8;
        if (CopyHandleBytes(h, bytes, &n) == kNoErr && n == 8) std::memcpy(&state.legend, bytes + 4, 4);
        rez->ReleaseResource(&h);
    }
    rez->Dispose();
    return state;
}

class VoiceScript : public ::testing::Test {
protected:
    qntest::ProgramResult Play(const std::vector<std::string>& lines, const std::string& folder = VoiceFolder(),
                               std::vector<std::string> extra = {}) {
        std::string text;
        for (const std::string& line : kRunAndView) text += line + "\n";
        for (const std::string& line : lines) text += line + "\n";
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, text);
        std::vector<std::string> args{"--script", script, "--set", "FolderMode=1", "--set", "LogFolder=" + folder,
                                      "--set", "Loadiptocountry=0"};
        args.insert(args.end(), extra.begin(), extra.end());
        return qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.path());
    }
    // The table tool's printout over the same folder.
    static std::string Tool(const std::vector<std::string>& operation, const std::string& folder = VoiceFolder()) {
        static qntest::TempDir scratch;
        std::vector<std::string> args = {"--run", folder, "--set", "Loadiptocountry=0", "--raw"};
        args.insert(args.end(), operation.begin(), operation.end());
        return viewertest::NormaliseToolTable(qntest::RunProgram(QN_REPORT_TABLE_PATH, args, scratch.path()).out);
    }
    static std::string ToolBytes(const std::vector<std::string>& operation) {
        static qntest::TempDir scratch;
        std::vector<std::string> args = {"--run", VoiceFolder(), "--set", "Loadiptocountry=0", "--raw"};
        args.insert(args.end(), operation.begin(), operation.end());
        return qntest::RunProgram(QN_REPORT_TABLE_PATH, args, scratch.path()).out;
    }
    std::string Exported(const std::string& name) {
        return viewertest::NormaliseTableExport(qntest::ReadFileBytes(tmp_.file(name)));
    }
    static std::string WithoutClosingTabs(std::string text) {
        for (size_t at = text.find("\t\n"); at != std::string::npos; at = text.find("\t\n", at)) text.erase(at, 1);
        return text;
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    static int Count(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
        return n;
    }
    qntest::TempDir tmp_;
};

class VoiceStatsWindow : public VoiceScript {};
class VoiceCallWindows : public VoiceScript {};
class VoiceChannelWindows : public VoiceScript {};
class VoiceUserWindows : public VoiceScript {};

// ---- The Voice Stats Report window

TEST_F(VoiceStatsWindow, ViewAfterAVoiceRunShowsTheRunsTotalsAndTheFile) {
    const auto r = Play({"windows", "text #1007", "text #1009", "text #3333"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "window=Voice Stats Report\nwindow=Quillane Log Vazozaza\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "#1007=2\n#1009=1\n#3333=voice-20261204.txt\n")) << r.out;
}

// The chart is ShowVoiceInOutChart's at the picture box's size (646 by 316: the form follows the
// window, whose status bar takes its last pixels), with the run's series, "Actual" and the form's
// colours.
TEST_F(VoiceStatsWindow, ChartIsTheInOutChartOfTheRunAtTheBoxsSize) {
    const auto r = Play({"text #3005", "text #3011", "picture #1002 " + tmp_.file("chart.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(Has(r.out, "#3005=2257591\n#3011=15114270\n")) << r.out;
    const std::string tool = ToolBytes({"ShowVoiceInOutChart", "646", "316", "Calls In/Out Chart", "1", "4", "0",
                                        "2257591", "15114270"});
    ASSERT_FALSE(tool.empty());
    EXPECT_TRUE(qntest::ReadFileBytes(tmp_.file("chart.png")) == tool);
}

TEST_F(VoiceStatsWindow, ViewGroupsPutTheirShownEntriesFromTheFirstButtonOn) {
    const struct {
        std::vector<std::string> settings;
        std::vector<std::string> lines;
        std::string expected;
    } cases[] = {
        {{}, {"text #2216", "text #2217", "text #2218", "text #2219", "text #1014", "text #1015"},
         "#2216=14252\n#2217=Calls In/Out\n#2218=14251\n#2219=Inbound Calls\n#1014=14250\n#1015=Outbound Calls\n"},
        // Inbound Calls off: Outbound Calls moves up; the third button keeps what it had.
        {{"VoiceInBoundCalls=0", "VoiceOutBoundCalls=1"},
         {"text #2216", "text #2217", "text #2218", "text #2219", "text #1014", "text #1015"},
         "#2216=14252\n#2217=Calls In/Out\n#2218=14250\n#2219=Outbound Calls\n#1014=14250\n#1015=Outbound Calls\n"},
        // Both channels off: the group's buttons stay as they were.
        {{"VoiceInBoundChannels=0", "VoiceOutBoundChannels=0"},
         {"click #2111", "idle", "text #2214", "text #2215", "text #2220", "text #2221"},
         "#2214=14254\n#2215=Inbound Channels\n#2220=14255\n#2221=Outbound Channels\n"},
        {{"VoiceUserDetails=0"}, {"click #2112", "idle", "text #2200", "text #2201"}, "#2200=14253\n#2201=User's DN\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> extra;
        for (const std::string& s : c.settings) extra.insert(extra.end(), {"--set", s});
        const auto r = Play(c.lines, VoiceFolder(), extra);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.expected) << (c.settings.empty() ? "defaults" : c.settings[0]);
    }
}

TEST_F(VoiceStatsWindow, OpeningItAgainLeavesOne) {
    const auto r = Play({"front Quillane Log Vazozaza", "click #1003", "idle", "windows"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Count(r.out, "window=Voice Stats Report\n"), 1) << r.out;
}

// ---- The call windows

TEST_F(VoiceCallWindows, InboundCallsHourlyAndUserTables) {
    const auto r = Play({"click #2218", "idle", "windows", kCallsTableTab, "idle", "export #1043 " + tmp_.file("h.txt"),
                         kCallsUsersTab, "idle", "export #1045 " + tmp_.file("u.txt"), kCallsChartTab, "idle",
                         "picture #1041 " + tmp_.file("chart.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "window=Inbounds Calls Report\n")) << r.out;
    // Back on the chart tab, the single file's chart is drawn again at the box's size (614 by 382).
    EXPECT_TRUE(qntest::ReadFileBytes(tmp_.file("chart.png")) ==
                ToolBytes({"ShowVoiceHourlyChart", "614", "382", "Inbound Hourly Chart", "0", "1", "4", "0"}));
    const std::string hourly = Exported("h.txt");
    EXPECT_TRUE(Has(hourly, "09:10\t1\t50.00%\n")) << hourly;
    EXPECT_TRUE(Has(hourly, "10:11\t1\t50.00%\n")) << hourly;
    EXPECT_TRUE(Has(hourly, "23:24\t0\t0.00%\n")) << hourly;
    EXPECT_EQ(Count(hourly, "\n"), 24);
    // The two users with inbound calls, by name.
    EXPECT_EQ(Exported("u.txt"), "Anna Adler\t1\t120\nBert Brown\t1\t60\n");
}

// The hourly and users tables stand near the same place on their two tabs: `export` writes the
// pane shown over the box named, never the other tab's pane; a box whose tab is not shown, or
// that no table stands over, fails the line and says so.
TEST_F(VoiceCallWindows, ExportWritesThePaneShownOverItsBox) {
    const auto r = Play({"click #2218", "idle", "windows", kCallsUsersTab, "idle", "export #1045 " + tmp_.file("u.txt"),
                         kCallsTableTab, "idle", "export #1043 " + tmp_.file("h.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Exported("u.txt"), "Anna Adler\t1\t120\nBert Brown\t1\t60\n");
    EXPECT_EQ(Count(Exported("h.txt"), "\n"), 24);
    // The users' pane is made once its tab has been shown, then its tab is left for the table's.
    const auto hidden = Play({"click #2218", "idle", "windows", kCallsUsersTab, "idle", kCallsTableTab, "idle",
                              "export #1045 " + tmp_.file("hidden.txt")});
    EXPECT_EQ(hidden.status, 2);
    EXPECT_EQ(hidden.err, "qn-script: line 12 cannot be carried out: \"Inbounds Calls Report\" shows no table over box #1045\n");
    EXPECT_FALSE(qntest::FileExists(tmp_.file("hidden.txt")));
    const auto none = Play({"click #2218", "idle", "windows", kCallsTableTab, "idle", "export #1041 " + tmp_.file("c.txt")});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "qn-script: line 10 cannot be carried out: \"Inbounds Calls Report\" shows no table over box #1041\n");
    EXPECT_FALSE(qntest::FileExists(tmp_.file("c.txt")));
}

TEST_F(VoiceCallWindows, OutboundAndInOutTables) {
    const auto r = Play({"click #1014", "idle", "windows", kCallsTableTab, "idle", "export #1043 " + tmp_.file("o.txt"),
                         kCallsUsersTab, "idle", "export #1045 " + tmp_.file("ou.txt"), "front Voice Stats Report",
                         "click #2216", "idle", "windows", kCallsTableTab, "idle", "export #1002 " + tmp_.file("io.txt"),
                         kCallsUsersTab, "idle", "export #1045 " + tmp_.file("iou.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "window=Outbounds Calls Report\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "window=Calls In/Out Report\n")) << r.out;
    EXPECT_TRUE(Has(Exported("o.txt"), "11:12\t1\t100.00%\n"));
    EXPECT_EQ(Exported("ou.txt"), "Anna Adler\t1\t45\n");
    const std::string both = Exported("io.txt");
    EXPECT_TRUE(Has(both, "09:10\t1\t50.00%\t0\t0.00%\n")) << both;
    EXPECT_TRUE(Has(both, "11:12\t0\t0.00%\t1\t100.00%\n")) << both;
    // Every user, inbound and outbound.
    EXPECT_EQ(Exported("iou.txt"), "Anna Adler\t1\t120\t1\t45\nBert Brown\t1\t60\t0\t0\n");
}

TEST_F(VoiceCallWindows, LegendIsStoredOnceAndReadWhenInboundCallsOpens) {
    qntest::TempDir home;
    const std::vector<std::string> keep = {"--home", home.path()};
    const std::string store = home.path() + "/config/Quillane/lang.rez";
    // On, off, on: one record holding the last value.
    auto r = Play({"click #2218", "idle", "click #1029", "idle", "click #1029", "idle", "click #1029", "idle"},
                  VoiceFolder(), keep);
    ASSERT_EQ(r.status, 0) << r.err;
    StoredViewState stored = ReadViewState(store);
    EXPECT_EQ(stored.count, 1);
    EXPECT_EQ(stored.legend, 1);
    const std::string bytes = qntest::ReadFileBytes(store);
    // A new run opens Inbound Calls with the stored option; redrawing with the same value (the
    // chart's choice) stores nothing.
    r = Play({"click #2218", "idle", "click #1502", "idle", "grab-window " + tmp_.file("legend.png")}, VoiceFolder(),
             keep);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(qntest::ReadFileBytes(store), bytes);
    // Outbound Calls leaves the box as the template made it (off): a click turns it on, which
    // replaces the record.
    r = Play({"click #1014", "idle", "click #1029", "idle"}, VoiceFolder(), keep);
    ASSERT_EQ(r.status, 0) << r.err;
    stored = ReadViewState(store);
    EXPECT_EQ(stored.count, 1);
    EXPECT_EQ(stored.legend, 1);
}

// ---- The channels windows

TEST_F(VoiceChannelWindows, PortListPortChoiceAndHourlyTable) {
    const auto r = Play({"click #2111", "idle", "click #2214", "idle", "windows", "export #1053 " + tmp_.file("p.txt"),
                         "text #1000", kPortThreeRow, "idle", "text #1000", "picture #1050 " + tmp_.file("3.png"),
                         kAllPortsRow, "idle", "text #1000", "picture #1050 " + tmp_.file("all.png"), kPortThreeRow,
                         "idle", kChannelsHourlyTab, "idle", "export #1052 " + tmp_.file("h.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "window=Inbound Channels Report\n")) << r.out;
    EXPECT_EQ(Exported("p.txt"), Tool({"BuildVoicePortTable", "-1", "-1", "1"}));
    EXPECT_TRUE(Has(r.out, "#1000=-1\n#1000=3\n#1000=-1\n")) << r.out;
    EXPECT_EQ(Exported("h.txt"), Tool({"BuildVoicePortHourlyTable", "-1", "3", "1"}));
    // Each chart is titled by its port and drawn at the box's size (520 by 382).
    EXPECT_TRUE(qntest::ReadFileBytes(tmp_.file("3.png")) ==
                ToolBytes({"ShowVoicePortChart", "520", "382", "-1", "3", "1", "Port 3 Inbound Hourly Chart", "1", "4",
                           "0"}));
    EXPECT_TRUE(qntest::ReadFileBytes(tmp_.file("all.png")) ==
                ToolBytes({"ShowVoicePortChart", "520", "382", "-1", "-1", "1", "All Ports Inbound Hourly Chart", "1",
                           "4", "0"}));
}

TEST_F(VoiceChannelWindows, OpeningItAgainLeavesOneAfterCommand8000) {
    // The first window's hourly table is open when it is replaced; the new one builds its own.
    const auto r = Play({"click #2111", "idle", "click #2214", "idle", kChannelsHourlyTab, "idle",
                         "front Voice Stats Report", "click #2214", "idle", "windows", kChannelsHourlyTab, "idle",
                         "export #1052 " + tmp_.file("h.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Count(r.out, "window=Inbound Channels Report\n"), 1) << r.out;
    EXPECT_EQ(Exported("h.txt"), Tool({"BuildVoicePortHourlyTable", "-1", "-1", "1"}));
}

// ---- Following the window's size

// The numbers of a `frame #ID` line: the box's bounds, then the pane's when one stands over it.
std::vector<long> FrameOf(const std::string& out, int id, int nth) {
    const std::string key = "#" + std::to_string(id) + "=box ";
    size_t at = std::string::npos;
    for (int i = 0; i <= nth; ++i) at = out.find(key, at == std::string::npos ? 0 : at + 1);
    std::vector<long> numbers;
    if (at == std::string::npos) return numbers;
    std::istringstream in(out.substr(at + key.size(), out.find('\n', at) - at - key.size()));
    std::string word;
    // Numbers only: "pane" starts the pane's, "hidden" and "disabled" say how the box stands.
    while (in >> word)
        if (word.find_first_not_of("-0123456789") == std::string::npos) numbers.push_back(std::stol(word));
    return numbers;
}

TEST_F(VoiceCallWindows, TablesAndChartFollowTheWindowsSize) {
    // Two sizes 100 wide and 60 high apart: the tables and the chart take the difference.
    const auto r = Play({"click #2218", "idle", kCallsTableTab, "idle", "size 900 700", "frame #1043", "frame #1041",
                         "size 1000 760", "frame #1043", "frame #1041", "frame #1029", "export #1043 " + tmp_.file("h.txt"),
                         "picture #1041 " + tmp_.file("chart.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<long> table0 = FrameOf(r.out, 1043, 0), table1 = FrameOf(r.out, 1043, 1);
    const std::vector<long> chart0 = FrameOf(r.out, 1041, 0), chart1 = FrameOf(r.out, 1041, 1);
    ASSERT_EQ(table0.size(), 8u) << r.out;
    ASSERT_EQ(table1.size(), 8u) << r.out;
    // (The table pane shares the chart's corner, so the chart's line may name it too.)
    ASSERT_GE(chart0.size(), 4u) << r.out;
    ASSERT_GE(chart1.size(), 4u) << r.out;
    // The table pane stands exactly over its place, which kept its corner and grew.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(table1[i], table1[i + 4]) << i;
    EXPECT_EQ(table1[0], table0[0]);
    EXPECT_EQ(table1[1], table0[1]);
    EXPECT_EQ(table1[2] - table0[2], 100);
    EXPECT_EQ(table1[3] - table0[3], 60);
    EXPECT_EQ(chart1[2] - chart0[2], 100);
    EXPECT_EQ(chart1[3] - chart0[3], 60);
    // The chart options keep their distance from the bottom; the table still reads its rows.
    const std::vector<long> legend = FrameOf(r.out, 1029, 0);
    ASSERT_GE(legend.size(), 4u);
    EXPECT_EQ(chart1[3] + 6 + 4, legend[1]) << r.out;
    EXPECT_TRUE(Has(Exported("h.txt"), "09:10\t1\t50.00%\n"));
    // The chart was drawn again at the box's new size.
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(vwtest::PngSize(qntest::ReadFileBytes(tmp_.file("chart.png")), &width, &height));
    EXPECT_EQ(static_cast<long>(width), chart1[2] - chart1[0]);
    EXPECT_EQ(static_cast<long>(height), chart1[3] - chart1[1]);
}

TEST_F(VoiceChannelWindows, PortListFollowsTheHeightTheHourlyTableBoth) {
    const auto r = Play({"click #2111", "idle", "click #2214", "idle", kChannelsHourlyTab, "idle", "size 900 700",
                         "frame #1053", "frame #1052", "size 980 790", "frame #1053", "frame #1052"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<long> ports0 = FrameOf(r.out, 1053, 0), ports1 = FrameOf(r.out, 1053, 1);
    const std::vector<long> hourly0 = FrameOf(r.out, 1052, 0), hourly1 = FrameOf(r.out, 1052, 1);
    ASSERT_EQ(ports1.size(), 8u) << r.out;
    ASSERT_EQ(hourly1.size(), 8u) << r.out;
    ASSERT_EQ(ports0.size(), 8u) << r.out;
    ASSERT_EQ(hourly0.size(), 8u) << r.out;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ports1[i], ports1[i + 4]) << i;
        EXPECT_EQ(hourly1[i], hourly1[i + 4]) << i;
    }
    // The port list keeps its width and takes the height; the hourly table takes both.
    EXPECT_EQ(ports1[2] - ports1[0], ports0[2] - ports0[0]);
    EXPECT_EQ(ports1[3] - ports0[3], 90);
    EXPECT_EQ(hourly1[2] - hourly0[2], 80);
    EXPECT_EQ(hourly1[3] - hourly0[3], 90);
}

// ---- The user windows

TEST_F(VoiceUserWindows, UserDetailsHoldTheCallTablesGroupedByUser) {
    const auto r = Play({"click #2112", "idle", "click #2200", "idle", "windows", "frame #1043",
                         "export #1043 " + tmp_.file("inbound.txt"), kDetailsOutboundTab, "idle", "frame #1043",
                         "frame #1045", "export #1045 " + tmp_.file("outbound.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "window=In/Out User Details Report\n")) << r.out;
    // The placeholders stay hidden under their panes; the pane of the tab in front is the one seen.
    const auto frame = [&](const std::string& id, int nth) {
        size_t at = std::string::npos;
        for (int i = 0; i <= nth; ++i) at = r.out.find("#" + id + "=box ", at == std::string::npos ? 0 : at + 1);
        return at == std::string::npos ? std::string() : r.out.substr(at, r.out.find('\n', at) - at);
    };
    for (const auto& [line, seen] : {std::pair{frame("1043", 0), true}, {frame("1043", 1), false}, {frame("1045", 0), true}}) {
        EXPECT_TRUE(Has(line, " pane ")) << line;
        EXPECT_EQ(Has(line, " unseen"), !seen) << line;
    }
    // Five columns inbound, six outbound with the call style second (the rows' closing tab is an
    // empty cell the export does not write); the titles head them.
    EXPECT_EQ(Exported("inbound.txt"), WithoutClosingTabs(Tool({"BuildVoiceCallTable", "0", "-1"})));
    EXPECT_EQ(Exported("outbound.txt"), WithoutClosingTabs(Tool({"BuildVoiceCallTable", "1", "-1"})));
    EXPECT_TRUE(Has(Exported("inbound.txt"), "anna.adler\tCall Answer\t"));
    const std::string inbound = qntest::ReadFileBytes(tmp_.file("inbound.txt"));
    const std::string outbound = qntest::ReadFileBytes(tmp_.file("outbound.txt"));
    EXPECT_NE(inbound.find("UserID\tReason Code\tCall Originated\tDestination Number\tDuration\r\n"), std::string::npos)
        << inbound;
    EXPECT_NE(outbound.find("UserID\tCall Style\tReason Code\tCall Originated\tDestination Number\tDuration\r\n"),
              std::string::npos)
        << outbound;
    EXPECT_TRUE(Has(Exported("outbound.txt"), "\tTransferred\t")) << outbound;
    // Every call's duration reads as hours, minutes and seconds.
    for (const std::string* text : {&inbound, &outbound}) {
        std::istringstream rows(*text);
        std::string row;
        std::getline(rows, row);
        while (std::getline(rows, row)) {
            if (!row.empty() && row.back() == '\r') row.pop_back();
            if (row.empty()) continue;
            const std::string duration = row.substr(row.rfind('\t') + 1);
            EXPECT_TRUE(duration.size() >= 8 && duration[duration.size() - 3] == ':' && duration[duration.size() - 6] == ':')
                << row;
        }
    }
}

TEST_F(VoiceUserWindows, UserDnListsEachUserOnce) {
    const auto r = Play({"click #2112", "idle", "click #2202", "idle", "windows", "export #1038 " + tmp_.file("dn.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "window=User DN Report\n")) << r.out;
    EXPECT_EQ(Exported("dn.txt"), "anna.adler\tAnna Adler\t4001\nbert.brown\tBert Brown\t4002\n");
    EXPECT_EQ(Exported("dn.txt"), Tool({"BuildVoiceUserDnTable", "-1"}));
}

// ---- Mixed and hostile input

// A web log before the voice file: the voice file is analysed file 1 and summary 0.
TEST_F(VoiceStatsWindow, AVoiceFileAfterAWebLogShowsItsOwnCounts) {
    const auto r = Play({"text #1007", "text #1009", "click #2218", "idle", kCallsTableTab, "idle",
                         "export #1043 " + tmp_.file("h.txt")},
                        qntest::FixturePath("voiceweb/mixed"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "#1007=2\n#1009=1\n")) << r.out;
    EXPECT_TRUE(Has(Exported("h.txt"), "09:10\t1\t50.00%\n"));
}

TEST_F(VoiceStatsWindow, HostileVoiceFileOpensEveryWindow) {
    qntest::TempDir folder;
    qntest::WriteFileBytes(folder.file("hostile-voice.txt"),
                           qntest::ReadFileBytes(qntest::FixturePath("readers/hostile-voice.txt")));
    const auto r = Play({"text #1007", "click #2216", "idle", "front Voice Stats Report", "click #2218", "idle",
                         "front Voice Stats Report", "click #1014", "idle", "front Voice Stats Report", "click #2111",
                         "idle", "click #2214", "idle", "front Voice Stats Report", "click #2220", "idle",
                         "front Voice Stats Report", "click #2122", "idle", "click #2200", "idle",
                         "front Voice Stats Report", "click #2202", "idle", "windows"},
                        folder.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "#1007=3\n")) << r.out;
    for (const char* title : {"Calls In/Out", "Inbounds Calls", "Outbounds Calls", "Inbound Channels",
                              "Outbound Channels", "In/Out User Details", "User DN"})
        EXPECT_EQ(Count(r.out, std::string("window=") + title + " Report\n"), 1) << title << "\n" << r.out;
}

// ---- One picture per window kind, headless; the same script on the X display gives the same
// pixels. QN_UPDATE_GOLDENS=1 rewrites the pictures (only on purpose).

struct GoldenCase {
    const char* name;
    std::vector<std::string> lines;
};
const std::vector<GoldenCase>& GoldenCases() {
    static const std::vector<GoldenCase> cases = {
        {"voice_stats", {}},
        {"voice_calls", {"click #2218", "idle"}},
        {"voice_channels", {"click #2111", "idle", "click #2214", "idle"}},
        {"voice_user_details", {"click #2112", "idle", "click #2200", "idle"}},
        {"voice_user_dn", {"click #2112", "idle", "click #2202", "idle"}},
    };
    return cases;
}

class VoiceWindowPictures : public VoiceScript {
protected:
    void Check(bool x11) {
        for (const GoldenCase& c : GoldenCases()) {
            const std::string out = tmp_.file(std::string(c.name) + ".png");
            std::vector<std::string> lines = c.lines;
            lines.push_back("grab-window " + out);
            std::vector<std::string> extra;
            if (x11) extra.push_back("--x11");
            const auto r = Play(lines, VoiceFolder(), extra);
            ASSERT_EQ(r.status, 0) << c.name << " " << r.err;
            const std::string golden = qntest::FixturePath(std::string("voiceweb/") + c.name + ".png");
            std::string first;
            EXPECT_EQ(qntest::GoldenDifferences(out, golden, &first, !x11), 0) << c.name << " " << first;
        }
    }
};

TEST_F(VoiceWindowPictures, EachWindowKindAsItsGolden) { Check(false); }

TEST_F(VoiceWindowPictures, X11GrabsEqualTheGoldens) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    Check(true);
}

}  // namespace

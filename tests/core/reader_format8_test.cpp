// The Format 8 reader: sessions, performance samples, container opens, units and the lines it
// skips.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <cstring>

#include "core/format8_reader.h"
#include "core/perf_samples.h"
#include "reader_fixture.h"

using readertest::Header8;
using readertest::ReaderTest;

namespace {

class Format8Reader : public ReaderTest {
protected:
    // A user's counts in a file; all zero (and a failure) when the user has none there.
    UserCounts CountsOf(const char* user, int file = 0) {
        const UserCounts* counts = Readers().UserCountsByFile.Find(file, User(user));
        EXPECT_NE(counts, nullptr) << user;
        return counts ? *counts : UserCounts{};
    }
};

}  // namespace

TEST_F(Format8Reader, LoginAndLogoutOfASessionGiveItsMethodAndTheTotal) {
    InputFile& file = Prepare(Header8(false, false) +
                              "20240304\t081502\t17\tLogin\tanna\tGUI\tWindows\n"
                              "20240304\t091502\t17\tLogout\tanna\t600\n"
                              "20240304\t091502\t99\tLogout\tbob\t600\n"
                              "20240304\t091502\t5\tLogin\tcarl\tInternet\tCIFS\n"
                              "20240304\t091502\t5\tLogout\tcarl\t70\n"
                              "20240304\t091502\t6\tLogin\tdora\tInternet\tNoSuchProtocol\n"
                              "20240304\t091502\t6\tLogout\tdora\t80\n");
    ASSERT_EQ(file.record.Kind, kKindStatsFormat8);
    EXPECT_EQ(ReadAll(file), 1);
    const UserCounts anna = CountsOf("anna");
    EXPECT_EQ(anna.durations[1], 600);
    EXPECT_EQ(anna.durations[0], 600);
    // A logout without a login in the file: the total only.
    const UserCounts bob = CountsOf("bob");
    EXPECT_EQ(bob.durations[0], 600);
    for (int m = 1; m < 13; ++m) EXPECT_EQ(bob.durations[m], 0) << m;
    // CIFS and an unknown protocol have no slot of their own.
    EXPECT_EQ(CountsOf("carl").durations[0], 70);
    EXPECT_EQ(CountsOf("dora").durations[0], 80);
    EXPECT_EQ(app_.SkippedLines(), 0);
    EXPECT_EQ(Summary("sessions.seconds"), "1350");
    EXPECT_EQ(GetAnalysisState().FilesDone, 1);
    ASSERT_EQ(GetFileAnalyses().size(), 1u);
    EXPECT_EQ(GetFileAnalyses()[0].FileIndex, 0);
    EXPECT_EQ(GetFileAnalyses()[0].AccessLogins[kFbQuillane], 1);
}

TEST_F(Format8Reader, ASessionLoggedOutTwiceCountsForItsMethodBothTimes) {
    // Session 3 (Voice) ends while 4 (GUI) is open and is logged out again after 4 has ended and 5
    // has started; 4 is logged out again too. Each logout counts for its session's method.
    InputFile& file = Prepare(Header8(false, false) +
                              "20240304\t081502\t3\tLogin\tanna\tVoice\n"
                              "20240304\t081503\t4\tLogin\tanna\tGUI\tWindows\n"
                              "20240304\t091502\t3\tLogout\tanna\t100\n"
                              "20240304\t091503\t4\tLogout\tanna\t200\n"
                              "20240304\t101502\t5\tLogin\tanna\tGateway\n"
                              "20240304\t101503\t3\tLogout\tanna\t10\n"
                              "20240304\t101504\t4\tLogout\tanna\t20\n"
                              "20240304\t111502\t5\tLogout\tanna\t7\n");
    EXPECT_EQ(ReadAll(file), 1);
    const UserCounts anna = CountsOf("anna");
    EXPECT_EQ(anna.durations[2], 110);
    EXPECT_EQ(anna.durations[1], 220);
    EXPECT_EQ(anna.durations[3], 7);
    EXPECT_EQ(anna.durations[0], 337);
}

TEST_F(Format8Reader, DurationsSaturateInsteadOfOverflowing) {
    InputFile& file = Prepare(Header8(false, false) + "20240304\t081502\t1\tLogin\tanna\tVoice\n"
                              "20240304\t091502\t1\tLogout\tanna\t2147483000\n"
                              "20240304\t091502\t1\tLogout\tanna\t99999999999\n");
    ReadAll(file);
    EXPECT_EQ(CountsOf("anna").durations[0], INT32_MAX);
    EXPECT_EQ(CountsOf("anna").durations[2], INT32_MAX);
}

TEST_F(Format8Reader, ContainerOpensAreCountedByKindAndName) {
    SetSwitch(pref::Folder);
    InputFile& file = Prepare(Header8(true, true) +
                              "20240304\t081530\t17\tOpen\tanna\t192.0.2.10\tSales\tFolder\tInbox\n"
                              "20240304\t081530\t17\tOpen\tanna\t192.0.2.10\tSales\tFolder\tInbox\n"
                              "20240304\t081530\t17\tOpen\tanna\t192.0.2.10\tSales\tConference\tGeneral\n"
                              "20240304\t081530\t17\tOpen\tanna\t192.0.2.10\tSales\tCupboard\tGeneral\n");
    ReadAll(file);
    const int inbox = Analysis().ContainerNameTables[1].Find(std::string_view("Inbox"));
    ASSERT_GE(inbox, 0);
    EXPECT_EQ(Readers().ContainerOpenCounts[0][1][inbox], 2);
    EXPECT_EQ(Readers().ContainerOpenCounts[0][0].size(), 1u);
    EXPECT_EQ(Summary("containers.opens"), "3");
    EXPECT_EQ(Analysis().ActionCountsByFile[0][Action("Open")], 4);
}

TEST_F(Format8Reader, OpensCountNothingWithTheirSettingsOff) {
    InputFile& file = Prepare(Header8(false, false) + "20240304\t081530\t17\tOpen\tanna\tFolder\tInbox\n");
    ReadAll(file);
    EXPECT_TRUE(Readers().ContainerOpenCounts.empty());
}

TEST_F(Format8Reader, UnitsOfUnitActionsAndAddressesOfTheirOwnRecord) {
    SetSwitch(pref::OuActivity);
    SetSwitch(pref::ActivityByIp);
    InputFile& file = Prepare(Header8(true, true) +
                              "20240304\t090000\t18\tLogin\tbob\t198.51.100.7:443\t\tInternet\tHTTP\n"
                              "20240304\t090000\t18\tSpam\tbob\t\t\tx\n"
                              "20240304\t090000\t18\tLogin\tcarl\t203.0.113.5\tSupport\tInternet\tIMAP\n");
    ReadAll(file);
    const CKeyedTable& units = Analysis().OrgUnitTable;
    ASSERT_EQ(units.GetCount(), 2);
    EXPECT_EQ(units.KeyAt(0), "*Not a member of an OU*");
    EXPECT_EQ(units.KeyAt(1), "Support");
    EXPECT_EQ(Analysis().IpAddressTable.KeyAt(0), "198.51.100.7");
    const CUserEventLog& events = Analysis().ActionUserEvents;
    const UserEvent login = events.Events(0, Action("Login"), User("bob")).at(0);
    EXPECT_EQ(login.ouIndex, 0);
    EXPECT_EQ(login.flags & 0x10000, 0x10000);
    // Spam is no unit action and has no address: both stay -1, never the first entry.
    const UserEvent spam = events.Events(0, Action("Spam"), User("bob")).at(0);
    EXPECT_EQ(spam.ouIndex, -1);
    EXPECT_EQ(spam.ipIndex, -1);
    EXPECT_EQ(GetAnalysisState().ProtocolLogins[kCntHttp], 1);
    EXPECT_EQ(GetAnalysisState().ProtocolLogins[kCntImap4], 1);
}

TEST_F(Format8Reader, PerformanceSamplesWithTheSettingOn) {
    SetSwitch(pref::Performance);
    InputFile& file = Prepare(Header8(false, false) +
                              "20240304\t101500\t0\tPerformance\tSYSTEM\t\t\t2=7.9,3=4,2102=42\n"
                              "20240304\t111500\t0\tPerformance\tSYSTEM\t\t\t2=1,3=0,2102=1,2106=2,2005=3,2012=4,"
                              "2022=5,1400=6,2111=7,2301=8,2302=9,9002=10,9006=11,2011=12,2021=13,2030=14\n");
    ReadAll(file);
    const std::vector<PerfSample>& samples = PerfSamples().at(0);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].hour, 10);
    EXPECT_EQ(samples[0].minute, 15);
    EXPECT_EQ(samples[0].weekday, 2);  // Monday 4 March 2024
    EXPECT_EQ(samples[0].month, 3);
    EXPECT_EQ(samples[0].counters[0], 42.0);
    for (int i = 1; i < kPerfCounterCount; ++i) EXPECT_EQ(samples[0].counters[i], 0.0) << i;
    // In the counter table's order: the message counters (9002, 9006) before memory and space.
    const double ordered[kPerfCounterCount] = {1, 2, 3, 4, 5, 6, 7, 10, 11, 8, 9, 12, 13, 14};
    for (int i = 0; i < kPerfCounterCount; ++i) EXPECT_EQ(samples[1].counters[i], ordered[i]) << i;
    // A sample is no action and no user.
    EXPECT_EQ(Action("Performance"), -1);
    EXPECT_EQ(User("SYSTEM"), -1);
    EXPECT_EQ(GetFileAnalyses()[0].PerfValue1, 1);
    EXPECT_EQ(Summary("perf.samples"), "2");
}

TEST_F(Format8Reader, PerformanceIsAnActionWithTheSettingOff) {
    InputFile& file = Prepare(Header8(false, false) + "20240304\t101500\t0\tPerformance\tSYSTEM\t\t\t2=1\n");
    ReadAll(file);
    EXPECT_TRUE(PerfSamples().empty());
    EXPECT_EQ(Analysis().ActionCountsByFile[0][Action("Performance")], 1);
}

TEST_F(Format8Reader, ShortRecordsImpossibleHoursAndOverlongLinesAreSkipped) {
    SetSwitch(pref::Actions);
    InputFile& file = Prepare(Header8(false, false) + "20240304\t081502\t17\tLogin\n" +  // 4 fields
                              "20240304\t241502\t17\tSpam\tanna\n" +                     // hour 24
                              "20240304\tx\t17\tSpam\tanna\n" +                          // no time
                              "20240304\t081502\t17\tNoSuchAction\tanna\n" +
                              "20240304\t081502\t17\tSpam\t" + std::string(70000, 'u') + "\n" +
                              "\n" +
                              "20240304\t231502\t17\tSpam\tanna\n");
    ReadAll(file);
    EXPECT_EQ(app_.SkippedLines(), 6);
    EXPECT_EQ(GetAnalysisState().LinesRead, 8);
    EXPECT_EQ(Analysis().ActionCountsByFile[0][Action("Spam")], 1);
    EXPECT_EQ(Analysis().ActionHourCounts[0][Action("Spam")][23], 1);
}

TEST_F(Format8Reader, VariableDatesGiveTheirOwnWeekdayAndMonth) {
    InputFile& file = Prepare(Header8(false, false, "Variable") + "03/05/2024\t10:15:00 PM\t1\tLogin\tanna\tVoice\n");
    ReadAll(file);
    const FileAnalysis& fa = GetFileAnalyses().at(0);
    EXPECT_EQ(fa.HourlyLogins[kFbVoice][22], 1);
    EXPECT_EQ(fa.MonthlyLogins[kFbVoice][3], 1);
    EXPECT_EQ(fa.WeekdayLogins[kFbVoice][3], 1);  // Tuesday
}

TEST_F(Format8Reader, ChunksOfFifteenHundredLines) {
    std::string text = Header8(false, false);
    for (int i = 0; i < 3000; ++i) text += "20240304\t081502\t1\tSpam\tu" + std::to_string(i % 9) + "\n";
    InputFile& file = Prepare(text);
    EXPECT_EQ(app_.CallReader(file), 1);
    EXPECT_EQ(GetAnalysisState().LinesRead, 1500);
    file.record.ReaderStatus = 1;
    EXPECT_EQ(ReadAll(file), 2);
    EXPECT_EQ(Analysis().ActionCountsByFile[0][Action("Spam")], 3000);
    EXPECT_EQ(app_.BytesRead(), static_cast<int64_t>(text.size()));
}

// Names are looked up through remembered texts: names that differ from a known one in a single
// byte, or only in length, stay unknown however often the known one was met before.
TEST_F(Format8Reader, NamesLikeKnownOnesStayUnknown) {
    const char* const names[] = {"Login", "Logout", "LoginFail", "MsgDelete", "Open", "Close", "Attach",
                                 "MsgDelivery", "ConfDelete", "ConfCreate", "FoldDelete", "FoldCreate", "ConfPermissions"};
    std::string text = Header8(false, false);
    int lookAlikes = 0;
    for (int round = 0; round < 3; ++round) {
        for (const char* name : names) {
            text += std::string("20240304\t081502\t7\t") + name + "\tanna\n";
            // Every byte changed in turn, each look-alike met just after the known name (some of
            // them share its set of remembered texts), and one byte added.
            const std::string known = name;
            for (size_t at = 0; at < known.size(); ++at) {
                for (char c : {'#', 'q', 'Z', '0'}) {
                    std::string like = known;
                    like[at] = c;
                    text += "20240304\t081502\t7\t" + known + "\tanna\n";
                    text += "20240304\t081502\t7\t" + like + "\tanna\n";
                    ++lookAlikes;
                }
            }
            text += "20240304\t081502\t7\t" + known + "s\tanna\n";
            ++lookAlikes;
        }
        // Access methods: "GUJ" is none, so its session counts in the total only.
        text += "20240304\t081502\t" + std::to_string(10 + round) + "\tLogin\tbob\tGUJ\n";
        text += "20240304\t081502\t" + std::to_string(10 + round) + "\tLogout\tbob\t5\n";
        text += "20240304\t081502\t" + std::to_string(20 + round) + "\tLogin\tbob\tGUI\n";
        text += "20240304\t081502\t" + std::to_string(20 + round) + "\tLogout\tbob\t7\n";
    }
    InputFile& file = Prepare(text);
    ReadAll(file);
    for (const char* name : names) {
        ASSERT_GE(Action(name), 0) << name;
        const int32_t expected = 3 * (1 + 4 * static_cast<int32_t>(std::strlen(name))) +
                                 (name == std::string("Login") || name == std::string("Logout") ? 6 : 0);
        EXPECT_EQ(Analysis().ActionCountsByFile[0][Action(name)], expected) << name;
    }
    EXPECT_EQ(app_.SkippedLines(), lookAlikes);
    EXPECT_EQ(CountsOf("bob").durations[0], 36);
    EXPECT_EQ(CountsOf("bob").durations[1], 21);
}

TEST_F(Format8Reader, EventsKeepTheirLineOffsetApartFromTheirFlags) {
    const std::string header = Header8(false, false);
    const std::string first = "20240304\t081500\t17\tLogin\tanna\tGUI\t\t\t\t1100\n";
    InputFile& file = Prepare(header + first + "20240304\t091000\t18\tLogin\tbob\tInternet\tPOP3\n");
    ReadAll(file);
    const CUserEventLog& events = Analysis().ActionUserEvents;
    const UserEvent gui = events.Events(0, Action("Login"), User("anna")).at(0);
    EXPECT_EQ(gui.lineOffset, static_cast<int32_t>(header.size()));
    // A login, by the program's own protocol: bits 0 and 1, nothing carried into bit 2.
    EXPECT_EQ(gui.flags & 0x7, 0x3);
    const UserEvent pop = events.Events(0, Action("Login"), User("bob")).at(0);
    EXPECT_EQ(pop.lineOffset, static_cast<int32_t>(header.size() + first.size()));
    EXPECT_EQ(pop.flags & 0x8001, 0x8001);
}

// Each counter's number is read as the C library's strtod reads it: plain digits, and every other
// form (fractions, exponents, hexadecimal, blanks, signs, more digits than a double holds exactly).
// The second counter shows where the first one's reading stopped: it is read only after a comma.
// Session IDs and durations: plain digits of every length, and what is not plain, as the C
// library reads a decimal number, held within 32 bits.
TEST(Format8Numbers, SessionNumbersAreReadAsTheLibraryReadsThem) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"0", 0},           {"7", 7},           {"123456789", 123456789}, {"1234567890", 1234567890},
                 {"2147483647", INT32_MAX}, {"2147483648", INT32_MAX}, {"99999999999", INT32_MAX},
                 {"-2147483649", INT32_MIN}, {"-12", -12}, {"+12", 12}, {" 12", 12}, {"\t12", 12},
                 {"12a", 12},         {"a12", 0},         {"", 0},                  {"-", 0},
                 {"000000042", 42},   {"4294967296", INT32_MAX}};
    for (const auto& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
    std::mt19937 random(31);
    const char alphabet[] = {'0', '1', '5', '9', '9', '-', '+', ' ', 'x'};
    for (int n = 0; n < 20000; ++n) {
        std::string text(random() % 14, '0');
        for (char& ch : text) ch = alphabet[random() % sizeof alphabet];
        const long long library = std::strtoll(text.c_str(), nullptr, 10);
        const int32_t expected = static_cast<int32_t>(std::clamp<long long>(library, INT32_MIN, INT32_MAX));
        ASSERT_EQ(ParseDecimal(text), expected) << text;
    }
}

TEST(Format8PerformanceList, CounterNumbersAreReadAsStrtodReadsThem) {
    struct Case {
        const char* text;
        double first;
        double second;
    };
    const Case cases[] = {
        {"42", 42.0, 5.0},
        {"0042", 42.0, 5.0},
        {"0", 0.0, 5.0},
        {"1.5", 1.5, 5.0},
        {"5.", 5.0, 5.0},
        {"1e2", 100.0, 5.0},
        {"2E3", 2000.0, 5.0},
        {"0x10", 16.0, 5.0},
        {" 7", 7.0, 5.0},
        {"-3", -3.0, 5.0},
        {"+4", 4.0, 5.0},
        {"123456789012345", 123456789012345.0, 5.0},
        {"9007199254740993", 9007199254740992.0, 5.0},
        {"1234567890123456789", 1234567890123456789.0, 5.0},
        {"12abc", 12.0, 0.0},
        {"7 ", 7.0, 0.0},
        {"", 0.0, 0.0},
        {"x", 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("2=1,3=2,2102=") + c.text + ",2106=5";
        double counters[kPerfCounterCount];
        double first = -1, second = -1;
        ParsePerformanceList(text.c_str(), counters, &first, &second);
        EXPECT_EQ(first, 1.0) << c.text;
        EXPECT_EQ(second, 2.0) << c.text;
        EXPECT_EQ(counters[0], c.first) << c.text;
        EXPECT_EQ(counters[1], c.second) << c.text;
    }
    double counters[kPerfCounterCount];
    double first = 0, second = 0;
    ParsePerformanceList("2=inf,3=1", counters, &first, &second);
    EXPECT_TRUE(std::isinf(first));
    EXPECT_EQ(second, 1.0);
}

// A user's records that name a unit and records without one, in any order: each gets its own
// unit's index, and the name of "no unit" is one entry, in the place where it was first met, also
// when a log names it itself.
TEST_F(Format8Reader, RecordsWithAndWithoutAUnitEachGetTheirOwn) {
    SetSwitch(pref::OuActivity);
    InputFile& file = Prepare(Header8(true, true) +
                              "20240304\t090000\t1\tLogin\tanna\t192.0.2.1\tSales\tVoice\n"
                              "20240304\t090000\t2\tLogin\tanna\t192.0.2.1\t\tVoice\n"
                              "20240304\t090000\t3\tLogin\tanna\t192.0.2.1\tSales\tVoice\n"
                              "20240304\t090000\t4\tLogin\tbob\t192.0.2.2\t\tVoice\n"
                              "20240304\t090000\t5\tLogin\tbob\t192.0.2.2\t*Not a member of an OU*\tVoice\n"
                              "20240304\t090000\t6\tLogin\tcarl\t192.0.2.3\tLegal\tVoice\n"
                              "20240304\t090000\t7\tLogin\tcarl\t192.0.2.3\t\tVoice\n"
                              "20240304\t090000\t8\tLogin\tanna\t192.0.2.1\t\tVoice\n");
    ReadAll(file);
    const CKeyedTable& units = Analysis().OrgUnitTable;
    ASSERT_EQ(units.GetCount(), 3);
    EXPECT_EQ(units.KeyAt(0), "Sales");
    EXPECT_EQ(units.KeyAt(1), "*Not a member of an OU*");
    EXPECT_EQ(units.KeyAt(2), "Legal");
    auto unitsOf = [&](const char* user) {
        std::vector<int32_t> out;
        for (const UserEvent& e : Analysis().ActionUserEvents.Events(0, Action("Login"), User(user))) out.push_back(e.ouIndex);
        return out;
    };
    EXPECT_EQ(unitsOf("anna"), (std::vector<int32_t>{0, 1, 0, 1}));
    EXPECT_EQ(unitsOf("bob"), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(unitsOf("carl"), (std::vector<int32_t>{2, 1}));
}

// The index of "no unit" is not taken from before the unit table was emptied and filled again.
TEST_F(Format8Reader, NoUnitIsLookedUpAgainAfterTheUnitTableChanged) {
    SetSwitch(pref::OuActivity);
    InputFile& file = Prepare(Header8(true, true) + "20240304\t090000\t1\tLogin\tanna\t192.0.2.1\t\tVoice\n");
    ReadAll(file);
    CKeyedTable& units = Analysis().OrgUnitTable;
    ASSERT_EQ(units.GetCount(), 1);
    units.Clear();
    units.AddKey(std::string_view("Sales"));
    char line[] = "20240304\t091500\t2\tLogin\tanna\t192.0.2.1\t\tVoice";
    EXPECT_TRUE(HandleFormat8Line(app_, file, line, std::strlen(line), 500, 0));
    ASSERT_EQ(units.GetCount(), 2);
    EXPECT_EQ(units.KeyAt(1), "*Not a member of an OU*");
    EXPECT_EQ(Analysis().ActionUserEvents.Events(0, Action("Login"), User("anna")).back().ouIndex, 1);
}

// A port is cut off a dotted address of any length, wherever the colon falls in the words the
// address is searched in; other colons and addresses stay whole.
TEST_F(Format8Reader, PortsAreCutOffDottedAddressesOfEveryLength) {
    SetSwitch(pref::ActivityByIp);
    struct Case {
        const char* field;
        const char* address;
    };
    const Case cases[] = {
        {"1.2.3.4", "1.2.3.4"},
        {"1.2.3.4:", "1.2.3.4"},
        {"1.2.3.45:8", "1.2.3.45"},
        {"10.2.3.4:80", "10.2.3.4"},
        {"192.0.2.1:443", "192.0.2.1"},
        {"192.0.2.100:80", "192.0.2.100"},
        {"192.0.2.100:8080", "192.0.2.100"},
        {"198.51.100.19:49388", "198.51.100.19"},
        {"198.51.100.190:4938", "198.51.100.190"},
        {"198.51.100.190:49388", "198.51.100.190"},
        {"203.0.113.254:65535:1", "203.0.113.254"},
        {"203.0.113.254:6553500001", "203.0.113.254"},
        {"203.0.113.254:655350000123", "203.0.113.254"},
        {"203.0.113.254", "203.0.113.254"},
        {"203.0.113.254.1.2.3.4.5.6", "203.0.113.254.1.2.3.4.5.6"},
        {"host.example:80", "host.example:80"},
        {"fe80::1", "fe80::1"},
        {"2001:db8:0:0:0:0:2:1", "2001:db8:0:0:0:0:2:1"},
    };
    std::string text = Header8(true, false);
    for (const Case& c : cases) text += std::string("20240304\t090000\t1\tSpam\tanna\t") + c.field + "\n";
    InputFile& file = Prepare(text);
    ReadAll(file);
    const std::vector<UserEvent> events = Analysis().ActionUserEvents.Events(0, Action("Spam"), User("anna"));
    ASSERT_EQ(events.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_GE(events[i].ipIndex, 0) << cases[i].field;
        EXPECT_EQ(Analysis().IpAddressTable.KeyAt(events[i].ipIndex), cases[i].address) << cases[i].field;
    }
}

// The Format 7 log generator: the same seed gives the same bytes, headers are exactly what the
// reader identifies, every record has the server's field count for its event, and the counts of
// users, addresses and units stay within the options.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "loggen/log_generator.h"
#include "support/test_support.h"

namespace {

// Each call builds a fresh generator, so the result depends on the options alone and two calls
// with equal options can be compared byte for byte.
std::string Generate(const LogGenOptions& options) {
    CLogGenerator generator(options);
    std::string out;
    while (generator.AppendNextLine(out)) {
    }
    return out;
}

// Treats end as a terminator: "a\r\nb\r\n" gives two lines, with no empty one after the last. A
// tail without a terminator is kept as a line of its own.
std::vector<std::string> Lines(const std::string& text, const std::string& end) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t e = text.find(end, at);
        if (e == std::string::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, e - at));
        at = e + end.size();
    }
    return lines;
}

// Keeps empty fields, also the one after a trailing tab: "a\t\tb\t" gives four fields, the second
// and fourth empty. The field counts in the tests rely on this. An empty line gives one empty
// field.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t at = 0;
    for (;;) {
        size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) break;
        at = tab + 1;
    }
    return fields;
}

// Refuses the empty string, so a blank column does not pass for a number.
bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Fields of a Format 7 record without the IP and OU columns, as the server writes each event.
const std::map<std::string, int> kServerFieldCounts = {
    {"Login", 12},          {"Logout", 5},           {"LoginFail", 12},   {"Open", 7},
    {"Close", 7},           {"ConfDelivery", 8},     {"Attach", 7},       {"MsgDelivery", 8},
    {"AutoReg", 8},         {"CommLinkFail", 5},     {"Search", 9},       {"Directory", 5},
    {"Resume", 6},          {"Download", 7},         {"MsgForward", 7},   {"SaveAttach", 7},
    {"MsgDelete", 7},       {"Create", 7},           {"History", 7},      {"MsgReply", 7},
    {"Spam", 9},            {"PrivateChat", 7},      {"Password", 5},     {"OpenDeskTop", 5},
    {"EditPermissions", 6}, {"GetInfo", 6},          {"ConfDelete", 7},   {"ConfCreate", 6},
    {"Approve", 8},         {"WhosOnline", 5},       {"Upload", 7},       {"ConfItemDel", 7},
    {"ConfPermissions", 6}, {"ConfSubscribe", 7},    {"Control", 6},      {"DeleteUser", 5},
    {"FoldDelete", 7},      {"FoldCreate", 7},       {"ChangeUser", 5},   {"AddUser", 9},
    {"PublicChat", 7},
};
const std::set<std::string> kPlatforms = {"Windows", "Mac", "UNIX", "DOS",    "CLUI", "PDA",
                                          "Others",  "iSync", "SS", "iPhone", "AS",   "Utility"};
const std::set<std::string> kProtocols = {"HTTP", "POP", "IMAP",   "SMTP", "NNTP",
                                          "FTP",  "Finger", "LDAP", "CIFS"};

}  // namespace

TEST(LogGenerator, SameSeedSameBytesOtherSeedOtherBytes) {
    LogGenOptions a;
    a.lines = 3000;
    a.seed = 42;
    const std::string first = Generate(a);
    // A second generator with the same options must repeat the bytes, which rules out any
    // dependence on the clock or on state left by the first.
    EXPECT_EQ(first, Generate(a));
    LogGenOptions b = a;
    b.seed = 43;
    const std::string other = Generate(b);
    EXPECT_NE(first, other);
    // The header does not depend on the seed; the records do.
    EXPECT_EQ(Lines(first, "\r\n")[0], Lines(other, "\r\n")[0]);
}

TEST(LogGenerator, HeadersAreTheOnesTheReaderIdentifies) {
    struct Case {
        bool variable, ip, ou;
        // The period in the expected header follows from this: 1 day gives Daily and 31 days give
        // Monthly.
        int32_t days;
        const char* header;
    };
    const Case cases[] = {
        {false, true, true, 1,
         "StatsFormat\tQNSERV1\t20261201\t000000\t\t\tFormat=7\tDelimiter=9\tDates=Fixed\tPeriod=Daily\tIP=Y\tOU=Y\t\r\n"},
        {false, true, false, 1,
         "StatsFormat\tQNSERV1\t20261201\t000000\t\tFormat=7\tDelimiter=9\tDates=Fixed\tPeriod=Daily\tIP=Y\tOU=N\t\r\n"},
        {false, false, false, 31,
         "StatsFormat\tQNSERV1\t20261201\t000000\tFormat=7\tDelimiter=9\tDates=Fixed\tPeriod=Monthly\tIP=N\tOU=N\t\r\n"},
        {true, false, true, 1,
         "StatsFormat\tQNSERV1\t12/01/2026\t12:00:00 AM\t\tFormat=7\tDelimiter=9\tDates=Variable\tPeriod=Daily\tIP=N\t"
         "OU=Y\t\r\n"},
    };
    for (const Case& c : cases) {
        LogGenOptions o;
        // The header counts as a line, so a log of one line is the header alone.
        o.lines = 1;
        o.variableDates = c.variable;
        o.ipColumn = c.ip;
        o.ouColumn = c.ou;
        o.days = c.days;
        const std::string text = Generate(o);
        EXPECT_EQ(text, c.header);
        // The "\r\n" is cut off first, or it would become the content of the last field. That
        // field is the empty one after the trailing tab and is counted: with both columns the
        // header has 13 fields.
        const std::string line = text.substr(0, text.size() - 2);
        // 11 fields, one more for each of the IP and OU columns; the delimiter right after the
        // action; with variable dates the date starts at character 20.
        EXPECT_EQ(Fields(line).size(), 11u + c.ip + c.ou);
        // "StatsFormat" fills characters 0 to 10, so the delimiter is at 11; "QNSERV1" and its tab
        // then take 12 to 19, which puts the date at 20.
        EXPECT_EQ(line[11], '\t');
        if (c.variable) {
            EXPECT_EQ(line.substr(20, 3), "12/");
        }
    }
}

TEST(LogGenerator, EveryRecordHasItsEventsFieldCount) {
    for (int variant = 0; variant < 4; ++variant) {
        LogGenOptions o;
        o.lines = 20000;
        o.seed = 7 + variant;
        // Bit 0 of the variant chooses the IP column and bit 1 the OU column, so the four variants
        // cover every combination; only the last, with both columns, also has variable dates.
        o.ipColumn = variant & 1;
        o.ouColumn = variant & 2;
        o.variableDates = variant == 3;
        // a is the index of the login method, which moves right by one for each optional column: 4
        // with neither, 6 with both. The bools become 0 or 1 here so that they can be added.
        const int ip = o.ipColumn, ou = o.ouColumn, a = 4 + ip + ou;
        const std::vector<std::string> lines = Lines(Generate(o), "\r\n");
        ASSERT_EQ(lines.size(), 20000u);
        std::set<std::string> events, methods, platforms, protocols;
        for (size_t i = 1; i < lines.size(); ++i) {
            const std::vector<std::string> f = Fields(lines[i]);
            auto known = kServerFieldCounts.find(f[0]);
            // Has to be an ASSERT: for an unknown event known is the end iterator, and the next
            // line dereferences it.
            ASSERT_NE(known, kServerFieldCounts.end()) << lines[i];
            ASSERT_EQ(static_cast<int>(f.size()), known->second + ip + ou) << lines[i];
            events.insert(f[0]);
            EXPECT_FALSE(f[1].empty());
            // Both events have 12 fields before the optional columns and are read with the same
            // offsets from a.
            if (f[0] == "Login" || f[0] == "LoginFail") {
                methods.insert(f[a]);
                if (f[a] == "GUI") {
                    EXPECT_EQ(kPlatforms.count(f[a + 1]), 1u) << lines[i];
                    EXPECT_TRUE(AllDigits(f[a + 5])) << lines[i];
                    platforms.insert(f[a + 1]);
                } else if (f[a] == "Internet") {
                    EXPECT_EQ(kProtocols.count(f[a + 1]), 1u) << lines[i];
                    protocols.insert(f[a + 1]);
                }
                if (ou) {
                    // The OU column comes after the IP column, so it is at index 4 without IP and
                    // 5 with it.
                    EXPECT_FALSE(f[4 + ip].empty()) << lines[i];
                }
            }
        }
        // Every event was already found in the table, so equal sizes prove that each one in the
        // table occurred at least once. Making an event rarer in the generator can therefore fail
        // this test.
        EXPECT_EQ(events.size(), kServerFieldCounts.size()) << "variant " << variant;
        EXPECT_EQ(methods, (std::set<std::string>{"GUI", "Voice", "Gateway", "Internet"}));
        EXPECT_EQ(platforms, kPlatforms);
        EXPECT_EQ(protocols, kProtocols);
    }
}

TEST(LogGenerator, DatesAndTimesAreValidAndNeverGoBack) {
    LogGenOptions o;
    o.lines = 5000;
    o.days = 3;
    o.startDate = 20241230;  // across a year's end
    const std::vector<std::string> fixed = Lines(Generate(o), "\r\n");
    std::string last;
    std::set<std::string> days;
    for (size_t i = 1; i < fixed.size(); ++i) {
        const std::vector<std::string> f = Fields(fixed[i]);
        // Length and digits are asserted before the parts are cut out, because std::stoi throws on
        // text that is no number.
        ASSERT_TRUE(AllDigits(f[2]) && f[2].size() == 8) << fixed[i];
        ASSERT_TRUE(AllDigits(f[3]) && f[3].size() == 6) << fixed[i];
        const int month = std::stoi(f[2].substr(4, 2)), day = std::stoi(f[2].substr(6, 2));
        EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31) << fixed[i];
        EXPECT_LE(std::stoi(f[3].substr(0, 2)), 23);
        // Fixed-width digits sort as text in time order: "20241231235959" comes before
        // "20250101000000". Equal stamps are allowed, and the empty first value of last sorts
        // before any stamp.
        const std::string stamp = f[2] + f[3];
        EXPECT_LE(last, stamp) << fixed[i];
        last = stamp;
        days.insert(f[2]);
    }
    // An exact set: all three days must be reached, and no record may fall outside them.
    EXPECT_EQ(days, (std::set<std::string>{"20241230", "20241231", "20250101"}));

    // The same options are used again, so lines is still 5000 for the run with variable dates.
    o.variableDates = true;
    o.startDate = 20261201;
    o.days = 1;
    const std::vector<std::string> variable = Lines(Generate(o), "\r\n");
    int pm = 0;
    for (size_t i = 1; i < variable.size(); ++i) {
        const std::vector<std::string> f = Fields(variable[i]);
        EXPECT_EQ(f[2], "12/01/2026");
        // An ASSERT, since substr(8) below throws when the text is shorter than 8 characters.
        ASSERT_EQ(f[3].size(), 11u) << variable[i];  // hh:mm:ss AM
        const int hour = std::stoi(f[3].substr(0, 2));
        EXPECT_TRUE(hour >= 1 && hour <= 12) << variable[i];
        // Characters 0 to 7 are the time, so the marker includes the space: "12:00:00 AM" gives "
        // AM". Midnight is hour 12, which is why hour 0 is refused above.
        const std::string marker = f[3].substr(8);
        EXPECT_TRUE(marker == " AM" || marker == " PM") << variable[i];
        pm += marker == " PM";
    }
    // Loose bounds on the 4999 records: both halves of the day must be well filled, without fixing
    // the exact spread.
    EXPECT_GT(pm, 1000);
    EXPECT_LT(pm, 4000);
}

// The field indexes used here, 4 for the address and 5 for the unit, hold only while the default
// options have both the IP and the OU column.
TEST(LogGenerator, UsersAddressesAndUnitsStayWithinTheirCounts) {
    LogGenOptions o;
    o.lines = 20000;
    o.users = 300;
    o.addresses = 120;
    o.orgUnits = 15;
    std::set<std::string> users, addresses, units;
    int ported = 0, ipv6 = 0;
    const std::vector<std::string> lines = Lines(Generate(o), "\r\n");
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = Fields(lines[i]);
        users.insert(f[1]);
        std::string address = f[4];
        // Tested before the single colon, as an address with "::" would otherwise be cut at its
        // first colon and counted as one with a port.
        if (address.find("::") != std::string::npos) {
            ++ipv6;
        } else if (size_t colon = address.find(':'); colon != std::string::npos) {
            ++ported;
            address.resize(colon);
        }
        addresses.insert(address);
        if (f[0] == "Login") units.insert(f[5]);
    }
    // Exact counts, not just upper limits: the 19999 records must also be enough to draw every
    // user, address and unit at least once.
    EXPECT_EQ(users.size(), 300u);
    EXPECT_EQ(addresses.size(), 120u);
    EXPECT_EQ(units.size(), 15u);
    EXPECT_GT(ported, 2000);
    EXPECT_GT(ipv6, 0);
}

TEST(LogGenerator, WritesTheLineCountAskedForWithTheChosenLineEnd) {
    qntest::TempDir dir;
    LogGenOptions o;
    o.lines = 777;
    o.crlf = false;
    int64_t bytes = 0;
    ASSERT_EQ(WriteGeneratedLog(o, dir.file("a.log").c_str(), &bytes), 0);
    const std::string text = qntest::ReadFileBytes(dir.file("a.log"));
    EXPECT_EQ(static_cast<int64_t>(text.size()), bytes);
    // The file must match the text built in memory, so writing to disk adds or changes nothing.
    EXPECT_EQ(text, Generate(o));
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(Lines(text, "\n").size(), 777u);
    // Lines would accept a last line without its end, so the final newline is checked separately.
    EXPECT_EQ(text.back(), '\n');
}

TEST(LogGenerator, RefusesBadOptions) {
    struct Case {
        const char* what;
        LogGenOptions options;
    };
    // Each case starts from the default options and spoils a single one, so a refusal can only
    // come from that one; the check at the end shows that the defaults themselves are accepted.
    std::vector<Case> cases(6);
    cases[0] = {"no lines", {}};
    cases[0].options.lines = 0;
    cases[1] = {"no users", {}};
    cases[1].options.users = 0;
    cases[2] = {"30 February", {}};
    cases[2].options.startDate = 20260230;
    cases[3] = {"month 13", {}};
    cases[3].options.startDate = 20261301;
    cases[4] = {"no days", {}};
    cases[4].options.days = 0;
    cases[5] = {"too many days", {}};
    cases[5].options.days = 4000;
    qntest::TempDir dir;
    for (const Case& c : cases) {
        std::string why;
        EXPECT_NE(CheckLogGenOptions(c.options, &why), 0) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        // Writing must refuse the same options without CheckLogGenOptions being called first. The
        // byte count is optional, hence the null pointer.
        EXPECT_NE(WriteGeneratedLog(c.options, dir.file("x.log").c_str(), nullptr), 0) << c.what;
    }
    EXPECT_EQ(CheckLogGenOptions(LogGenOptions{}, nullptr), 0);
}

TEST(LogGeneratorTool, WritesTheSameBytesAsTheLibraryAndRefusesBadArguments) {
    qntest::TempDir dir;
    const std::string out = dir.file("t.log");
    const std::string command = std::string(QN_LOGGEN_PATH) +
                                " --seed 5 --lines 400 --users 20 --addresses 7 --orgunits 3 --variable-dates" +
                                " --no-ip -o " + out;
    ASSERT_EQ(std::system(command.c_str()), 0);
    // These must mirror the command above. Options named in neither place are left to the
    // defaults, so the test also fails if the tool's defaults differ from those of LogGenOptions.
    LogGenOptions o;
    o.seed = 5;
    o.lines = 400;
    o.users = 20;
    o.addresses = 7;
    o.orgUnits = 3;
    o.variableDates = true;
    o.ipColumn = false;
    EXPECT_EQ(qntest::ReadFileBytes(out), Generate(o));

    // One bad argument per run: a value out of range, a value that is no number, an unknown
    // option, an impossible date, and an option without its value.
    for (const char* bad : {" --lines 0", " --users x", " --frobnicate", " --date 20261341", " -o"}) {
        const std::string c = std::string(QN_LOGGEN_PATH) + bad + " 2>" + dir.file("err.txt");
        const int status = std::system(c.c_str());
        // std::system returns a wait status, not the exit code; WEXITSTATUS has a meaning only
        // when WIFEXITED is true.
        ASSERT_TRUE(WIFEXITED(status)) << bad;
        EXPECT_EQ(WEXITSTATUS(status), 2) << bad;
        const std::string err = qntest::ReadFileBytes(dir.file("err.txt"));
        EXPECT_EQ(err.rfind("qn-loggen: ", 0), 0u) << bad;
        // The first newline must be the last character. With empty output both sides would be npos
        // and this would pass, so the prefix check before it is needed as well.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << bad;  // one line
    }
}

// The committed sample logs are what the generator writes with the options samples/README.md gives,
// so a change to the generator that alters its bytes shows here first.
TEST(LogGenerator, WritesTheCommittedSamplesAgain) {
    struct Sample {
        const char* file;
        uint64_t seed;
        int64_t lines;
        int32_t date;
        bool variable, columns;
        // The members with defaults come last, so the Format 7 rows can leave them out; a row that
        // needs other user or address counts has to name its kind too.
        LogKind kind = LogKind::kFormat7;
        int32_t users = 40, addresses = 15;
    };
    const Sample samples[] = {
        {"stats-20261201.log", 11, 260, 20261201, false, true},
        {"stats-20261202-variable.log", 12, 220, 20261202, true, true},
        {"stats-20261203-plain.log", 13, 160, 20261203, false, false},
        {"stats-20261204-format8.log", 21, 240, 20261204, false, true, LogKind::kFormat8},
        {"stats-20261205-format8-variable.log", 22, 200, 20261205, true, true, LogKind::kFormat8},
        {"diskuse.txt", 23, 60, 20261201, false, true, LogKind::kDiskUse},
        {"voice-20261204.txt", 24, 120, 20261204, false, true, LogKind::kVoice, 20, 1000},
        {"web-20261204.log", 25, 300, 20261204, false, true, LogKind::kWeb, 10000, 30},
    };
    for (const Sample& s : samples) {
        LogGenOptions o;
        o.kind = s.kind;
        o.seed = s.seed;
        o.lines = s.lines;
        o.users = s.users;
        o.addresses = s.addresses;
        // Options that are the same for all samples, such as this one, are not in the table. The
        // line end is not set at all, so changing its default in LogGenOptions would make every
        // sample differ.
        o.orgUnits = 6;
        o.startDate = s.date;
        o.variableDates = s.variable;
        // One flag sets both columns, so a sample has either both or neither.
        o.ipColumn = o.ouColumn = s.columns;
        const std::string path = std::string(QN_SAMPLES_DIR) + "/logs/" + s.file;
        // Stops with the path when a sample is absent, rather than reporting a difference in
        // content.
        ASSERT_TRUE(qntest::FileExists(path)) << path;
        EXPECT_EQ(qntest::ReadFileBytes(path), Generate(o)) << s.file;
    }
}

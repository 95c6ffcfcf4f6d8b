// The analyser's static code tables.
#include "core/code_tables.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/analysis_records.h"

// Holds the fixed tables that turn names, codes, report numbers and protocols into one another,
// and builds the larger ones on first use. The tables are handed out as bare arrays without a
// count, so a walk stops at the closing row. The event column tables are derived from one plain
// column list per event, widened into variants and, for the second table, rearranged. The platform
// and protocol tables pair fixed numbers with addresses inside the analysis state, so a row leads
// to the run's live counter. StatIdPairTable takes its protocol rows from ProtocolRecordTable,
// whose row order it depends on.
const NameCodeRow EventNameTable[44] = {
    {"StatsFormat", 0, 0, 0}, {"Login", 1, 0, 0}, {"LoginFail", 3, 0, 0}, {"Logout", 2, 0, 0},
    {"Open", 4, 0, 0}, {"Close", 5, 0, 0}, {"ConfDelivery", 6, 0, 0}, {"Attach", 7, 0, 0},
    {"MsgDelivery", 8, 0, 0}, {"AutoReg", 9, 0, 0}, {"CommLinkFail", 10, 0, 0}, {"Search", 11, 0, 0},
    {"Directory", 12, 0, 0}, {"Resume", 13, 0, 0}, {"Download", 14, 0, 0}, {"MsgForward", 15, 0, 0},
    {"SaveAttach", 16, 0, 0}, {"MsgDelete", 17, 0, 0}, {"Create", 18, 0, 0}, {"History", 19, 0, 0},
    {"MsgReply", 20, 0, 0}, {"Spam", 21, 0, 0}, {"PrivateChat", 22, 0, 0}, {"Password", 23, 0, 0},
    {"OpenDeskTop", 24, 0, 0}, {"EditPermissions", 25, 0, 0}, {"GetInfo", 26, 0, 0},
    {"ConfDelete", 27, 0, 0}, {"ConfCreate", 28, 0, 0}, {"Approve", 29, 0, 0}, {"WhosOnline", 30, 0, 0},
    {"Upload", 31, 0, 0}, {"ConfItemDel", 32, 0, 0}, {"ConfPermissions", 33, 0, 0},
    {"ConfSubscribe", 34, 0, 0}, {"Control", 35, 0, 0}, {"DeleteUser", 36, 0, 0},
    {"FoldDelete", 37, 0, 0}, {"FoldCreate", 38, 0, 0}, {"ChangeUser", 39, 0, 0}, {"AddUser", 40, 0, 0},
    {"PublicChat", 41, 0, 0}, {"Performance", 42, 0, 0}, {nullptr, 0, 0, 0},
};

// Each number is the ID of the event's plain row in the event column tables; the event's variants
// follow it directly. "Open" is 13, so "OpenIP", "OpenOU" and "OpenIPOU" are 14, 15 and 16. Rows
// are not sorted by number: "PublicChat" (170) stands before "AddUser" (157).
const NameCodeRow EventIndexTable[43] = {
    {"Login", 1, 0, 0}, {"Logout", 5, 0, 0}, {"LoginFail", 9, 0, 0}, {"Open", 13, 0, 0},
    {"Close", 17, 0, 0}, {"ConfDelivery", 21, 0, 0}, {"Attach", 25, 0, 0}, {"MsgDelivery", 29, 0, 0},
    {"AutoReg", 33, 0, 0}, {"CommLinkFail", 37, 0, 0}, {"Search", 41, 0, 0}, {"Directory", 45, 0, 0},
    {"Resume", 49, 0, 0}, {"Download", 53, 0, 0}, {"MsgForward", 57, 0, 0}, {"SaveAttach", 61, 0, 0},
    {"MsgDelete", 65, 0, 0}, {"Create", 69, 0, 0}, {"History", 73, 0, 0}, {"MsgReply", 77, 0, 0},
    {"Spam", 81, 0, 0}, {"PrivateChat", 85, 0, 0}, {"Password", 89, 0, 0}, {"OpenDeskTop", 93, 0, 0},
    {"EditPermissions", 97, 0, 0}, {"GetInfo", 101, 0, 0}, {"ConfDelete", 105, 0, 0},
    {"ConfCreate", 109, 0, 0}, {"Approve", 113, 0, 0}, {"WhosOnline", 117, 0, 0}, {"Upload", 121, 0, 0},
    {"ConfItemDel", 125, 0, 0}, {"ConfPermissions", 129, 0, 0}, {"ConfSubscribe", 133, 0, 0},
    {"Control", 137, 0, 0}, {"DeleteUser", 141, 0, 0}, {"FoldDelete", 145, 0, 0},
    {"FoldCreate", 149, 0, 0}, {"ChangeUser", 153, 0, 0}, {"PublicChat", 170, 0, 0},
    {"AddUser", 157, 0, 0}, {"StatsFormat", 169, 0, 0}, {nullptr, 0, 0, 0},
};

// The same protocol numbers appear in ChartTitleByProtocol, ComparisonProtocolTable and
// ProtocolRecordTable. The last three rows run 13, 12, 11, so a code can't be worked out from its
// position.
const NameCodeRow AccessMethodTable[14] = {
    {"GUI", 1, 0, 0}, {"Voice", 2, 0, 0}, {"Gateway", 3, 0, 0}, {"Internet", 4, 0, 0}, {"HTTP", 5, 0, 0},
    {"POP", 6, 0, 0}, {"IMAP", 7, 0, 0}, {"SMTP", 8, 0, 0}, {"NNTP", 9, 0, 0}, {"FTP", 10, 0, 0},
    {"CIFS", 13, 0, 0}, {"LDAP", 12, 0, 0}, {"Finger", 11, 0, 0}, {nullptr, 0, 0, 0},
};

// Codes 1 to 12 in the row order of kPlatformRows below; a kind added to one needs its place in
// the other.
const NameCodeRow PlatformTable[13] = {
    {"Windows", 1, 0, 0}, {"Mac", 2, 0, 0}, {"UNIX", 3, 0, 0}, {"DOS", 4, 0, 0}, {"CLUI", 5, 0, 0},
    {"PDA", 6, 0, 0}, {"Others", 7, 0, 0}, {"iSync", 8, 0, 0}, {"SS", 9, 0, 0}, {"iPhone", 10, 0, 0},
    {"AS", 11, 0, 0}, {"Utility", 12, 0, 0}, {nullptr, 0, 0, 0},
};

// Each row gives a name, its number and the character itself. The closing row repeats number 0,
// which is also Tab's, so only the null name marks the end.
const SeparatorRow SeparatorTable[11] = {
    {"Tab", 0, 9}, {"Comma", 1, ','}, {"VerticalBar", 2, '|'}, {"Colon", 3, ':'}, {"Semicolon", 4, ';'},
    {"Period", 5, '.'}, {"Slash", 6, '/'}, {"Backslash", 7, '\\'}, {"Minus", 8, '-'}, {"Space", 9, ' '},
    {nullptr, 0, 0},
};

// The codes are all 0 here: the position is the hour, 0 for the hour after midnight to 23 for the
// one before it.
const NameCodeRow HourLabelTable[25] = {
    {"MidNight to 1 AM", 0, 0, 0}, {"1 AM to 2 AM", 0, 0, 0}, {"2 AM to 3 AM", 0, 0, 0},
    {"3 AM to 4 AM", 0, 0, 0}, {"4 AM to 5 AM", 0, 0, 0}, {"5 AM to 6 AM", 0, 0, 0},
    {"6 AM to 7 AM", 0, 0, 0}, {"7 AM to 8 AM", 0, 0, 0}, {"8 AM to 9 AM", 0, 0, 0},
    {"9 AM to 10 AM", 0, 0, 0}, {"10 AM to 11 AM", 0, 0, 0}, {"11 AM to Noon", 0, 0, 0},
    {"Noon AM to 1 PM", 0, 0, 0}, {"1 PM to 2 PM", 0, 0, 0}, {"2 PM to 3 PM", 0, 0, 0},
    {"3 PM to 4 PM", 0, 0, 0}, {"4 PM to 5 PM", 0, 0, 0}, {"5 PM to 6 PM", 0, 0, 0},
    {"6 PM to 7 PM", 0, 0, 0}, {"7 PM to 8 PM", 0, 0, 0}, {"8 PM to 9 PM", 0, 0, 0},
    {"9 PM to 10 PM", 0, 0, 0}, {"10 PM to 11 PM", 0, 0, 0}, {"11 PM to MidNight", 0, 0, 0},
    {nullptr, 0, 0, 0},
};

// Position equals the number up to 24, then one more "0" follows. A walk to the null name
// therefore passes 26 rows, not the 24 of a day.
const NameCodeRow HourNumberTable[27] = {
    {"0", 0, 0, 0}, {"1", 0, 0, 0}, {"2", 0, 0, 0}, {"3", 0, 0, 0}, {"4", 0, 0, 0}, {"5", 0, 0, 0},
    {"6", 0, 0, 0}, {"7", 0, 0, 0}, {"8", 0, 0, 0}, {"9", 0, 0, 0}, {"10", 0, 0, 0}, {"11", 0, 0, 0},
    {"12", 0, 0, 0}, {"13", 0, 0, 0}, {"14", 0, 0, 0}, {"15", 0, 0, 0}, {"16", 0, 0, 0}, {"17", 0, 0, 0},
    {"18", 0, 0, 0}, {"19", 0, 0, 0}, {"20", 0, 0, 0}, {"21", 0, 0, 0}, {"22", 0, 0, 0}, {"23", 0, 0, 0},
    {"24", 0, 0, 0}, {"0", 0, 0, 0}, {nullptr, 0, 0, 0},
};

// The position is the weekday, with Sunday at 0 as in tm_wday.
const NameCodeRow WeekdayNameTable[8] = {
    {"Sunday", 0, 0, 0}, {"Monday", 0, 0, 0}, {"Tuesday", 0, 0, 0}, {"Wednesday", 0, 0, 0},
    {"Thursday", 0, 0, 0}, {"Friday", 0, 0, 0}, {"Saturday", 0, 0, 0}, {nullptr, 0, 0, 0},
};

// The position is the month counted from 0, as in tm_mon: "March" is at 2.
const NameCodeRow MonthNameTable[13] = {
    {"January", 0, 0, 0}, {"February", 0, 0, 0}, {"March", 0, 0, 0}, {"April", 0, 0, 0},
    {"May", 0, 0, 0}, {"June", 0, 0, 0}, {"July", 0, 0, 0}, {"August", 0, 0, 0},
    {"September", 0, 0, 0}, {"October", 0, 0, 0}, {"November", 0, 0, 0}, {"December", 0, 0, 0},
    {nullptr, 0, 0, 0},
};

// Keeps the positions of MonthNameTable, so one month index serves both.
const NameCodeRow MonthAbbrevTable[13] = {
    {"Jan", 0, 0, 0}, {"Feb", 0, 0, 0}, {"Mar", 0, 0, 0}, {"Apr", 0, 0, 0}, {"May", 0, 0, 0},
    {"Jun", 0, 0, 0}, {"Jul", 0, 0, 0}, {"Aug", 0, 0, 0}, {"Sep", 0, 0, 0}, {"Oct", 0, 0, 0},
    {"Nov", 0, 0, 0}, {"Dec", 0, 0, 0}, {nullptr, 0, 0, 0},
};

// One list of chart rows for every period. KIND and kindFile must be string literals, as they are
// joined to their neighbours at compile time: "Hourly" and "hly" give "HTTP Hourly Chart" and
// "httphly.png". X picks which of the two numbers the row carries. The all-services file name
// comes in separately because it doesn't follow the prefix pattern.
#define QN_CHART_ROWS(KIND, kindFile, allFile, X)                                                  \
    {X(1, 1), "Quillane " KIND " Chart", "qn" kindFile ".png"},                                    \
    {X(2, 2), "Voice " KIND " Chart", "voice" kindFile ".png"},                                    \
    {X(3, 5), "HTTP " KIND " Chart", "http" kindFile ".png"},                                      \
    {X(4, 6), "POP3 " KIND " Chart", "pop3" kindFile ".png"},                                      \
    {X(5, 7), "IMAP4 " KIND " Chart", "imap4" kindFile ".png"},                                    \
    {X(6, 8), "SMTP " KIND " Chart", "smtp" kindFile ".png"},                                      \
    {X(7, 9), "NNTP " KIND " Chart", "nntp" kindFile ".png"},                                      \
    {X(8, 10), "FTP " KIND " Chart", "ftp" kindFile ".png"},                                       \
    {X(19, 13), "CIFS " KIND " Chart", "cifs" kindFile ".png"},                                    \
    {X(9, 3), "Gateway " KIND " Chart", "gateway" kindFile ".png"},                                \
    {X(17, 11), "Finger " KIND " Chart", "finger" kindFile ".png"},                                \
    {X(18, 12), "LDAP " KIND " Chart", "ldap" kindFile ".png"},                                    \
    {X(20, 20), KIND " Chart", allFile},                                                           \
    {0, nullptr, nullptr}
// The two choices for X. HTTP's X(3, 5) becomes 3 by report and 5 by protocol; the all-services
// row is 20 either way.
#define QN_BY_REPORT(report, protocol) report
#define QN_BY_PROTOCOL(report, protocol) protocol

// The all-services hourly chart is "hourly.png", the name the report's pages link.
const ChartTitleRow ChartTitleTable[14] = {QN_CHART_ROWS("Hourly", "hly", "hourly.png", QN_BY_REPORT)};
// Same titles and files as ChartTitleTable, found by protocol number instead: CIFS is 13 here and
// 19 there.
const ChartTitleRow ChartTitleByProtocol[14] = {QN_CHART_ROWS("Hourly", "hly", "hourly.png", QN_BY_PROTOCOL)};
const ChartTitleRow WeeklyChartTitleTable[14] = {QN_CHART_ROWS("Weekly", "Wkly", "Wkly.png", QN_BY_REPORT)};
const ChartTitleRow MonthlyChartTitleTable[14] = {QN_CHART_ROWS("Monthly", "Mtly", "Mtly.png", QN_BY_REPORT)};

#undef QN_CHART_ROWS
#undef QN_BY_REPORT
#undef QN_BY_PROTOCOL

// The indexes run 0 to 13 and then jump to 99, so 99 must be searched for, not used as a position.
// The closing row also carries 0; its null name tells it from the first counter.
const IndexNameRow PerformanceCounterNames[16] = {
    {0, "Number of Network Connections"},
    {1, "Number of Remote Session Licenses in use"},
    {2, "Task Load Indicator"},
    {3, "Disk Load Indicator"},
    {4, "Server Load Indicator"},
    {5, "Total Number of Files Currently Opened"},
    {6, "Audit Progress Complete"},
    {7, "Messages Delivered"},
    {8, "Messages Awaiting Immediate Delivery"},
    {9, "Available System Memory for Server Use"},
    {10, "Address space Currently Available for the Server Use"},
    {11, "Average Disk Response Time"},
    {12, "Average Server Response Time"},
    {13, "Total # disk ops"},
    {99, "Multi Performance Chart"},
    {0, nullptr},
};

// The first number is an index of PerformanceCounterNames, but the rows aren't in its order: 9 and
// 10 come before 7 and 8. 99 has no row. The closing row is all zero and so shares index 0 with
// the first row; another field, such as the second, has to tell them apart.
const PerformanceRow PerformanceTable[15] = {
    {0, 2102, 1900, 1901, 3, 3, 0},  {1, 2106, 1926, 1927, 3, 3, 0},  {2, 2005, 1902, 1903, 3, 3, 2},
    {3, 2012, 1904, 1905, 3, 3, 2},  {4, 2022, 1906, 1907, 3, 3, 2},  {5, 1400, 1908, 1909, 3, 3, 0},
    {6, 2111, 1910, 1911, 3, 3, 2},  {9, 9002, 1912, 1913, 3, 3, 3},  {10, 9006, 1914, 1915, 3, 3, 3},
    {7, 2301, 1916, 1917, 4, 4, 0},  {8, 2302, 1918, 1919, 4, 4, 0},  {11, 2011, 1920, 1921, 4, 4, 4},
    {12, 2021, 1922, 1923, 4, 4, 4}, {13, 2030, 1924, 1925, 4, 4, 0}, {0, 0, 0, 0, 0, 0, 0},
};

// Rows follow the protocol order of ProtocolSummaryTable and ProtocolRecordTable. The first
// four-letter code is the one ProtocolRecordTable uses for the same protocol. FTP and Finger take
// two letters of their names, which keeps their codes apart.
const ComparisonProtocolRow ComparisonProtocolTable[13] = {
    {1900, MakeFourCC("Quse"), MakeFourCC("Qten"), 1, "Quillane"},
    {1901, MakeFourCC("Huse"), MakeFourCC("Hten"), 5, "HTTP"},
    {1902, MakeFourCC("Vuse"), MakeFourCC("Vten"), 2, "Voice"},
    {1903, MakeFourCC("Puse"), MakeFourCC("Pten"), 6, "POP3"},
    {1904, MakeFourCC("Iuse"), MakeFourCC("Iten"), 7, "IMAP4"},
    {1905, MakeFourCC("Suse"), MakeFourCC("Sten"), 8, "SMTP"},
    {1906, MakeFourCC("Nuse"), MakeFourCC("Nten"), 9, "NNTP"},
    {1907, MakeFourCC("Ftus"), MakeFourCC("Ftte"), 10, "FTP"},
    {1908, MakeFourCC("Cuse"), MakeFourCC("Cten"), 13, "CIFS"},
    {1909, MakeFourCC("Fius"), MakeFourCC("Fite"), 11, "Finger"},
    {1910, MakeFourCC("Luse"), MakeFourCC("Lten"), 12, "LDAP"},
    {1911, MakeFourCC("Guse"), MakeFourCC("Gten"), 3, "Gateway"},
    {0, 0, 0, 0, nullptr},
};

#include "core/country_rows.inc"

// The row macro has to end in a comma, as the closing row follows it directly. With the size
// fixed, too many rows fail to compile, while too few leave zeroed rows at the end.
const CountryNameRow CountryTable[233] = {QN_COUNTRY_TABLE_ROWS{nullptr, nullptr}};
// Ends with an empty code rather than a null one, unlike CountryTable. The "Unknown" row stands
// just before that end.
const CountryRecord CountryFlagRows[246] = {QN_COUNTRY_FLAG_ROWS{"UN", "Unknown", 29393}, {"", "", 0}};


// The window pictures of the flags share the flag numbers; "AP" and addresses without a country
// have no picture.
const CountryRecord CountryPictureRows[246] = {QN_COUNTRY_FLAG_ROWS{"Un", "Unknown", 0}, {"", "", 0}};

namespace {

using ColumnList = std::vector<int32_t>;

// An event's column list before any variant is made from it. BuildLayouts turns each into four
// rows.
struct PlainLayout {
    const char* name;
    // The plain row's ID; the next three belong to the variants, so IDs here go up in fours.
    int32_t id;
    // Needs at least four columns, since InsertAfterFour splits the list there, and no more than
    // the 15 a row can hold.
    ColumnList columns;
};

// The plain column list of every event, in the event index order.
const std::vector<PlainLayout>& PlainLayouts() {
    // The 42 events hold IDs 1 to 165 without a gap in their steps of four. BuildLayouts relies on
    // this to give IDs 1 to 168, each one above its row's position.
    static const std::vector<PlainLayout> layouts = {
        {"Login", 1, {1, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51}},
        {"Logout", 5, {2, 41, 42, 43, 53}},
        {"LoginFail", 9, {3, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51}},
        {"Open", 13, {4, 41, 42, 43, 54, 55, 56}},
        {"Close", 17, {5, 41, 42, 43, 54, 72, 56}},
        {"ConfDelivery", 21, {6, 41, 42, 43, 57, 58, 59, 60}},
        {"Attach", 25, {7, 41, 42, 43, 61, 62, 60}},
        {"MsgDelivery", 29, {8, 63, 42, 43, 64, 65, 59, 60}},
        {"AutoReg", 33, {9, 66, 42, 43, 67, 68, 69, 70}},
        {"CommLinkFail", 37, {10, 41, 42, 43, 71}},
        {"Search", 41, {11, 41, 42, 43, 72, 73, 74, 75, 76}},
        {"Directory", 45, {12, 41, 42, 43, 77}},
        {"Resume", 49, {13, 41, 42, 43, 55, 92}},
        {"Download", 53, {14, 41, 42, 43, 61, 60, 56}},
        {"MsgForward", 57, {15, 41, 42, 43, 59, 60, 56}},
        {"SaveAttach", 61, {16, 41, 42, 43, 78, 62, 60}},
        {"MsgDelete", 65, {17, 41, 42, 43, 59, 60, 56}},
        {"Create", 69, {18, 41, 42, 43, 54, 72, 56}},
        {"History", 73, {19, 41, 42, 43, 59, 60, 56}},
        {"MsgReply", 77, {20, 41, 42, 43, 59, 60, 56}},
        {"Spam", 81, {21, 41, 42, 43, 79, 80, 81, 82, 81}},
        {"PrivateChat", 85, {22, 41, 42, 43, 83, 93, 92}},
        {"Password", 89, {23, 41, 42, 43, 84}},
        {"OpenDeskTop", 93, {24, 41, 42, 43, 85}},
        {"EditPermissions", 97, {25, 41, 42, 43, 59, 92}},
        {"GetInfo", 101, {26, 41, 42, 43, 55, 56}},
        {"ConfDelete", 105, {27, 41, 42, 43, 59, 84, 56}},
        {"ConfCreate", 109, {28, 41, 42, 43, 57, 56}},
        {"Approve", 113, {29, 41, 42, 43, 86, 57, 60, 56}},
        {"WhosOnline", 117, {30, 41, 42, 43, 87}},
        {"Upload", 121, {31, 41, 42, 43, 61, 62, 56}},
        {"ConfItemDel", 125, {32, 41, 42, 43, 59, 60, 56}},
        {"ConfPermissions", 129, {33, 41, 42, 43, 55, 56}},
        {"ConfSubscribe", 133, {34, 41, 42, 43, 54, 55, 88}},
        {"Control", 137, {35, 41, 42, 43, 89, 84}},
        {"DeleteUser", 141, {36, 41, 42, 43, 90}},
        {"FoldDelete", 145, {37, 41, 42, 43, 54, 72, 56}},
        {"FoldCreate", 149, {38, 41, 42, 43, 54, 72, 56}},
        {"ChangeUser", 153, {39, 41, 42, 43, 94}},
        {"AddUser", 157, {40, 41, 42, 43, 95, 67, 68, 69, 70}},
        {"ProtLogin", 161, {1, 41, 42, 43, 44, 50, 46, 47, 48, 49, 50, 51}},
        {"Common", 165, {96, 41, 42, 43, 93, 93, 93, 93, 93, 93, 93, 93, 93, 93, 93}},
    };
    return layouts;
}

// Puts the extra columns between the fourth and fifth. "Logout" {2, 41, 42, 43, 53} with {52, 91}
// becomes {2, 41, 42, 43, 52, 91, 53}. A list shorter than four would be read past its end.
ColumnList InsertAfterFour(const ColumnList& plain, std::initializer_list<int32_t> inserted) {
    ColumnList out(plain.begin(), plain.begin() + 4);
    out.insert(out.end(), inserted);
    out.insert(out.end(), plain.begin() + 4, plain.end());
    // Only "Common" reaches this: its 15 columns grow to 16 or 17, and the trailing 93s are
    // dropped.
    if (out.size() > 15) out.resize(15);
    return out;
}

// The second layout: 42, 43 and 47 first, then the first layout's list without them.
ColumnList SecondLayout(const ColumnList& first) {
    // 47 is put in even where the first layout lacks it, so such a list grows by one: "Logout" {2,
    // 41, 42, 43, 53} becomes {42, 43, 47, 2, 41, 53}. "Login" already has 47 and keeps its
    // length.
    ColumnList out = {42, 43, 47};
    for (int32_t c : first) {
        if (c != 42 && c != 43 && c != 47) out.push_back(c);
    }
    // A full list without 47, such as "StatsFormat", comes to 16 columns here and loses its last.
    if (out.size() > 15) out.resize(15);
    return out;
}

EventColumnRow MakeRow(const char* name, int32_t id, const ColumnList& columns) {
    // The columns start at zero, so a list shorter than 15 leaves zeros behind its last column.
    EventColumnRow row{name, id, {}};
    for (size_t i = 0; i < columns.size() && i < 15; ++i) row.column[i] = columns[i];
    return row;
}

// Keeps a copy of a built name until the program ends and returns its text. Each string has its
// own allocation because a growing vector would otherwise move the strings, and short texts kept
// inside the string object would move with them, leaving earlier pointers dangling.
const char* InternName(const std::string& name) {
    static std::vector<std::unique_ptr<std::string>> names;
    names.push_back(std::make_unique<std::string>(name));
    return names.back()->c_str();
}

// Builds a whole layout in ID order: four rows per listed event, then "StatsFormat" (169),
// "PublicChat" (from 170) and the closing row. The row with ID n is at position n - 1 in both
// layouts, and a new event has to keep that.
std::vector<EventColumnRow> BuildLayouts(bool second) {
    std::vector<EventColumnRow> rows;
    // Indexed by variant, which is also the offset added to the plain ID. The order must match
    // `variants` below, where column 52 goes with "IP" and 91 with "OU".
    static const char* const kSuffix[4] = {"", "IP", "OU", "IPOU"};
    for (const PlainLayout& plain : PlainLayouts()) {
        const ColumnList variants[4] = {plain.columns, InsertAfterFour(plain.columns, {52}),
                                        InsertAfterFour(plain.columns, {91}),
                                        InsertAfterFour(plain.columns, {52, 91})};
        for (int v = 0; v < 4; ++v) {
            ColumnList columns = variants[v];
            if (second) {
                const std::string base = plain.name;
                if (base == "Common" && v == 0) {
                    // One column shorter than SecondLayout would make it: nine 93s instead of ten.
                    // The other "Common" variants still go through SecondLayout.
                    columns = {42, 43, 47, 96, 41, 93, 93, 93, 93, 93, 93, 93, 93, 93};
                } else {
                    columns = SecondLayout(columns);
                    // AutoReg's first layout has no 41, so it is added before 67: the plain row
                    // becomes {42, 43, 47, 9, 66, 41, 67, 68, 69, 70}.
                    if (base == "AutoReg") {
                        for (size_t i = 0; i < columns.size(); ++i) {
                            if (columns[i] == 67) {
                                columns.insert(columns.begin() + static_cast<long>(i), 41);
                                // Without this the insertion would push 67 to the next index,
                                // where the loop would find it again and never finish.
                                break;
                            }
                        }
                        if (columns.size() > 15) columns.resize(15);
                    } else if (base == "ProtLogin") {
                        // ProtLogin shares its leading column 1 with "Login", which keeps 49; the
                        // name is what separates them here.
                        for (int32_t& c : columns) {
                            if (c == 49) c = 98;
                        }
                    }
                }
            }
            // The joined name is a temporary, gone after this statement, so it is interned; the
            // plain name is a literal and needs no copy.
            const char* name = v == 0 ? plain.name : InternName(std::string(plain.name) + kSuffix[v]);
            rows.push_back(MakeRow(name, plain.id + v, columns));
        }
    }
    // "StatsFormat" has only its plain row.
    const ColumnList statsFormat = {96, 41, 42, 43, 52, 91, 93, 93, 93, 93, 93, 93, 93, 93, 93};
    rows.push_back(MakeRow("StatsFormat", 169, second ? SecondLayout(statsFormat) : statsFormat));
    // "PublicChat" has three variants in the first layout and four in the second.
    if (!second) {
        const ColumnList plain = {97, 41, 42, 43, 83, 93, 92};
        rows.push_back(MakeRow("PublicChat", 170, plain));
        rows.push_back(MakeRow("PublicChatIP", 171, InsertAfterFour(plain, {52})));
        // No row has ID 173 in this layout; the closing row stands at that position.
        rows.push_back(MakeRow("PublicChatOU", 172, InsertAfterFour(plain, {91})));
    } else {
        // Written out because SecondLayout would not give these lists: the first layout's plain
        // list would become {42, 43, 47, 97, 41, 83, 93, 92}, with a single 83 and no 52.
        rows.push_back(MakeRow("PublicChat", 170, {42, 43, 47, 97, 41, 52, 83, 83, 92}));
        rows.push_back(MakeRow("PublicChatIP", 171, {42, 43, 47, 97, 41, 52, 83, 83, 92}));
        rows.push_back(MakeRow("PublicChatOU", 172, {42, 43, 47, 97, 41, 91, 83, 83, 92}));
        rows.push_back(MakeRow("PublicChatIPOU", 173, {42, 43, 47, 97, 41, 52, 91, 83, 83, 92}));
    }
    rows.push_back(EventColumnRow{nullptr, 0, {}});
    return rows;
}

// Gives the address of the 32-bit counter at a byte offset in the analysis state. Nothing checks
// the offset, so moving a field of the state silently points the platform tables at another one.
int32_t* RunCounter(size_t offset) {
    return reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&GetAnalysisState()) + offset);
}

struct PlatformRowFacts {
    const char* lower;
    const char* title;
    // Bytes from the start of the analysis state. They go from 52 to 96 in steps of four, but not
    // in row order: "pda" is at 60 and "unix" at 64.
    size_t offset;
    // One number for each of the four platform tables; the rows from "iSync" on have 0 for `page`.
    int32_t icon, titleNumber, chart, page;
};

// Platform kinds 1 to 12 with their run-wide fields and the numbers of each platform table.
const PlatformRowFacts kPlatformRows[12] = {
    {"windows", "Windows", 52, 11237, 1150, 1120, 1127},
    {"mac", "Mac", 56, 11236, 1151, 1121, 1128},
    {"unix", "Unix", 64, 11235, 1152, 1122, 1129},
    {"dos", "Dos", 76, 9404, 1153, 1123, 1130},
    {"clui", "Clui", 72, 9407, 1154, 1124, 1131},
    {"pda", "Pda", 60, 9402, 1155, 1125, 1132},
    {"otheros", "Otheros", 68, 9424, 1156, 1126, 1133},
    {"iSync", "iSync", 80, 11238, 1, 0, 0},
    {"SS", "SS", 84, 11239, 1, 0, 0},
    {"iPhone", "iPhone", 88, 11231, 1, 0, 0},
    {"AS", "AS", 92, 11233, 11231, 0, 0},
    {"Utility", "Utility", 96, 11232, 11232, 0, 0},
};

// Lets each platform table choose its name and number while sharing the rows, their order and the
// closing null row. Kind k is at position k - 1.
template <typename Pick>
std::vector<CountRow> BuildPlatformTable(Pick pick) {
    std::vector<CountRow> rows;
    for (const PlatformRowFacts& facts : kPlatformRows) rows.push_back(pick(facts));
    rows.push_back(CountRow{nullptr, 0, nullptr, 0});
    return rows;
}

}  // namespace

// Built once, on the first call, and never changed afterwards, so the pointer stays valid and the
// same for later calls.
const EventColumnRow* EventColumnTable() {
    static const std::vector<EventColumnRow> rows = BuildLayouts(false);
    return rows.data();
}

// Has one row more than EventColumnTable, "PublicChatIPOU" with ID 173; the other rows agree in
// name, ID and position.
const EventColumnRow* EventColumnTable2() {
    static const std::vector<EventColumnRow> rows = BuildLayouts(true);
    return rows.data();
}

const CountRow* ProtocolSummaryTable() {
    static const char* const kNames[12] = {"Quillane", "HTTP", "Voice", "POP3", "IMAP4", "SMTP",
                                           "NNTP", "FTP", "CIFS", "Finger", "LDAP", "Gateway"};
    static const std::vector<CountRow> rows = [] {
        std::vector<CountRow> r;
        // The number is the position plus one, not the protocol number: HTTP is 2 here and 5 in
        // ProtocolRecordTable. kNames must keep the order of ProtocolLogins, since one index
        // serves both.
        for (int i = 0; i < 12; ++i) r.push_back(CountRow{kNames[i], i + 1, &GetAnalysisState().ProtocolLogins[i], 0});
        r.push_back(CountRow{nullptr, 0, nullptr, 0});
        return r;
    }();
    return rows.data();
}

const CountRow* PlatformIconTable() {
    static const std::vector<CountRow> rows = BuildPlatformTable(
        [](const PlatformRowFacts& s) { return CountRow{s.lower, s.icon, RunCounter(s.offset), 0}; });
    return rows.data();
}

const CountRow* PlatformTitleTable() {
    static const std::vector<CountRow> rows = BuildPlatformTable(
        [](const PlatformRowFacts& s) { return CountRow{s.title, s.titleNumber, RunCounter(s.offset), 0}; });
    return rows.data();
}

const CountRow* PlatformChartTable() {
    static const std::vector<CountRow> rows = BuildPlatformTable(
        [](const PlatformRowFacts& s) { return CountRow{s.lower, s.chart, RunCounter(s.offset), 0}; });
    return rows.data();
}

const CountRow* PlatformPageTable() {
    static const std::vector<CountRow> rows = BuildPlatformTable(
        [](const PlatformRowFacts& s) { return CountRow{s.lower, s.page, RunCounter(s.offset), 0}; });
    return rows.data();
}

const ProtocolRecord* ProtocolRecordTable() {
    struct ProtocolFacts {
        int16_t id;
        // Four letters and the terminating zero.
        const char usage[5];
        const char* key;
        uint32_t flag;
        int block;
    };
    // The row order matters beyond this table: StatIdPairTable numbers its rows by position here.
    static const ProtocolFacts kProtocols[12] = {
        {1, "Quse", "QUILLANE", 0x2, kHbQuillane},      {5, "Huse", "HTTP", 0x10000, kHbHttp},
        {2, "Vuse", "VOICE", 0x4000, kHbVoice},         {6, "Puse", "POP3", 0x20000, kHbPop3},
        {7, "Iuse", "IMAP", 0x40000, kHbImap4},         {8, "Suse", "SMTP", 0x100000, kHbSmtp},
        {9, "Nuse", "NNTP", 0x200000, kHbNntp},         {10, "Ftus", "FTP", 0x80000, kHbFtp},
        {13, "Cuse", "CIFS", 0x8000000, kHbCifs},       {11, "Fius", "FINGER", 0x2000000, kHbFinger},
        {12, "Luse", "LDAP", 0x4000000, kHbLdap},       {3, "Guse", "GATEWAY", 0x400000, kHbGateway},
    };
    static const std::vector<ProtocolRecord> rows = [] {
        std::vector<ProtocolRecord> r;
        for (const ProtocolFacts& s : kProtocols) {
            ProtocolRecord p{};
            p.Id = s.id;
            p.Usage = MakeFourCC(s.usage);
            // Copies at most one byte less than the field holds; the record was zeroed above, so
            // the key stays terminated even if cut.
            std::strncpy(p.Key, s.key, sizeof p.Key - 1);
            p.Flag = s.flag;
            // Points into the state's hourly counts, so the record shows later changes to them.
            p.Counters = GetAnalysisState().HourlyLogins[s.block];
            r.push_back(p);
        }
        // The all-zero record ends the table; no protocol has Id 0.
        r.push_back(ProtocolRecord{});
        return r;
    }();
    return rows.data();
}

// Pairs two runs of IDs with the same counters: HTTP, at position 1, gets 2001 and 2014 with
// protocol number 5. The runs 2000 to 2012 and 2013 to 2025 meet without a gap, so another
// protocol would need new bases. Calling ProtocolRecordTable first makes sure its rows exist.
const StatIdPairRow* StatIdPairTable() {
    static const std::vector<StatIdPairRow> rows = [] {
        std::vector<StatIdPairRow> r;
        const ProtocolRecord* protocols = ProtocolRecordTable();
        for (int i = 0; i < 12; ++i) {
            r.push_back(StatIdPairRow{2000 + i, 2013 + i, protocols[i].Id, protocols[i].Counters});
        }
        // The thirteenth pair belongs to no single protocol: its number is -1 and it reads block 2
        // of the hourly counts directly.
        r.push_back(StatIdPairRow{2012, 2025, -1, GetAnalysisState().HourlyLogins[2]});
        r.push_back(StatIdPairRow{0, 0, 0, nullptr});
        return r;
    }();
    return rows.data();
}

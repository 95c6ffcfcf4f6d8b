// The text report's contents: the sections several reports share and the eighteen reports, line
// by line, from the run's analysis data.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/analysis_data.h"
#include "core/code_tables.h"
#include "core/vozeveva_app.h"
#include "output/html_report.h"
#include "output/text_report.h"
#include "runtime/services/settings.h"
#include "runtime/time/dates.h"

namespace {

// The eleven protocols of the text report in the order of its columns: the name, the flag bit of
// their login events, the service code, the block of the run's hourly counters, the block of the
// files' weekday and month counters, the slot of the files' access counts, the run-wide count.
struct TextProtocol {
    const char* name;
    const char* title;
    // Serves two purposes: it picks out login events in LoginCounts, and it is the key by which
    // ProtocolIndexOfFlag finds the entry's position, so no two entries may share a value.
    int32_t flag;
    // The value 20 is taken: the hourly, weekly and monthly sections read it as the total of the
    // protocols, so no entry here may use it.
    int code;
    int hourBlock;
    int fileBlock;
    int fileSlot;
    int runCount;
};
constexpr int kTextProtocols = 11;
// The position of an entry is an index in its own right. WriteProtocolReport gets it as a number
// from its callers, and UserLoginCounts::counts and the columns of the hourly, weekly and monthly
// reports follow it. A new or moved entry therefore also needs kTextProtocols and the numbers
// passed by the Write...Report methods brought into line.
constexpr TextProtocol kProtocols[kTextProtocols] = {
    {"Quillane", "Quillane Report", 0x2, 1, kHbQuillane, kFbQuillane, 0, kCntQuillane},
    {"Voice", "Voice Report", 0x4000, 2, kHbVoice, kFbVoice, 1, kCntVoice},
    {"HTTP", "HTTP Report", 0x10000, 3, kHbHttp, kFbHttp, 2, kCntHttp},
    {"POP3", "POP3 Report", 0x20000, 4, kHbPop3, kFbPop3, 3, kCntPop3},
    {"IMAP4", "IMAP4 Report", 0x40000, 5, kHbImap4, kFbImap4, 4, kCntImap4},
    {"SMTP", "SMTP Report", 0x100000, 6, kHbSmtp, kFbSmtp, 5, kCntSmtp},
    {"NNTP", "NNTP Report", 0x200000, 7, kHbNntp, kFbNntp, 6, kCntNntp},
    {"FTP", "FTP Report", 0x80000, 8, kHbFtp, kFbFtp, 7, kCntFtp},
    {"Finger", "Finger Report", 0x2000000, 17, kHbFinger, kFbFinger, 11, kCntFinger},
    {"LDAP", "LDAP Report", 0x4000000, 18, kHbLdap, kFbLdap, 10, kCntLdap},
    {"Gateway", "Gateway Report", 0x400000, 9, kHbGateway, kFbGateway, 9, kCntGateway},
};
// The CIFS slot of the files' access counts, which the all-protocol month rows leave out.
constexpr int kCifsFileSlot = 8;

// Null for a code that is not in the table, 20 included; the section writers test for 20
// themselves before they use the result, and print zero counts for an unknown code.
const TextProtocol* ProtocolOfCode(int code) {
    for (const TextProtocol& p : kProtocols) {
        if (p.code == code) return &p;
    }
    return nullptr;
}

// Compares the whole value, so a combination such as 0x30000 (HTTP and POP3 together) finds no
// entry and gives -1. Callers must test for that before they index the counts.
int ProtocolIndexOfFlag(int32_t flag) {
    for (int i = 0; i < kTextProtocols; ++i) {
        if (kProtocols[i].flag == flag) return i;
    }
    return -1;
}

const char* const kWeekdays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[12] = {"January", "February", "March", "April", "May", "June",
                                 "July", "August", "September", "October", "November", "December"};

// These three pointers stay null until a setter is called, and each use tests for that first.
uint32_t (*gNow)() = nullptr;
bool (*gCountriesLoaded)() = nullptr;
const char* (*gCountryOf)(std::string_view) = nullptr;

// n must not be negative: the cast would turn -1 into the largest size_t.
std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// count / total * 100 in single precision as "%.02f"; a zero total or a negative value gives 0.
std::string PercentText(int64_t count, int64_t total) {
    // The zero test comes before the division. 1 of 3 gives 0.3333 * 100 and prints as "33.33"; 5
    // of 0 prints as "0.00". The percent sign is left to the caller.
    float percent = total != 0 ? static_cast<float>(count) / static_cast<float>(total) * 100.0f : 0.0f;
    // Written as a negated comparison so that a NaN, which compares false with everything, would
    // end up as 0 as well.
    if (!(percent > 0.0f)) percent = 0.0f;
    char text[64];
    std::snprintf(text, sizeof text, "%.02f", static_cast<double>(percent));
    return text;
}

// The precision of 2 pads with a zero, so hour 7 becomes "07:00 - 07:59".
std::string HourLabel(int h) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2d:00 - %.2d:59", h, h);
    return text;
}

// The counts of a name row: four tabs after a name longer than 7 characters, five otherwise.
std::string NameRow(const char* name, int64_t count) {
    std::string line(name);
    // With tab stops every eight columns both cases end at column 40: "Tuesday" (7 letters) needs
    // five tabs, while "Thursday" (8 letters) already stands on the first stop and needs four.
    line += std::strlen(name) > 7 ? "\t\t\t\t" : "\t\t\t\t\t";
    line += std::to_string(count);
    return line;
}

// A row of the eleven protocols' counts, each followed by a tab.
std::string CountColumns(const int64_t (&counts)[kTextProtocols]) {
    std::string text;
    for (int64_t c : counts) {
        text += std::to_string(c);
        text += '\t';
    }
    return text;
}

// Each name is followed by a tab, the last one too, which matches the rows CountColumns makes. The
// caller chooses the tabs after the first heading because the label column differs in width
// between reports.
std::string ProtocolHead(const char* first, const char* afterFirst) {
    std::string head(first);
    head += afterFirst;
    for (int i = 0; i < kTextProtocols; ++i) {
        head += kProtocols[i].name;
        head += '\t';
    }
    return head;
}

// The index of the run action named "Login", or -1.
int LoginActionIndex() { return Analysis().RunActionTable.Find("Login"); }

}  // namespace

void SetTextReportClock(uint32_t (*now)()) { gNow = now; }

void SetTextReportCountryLookup(bool (*loaded)(), const char* (*countryOf)(std::string_view)) {
    gCountriesLoaded = loaded;
    gCountryOf = countryOf;
}

// --- Counting

const UserLoginCounts& CTextReportWriter::LoginCounts() {
    // The counts are kept across the reports of one run, so the protocol reports and the user
    // activity report share a single pass. RunStep drops them at step 0 through Reset and again at
    // step 18; a caller that goes round RunStep and changes the analysis data must call Reset
    // itself.
    if (logins_.built) return logins_;
    // One pass over the login events counts every protocol of every user: the user sections and
    // the logins per user of all protocols read these counts.
    AnalysisData& d = Analysis();
    const size_t users = static_cast<size_t>(std::max(0, d.UserIdTable.GetCount()));
    // Sized before anything is counted, so callers may index by protocol and user even when the
    // run has no "Login" action; they then read zeros.
    logins_.counts.assign(kTextProtocols, std::vector<int32_t>(users, 0));
    const int login = LoginActionIndex();
    if (login >= 0) {
        for (int32_t file : d.ActionUserEvents.Files()) {
            d.ActionUserEvents.ForEachList(file, [&](int32_t action, int32_t user, const UserEvent* events, size_t n) {
                // This return leaves the lambda for one list only and the walk goes on with the
                // next. The user index is checked here because it becomes a vector index below.
                if (action != login || user < 0 || static_cast<size_t>(user) >= users) return;
                for (size_t e = 0; e < n; ++e) {
                    const int32_t flags = events[e].flags;
                    for (int p = 0; p < kTextProtocols; ++p) {
                        // The bits are tested per protocol without stopping at the first match, so
                        // an event with flags 0x30000 counts once for HTTP and once for POP3.
                        if ((flags & kProtocols[p].flag) == kProtocols[p].flag) ++logins_.counts[p][static_cast<size_t>(user)];
                    }
                }
            });
        }
    }
    // Set even when nothing was counted, so that a run without logins is not searched again by
    // each report.
    logins_.built = true;
    return logins_;
}

// --- Shared sections

CTextReportFile& CTextReportWriter::WriteTitle(CTextReportFile& out, std::string_view title) {
    // The underline has a fixed length and does not follow the title's.
    return out.Line().Line(title).Line(Repeat('=', 21)).Line();
}

CTextReportFile& CTextReportWriter::WriteSubTitle(CTextReportFile& out, std::string_view text) {
    return out.Line().Line(text).Line(Repeat('-', 32)).Line();
}

CTextReportFile& CTextReportWriter::WriteReportDate(CTextReportFile& out) {
    // The seconds come from the clock given to SetTextReportClock, if there is one, so a test can
    // get the same date line each time.
    const uint32_t seconds = gNow ? gNow() : GetNowSeconds(nullptr);
    DateRecord date{};
    SecondsToDateRecord(seconds, &date);
    // Days and months count from 1 in the record, with Sunday as day 1, and from 0 in the name
    // arrays. A value out of range leaves the name empty instead of reading past the array.
    const char* weekday = date.dayOfWeek >= 1 && date.dayOfWeek <= 7 ? kWeekdays[date.dayOfWeek - 1] : "";
    const char* month = date.month >= 1 && date.month <= 12 ? kMonths[date.month - 1] : "";
    char line[160];
    // The numbers are not padded: five past nine and three seconds shows as 9:5:3.
    std::snprintf(line, sizeof line, "%s%s,%s %d, %d-%d:%d:%d", "Report generated on ", weekday, month, date.day,
                  date.year, date.hour, date.minute, date.second);
    return out.Line().Line(line);
}

CTextReportFile& CTextReportWriter::WriteUserTable(CTextReportFile& out, int32_t protocolFlag) {
    AnalysisData& d = Analysis();
    // Tested before the heading is written, so a run without events or with the setting off gets
    // no empty section.
    if (d.ActionUserEvents.Size() == 0 || GetPreferences().GetInt(pref::UsersDailyActivity) == 0) return out;
    out.Line().Line("UserID").Line(Repeat('-', 32)).Line();
    const int p = ProtocolIndexOfFlag(protocolFlag);
    if (p < 0) return out;
    const std::vector<int32_t>& counts = LoginCounts().counts[static_cast<size_t>(p)];
    for (size_t user = 0; user < counts.size(); ++user) {
        // A row's position in counts is the user's index in UserIdTable, so the names come out in
        // table order, not sorted by name or by logins. Users without a login under this protocol
        // are left out.
        if (counts[user] > 0) out.Line(d.UserIdTable.KeyAt(static_cast<int>(user)));
    }
    return out;
}

// serviceCode is a code from kProtocols, or 20 for the sum of the eleven protocols. Any other code
// still writes the heading and a row per hour, with zeros.
CTextReportFile& CTextReportWriter::WriteHourlySection(CTextReportFile& out, int serviceCode) {
    const AnalysisState& a = GetAnalysisState();
    out.Line().Line("Hourly Statistics").Line(Repeat('-', 56)).Line().Line("Hour of day\t\tNumber of Logins");
    const TextProtocol* p = ProtocolOfCode(serviceCode);
    for (int h = 0; h < kHours; ++h) {
        int64_t count = 0;
        if (serviceCode == 20) {
            // Adds up the blocks named in the table, so a counter block without an entry there,
            // such as one for CIFS, does not enter the total.
            for (const TextProtocol& q : kProtocols) count += a.HourlyLogins[q.hourBlock][h];
        } else if (p) {
            count = a.HourlyLogins[p->hourBlock][h];
        }
        out.Line(HourLabel(h) + "\t\t\t" + std::to_string(count));
    }
    return out;
}

CTextReportFile& CTextReportWriter::WriteWeeklySection(CTextReportFile& out, int serviceCode) {
    out.Line().Line("Weekly  Statistics").Line(Repeat('-', 56)).Line().Line("Day of Week\t\t\tNumber of Total Logins");
    const TextProtocol* p = ProtocolOfCode(serviceCode);
    // Indexed by weekday number from 1, like the files' counters; slot 0 is not used here, which
    // is why the name lookup below subtracts 1.
    int64_t days[kWeekdaySlots] = {};
    for (const FileAnalysis& f : GetFileAnalyses()) {
        for (int day = 1; day <= 7; ++day) {
            if (serviceCode == 20) {
                // The total is a counter of its own in the file's analysis and is not added up
                // from the protocol blocks, so a change to kProtocols does not alter it.
                days[day] += f.WeekdayTotal[day];
            } else if (p) {
                days[day] += f.WeekdayLogins[p->fileBlock][day];
            }
        }
    }
    for (int day = 1; day <= 7; ++day) out.Line(NameRow(kWeekdays[day - 1], days[day]));
    return out;
}

CTextReportFile& CTextReportWriter::WriteMonthlySection(CTextReportFile& out, int serviceCode) {
    out.Line().Line("Monthly   Statistics").Line(Repeat('-', 56)).Line().Line("Activity By Month\t\tNumber of Total Logins");
    const TextProtocol* p = ProtocolOfCode(serviceCode);
    int64_t months[kMonthSlots] = {};
    for (const FileAnalysis& f : GetFileAnalyses()) {
        // The month of a file is that of its last counted record; a file without one adds nothing.
        if (f.RecordMonth < 1 || f.RecordMonth > 12) continue;
        if (serviceCode == 20) {
            // Slots 0 to 11 without slot 8 are exactly the eleven fileSlot values of kProtocols,
            // so this total covers the same protocols as the hourly one.
            for (int slot = 0; slot < 12; ++slot) {
                if (slot != kCifsFileSlot) months[f.RecordMonth] += f.AccessLogins[slot];
            }
        } else if (p) {
            // The file's whole access count goes to one month: with RecordMonth 3 and 500 logins,
            // March gains 500 whatever days the log covers. WriteMonthlyReport reads the counters
            // kept per month instead, so the two need not show the same figures.
            months[f.RecordMonth] += f.AccessLogins[p->fileSlot];
        }
    }
    for (int m = 1; m <= 12; ++m) out.Line(NameRow(kMonths[m - 1], months[m]));
    return out;
}

CTextReportFile& CTextReportWriter::WriteClientVersions(CTextReportFile& out) {
    WriteSubTitle(out, "Quillane Client Version");
    out.Line("FileName\t\t\tUserID\t\t\tQNClient Version").Line(Repeat('-', 72));
    const AnalysisData& d = Analysis();
    const std::vector<ClientVersionEntry>& entries = d.ClientVersions.Entries();
    // KeyOrder gives positions in Entries(), not the entries themselves; the user table is passed
    // in to settle the order.
    for (const uint32_t i : d.ClientVersions.KeyOrder(d.UserIdTable)) {
        const ClientVersionEntry& entry = entries[i];
        const std::string_view user = UserIdText(entry.user);
        // A file index without a name gives a null pointer, which a std::string must not be built
        // from; the column then stays empty.
        const char* fileName = GetFileNameByIndex(entry.file);
        std::string line(fileName ? fileName : "");
        line += "\t\t\t";
        line += user;
        // A longer user ID gets one tab less, so that IDs of up to 7 characters and those of 8 to
        // 15 put the version in the same column.
        line += user.size() <= 7 ? "\t\t\t\t" : "\t\t\t";
        line += std::to_string(entry.version);
        out.Line(line);
    }
    return out;
}

CTextReportFile& CTextReportWriter::WriteLoginsPerUser(CTextReportFile& out, int32_t protocolFlag) {
    const int p = ProtocolIndexOfFlag(protocolFlag);
    if (p < 0 || protocolFlag <= 0) return out;
    AnalysisData& d = Analysis();
    const std::vector<int32_t>& counts = LoginCounts().counts[static_cast<size_t>(p)];
    // The FrequentUsers setting is the longest the list may get. A negative setting is taken as 0
    // and so writes no list; without this, the conversion to size_t would make it a huge limit.
    const int64_t frequent = std::max(0, GetPreferences().GetInt(pref::FrequentUsers));
    const size_t k = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(counts.size()), frequent));
    std::vector<int32_t> users;
    for (size_t u = 0; u < counts.size(); ++u) {
        if (counts[u] > 0) users.push_back(static_cast<int32_t>(u));
    }
    // Highest counts first; equal counts by user index, so that a report can be made again alike.
    auto higher = [&counts](int32_t x, int32_t y) {
        // The tie rule gives a strict order without equal elements, which matters because
        // partial_sort does not keep the order of equals. With counts 5, 9, 5, 0 and a limit of 2
        // the list is user 1, then user 0; user 2 is cut off.
        const int32_t cx = counts[static_cast<size_t>(x)], cy = counts[static_cast<size_t>(y)];
        return cx != cy ? cx > cy : x < y;
    };
    const size_t shown = std::min(k, users.size());
    // Returns before the column heading, so a protocol without users to show has only the subtitle
    // its caller wrote.
    if (shown == 0) return out;
    // Only the first `shown` places are put in order; what lies behind them is unsorted and must
    // not be read as a ranking.
    std::partial_sort(users.begin(), users.begin() + static_cast<std::ptrdiff_t>(shown), users.end(), higher);
    out.Line("UserID\t\tNumber of Logins");
    for (size_t i = 0; i < shown; ++i) {
        out.Line(d.UserIdTable.KeyAt(users[i]) + "\t\t" + std::to_string(counts[static_cast<size_t>(users[i])]));
    }
    return out;
}

// An index outside the action table or an action without a name writes nothing, so the caller can
// simply count through the table.
CTextReportFile& CTextReportWriter::WriteStatControlEvent(CTextReportFile& out, int actionIndex) {
    AnalysisData& d = Analysis();
    if (actionIndex < 0 || actionIndex >= d.RunActionTable.GetCount()) return out;
    const std::string& name = d.RunActionTable.KeyAt(actionIndex);
    if (name.empty()) return out;
    WriteSubTitle(out, name);
    out.Line().Line("Hour of day\t\t\tCount").Line(Repeat('-', 42));
    int64_t hours[kHours] = {};
    const int files = static_cast<int>(d.InputFileNames.size());
    for (const auto& [file, actions] : d.ActionHourCounts) {
        // Hour counts filed under an index that is not among the run's input files are left out of
        // the sums.
        if (file < 0 || file >= files) continue;
        const auto it = actions.find(actionIndex);
        // A file in which the action never occurred has no entry for it and adds nothing.
        if (it == actions.end()) continue;
        for (int h = 0; h < kHours; ++h) hours[h] += it->second[static_cast<size_t>(h)];
    }
    for (int h = 0; h < kHours; ++h) out.Line(HourLabel(h) + "\t\t\t" + std::to_string(hours[h]));
    return out.Line().Line();
}

// --- Reports

int CTextReportWriter::WriteSummary() {
    // No file means no report: the reason has been logged by OpenNamedFile, and RunStep ignores
    // the result and goes on to the next step.
    CTextReportFile* out = OpenReport(0);
    if (!out) return 0;
    out->Line("Quillane Statistics Log Report").Line(Repeat('=', 32));
    WriteReportDate(*out);
    out->Line().Line().Line("File Names").Line(Repeat('-', 32));
    for (const auto& entry : Analysis().InputFileNames) out->Line(entry.second);
    out->Line().Line("Access Method\tNumber of Logins\tPercentage of all Logins").Line(Repeat('-', 74)).Line();
    // The first nine protocols of the summary table; Finger, LDAP and Gateway are not in it.
    const CountRow* rows = ProtocolSummaryTable();
    int64_t total = 0;
    // The total must be complete before the first row is printed, hence two loops with the same
    // limits. A row with a null name ends the table early. The percentages are shares of these
    // rows alone, so logins by Finger, LDAP or Gateway do not lower them.
    for (int i = 0; i < 9 && rows[i].name; ++i) total += *rows[i].counter;
    for (int i = 0; i < 9 && rows[i].name; ++i) {
        out->Line(std::string(rows[i].name) + "\t" + std::to_string(*rows[i].counter) + "\t" +
                  PercentText(*rows[i].counter, total));
    }
    WriteHourlySection(*out, 20);
    WriteWeeklySection(*out, 20);
    WriteMonthlySection(*out, 20);
    // Copied while the file is still open, because Path() returns a reference into the file object
    // and the text is needed after Close.
    const std::string path = out->Path();
    // Closed here and not through CloseFile, which returns nothing: the result decides whether the
    // application is given the path. It gets the path only after the file has been renamed into
    // place.
    if (!out->Close()) {
        Fail("The report " + path + " could not be written.");
        return 0;
    }
    if (app_) app_->SetReportPath(path);
    return 1;
}

int CTextReportWriter::WriteMainProtocolReport() {
    CTextReportFile* out = OpenReport(1);
    if (!out) return 0;
    const AnalysisState& a = GetAnalysisState();
    WriteTitle(*out, "Quillane Report");
    WriteReportDate(*out);
    out->Line("Platforms\tNumber of Logins\tPercentage of all Quillane Logins").Line(Repeat('-', 74));
    int64_t total = 0;
    // The total comes from the PlatformLogins array while the rows come from the page table, so a
    // platform counted in the array but not listed in the table would still lower the percentages
    // shown.
    for (int32_t count : a.PlatformLogins) total += count;
    for (const CountRow* row = PlatformPageTable(); row->name; ++row) {
        // A row may have no counter; it is still listed, with 0.
        const int32_t count = row->counter ? *row->counter : 0;
        out->Line(std::string(row->name) + "\t\t\t" + std::to_string(count) + "\t\t\t" + PercentText(count, total) + " %");
    }
    out->Line().Line();
    WriteClientVersions(*out);
    WriteHourlySection(*out, 1);
    WriteWeeklySection(*out, 1);
    WriteMonthlySection(*out, 1);
    // The flag and the code 1 used above are those of the first entry of kProtocols. This report
    // lists its users last, after the statistics, whereas WriteProtocolReport puts them right
    // after the date.
    WriteUserTable(*out, 0x2);
    CloseFile(*out);
    return 1;
}

// `report` selects the file name and `protocol` the entry of kProtocols. The two run one apart
// from Voice to Gateway, for example 8 and 7 for FTP. `protocol` is not checked, so a caller must
// pass 0 to 10.
int CTextReportWriter::WriteProtocolReport(int report, int protocol) {
    CTextReportFile* out = OpenReport(report);
    if (!out) return 0;
    const TextProtocol& p = kProtocols[protocol];
    WriteTitle(*out, p.title);
    WriteReportDate(*out);
    WriteUserTable(*out, p.flag);
    WriteHourlySection(*out, p.code);
    WriteWeeklySection(*out, p.code);
    WriteMonthlySection(*out, p.code);
    CloseFile(*out);
    return 1;
}

// Report numbers follow the names' table; protocol numbers the columns'.
int CTextReportWriter::WriteVoiceReport() { return WriteProtocolReport(2, 1); }
int CTextReportWriter::WriteHttpReport() { return WriteProtocolReport(3, 2); }
int CTextReportWriter::WritePop3Report() { return WriteProtocolReport(4, 3); }
int CTextReportWriter::WriteImap4Report() { return WriteProtocolReport(5, 4); }
int CTextReportWriter::WriteSmtpReport() { return WriteProtocolReport(6, 5); }
int CTextReportWriter::WriteNntpReport() { return WriteProtocolReport(7, 6); }
int CTextReportWriter::WriteFtpReport() { return WriteProtocolReport(8, 7); }
int CTextReportWriter::WriteFingerReport() { return WriteProtocolReport(9, 8); }
int CTextReportWriter::WriteLdapReport() { return WriteProtocolReport(10, 9); }
int CTextReportWriter::WriteGatewayReport() { return WriteProtocolReport(11, 10); }

void CTextReportWriter::WriteStatControlReport() {
    CTextReportFile* out = OpenReport(12);
    if (!out) return;
    WriteTitle(*out, "Stat Control");
    WriteReportDate(*out);
    const int actions = Analysis().RunActionTable.GetCount();
    // Every named action gets its own section with a row for each hour, also when the action was
    // never counted.
    for (int i = 0; i < actions; ++i) WriteStatControlEvent(*out, i);
    CloseFile(*out);
}

void CTextReportWriter::WriteIpStatisticsReport() {
    CTextReportFile* out = OpenReport(13);
    if (!out) return;
    WriteTitle(*out, "IP Statistics Report");
    const CKeyedTable& addresses = Analysis().IpAddressTable;
    // The pointers are tested before the call, and the table is asked about at each report, so one
    // that is loaded later is used from the next report on.
    if (gCountriesLoaded && gCountryOf && gCountriesLoaded()) {
        out->Line().Line("IP Address\tCountry").Line(Repeat('-', 32));
        for (const std::string& address : addresses.Keys()) {
            const char* country = gCountryOf(address);
            // An address the look-up cannot place comes back as null and is listed as "Unknown",
            // so no address is dropped.
            out->Line(address + "\t" + (country ? country : "Unknown"));
        }
    } else {
        out->Line().Line("IP Address").Line(Repeat('-', 32)).Line();
        for (const std::string& address : addresses.Keys()) out->Line(address);
    }
    CloseFile(*out);
}

void CTextReportWriter::WriteUserActivityReport() {
    CTextReportFile* out = OpenReport(14);
    if (!out) return;
    const AnalysisState& a = GetAnalysisState();
    WriteSubTitle(*out, "UserActivity Report");
    for (const TextProtocol& p : kProtocols) {
        // The run-wide count is checked before the subtitle is written, so protocols that were not
        // used leave no heading behind.
        if (a.ProtocolLogins[p.runCount] <= 0) continue;
        WriteSubTitle(*out, std::string(p.name) + " Frequent Users");
        WriteLoginsPerUser(*out, p.flag);
    }
    CloseFile(*out);
}

void CTextReportWriter::WriteHourlyReport() {
    CTextReportFile* out = OpenReport(15);
    if (!out) return;
    const AnalysisState& a = GetAnalysisState();
    out->Line().Line("Hourly Report").Line(Repeat('-', 32));
    out->Line(ProtocolHead("Hour of day", "\t\t"));
    for (int h = 0; h < kHours; ++h) {
        int64_t counts[kTextProtocols];
        // Reads the same hour blocks as WriteHourlySection, one protocol per column, so adding up
        // a row gives the summary's figure for that hour.
        for (int p = 0; p < kTextProtocols; ++p) counts[p] = a.HourlyLogins[kProtocols[p].hourBlock][h];
        out->Line(HourLabel(h) + "\t\t\t" + CountColumns(counts));
    }
    CloseFile(*out);
}

void CTextReportWriter::WriteWeeklyReport() {
    CTextReportFile* out = OpenReport(16);
    if (!out) return;
    out->Line().Line("Weekly Report").Line(Repeat('-', 32)).Line();
    out->Line(ProtocolHead("Day of Week", "\t"));
    // The day comes first in the index so that sums[day] is a complete row for CountColumns. The
    // sums are 64 bits wide because they run over all files of the run.
    int64_t sums[kWeekdaySlots][kTextProtocols] = {};
    for (const FileAnalysis& f : GetFileAnalyses()) {
        for (int day = 1; day <= 7; ++day) {
            for (int p = 0; p < kTextProtocols; ++p) sums[day][p] += f.WeekdayLogins[kProtocols[p].fileBlock][day];
        }
    }
    for (int day = 1; day <= 7; ++day) {
        const char* name = kWeekdays[day - 1];
        // Names of 8 letters or more get one tab less, which brings the first count of each row to
        // column 24.
        out->Line(std::string(name) + (std::strlen(name) > 7 ? "\t\t" : "\t\t\t") + CountColumns(sums[day]));
    }
    CloseFile(*out);
}

void CTextReportWriter::WriteMonthlyReport() {
    CTextReportFile* out = OpenReport(17);
    if (!out) return;
    WriteTitle(*out, "Monthly   Report");
    out->Line(ProtocolHead("Month", "\t"));
    int64_t sums[kMonthSlots][kTextProtocols] = {};
    for (const FileAnalysis& f : GetFileAnalyses()) {
        for (int m = 1; m <= 12; ++m) {
            // Adds each month's own counter, so a log that runs over a month's end is split
            // between the two months here.
            for (int p = 0; p < kTextProtocols; ++p) sums[m][p] += f.MonthlyLogins[kProtocols[p].fileBlock][m];
        }
    }
    for (int m = 1; m <= 12; ++m) out->Line(std::string(kMonths[m - 1]) + "\t" + CountColumns(sums[m]));
    CloseFile(*out);
}

// The statistics control page, the IP address and organisational-unit tables, and the user tables
// with the user activity page: the report's lists of names from the logs, every one escaped.
#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

#include "core/analysis_data.h"
#include "core/ip_country.h"
#include "core/preferences.h"
#include "output/chart.h"
#include "output/html_report.h"
#include "output/html_templates.h"

namespace {

std::string Decimal(int64_t n) { return std::to_string(n); }

std::string HourLabel(int h) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2d:00 - %.2d:59", h, h);
    return text;
}

// An escaped value, or a non-breaking space for an empty one (an empty value would leave its tag).
std::string CellValue(std::string_view raw) {
    std::string text = HtmlValue(raw);
    return text.empty() ? std::string("&nbsp;") : text;
}

int ProtocolOfFlag(int32_t flag) {
    for (int i = 0; i < 12; ++i) {
        if (kHtmlProtocols[i].flag == flag) return i;
    }
    return -1;
}

// A country code as the name of its flag file: letters and digits only, else "Unknown".
std::string FlagCode(std::string_view code) {
    if (code.empty() || code.size() > 16) return "Unknown";
    for (char c : code) {
        if (!std::isalnum(static_cast<unsigned char>(c))) return "Unknown";
    }
    return std::string(code);
}

// The sections of the user activity page.
struct FrequentSection {
    int protocol;  // index in kHtmlProtocols
    const char* title;
    const char* anchor;
    const char* imageId;
};
constexpr FrequentSection kFrequentSections[11] = {
    {0, "Quillane Frequent Users", "qn", "qn1"}, {2, "Voice Frequent Users", "voice", "v1"},
    {1, "HTTP Frequent Users", "http", "h1"},    {3, "POP3 Frequent Users", "pop", "p1"},
    {4, "IMAP4 Frequent Users", "imap", "i1"},   {5, "SMTP Frequent Users", "smtp", "s1"},
    {6, "NNTP Frequent Users", "nntp", "n1"},    {7, "FTP Frequent Users", "ftp", "f1"},
    {9, "Finger Frequent Users", "finger", "fi1"}, {10, "LDAP Frequent Users", "ldap", "l1"},
    {11, "Gateway Frequent Users", "gate", "g1"},
};

}  // namespace

// --- Statistics control page

int CHtmlReportWriter::WriteStatControlPage() {
    std::string page = GetPageHeader();
    AppendMainTitle(page, "Stat Control");
    const CKeyedTable& actions = Analysis().RunActionTable;
    for (int i = 0; i < actions.GetCount(); ++i) {
        const std::string& name = actions.KeyAt(i);
        const std::string section = "a" + std::to_string(i), image = "ab" + std::to_string(i);
        AppendSubTitleWithClassAndImage(page, name, name, section, image);
        AppendControlTable(page, i, section);
        AppendCollapsibleImage(page, SafeChartFileName(name) + " Hourly Chart.png", image);
        AppendHorizontalRule(page);
    }
    AppendPageFooter(page);
    WritePage(18, std::move(page));
    return 1;
}

std::string& CHtmlReportWriter::AppendControlTable(std::string& page, int action, std::string_view section) {
    AnalysisData& d = Analysis();
    page += FillTemplate(htmltpl::kControlHead, {{"<strClass/>", section}});
    int64_t hours[24] = {};
    const int files = static_cast<int>(d.InputFileNames.size());
    for (const auto& [file, counts] : d.ActionHourCounts) {
        if (file < 0 || file >= files) continue;
        const auto found = counts.find(action);
        if (found == counts.end()) continue;
        for (int h = 0; h < 24; ++h) hours[h] += found->second[static_cast<size_t>(h)];
    }
    for (int h = 0; h < 24; ++h) {
        page += FillTemplate(htmltpl::kHourlyRow, {{"<strTime/>", HourLabel(h)}, {"<strCount/>", Decimal(hours[h])}});
    }
    DrawControlChart(action);
    return page += htmltpl::kControlEnd;
}

void CHtmlReportWriter::DrawControlChart(int action) {
    const CKeyedTable& actions = Analysis().RunActionTable;
    if (action < 0 || action >= actions.GetCount()) return;
    // The counts and name are taken here; the chart may be drawn on a chart worker.
    std::array<int32_t, 24> totals;
    std::string name;
    CChart::ControlHourlyData(action, totals.data(), &name);
    DrawChartOnce(SafeChartFileName(actions.KeyAt(action)) + " Hourly Chart.png", [name, totals] {
        // The chart draws into a picture of its own, laid out by the record's default 620 x 290: the
        // record needs no picture of that size.
        CChart chart;
        chart.DrawControlHourlyChart(name, totals.data());
    });
}

// --- IP addresses and organisational units

std::string& CHtmlReportWriter::AppendIpAddressTable(std::string& page, std::string_view section) {
    AnalysisData& d = Analysis();
    const bool countries = CountryLoader().Phase == 2;
    page += FillTemplate(countries ? htmltpl::kIpHead : htmltpl::kIpListHead, {{"<strClass/>", section}});
    for (const std::string& address : d.IpAddressTable.Keys()) {
        const std::string text = CellValue(address);
        // The whois link is off unless the settings name a search: it would send the addresses out.
        const std::string link = whois_.empty() ? std::string() : HtmlValue(whois_ + UrlPart(address));
        if (!countries) {
            page += whois_.empty() ? FillTemplate(htmltpl::kIpListRowPlain, {{"<strIP/>", text}})
                                   : FillTemplate(htmltpl::kIpListRow, {{"<strIP/>", link}, {"<strIP/>", text}});
            continue;
        }
        const char* found = LookUpCountryCode(address);
        const std::string code = found ? found : "";
        if (code.empty()) continue;
        const std::string flag = FlagCode(code);
        d.CountriesSeen.AddKey(flag);
        const std::string country = CellValue(code), image = UrlPart(flag + ".png");
        if (whois_.empty()) {
            page += FillTemplate(htmltpl::kIpRowPlain, {{"<strIP/>", text}, {"<strCountry/>", country},
                                                        {"<strImgPath/>", "Images/world"}, {"<strImgName/>", image}});
        } else {
            page += FillTemplate(htmltpl::kIpRow, {{"<strIP/>", link}, {"<strIP/>", text}, {"<strCountry/>", country},
                                                   {"<strImgPath/>", "Images/world"}, {"<strImgName/>", image}});
        }
    }
    return page += htmltpl::kIpEnd;
}

std::string& CHtmlReportWriter::AppendOrgUnitTable(std::string& page, std::string_view) {
    AnalysisData& d = Analysis();
    int n = 0;
    std::vector<std::pair<int32_t, std::string>> files;
    for (const auto& [index, name] : d.InputFileNames) {
        files.emplace_back(index, name);
        // Files chosen one by one show the first only.
        if (GetPreferences().GetByte(pref::FolderMode) != 1) break;
    }
    for (const auto& [file, name] : files) {
        AppendSubTitle(page, name, name);
        // (unit, user) pairs of the file's logins, each once, by unit and then by user.
        const std::vector<std::pair<int32_t, int32_t>>& pairs = UnitUsersOf(file);
        const std::string fileText = CellValue(name);
        ReservePage(page, pairs.size() * (std::string_view(htmltpl::kOuRow).size() + fileText.size() + 32));
        for (size_t i = 0; i < pairs.size();) {
            const int32_t unit = pairs[i].first;
            const std::string unitName =
                unit >= 0 && unit < d.OrgUnitTable.GetCount() ? d.OrgUnitTable.KeyAt(unit) : std::string();
            const std::string id = std::to_string(++n);
            AppendSubTitleWithImageClass(page, unitName, unitName, id);
            page += FillTemplate(htmltpl::kOuHead, {{"<strClass/>", id}});
            // File and unit stand the same in every row of the unit: the row up to the user is
            // made once.
            static const RowFiller row(htmltpl::kOuRow);
            const std::string unitText = CellValue(unitName);
            const std::string head = row.Piece(0) + fileText + row.Piece(1) + unitText + row.Piece(2);
            const std::string& tail = row.Piece(3);
            const CKeyedTable& ids = d.UserIdTable;
            const int32_t users = ids.GetCount();
            size_t end = i;
            while (end < pairs.size() && pairs[end].first == unit) ++end;
            for (; i < end; ++i) {
                // The ids of a unit's users lie apart in memory: ask for a later row's id early.
                constexpr size_t kAhead = 16;
                if (i + kAhead < end) {
                    const int32_t later = pairs[i + kAhead].second;
                    if (later >= 0 && later < users) __builtin_prefetch(&ids.KeyAt(later));
                }
                const int32_t user = pairs[i].second;
                page += head;
                const std::string& id = ids.KeyAt(user);  // "" outside the table
                if (id.empty()) {
                    page += "&nbsp;";
                } else {
                    AppendHtmlValue(page, id);
                }
                page += tail;
                FlushLargePage(page);
            }
            page += htmltpl::kOuEnd;
        }
        if (GetPreferences().GetByte(pref::FolderMode) == 1) AppendHorizontalRule(page);
    }
    return page;
}

// --- User tables

namespace {

// Appends the users with a count above 0, three to a row; a row the list ends in is filled with
// non-breaking spaces. Rows are built in place: a run may have a million users.
void AppendUsersThreeToARow(CHtmlReportWriter& writer, std::string& page, const std::vector<int32_t>& counts) {
    static const std::vector<std::string> pieces = SplitTemplate(htmltpl::kUserIdRow, "<strUserID/>");
    const CKeyedTable& ids = Analysis().UserIdTable;
    // Room for the rows at once: a page of a million users grows without copying itself over.
    size_t listed = 0;
    for (int32_t count : counts) listed += count > 0 ? 1 : 0;
    writer.ReservePage(page, listed / 3 * (pieces[0].size() + pieces[1].size() + pieces[2].size() + pieces[3].size()) +
                                 listed * 16 + 1024);
    int inRow = 0;
    for (size_t user = 0; user < counts.size(); ++user) {
        if (counts[user] <= 0) continue;
        page += pieces[static_cast<size_t>(inRow)];
        const std::string& id = ids.KeyAt(static_cast<int>(user));
        if (id.empty()) {
            page += "&nbsp;";
        } else {
            AppendHtmlValue(page, id);
        }
        if (++inRow == 3) {
            page += pieces[3];
            inRow = 0;
            writer.FlushLargePage(page);
        }
    }
    if (inRow > 0) {
        for (; inRow < 3; ++inRow) {
            page += pieces[static_cast<size_t>(inRow)];
            page += "&nbsp;";
        }
        page += pieces[3];
    }
}

}  // namespace

std::string& CHtmlReportWriter::AppendUserIdTable(std::string& page, int32_t flag, std::string_view section) {
    if (Analysis().ActionUserEvents.Size() == 0 || GetPreferences().GetInt(pref::UsersDailyActivity) == 0) return page;
    page += FillTemplate(htmltpl::kUserIdHead, {{"<strClass/>", section}});
    const int p = ProtocolOfFlag(flag);
    if (p >= 0) AppendUsersThreeToARow(*this, page, LoginCounts()[static_cast<size_t>(p)]);
    return page += htmltpl::kUserIdEnd;
}

std::string& CHtmlReportWriter::AppendUserIdTablePlain(std::string& page, int32_t flag) {
    if (Analysis().ActionUserEvents.Size() == 0 || GetPreferences().GetInt(pref::UsersDailyActivity) == 0) return page;
    page += htmltpl::kUserIdPlainHead;
    const int p = ProtocolOfFlag(flag);
    if (p >= 0) AppendUsersThreeToARow(*this, page, LoginCounts()[static_cast<size_t>(p)]);
    return page += htmltpl::kUserIdPlainEnd;
}

std::string& CHtmlReportWriter::AppendLoginUserList(std::string& page, int32_t fileIndex, int32_t flag) {
    AnalysisData& d = Analysis();
    if (d.ActionUserEvents.Size() == 0) return page;
    page += htmltpl::kLoginUserListHead;
    const int login = d.RunActionTable.Find("Login");
    if (login >= 0) {
        d.ActionUserEvents.ForEachList(fileIndex, [&](int32_t action, int32_t user, const UserEvent* events, size_t n) {
            if (action != login || user < 0 || user >= d.UserIdTable.GetCount()) return;
            for (size_t e = 0; e < n; ++e) {
                if ((events[e].flags & flag) == flag) {
                    page += FillTemplate(htmltpl::kLoginUserListRow, {{"<strUserID/>", CellValue(d.UserIdTable.KeyAt(user))}});
                    return;
                }
            }
        });
    }
    return page += "</table>";
}

std::string& CHtmlReportWriter::AppendTop10Table(std::string& page, int32_t flag, std::string_view section) {
    const CKeyedTable& ids = Analysis().UserIdTable;
    const int64_t limit = std::min<int64_t>(ids.GetCount(), std::max(0, GetPreferences().GetInt(pref::FrequentUsers)));
    const int p = ProtocolOfFlag(flag);
    if (flag <= 0 || p < 0 || limit <= 0) return page;
    const std::vector<int32_t>& counts = LoginCounts()[static_cast<size_t>(p)];
    std::vector<CountRecord> chosen;
    for (size_t user = 0; user < counts.size(); ++user) {
        if (counts[user] > 0) chosen.push_back({static_cast<int32_t>(user), counts[user]});
    }
    if (chosen.empty()) return page;
    // Falling counts; at equal counts the user met first.
    const size_t take = std::min(chosen.size(), static_cast<size_t>(limit));
    std::partial_sort(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(take), chosen.end(),
                      [](const CountRecord& a, const CountRecord& b) {
                          if (CompareCountsDescending(a, b)) return true;
                          if (CompareCountsDescending(b, a)) return false;
                          return a.user < b.user;
                      });
    page += FillTemplate(htmltpl::kTop10Head, {{"<strClass/>", section}});
    static const RowFiller row(htmltpl::kTop10Row);
    for (size_t i = 0; i < take; ++i) row.Append(page, {HtmlValue(ids.KeyAt(chosen[i].user)), Decimal(chosen[i].count)});
    return page += htmltpl::kTop10End;
}

int CHtmlReportWriter::WriteUserActivityPage() {
    const AnalysisState& a = GetAnalysisState();
    std::string page = GetPageHeader();
    AppendMainTitle(page, "UserActivity Report");
    for (const FrequentSection& s : kFrequentSections) {
        const HtmlProtocol& p = kHtmlProtocols[s.protocol];
        if (a.ProtocolLogins[p.runCount] <= 0) continue;
        AppendSubTitleWithImageClass(page, s.title, s.anchor, s.imageId);
        AppendTop10Table(page, p.flag, s.imageId);
        AppendHorizontalRule(page);
    }
    AppendPageFooter(page);
    WritePage(19, std::move(page));
    return 1;
}

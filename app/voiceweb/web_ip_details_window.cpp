// The WebIP Details window.
#include "voiceweb/web_ip_details_window.h"
#include "viewer/control_text.h"

#include <cstdio>
#include <cstring>

#include "core/analysis_data.h"
#include "core/code_tables.h"
#include "core/ip_country.h"
#include "core/preferences.h"
#include "core/web_reader.h"
#include "graphics/url_open.h"
#include "runtime/resource_hooks.h"
#include "runtime/services/settings.h"
#include "runtime/time/dates.h"
#include "voiceweb/agent_classifier.h"
#include "voiceweb/agent_tables.h"
#include "voiceweb/web_windows.h"
#include "windows/box.h"
#include "windows/pane_box.h"

namespace {

// Shows the visit of one client address in a form and answers the clicks on it. ShowVisit finds
// the visit and writes its values into boxes by id, with WebVisitTimeText and WebVisitLengthText
// making the texts and WebDomainLink deciding whether a domain's link box is enabled. The form's
// handlers work from what ShowVisit left behind: DoCommand takes the address index from the window
// and the host from value 1033, and MouseDown reads the domain text back from its box. ShowVisit
// must therefore run before "Detail" or a link has something to act on.
constexpr int32_t kLinkCursor = 132;
constexpr int32_t kArrowCursor = 137;
const char* const kWeekdayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

CBox* BoxAt(CForm* form, int x, int y) { return form ? form->BoxAtPoint(x, y) : nullptr; }

void SetText(CForm* form, int16_t id, const std::string& text) {
    if (CBox* box = form->FindBox(id)) form->SetBoxText(box, text.data(), static_cast<int32_t>(text.size()));
}

std::string BoxText(CForm* form, int16_t id) {
    char text[256];
    // At most 255 bytes are taken, by count and not by terminator; a count of 0 or less becomes an
    // empty text.
    const int32_t n = form->GetBoxData(id, text, 255);
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

}  // namespace

std::string WebVisitTimeText(uint32_t seconds) {
    DateRecord d{};
    SecondsToDateRecord(seconds, &d);
    // Weekdays and months count from 1, so 1 is "Sunday" and month 12 is "December". A number out
    // of range leaves the name empty instead of reading past the table.
    const char* day = d.dayOfWeek >= 1 && d.dayOfWeek <= 7 ? kWeekdayNames[d.dayOfWeek - 1] : "";
    const char* month = d.month >= 1 && d.month <= 12 ? kMonthNames[d.month - 1] : "";
    char text[96];
    // Minutes and seconds in two digits, as a clock shows them ("0:16:03", never "0:16:3").
    std::snprintf(text, sizeof text, "%s,%s %d, %d-%d:%02d:%02d", day, month, d.day, d.year, d.hour, d.minute, d.second);
    return text;
}

std::string WebVisitLengthText(uint32_t first, uint32_t last) {
    // Whole days are hours too: a visit over several days is as long as all its hours.
    const uint32_t length = last > first ? last - first : 0;
    char text[64];
    // The hours are not reduced to a day: 93784 seconds give "26 Hours - 3 Min - 4 Sec". A last
    // time at or before the first gives zeros.
    std::snprintf(text, sizeof text, "%u Hours - %u Min - %u Sec", length / 3600, length / 60 % 60, length % 60);
    return text;
}

std::string WebDomainLink(const std::string& host) {
    if (host.empty() || host.size() > 253) return {};
    // Characters since the last dot, to check the length of the current label.
    size_t label = 0;
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!ok) return {};
        if (c == '.') {
            // A dot with no character before it is refused, as in ".com" or "a..b". A single dot
            // at the end passes, since no check follows the loop.
            if (label == 0) return {};
            label = 0;
        } else if (++label > 63) {
            return {};
        }
    }
    return "http://" + host + "/";
}

CWebIpDetailsWindow::~CWebIpDetailsWindow() { ForgetWebIpDetailsWindow(this); }

void CWebIpDetailsWindow::Dispose() {
    // The destructor makes the same call, so the window is forgotten on either path.
    ForgetWebIpDetailsWindow(this);
    CFormWind::Dispose();
}

void CWebIpDetailsWindow::ShowVisit(int32_t host, int32_t address, int32_t hits) {
    CForm* form = GetForm();
    if (!form) return;
    // Kept in the form for DoCommand, which reads the host back from 1033 when the log lines are
    // asked for.
    form->SetValueByID(1033, host);
    address_ = address;
    WebVisit visit;
    if (auto it = Web().WebVisits.find(address); it != Web().WebVisits.end()) visit = it->second;
    const CKeyedTable& addresses = Analysis().IpAddressTable;
    const std::string text = address >= 0 && address < addresses.GetCount() ? addresses.KeyAt(address) : std::string();
    SetText(form, 1002, text);
    // Both tests must hold; otherwise the country text and flag are left untouched.
    if (GetPreferences().GetInt(pref::Loadiptocountry) != 0 && CountryLoader().Phase == 2) {
        const char* code = CountryCodeOfAddress(text);
        CountryRecord row{};
        const CKeyedTable& countries = Analysis().CountryRecords;
        // Country rows are found by two-letter codes, so a null code or a longer one such as
        // "Unknown" is not searched for and ends in the "UnKnown" text.
        const int found = code && std::strlen(code) == 2 ? countries.Find(std::string_view(code, 2)) : -1;
        if (found >= 0 && countries.CopyRecordAt(&row, found)) {
            SetText(form, 1004, std::string(row.name, strnlen(row.name, sizeof row.name)));
            SetFlagPicture(form, form->FindBox(3000), row.pictureId);
        } else {
            SetText(form, 1004, "UnKnown");
        }
    }
    // The count is shown as text: a number field of the form holds a value and draws nothing.
    SetText(form, 1024, std::to_string(hits));
    const CKeyedTable& sites = Web().WebSites;
    const CKeyedTable& pages = Web().WebPages;
    auto name = [](const CKeyedTable& t, int32_t i) { return i >= 0 && i < t.GetCount() ? t.KeyAt(i) : std::string(); };
    const std::string entry = name(sites, visit.entrySite), exitHost = name(sites, visit.exitSite);
    if (visit.entrySite >= 0) SetText(form, 1006, entry);
    // A domain that is not a plain host name gets no link.
    form->EnableBoxByID(1026, visit.entrySite >= 0 && !WebDomainLink(entry).empty());
    if (visit.entryPage >= 0) SetText(form, 1008, name(pages, visit.entryPage));
    SetText(form, 1010, WebVisitTimeText(visit.firstTime));
    SetText(form, 1016, WebVisitTimeText(visit.lastTime));
    if (visit.exitSite >= 0) SetText(form, 1012, exitHost);
    form->EnableBoxByID(1025, visit.exitSite >= 0 && !WebDomainLink(exitHost).empty());
    if (visit.exitPage >= 0) SetText(form, 1014, name(pages, visit.exitPage));
    SetText(form, 1018, WebVisitLengthText(visit.firstTime, visit.lastTime));
    if (visit.agent >= 0) {
        int32_t flags = 0, item = -1, os = -1;
        ClassifyUserAgent(visit.agent, &flags, &item, &os);
        std::string browser;
        // Flags 1 and 3 are both named as kind 1, while 2, 4 and 8 serve as their own kind. Flag
        // 1024 shows the agent's own text, and other flags write an empty one.
        if (flags == 1 || flags == 3) WebAgentLabel(1, item, false, &browser);
        else if (flags == 2 || flags == 4 || flags == 8) WebAgentLabel(flags, item, false, &browser);
        else if (flags == 1024) browser = name(Web().WebAgents, visit.agent);
        SetText(form, 1031, browser);
        if (os >= 0) SetText(form, 1029, name(Web().WebOsKeys, os));
    }
}

int CWebIpDetailsForm::DoCommand(int32_t command) {
    if (command != 7200) return CForm::DoCommand(command);
    // The visit's own address: the shown text is the window's, not a field to look another up by.
    auto* window = dynamic_cast<CWebIpDetailsWindow*>(GetWindow());
    const int32_t address = window ? window->Address() : -1;
    if (address >= 0) ShowWebIpLogLines(GetValueByID(1033), address);
    // The command counts as handled even when no visit is shown and no log opens.
    return 1;
}

void CWebIpDetailsForm::MouseDown(int x, int y) {
    CBox* box = BoxAt(this, x, y);
    if (box && (box->ID() == 1026 || box->ID() == 1025)) {
        // Box 1026 belongs to the entry domain in 1006 and box 1025 to the exit domain in 1012.
        // The text is checked again here, so a domain that makes no link opens nothing.
        const std::string link = WebDomainLink(BoxText(this, box->ID() == 1026 ? 1006 : 1012));
        if (!link.empty()) ZWOpenURL(link.c_str());
        // Clicks on the link boxes stop here, whether or not a link was opened, and do not reach
        // the base form.
        return;
    }
    CForm::MouseDown(x, y);
}

void CWebIpDetailsForm::AdjustCursor(int x, int y) {
    CBox* box = BoxAt(this, x, y);
    if (!box) return;
    SetCursorById(box->ID() == 1025 || box->ID() == 1026 ? kLinkCursor : kArrowCursor);
}

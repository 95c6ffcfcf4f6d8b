// The Settings window's schedule page: the scheduled task shown from the crontab block and the
// preferences, the show and hide rules of its controls, and Apply's schedule step, which is the
// one `--schedule` runs. No password is asked for: cron runs the user's own crontab as the user,
// and the account name is shown for reading only.
#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/preferences.h"
#include "data/crontab.h"
#include "data/schedule_command.h"
#include "data/task_scheduler.h"
#include "runtime/debuglog.h"
#include "runtime/pstring.h"
#include "runtime/services/settings.h"
#include "viewer/settings_window.h"
#include "windows/form.h"

namespace {

CForm* Form() {
    CSettingsWindow* window = TheSettingsWindow();
    return window ? window->GetForm() : nullptr;
}
void SetId(int16_t id, int32_t value) {
    if (CForm* form = Form()) form->SetValueByID(id, value);
}
int32_t GetId(int16_t id) {
    CForm* form = Form();
    return form ? form->GetValueByID(id) : 0;
}
void ShowId(int16_t id, bool shown) {
    if (CForm* form = Form()) form->ShowBoxByID(id, shown);
}
void EnableId(int16_t id, bool on) {
    if (CForm* form = Form()) form->EnableBoxByID(id, on);
}

// The task state icons 1122 (off) and 1109 (on) lie on the same place: the one that does not apply
// is disabled and also hidden, since drawn greyed it covered the other.
void ShowTaskStateIcon(bool on) {
    EnableId(1122, !on);
    ShowId(1122, !on);
    EnableId(1109, on);
    ShowId(1109, on);
}

// The user the crontab belongs to, for display.
std::string UserName() {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return std::string();
    std::string name = found->pw_name;
    if (name.size() > 256) name.resize(256);
    return name;
}

// The show and hide rules of a schedule kind.
void ShowKind(int32_t kind) {
    if (kind == 2) {
        ShowId(1036, true);
        ShowId(1147, false);
    } else if (kind == 3) {
        ShowId(1147, true);
        ShowId(1036, false);
    } else {
        ShowId(1036, false);
        ShowId(1147, false);
    }
}

// The start a page without one offers: the start the task was last given when that is still to
// come, else the next whole hour of today (local time). An empty start would let "Start Scheduler
// at" and OK make no task at all, without a word.
uint32_t OfferedStart() {
    const uint32_t now = GetNowSeconds(nullptr);
    const uint32_t last = GetPreferences().GetUInt(pref::TriggerStart);
    if (last > now) return last;
    return now == 0 ? 0 : (now / 3600 + 1) * 3600;
}

// The page record into the controls. A page that holds no day of the month (no monthly trigger
// was read) takes the field's own default, the 1st, as the record does, so that Monthly never
// offers "Day 0", which names no day; a page without a start offers one (OfferedStart).
void PageToControls(SchedulePageValues& page) {
    if (page.monthDays <= 0) page.monthDays = 1;
    if (page.beginStart == 0) page.beginStart = OfferedStart();
    SetId(1106, page.triggerType);
    SetId(1107, static_cast<int32_t>(page.beginStart));
    SetId(1040, page.weeksInterval);
    SetId(1149, page.monthDays);
    for (int i = 0; i < 7; ++i) SetId(static_cast<int16_t>(1151 + i), page.weekDays[i]);
    for (int i = 0; i < 12; ++i) SetId(static_cast<int16_t>(1158 + i), page.months[i]);
}

// The page's values in one list, for telling whether they changed.
std::vector<int32_t> PageValues(const SchedulePageValues& page) {
    std::vector<int32_t> values{page.enabled, page.triggerType, static_cast<int32_t>(page.beginStart),
                                page.weeksInterval, page.monthDays};
    for (uint8_t day : page.weekDays) values.push_back(day);
    for (uint8_t month : page.months) values.push_back(month);
    return values;
}

}  // namespace

void CSettingsWindow::ShowSchedulePage() {
    Preferences& p = GetPreferences();
    if (p.GetInt(pref::TaskScheduler) == 1) {
        // The page shows the task as it stands, so that Apply sees only what the user changed. The
        // reading leaves the settings as they were: opening stores nothing.
        const int32_t wanted = p.GetInt(pref::TaskScheduler);
        const uint8_t exists = p.GetByte(pref::TaskExists);
        RefreshSchedulePage();
        p.SetInt(pref::TaskScheduler, wanted);
        p.SetByte(pref::TaskExists, exists);
        SetId(1105, wanted);
        ShowId(1101, true);
        ShowTaskStateIcon(true);
        EnableId(1106, true);
        EnableId(1107, true);
        const int32_t kind = GetId(1106);
        ShowKind(kind);
        EnableId(1114, kind <= 1);
    } else {
        PageToControls(SchedulePage());
        ShowId(1101, false);
        ShowTaskStateIcon(false);
        ShowId(1036, true);
        EnableId(1114, false);
    }
    SetId(1114, p.GetInt(pref::ProcessLastFile));
}

void CSettingsWindow::RefreshSchedulePage() {
    ReadScheduledTaskSettings();
    PageToControls(SchedulePage());
    SetId(1105, GetPreferences().GetInt(pref::TaskScheduler));
    ReadSchedulePage();
    shownSchedule_ = PageValues(SchedulePage());
    CForm* form = Form();
    if (!form) return;
    if (ScheduledTaskExists()) {
        EnableId(1121, false);
        EnableId(1120, false);
    } else {
        const std::string name = UserName();
        unsigned char text[257];
        BytesToPStrMax(text, name.data(), static_cast<int>(name.size()), 255);
        form->SetBoxPString(1120, text);
        EnableId(1121, true);
        EnableId(1120, true);
    }
}

void CSettingsWindow::ReadSchedulePage() {
    SchedulePageValues page = SchedulePage();
    page.enabled = GetId(1105) == 1 ? 1 : 0;
    page.triggerType = GetId(1106);
    page.beginStart = static_cast<uint32_t>(GetId(1107));
    page.weeksInterval = GetId(1040);
    page.monthDays = GetId(1149);
    for (int i = 0; i < 7; ++i) page.weekDays[i] = GetId(static_cast<int16_t>(1151 + i)) == 1 ? 1 : 0;
    for (int i = 0; i < 12; ++i) page.months[i] = GetId(static_cast<int16_t>(1158 + i)) == 1 ? 1 : 0;
    SchedulePage() = page;
}

bool CSettingsWindow::IsScheduleChanged() {
    ReadSchedulePage();
    const SchedulePageValues& page = SchedulePage();
    return TriggerRecordOf(TriggerFromPage(page, 0), page.enabled) != TaskTriggerCopy();
}

void CSettingsWindow::ApplySchedule() {
    ReadSchedulePage();
    if (!shownSchedule_.empty() && PageValues(SchedulePage()) == shownSchedule_ && ScheduledTaskExists()) return;
    std::string error;
    if (!ApplyScheduleTrigger(SchedulePage(), &error)) DebugPrint("The schedule was not applied: %s\n", error.c_str());
}

void CSettingsWindow::ScheduleEnabledChanged() {
    Preferences& p = GetPreferences();
    p.SetInt(pref::TaskScheduler, GetId(1105) == 1 ? 1 : 0);
    SchedulePage().enabled = p.GetInt(pref::TaskScheduler);
    SetScheduledTaskEnabled();
    const bool on = p.GetInt(pref::TaskScheduler) == 1;
    ShowId(1101, on);
    ShowId(1114, on);
    ShowTaskStateIcon(on);
}

void CSettingsWindow::ScheduleKindChanged(bool disableLastFileFirst) {
    const int32_t kind = GetId(1106);
    if (disableLastFileFirst) EnableId(1114, false);
    if (kind == 1) EnableId(1114, true);
    ShowKind(kind);
    if (CForm* form = Form())
        if (CBox* box = form->FindBox(1106)) box->Invalidate(0);
}

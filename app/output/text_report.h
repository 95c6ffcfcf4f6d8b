// The plain-text report: one file per report in the report folder, written step by step from the
// report state of a run when the "Report" setting asks for text (2: ".txt" names, 3: ".doc" names).
// Every line ends CR LF; each file is written under a temporary name and renamed into place.
//
//     InstallTextReportHooks();   // once at start-up: state 9 then writes text for "Report" 2 and 3
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_display.h"
#include "data/report_dated_file.h"

class CVozevevaApp;

// One report file being written: the lines go into memory and, at Close, into a temporary file in
// the report folder that is then renamed over the report's name.
class CTextReportFile {
public:
    CTextReportFile() = default;
    CTextReportFile(const CTextReportFile&) = delete;
    CTextReportFile& operator=(const CTextReportFile&) = delete;

    // Creates the temporary file beside `path`; false when it cannot be made.
    bool Open(const std::string& path);
    bool IsOpen() const { return file_.IsOpen(); }
    // Appends text and the CR LF line end; control characters in the text but tabs become spaces.
    CTextReportFile& Line(std::string_view text = {});
    // Appends text without a line end (a CR LF inside it is the caller's).
    CTextReportFile& Text(std::string_view text);
    // Writes what is left, closes and renames; false when any write, the close or the rename
    // failed (the temporary file is then removed and the old report stays).
    bool Close();
    const std::string& Path() const { return file_.Path(); }

private:
    void Flush();
    CReportFile file_;
    std::string buffer_;
};

// Counts of the run's login events by protocol and user, made in one pass over the events.
struct UserLoginCounts {
    // By protocol (the order of the protocol reports), by user index: logins with the protocol's flag.
    std::vector<std::vector<int32_t>> counts;
    bool built = false;
};

class CTextReportWriter {
public:
    CTextReportWriter() = default;
    virtual ~CTextReportWriter() = default;

    // Performs the current report step (ProcessingState.ReportStep) and returns the next one; 19
    // when the report is finished. `window` shows the status text and the progress.
    virtual int RunStep(CVozevevaApp& app, RunWindow window);
    virtual int WriteSummary();
    virtual int WriteMainProtocolReport();
    virtual int WriteVoiceReport();
    virtual int WriteNntpReport();
    virtual int WriteSmtpReport();
    virtual int WriteImap4Report();
    virtual int WritePop3Report();
    virtual int WriteHttpReport();
    virtual int WriteFtpReport();
    virtual int WriteFingerReport();
    virtual int WriteLdapReport();
    virtual int WriteGatewayReport();
    virtual void DoNothing() {}

    void WriteStatControlReport();
    void WriteIpStatisticsReport();
    void WriteUserActivityReport();
    void WriteHourlyReport();
    void WriteWeeklyReport();
    void WriteMonthlyReport();

    // Makes sure the report folder exists (both levels of the default one); false when it cannot
    // be made, after saying so.
    bool EnsureReportFolder();
    // The report folder: the ReportFolder setting, or <Documents>/Quillane/ZuzIdavuzor/Report.
    static std::string ReportFolder();
    // Opens the report file of a name in the report folder; null when the name is missing or not a
    // plain file name, the folder is not there or the file cannot be made (said so, and the run's
    // exit becomes 4).
    CTextReportFile* OpenNamedFile(const std::string& name);
    // The same with the name of a string list entry, or `builtIn` when the entry is missing or is
    // no plain file name (a localisation file can replace the entry).
    CTextReportFile* OpenListedFile(int listId, int entry, const char* builtIn);
    // Ends the report file: written and renamed, or said to have failed.
    void CloseFile(CTextReportFile& file);

    // Shared sections.
    CTextReportFile& WriteTitle(CTextReportFile& out, std::string_view title);
    CTextReportFile& WriteSubTitle(CTextReportFile& out, std::string_view text);
    CTextReportFile& WriteReportDate(CTextReportFile& out);
    CTextReportFile& WriteUserTable(CTextReportFile& out, int32_t protocolFlag);
    CTextReportFile& WriteHourlySection(CTextReportFile& out, int serviceCode);
    CTextReportFile& WriteWeeklySection(CTextReportFile& out, int serviceCode);
    CTextReportFile& WriteMonthlySection(CTextReportFile& out, int serviceCode);
    CTextReportFile& WriteClientVersions(CTextReportFile& out);
    CTextReportFile& WriteLoginsPerUser(CTextReportFile& out, int32_t protocolFlag);
    CTextReportFile& WriteStatControlEvent(CTextReportFile& out, int actionIndex);

    // The run whose report is written (status texts, failures, the summary's path); null in
    // tests that call the reports directly.
    void SetApp(CVozevevaApp* app) { app_ = app; }
    // Forgets what one report run gathered (the folder check, the login counts).
    void Reset();

private:
    // Opens by report number (0 Summary ... 17 Monthly) under the name "Report" selects.
    CTextReportFile* OpenReport(int report);
    int WriteProtocolReport(int report, int protocol);
    void Fail(const std::string& text);
    const UserLoginCounts& LoginCounts();

    CVozevevaApp* app_ = nullptr;
    CTextReportFile file_;
    UserLoginCounts logins_;
    bool folderChecked_ = false;
    bool folderFailed_ = false;
};

// The class of the application's text report object.
class CTextReport : public CTextReportWriter {};
CTextReport& GetTextReport();

// The text report's file name for a report number (0 to 17, the order of the steps' reports) and
// a "Report" setting of 2 or 3; the string-list entry is used only when it is a plain file name.
std::string TextReportFileName(int report, int reportSetting);

// Installs the text branch of the report state into the engine's hooks (keeping the hooks others
// installed; "Report" 1 still goes to the hook that was there).
void InstallTextReportHooks();

// The current local time in seconds since 1904 for the date line; tests set a fixed one (null: the
// system clock).
void SetTextReportClock(uint32_t (*now)());
// The IP-to-country look-up of the IP statistics report: whether the table is loaded and the
// two-letter code of an address. Without it the report lists the addresses alone.
void SetTextReportCountryLookup(bool (*loaded)(), const char* (*countryOf)(std::string_view address));

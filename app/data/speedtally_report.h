// The end of a Speedtally search: the matched lines read back from their files as the
// "Speedtally Report", the lines of one address or unit, or the Speedtally window's file choice
// for a further look. The window's own steps come through hooks its layer installs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CVozevevaApp;
struct AnalysisDataSet;

// The state a finished search rests in (like 7, a run that is done).
constexpr int kStateSpeedtallyDone = 8;

struct SpeedtallyReportHooks {
    // A table window over the text: its title, column layout and the file it belongs to; the
    // second groups the rows by file ("All Files").
    void (*showTable)(const std::string& title, const std::string& text, int32_t layout,
                      const std::string& fileName) = nullptr;
    void (*showFileTable)(const std::string& title, const std::string& text, int32_t layout,
                          const std::string& fileName) = nullptr;
    // The logins of one user in every analysed file.
    void (*showAllFilesLoginDetail)(const std::string& userId, int32_t mask, int32_t columns) = nullptr;
    // The window's file chooser: the one file's name, or the choices of several.
    void (*showFileChooser)(const std::vector<std::string>& files) = nullptr;
    // The window's item list for the list kind.
    void (*fillItemTable)(int listKind) = nullptr;
};
void SetSpeedtallyReportHooks(const SpeedtallyReportHooks& hooks);
const SpeedtallyReportHooks& GetSpeedtallyReportHooks();

// The engine's step at the end of a search: 8, or 0 when the one file matched nothing.
int BuildSpeedtallyReport(CVozevevaApp& app);
// Sets up the window's file chooser and the list kind's results page for a further choice.
void ShowSpeedtallyFileChoice(CVozevevaApp& app);
// The matched lines of every file, in offset order, as the "Speedtally Report"; 1, or 0 when a
// file has no matches.
int BuildSpeedtallyFileReport(CVozevevaApp& app);
// The lines of one file whose events carry the address index, each ended by "\r".
std::string BuildSpeedtallyIpLines(int32_t fileIndex, int32_t ipIndex);
// The column layout of a search's lines from a file ("All Files": the first file read): the
// layout common to every event, with the file's address and unit columns.
int32_t SpeedtallyLineLayout(const AnalysisDataSet& ds, const std::string& file);
// The list kinds' results icons and column titles (kinds 10 to 23; other kinds give 0 and "").
int32_t SpeedtallyResultsIcon(int listKind);
std::string SpeedtallyColumnTitle(int listKind);

// Makes BuildSpeedtallyReport the engine's step. Call once at start-up.
void InstallSpeedtallyReport();

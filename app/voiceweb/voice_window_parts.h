// What the voice windows share: their pane slots (a table pane and the data source it shows, made
// by a table's build and deleted with its window), the charts drawn into picture boxes at the
// box's size, the file choosers put into boxes 4444 and 3333, the file selector of a file name,
// a file's summary by its stored file index, the window frame every opener builds, and the form
// base that handles the voice windows' own commands.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/report_controller.h"
#include "voiceweb/held_paints.h"
#include "voiceweb/voice_tables.h"
#include "windows/form.h"
#include "windows/form_wind.h"

class CChart;
class CMemDataSource;
class CZwtPane;
struct VoiceFileAnalysis;

// The detail windows' codes, which are also their buttons' icons.
enum VoiceWindowCode : int32_t {
    kVsOutboundCalls = 14250,
    kVsInboundCalls = 14251,
    kVsCallsInOut = 14252,
    kVsUserDn = 14253,
    kVsInboundChannels = 14254,
    kVsOutboundChannels = 14255,
    kVsUserDetails = 14256,
};

// A table pane and its data source. A build replaces both; Clear deletes both.
struct VoicePaneSlot {
    CZwtPane* pane = nullptr;
    CMemDataSource* source = nullptr;
    void Clear();
};

// Columns a build puts on its pane: AddListColumns (equal widths, items first..first+count-1) or
// AddListColumnsEx (widths and items given).
struct VoiceColumns {
    int count = 0;
    const int32_t* widths = nullptr;  // null: every column `width` wide
    int width = 0;
    int32_t list = 0;
    const int32_t* items = nullptr;  // null: items from `first`
    int first = 1;
    // The order the rows take, set before they are loaded so that they are laid out once: the
    // sort column (-1: the pane's own order) and the group column (-1: ungrouped).
    int32_t sortColumn = -1;
    int32_t groupColumn = -1;
};

// Replaces the slot's pane by a new one (from `make`, a CZwtPane when null) over the bounds of
// box `boxId` of the window's form, with the columns and the text loaded (tab separated), shown.
// Null when the form has no such box.
CZwtPane* BuildVoicePane(VoicePaneSlot& slot, CFormWind* window, int16_t boxId, int32_t attrs,
                         const VoiceColumns& columns, const std::string& text, CZwtPane* (*make)() = nullptr);
void ShowVoicePane(CZwtPane* pane, bool show);

// The chart into the picture box, drawn at once; true when the box took it. `png` is freed. A
// picture field takes the pixels of the chart's image; a chart drawn with pngLater set makes its
// PNG only when the box's bytes are asked for.
bool ShowChartImage(CForm* form, int16_t boxId, MemHandle png, const std::shared_ptr<CChart>& chart);
// The size of a picture box of the window's form; false without it.
bool VoiceBoxSize(CFormWind* window, int16_t boxId, int32_t* width, int32_t* height);
// The charts drawn into a picture box at its size; nothing without the box.
void DrawVoiceHourlyChart(CFormWind* window, int16_t boxId, const std::string& title,
                          const std::array<int32_t, 24>& counts, const VoiceChartOptions& options);
void DrawVoicePortChart(CFormWind* window, int32_t file, int32_t port, int32_t direction, const std::string& title,
                        const VoiceChartOptions& options);
void DrawVoiceInOutChart(CFormWind* window, int16_t boxId, const std::array<int32_t, 24>& inbound,
                         const std::array<int32_t, 24>& outbound, const std::string& title,
                         const VoiceChartOptions& options, uint32_t inboundColour, uint32_t outboundColour);

// The choosers put into the form: the Voice Stats form disables the list over one file, a detail
// form hides it and frames the name box.
void ApplyVoiceStatsFileChooser(CForm* form);
void ApplyVoiceFileChooser(CForm* form, const std::string& currentFile);
// The name the chooser box shows (4444: its chosen file, 3333: its text), at most 255 bytes;
// false for another box or a chooser that names nothing.
bool VoiceChooserText(CForm* form, int16_t boxId, std::string* name);

// -1 for "All Files", else the analysed-file index of the name (-1 when not analysed... as the
// reader keeps it: an unknown name selects nothing, never every file).
int32_t VoiceFileSelector(const std::string& fileName);
bool IsAllFiles(const std::string& fileName);
// The summary of an analysed file by its stored file index; null when it has none.
const VoiceFileAnalysis* VoiceFileSummaryOf(int32_t fileIndex);
// The 24 hourly counts of a direction (0 inbound, 1 outbound) for a file name: the run-wide ones
// for "All Files", the summary's for a voice file, zeros for a file without one.
std::array<int32_t, 24> VoiceHours(const std::string& fileName, int direction);

// A form box's value, 0 without the box.
int32_t VoiceBoxValue(CForm* form, int16_t id);
// Takes box 1029's value into the shared legend option; stores the state when it changed.
void TakeVoiceLegend(CForm* form);
std::string VoiceListText(int32_t list, int32_t item);

// Menu commands 7108, 7109, 276, 4 and 1.
void EnableVoiceWindowCommands();
// Brings the main window (7108) or the Voice Stats Report window (7109, when open) to the front.
void BringVoiceWindowForward(int32_t command);

// The opener's frame: the form from its template, the sizing, the status bar and tool bar, the
// title ("%s Report" with the name, or the template's when empty), icon 11002, shown in front.
// With `held`, the window's paints are held back from before it shows until `held` goes (the
// opener fills the window, which is then drawn once). False when the window could not be built.
bool OpenVoiceWindowFrame(CFormWind* window, int32_t formId, int32_t barId, const std::string& name,
                          std::optional<HeldPaints>* held = nullptr);

// Enables (and shows) or disables (and hides) a group box itself, not its first child.
void SetVoiceGroupEnabled(CForm* form, int16_t groupId, bool on, bool hide = true);

// The box under a point of the form, skipping hidden boxes; null outside the form.
CBox* VoiceBoxAt(CForm* form, int x, int y);

// The form base of the voice windows: 276 opens the Settings window on tab 2, 7108 and 7109
// bring windows to the front; every command then goes to the base form.
class CVoiceForm : public CForm {
public:
    int DoCommand(int32_t command) override;
    // After the form followed its window's size: each chart whose picture box changed size is
    // drawn again at the box's new size.
    void AdjustScrollBars() override;

    // The last drawing of a chart box, kept so that a change of the box's size draws it again.
    // Draws on the chart given (which keeps its image) and returns the PNG.
    using ChartMaker = std::function<MemHandle(CChart& chart, int32_t width, int32_t height)>;
    void KeepChart(int16_t boxId, int32_t width, int32_t height, ChartMaker make);

private:
    struct KeptChart {
        int16_t boxId;
        int32_t width, height;
        ChartMaker make;
    };
    std::vector<KeptChart> charts_;
};

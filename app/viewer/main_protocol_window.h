// The main client protocol's report window (form 1003): the protocol windows' summary, user ids,
// activity and period chart, plus the client platform rows, the client versions link and the
// OS chart.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "viewer/protocol_report_window.h"

// The main protocol's member row (index 1, mask 2, 'Qten', chart code 1).
const ProtocolMember& MainProtocolMember();

class CQuillaneReportWindow : public CProtocolReportWindow {
public:
    CQuillaneReportWindow() : CProtocolReportWindow(MainProtocolMember()) {}
    CForm* NewForm() override;
    // Answers the status of loading the activity table.
    int OpenView(const std::string& fileName) override;
};

class CQuillaneReportForm : public CReportForm {
public:
    int DoCommand(int32_t command) override;
    void MouseDown(int x, int y) override;
    // The charts' scale and value-table controls draw their chart again once their value changed.
    int BoxChanged(CBox* box) override;
    void AdjustCursor(int x, int y) override;
};

namespace mainprotocol {

// The summary boxes 1079, 1081, 1084 and 1085.
void ShowMainProtocolHitsSummary(CFormWind* window, const std::string& fileName);
// The platform rows of list 11021, the platform total (1039) and the number of client versions
// (1073); the client-version boxes disabled with "CliVer" 0.
int BuildClientPlatformTable(CFormWind* window, const std::string& fileName);
// One platform row from the row template (0 without the list).
int FillPlatformRows(CForm* form, int32_t rowIndex, int32_t iconId, const std::string& name, int32_t count,
                     int32_t total, float percent, bool filterMark, int32_t rowTag);
// The OS chart of the selection into picture 1006.
int BuildClientPlatformChart(CFormWind* window, const std::string& fileName, int yScaleKind, int valueTableFlag);

// The seven classic platforms' counts of a selection (Windows, Mac, Unix, Dos, Clui, Pda,
// Others); false (and zeros) for a file that names no analysed file.
bool ClassicPlatformCounts(const std::string& fileName, int32_t counts[7]);
// The OS chart of the seven classic platforms of the selected file into picture 1006.
int DrawPlatformChart(CFormWind* window);
// What the platform gauges show for a selection: for one file gauges 1120-1126 at each platform's
// whole percentage of the seven (full scale 100), box 1061 moved 200 up; for "All Files" the
// platform chart table's gauges at the run's counts, full scale the largest of the first six.
struct PlatformGauges {
    std::vector<int16_t> boxes;
    std::vector<int32_t> values;
    int32_t maximum = 0;
    int32_t total = 0;  // shown in box 1039
    bool moveUp = false;
};
PlatformGauges PlatformGaugeValues(const std::string& fileName);
int ShowPlatformGauges(CFormWind* window, const std::string& fileName);

}  // namespace mainprotocol

void InstallMainProtocolWindow();

// The voice channels windows on form 1006: Inbound Channels and Outbound Channels, the calls per
// port in a list and the hourly calls of one port or of all ports as a chart (tab 5000) or a
// table (tab 5001). Double-clicking a port shows that port. Each kind keeps its table-view flag
// for the program run.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "viewer/report_window.h"
#include "voiceweb/voice_window_parts.h"

class CVsChannelsWindow : public CFormWind {
public:
    // Port direction 1 inbound, 2 outbound.
    explicit CVsChannelsWindow(int32_t direction) : direction_(direction) {}
    ~CVsChannelsWindow() override;
    CForm* NewForm() override;
    void Dispose() override;
    void UpdateMenus() override;

    int32_t Direction() const { return direction_; }
    // The caption, the port list, the port's chart and, with the table view on, its hourly table.
    void ShowPorts(const std::string& fileName, int32_t port, bool tableView);
    void TabClicked();
    void BoxChangedIn(int16_t id);
    // A port list row's first column: "All Ports" or a port number.
    void PortChosen(const std::string& rowText);
    // The chart title of a port ("%s %d %s", or "All Ports ..." for -1).
    std::string ChartTitle(int32_t port) const;

    CZwtPane* PortPane() const;
    CZwtPane* HourlyPane() const;

private:
    void DrawChart(int32_t port, int32_t yScaleKind, const std::string& title);
    // The port list (box 1053) of the file, "All Ports" first; with `hours` given, the hourly
    // counts of all its ports too, from the same walk over the ports.
    void FillVoicePortPane(const std::string& fileName, std::array<int32_t, 24>* hours = nullptr);
    // The hourly table of a port (box 1052; -1 every port).
    void FillVoicePortHourlyPane(int32_t port);
    int32_t direction_;
};

class CVsChannelsForm : public CVoiceForm {
public:
    void MouseDown(int x, int y) override;
    int BoxChanged(CBox* box) override;
};

// The port list of a channels window: a double click on a row shows its port.
class CVsChannelsTablePane : public TablePane {
public:
    int DblClick(int h, int v, int32_t row, int32_t column, int32_t sourceRow, int32_t sourceColumn) override;
};

// The table-view flag of a direction, off when the program starts.
bool& VoiceChannelsTableView(int32_t direction);
// The open channels window of a direction (1 inbound, 2 outbound); null when none is open.
CVsChannelsWindow* GetVsChannelsWindow(int32_t direction);

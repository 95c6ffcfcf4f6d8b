// The view machine of the Web Stats and Web Host Details windows: one form of navigation bars,
// selectors and panels, a table pane and a time-table pane, the page arrows of the charts and
// the Show Legend and View Chart boxes. The Web Stats window is the machine over every host site
// (host -1), a Host Details window the same machine over one host site.
#pragma once
#include <cstdint>
#include <memory>

#include "core/table_lookups.h"
#include "data/report_controller.h"
#include "fields/mem_data_source.h"
#include "fields/zwt_pane.h"
#include "voiceweb/web_tables.h"
#include "windows/form.h"
#include "windows/form_wind.h"

class CChart;
class CWebStatsWindow;

// A table pane of a web window: the link cursor over host-site and address rows, and a double
// click on them opens the host's or the address's details.
class CWebStatsTablePane : public CZwtPane {
public:
    explicit CWebStatsTablePane(CWebStatsWindow* owner) : owner_(owner) {}
    void AdjustCursor(int h, int v) override;
    int32_t DblClick(int h, int v, int32_t row, int32_t column, int32_t rowId, int32_t sourceColumn) override;
    CMemDataSource* source = nullptr;

private:
    // The text of a column of a data-source row, at most 255 bytes.
    std::string Cell(int32_t rowId, int32_t column) const;
    CWebStatsWindow* owner_;
};

class CWebStatsForm : public CForm {
public:
    int DoCommand(int32_t command) override;
    void MouseDown(int x, int y) override;
    int BoxChanged(CBox* box) override;
    void AdjustCursor(int x, int y) override;

private:
    CWebStatsWindow* Owner();
};

class CWebStatsWindow : public CFormWind {
public:
    explicit CWebStatsWindow(int32_t host) : host_(host) {}
    ~CWebStatsWindow() override;
    CForm* NewForm() override { return new CWebStatsForm(); }
    void Dispose() override;
    void UpdateMenus() override;

    int32_t Host() const { return host_; }
    bool IsStatsWindow() const { return host_ < 0; }
    CWebStatsTablePane* TablePane() const { return tablePane_; }
    CWebStatsTablePane* TimeTablePane() const { return timePane_; }
    bool HostTableFlag() const { return hostTableFlag_; }
    int32_t AgentOffset(int32_t kind) const;
    int32_t HostOffset() const { return hostOffset_; }

    // The summary set-up: the summary panel in front and the view state's legend.
    void ShowSummary();
    void ShowTable(TextTable table, const WebViewRow& row);
    void ShowTimeTable(TextTable table, const WebViewRow& row, int32_t kind);
    void DeletePanes();

    // ---- View switching
    void SelectViewByCommand(int32_t selector);
    WebViewRow SelectViewByIcon(int32_t picture);
    void SetViewCaption(const WebViewRow& row);
    void SelectFirstTab(int16_t id);
    void ShowCategory(int16_t bar);
    void DisablePageArrows();
    // Moves a chart's page offset by a step of -1 (back), 0 (to the first page) or +1 over
    // `total` entries, a page being WebNumDataShow entries, and sets which arrows apply; another
    // step changes nothing.
    void StepPage(int32_t& offset, int32_t total, int32_t step);
    // Tab 5005, 5006, 5007 or 5009; step -1, 0, +1, or 2 for none.
    void ShowHostSitesView(int32_t tab, int32_t viewChart, int32_t step);
    void ShowAgentView(int32_t kind, int32_t step);
    void ShowTimeView(int32_t picture);
    bool ShowHostSiteHourlyChart(const WebHostStats& stats, int16_t box, int32_t yScale, int32_t xAxis, int32_t labels);
    void ShowLocation();

    // ---- What the form hands over
    bool ViewCommand(int32_t command);
    void ViewMouseDown(int x, int y);
    void ViewValueChanged(int16_t box);

private:
    bool Setting(size_t key) const;
    int32_t Value(int16_t id) const;
    void SetValue(int16_t id, int32_t value);
    void Enable(int16_t id, bool on);
    // Puts a chart drawn by a ChartForBox record into its box.
    bool DrawChart(int16_t box, MemHandle png, const std::shared_ptr<CChart>& chart);
    int32_t ViewChart() const { return Value(1500) == 2 ? 0 : 1; }
    int32_t ShowLegend() const { return Value(1029); }
    CWebStatsTablePane* MakePane(TextTable table, const WebViewRow& row, int16_t boxId, bool time, int32_t kind);
    void ShowPane(CWebStatsTablePane* pane, bool on);
    void RedrawFrontChart();
    static void DropPane(CWebStatsTablePane*& pane);
    bool ViewCommandOf(int32_t command);
    // The form's own window when it has one, else the window's: what a view switch redraws.
    HWND FormHwnd() const;
    void ViewMouseDownAt(int x, int y);

    int32_t host_;
    CWebStatsTablePane* tablePane_ = nullptr;
    CWebStatsTablePane* timePane_ = nullptr;
    bool chartFlag_ = false, hourlyChartFlag_ = false, hostTableFlag_ = false;
    int32_t hostOffset_ = 0;
    int32_t agentOffsets_[4] = {0, 0, 0, 0};
    bool previous_ = false, next_ = false;
};

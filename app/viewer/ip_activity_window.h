// The IP Address Activity window: the client addresses of one analysed file or of "All Files"
// with their countries and, on request, their host names; the country list with flags, counts and
// shares; the "Top Country" chart; and each address's log lines on a double click.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/memhandle.h"
#include "viewer/report_window.h"

class CMemDataSource;

// The window's kept switch: resource 'QNip' 0 of the preferences store, 8 bytes (the resource id
// and the reverse look-up switch, 0 or 1).
struct IpActivityViewState {
    int32_t resourceId = 0;
    int32_t reverseLookup = 0;
};
static_assert(sizeof(IpActivityViewState) == 8);
IpActivityViewState& GetIpActivityViewState();

class CIpActivityTablePane;

// One country of the Country tab: its code, name and flag picture, its count of addresses and its
// share as a whole percent ("N %").
struct IpCountryRow {
    std::string code;
    std::string name;
    int32_t pictureId = 0;
    int32_t count = 0;
    std::string percent;
};

class CIpActivityWindow : public CReportWindow {
public:
    CIpActivityWindow();
    ~CIpActivityWindow() override;

    CForm* NewForm() override;
    void Dispose() override;
    int OpenView(const std::string& fileName) override;

    // The table the opener hands over, shown by OpenView.
    void TakeTable(std::string&& table) { table_ = std::move(table); }
    // Reads and writes the kept switch; true on success. A stored record of another length is
    // ignored.
    static bool LoadViewState(IpActivityViewState* state);
    static bool SaveViewState(const IpActivityViewState& state);
    // The countries of a file's addresses ("All Files": the run's), largest share first, as many
    // as the settings keep and at most `most`; the Country tab's rows and its chart's bars.
    static std::vector<IpCountryRow> CountryRows(const std::string& fileName, size_t most = SIZE_MAX);
    // The "Top Country" chart of a file's countries (at most 15 bars) at the given size; a PNG
    // handle the caller frees, 0 when it cannot be drawn.
    static MemHandle DrawCountryChart(const std::string& fileName, int width, int height);

    CIpActivityTablePane* TablePane() const { return pane_; }
    CMemDataSource* Source() const { return source_; }
    bool AllFiles() const { return allFiles_; }
    bool Countries() const { return countries_; }
    const std::string& FileName() const { return fileName_; }
    // The data-source columns of the address and of the host name.
    int32_t AddressColumn() const { return allFiles_ ? 1 : 0; }
    int32_t HostColumn() const { return (allFiles_ ? 2 : 1) + (countries_ ? 1 : 0); }

private:
    std::string table_;
    std::string fileName_;
    CIpActivityTablePane* pane_ = nullptr;
    CMemDataSource* source_ = nullptr;
    bool allFiles_ = false;
    bool countries_ = false;
};

class CIpActivityForm : public CReportForm {
public:
    int DoCommand(int32_t command) override;
    void MouseDown(int x, int y) override;
    int BoxChanged(CBox* box) override;

    bool CountryListFilled() const { return listFilled_; }
    bool CountryChartDrawn() const { return chartDrawn_; }
    // The country list (tab 5001) and chart (tab 5002), each made once.
    void FillCountryList();
    void DrawCountryChart();

private:
    bool listFilled_ = false;
    bool chartDrawn_ = false;
};

class CIpActivityTablePane : public CReportTablePane {
public:
    CIpActivityTablePane();
    int DoCommand(int32_t command) override;
    void ClickCell(int h, int v, int32_t hit, int32_t row, int32_t column, int32_t sourceRow,
                   int32_t sourceColumn) override;
    int32_t DblClick(int h, int v, int32_t row, int32_t column, int32_t rowId, int32_t sourceColumn) override;
    // Command 14: the host name of the kept row, looked up when its cell is empty and the switch
    // is on.
    void LookUpKeptRow();

    int32_t KeptRow() const { return keptRow_; }
    int32_t KeptSourceRow() const { return keptSourceRow_; }
    void Keep(int32_t row, int32_t sourceRow) {
        keptRow_ = row;
        keptSourceRow_ = sourceRow;
    }

private:
    CIpActivityWindow* Window() const;
    int32_t keptRow_ = -1;
    int32_t keptSourceRow_ = -1;
};

// The text of a data-source cell ("" when there is none).
std::string IpActivityCell(CMemDataSource* source, int32_t row, int32_t column);
// The log lines of an address in an analysed file, each ended by "\r"; more than this many lines
// are read only when the user agrees.
constexpr size_t kIpDetailAskAbove = 50000;
// Makes the IP Address Activity kind. Call once at start-up.
void InstallIpActivityWindow();

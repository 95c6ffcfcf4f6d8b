// The client versions window (form 1021): the logins of each version of the program's own client
// and which user logged in with which version, for one file or for "All Files".
#pragma once
#include <string>

#include "viewer/protocol_report_window.h"

class CClientVersionsWindow : public CSourceOwningWindow {
public:
    CForm* NewForm() override;
    int OpenView(const std::string& fileName) override;
    // The client-versions pane in the bounds of box `boxId`; answers 1.
    int OpenVersionsPane(int16_t boxId);
};

class CClientVersionsForm : public CReportForm {
public:
    int DoCommand(int32_t command) override;
    void MouseDown(int x, int y) override;
};

// Both panes: a double click on a user's row (tab 5002) shows that user's login sessions.
class CClientVersionsTablePane : public CReportTablePane {
public:
    explicit CClientVersionsTablePane(CFormWind* window) : window_(window) {}
    int DoCommand(int32_t command) override;
    int32_t DblClick(int h, int v, int32_t row, int32_t column, int32_t rowId, int32_t sourceColumn) override;

private:
    CFormWind* window_;
};

// The tab last chosen in the window (0 when it was made, then 5001 or 5002).
int32_t ClientVersionsCurrentTab();

void InstallClientVersionsWindow();

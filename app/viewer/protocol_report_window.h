// The report windows of the eleven access protocols (form 1100): one window, form and user-id pane
// class for the family, each member told apart by its row of the member table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/report_controller.h"
#include "viewer/report_window.h"
#include "viewer/report_windows.h"

class CMemDataSource;

// One member of the protocol family.
struct ProtocolMember {
    ReportKind kind;
    const char* name;       // the report name of the title and first tab
    int32_t index;          // the protocol index of SelectProtocol
    uint32_t mask;          // the protocol's bit in the login flags
    FourCC frequentUsers;   // the frequent-users resource of a saved analysis
    int32_t command;        // the report command that opens it
    int32_t icon;
    int32_t chartCode;      // the period chart's service code
    int32_t detailKind;     // the table kind of a user's login sessions
};
// The eleven members, in the order CIFS, Finger, FTP, Gateway, IMAP4, LDAP, NNTP, POP3, SMTP,
// Voice, HTTP.
const std::vector<ProtocolMember>& ProtocolMembers();
const ProtocolMember* ProtocolMemberOf(ReportKind kind);

// Pane slots (window) and roles (form) of the protocol windows: the activity pane, the
// frequent-users pane (the user-logins role the shared set-up fills) and the user-id pane.
constexpr int kActivityPane = 0;
constexpr int kFrequentPane = 1;
constexpr int kUserIdPane = 2;

class CProtocolReportWindow : public CSourceOwningWindow {
public:
    explicit CProtocolReportWindow(const ProtocolMember& member) : member_(member) {}
    CForm* NewForm() override;
    int OpenView(const std::string& fileName) override;
    // The user-id pane over the table (none: an empty pane, and tab 2 hidden).
    int OpenLoginDetails(const TextTable& table);
    const ProtocolMember& Member() const { return member_; }

private:
    const ProtocolMember& member_;
};

class CProtocolReportForm : public CReportForm {
public:
    explicit CProtocolReportForm(const ProtocolMember& member) : member_(member) {}
    int DoCommand(int32_t command) override;
    void MouseDown(int x, int y) override;
    void AdjustCursor(int x, int y) override;
    int BoxChanged(CBox* box) override;
    // The period chart of the current period into picture 1001 (nothing before the first).
    void ShowActivityChart();

private:
    CBox* BoxUnder(int x, int y, bool enabledOnly);
    const ProtocolMember& member_;
};

// The user-id pane: a double click shows that user's login sessions in a table window.
class CProtocolUserIdPane : public CReportTablePane {
public:
    CProtocolUserIdPane(const ProtocolMember& member, CFormWind* window);
    int DoCommand(int32_t command) override;
    int32_t DblClick(int h, int v, int32_t row, int32_t column, int32_t rowId, int32_t sourceColumn) override;

private:
    const ProtocolMember& member_;
    CFormWind* window_;
};

// Plugs the protocol, main protocol and client versions windows into their openers.
void InstallProtocolReportWindows();

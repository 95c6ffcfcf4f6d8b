// The voice user windows: In/Out User Details (form 1016), every inbound and outbound call grouped
// by user id on two tabs, and User DN (form 1014), each user's name and DN.
#pragma once
#include <string>

#include "viewer/report_window.h"
#include "voiceweb/voice_window_parts.h"

class CVsUserDetailsWindow : public CFormWind {
public:
    ~CVsUserDetailsWindow() override;
    CForm* NewForm() override;
    void Dispose() override;
    void UpdateMenus() override;

    // The inbound calls of the file, the table of the tab the form opens on. The outbound table
    // is built when its tab is chosen (a tab click builds its table afresh in any case).
    void ShowCalls(const std::string& fileName);
    void ShowInboundCalls(const std::string& text);
    void ShowOutboundCalls(const std::string& text);
    void TabClicked();
    void BoxChangedIn(int16_t id);

    CZwtPane* InboundPane() const;
    CZwtPane* OutboundPane() const;
};

class CVsUserDetailsForm : public CVoiceForm {
public:
    void MouseDown(int x, int y) override;
    int BoxChanged(CBox* box) override;
};

// The call panes of In/Out User Details.
class CVsUserDetailsTablePane : public TablePane {};

class CVsUserDnWindow : public CFormWind {
public:
    ~CVsUserDnWindow() override;
    CForm* NewForm() override;
    void Dispose() override;
    void UpdateMenus() override;
    void OpenView(const std::string& fileName);
    CZwtPane* UserPane() const;
};

class CVsUserDnForm : public CVoiceForm {
public:
    int BoxChanged(CBox* box) override;
};

// The In/Out User Details view (5000 inbound, 5001 outbound), 5000 when the program starts.
int32_t& VoiceUserDetailsView();
// The open In/Out User Details window, null when none is open.
CVsUserDetailsWindow* GetVsUserDetailsWindow();

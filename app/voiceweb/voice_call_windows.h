// The voice call windows on form 1009: Inbound Calls, Outbound Calls and Calls In/Out, each with
// its chart tab (5000), hourly table tab (5001) and user table tab (5002). One class carries the
// three kinds; the kinds' view (the tab last clicked) lasts for the program run.
#pragma once
#include <string>

#include "voiceweb/voice_window_parts.h"

enum class VoiceCallKind { Inbound, Outbound, InOut };

class CVsCallsWindow : public CFormWind {
public:
    explicit CVsCallsWindow(VoiceCallKind kind) : kind_(kind) {}
    ~CVsCallsWindow() override;
    CForm* NewForm() override;
    void Dispose() override;
    void UpdateMenus() override;

    VoiceCallKind Kind() const { return kind_; }
    void ShowChart(const std::string& fileName);
    void FillHourlyPane(const std::string& fileName);
    void FillUserPane(const std::string& fileName);
    // Calls In/Out: the chooser, the colour group enabled, the chart.
    void OpenView(const std::string& fileName);
    // A click on tab group 1039: the current tab becomes the kind's view.
    void TabClicked();
    // A changed box: the chooser, or the chart's options.
    void BoxChangedIn(int16_t id);

    CZwtPane* HourlyPane() const;
    CZwtPane* UserPane() const;

private:
    void DrawKindChart(const std::string& fileName, int32_t yScaleKind, int32_t legend, const std::string& title);
    VoiceCallKind kind_;
};

class CVsCallsForm : public CVoiceForm {
public:
    void MouseDown(int x, int y) override;
    int BoxChanged(CBox* box) override;
};

// The kind's view, 5000 when the program starts.
int32_t& VoiceCallView(VoiceCallKind kind);
// The hourly rows of a window table: "%.2d:%.2d\t%d\t%.02f%c\r" per hour (Calls In/Out: both
// directions in one row), the total added up in single precision.
std::string VoiceCallHourlyRows(const std::array<int32_t, 24>& counts);
std::string VoiceInOutHourlyRows(const std::array<int32_t, 24>& inbound, const std::array<int32_t, 24>& outbound);
// The user rows of a kind for a file selector (-1 all files).
std::string VoiceCallUserRows(VoiceCallKind kind, int32_t file);

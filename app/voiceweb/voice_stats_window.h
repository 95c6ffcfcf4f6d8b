// The Voice Stats Report window (form 1012): the run's or one voice file's call totals and its
// two-series hourly chart, and the buttons of three view groups that open the detail windows.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "voiceweb/voice_window_parts.h"

class CVoiceStatsForm;

class CVoiceStatsWindow : public CFormWind {
public:
    ~CVoiceStatsWindow() override;
    CForm* NewForm() override;
    void Dispose() override;
    void UpdateMenus() override;
    // Group 7105, the chooser, the run's totals and chart.
    void OpenView();
    void ShowInOutChart(const std::string& title, const std::array<int32_t, 24>& inbound,
                        const std::array<int32_t, 24>& outbound, int16_t boxId);
    // "All Files": the run-wide totals and chart; a file: the sums and series of its summary.
    void ShowFileTotals(const std::string& fileName);
    CVoiceStatsForm* StatsForm() const;
};

class CVoiceStatsForm : public CVoiceForm {
public:
    int DoCommand(int32_t command) override;
    void MouseDown(int x, int y) override;
    int BoxChanged(CBox* box) override;
    // Puts the group's shown entries on its buttons from the first on; the later buttons stay.
    void ShowViewGroup(int32_t command);
    // The chooser's file becomes the current file name.
    void TakeChosenFile();
};

// One entry of a view group: its setting (0: always shown), code and caption (list 29988 item).
struct VoiceViewEntry {
    size_t setting;
    int32_t code;
    int32_t caption;
};
struct VoiceViewGroup {
    int32_t command;
    int16_t panel;
    std::array<int16_t, 3> icons;
    std::array<int16_t, 3> captions;
    std::array<VoiceViewEntry, 3> entries;
    int count;
};
const VoiceViewGroup* VoiceViewGroupOf(int32_t command);

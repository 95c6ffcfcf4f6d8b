// The Compact Mode window (form 1024), a strip of buttons that stands in for the main window
// during a run, and the About window (form 1018) with the program's picture and version. The
// application object of the analysis core makes them through the makers installed here.
#pragma once
#include <cstdint>

#include "windows/form.h"
#include "windows/form_wind.h"

class CCompactModeForm : public CForm {
public:
    int DoCommand(int32_t command) override;
    // Hover help: the tool tip of the enabled button under the pointer.
    void AdjustCursor(int x, int y) override;
};

class CCompactModeWindow : public CFormWind {
public:
    CCompactModeWindow() = default;
    ~CCompactModeWindow() override;
    CForm* NewForm() override { return new CCompactModeForm(); }
    void Dispose() override;
    int DoCommand(int32_t command) override;
};

class CAboutForm : public CForm {
public:
    int DoCommand(int32_t command) override;
};

class CAboutWindow : public CFormWind {
public:
    CAboutWindow() = default;
    ~CAboutWindow() override;
    CForm* NewForm() override { return new CAboutForm(); }
};

// Command 9013: the compact window hides and the main window comes back.
void RestoreNormalMode();

// Installs the makers of the two windows for the application object.
void InstallCompactAboutMakers();

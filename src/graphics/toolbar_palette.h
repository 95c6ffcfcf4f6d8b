// The tool-bar palette through which bars are customised: a small window (form template 154)
// listing the program's tool bars by name, showing the chosen one to drag buttons from, with its
// own bar of label and button-size commands and a status line with the help of the command under
// the pointer. While it is open the bars take and give up buttons by dragging.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/pstring.h"
#include "windows/form.h"
#include "windows/form_wind.h"

class CResourceFile;
class ToolBarForm;

// The palette's template and boxes, and its own bar.
constexpr int32_t kPaletteTemplate = 154;
constexpr int16_t kPaletteChoice = 1000, kPaletteBarArea = 1002, kPaletteStatus = 1003, kPaletteOwnBarArea = 1004;
constexpr int32_t kPaletteOwnBar = 11098;
// Bar templates the palette offers: 11000 to 11199 except its own, at most 100 of them.
constexpr int32_t kFirstOfferedBar = 11000, kLastOfferedBar = 11199;
constexpr int kMostOfferedBars = 100;

class CToolbarPaletteForm : public CForm {
public:
    CToolbarPaletteForm() = default;
    ~CToolbarPaletteForm() override;

    int BoxChanged(CBox* box) override;
    // Takes a button leaving its bar (a move): the bar then drops it.
    int DragMessage(int message, int flags, int x, int y, CDragItem* data) override;

    // Lists the bar templates of the chain that the frame does not show, builds the palette's own
    // bar and shows the first listed bar. 0 or a status.
    StatusCode Fill(const std::vector<int32_t>& frameBars, CResourceFile* file);
    // Shows the bar of the current id in the rectangle (box 1002 shrunk by 2 when null).
    int ShowChosenBar(const RECT* rect);
    // The help text of a command in the status line (0 clears it), once per command in a row;
    // 0x8000008D and 0x8000008E stand for 641 and 642. With a suffix, the suffix comes first.
    void ShowStatus(int32_t command, ConstStringPtr suffix = nullptr);
    // A plain text in the status line (null clears it).
    void SetStatusText(ConstStringPtr text);

    // The "name=id;" choices of box 1000 and the bar shown.
    const std::string& Choices() const { return choices_; }
    int32_t CurrentBarId() const { return currentBarId_; }
    ToolBarForm* ShownBar() const;
    ToolBarForm* OwnBar() const;
    int StatusWrites() const { return statusWrites_; }
    CResourceFile* OpenedFrom() const { return file_; }

private:
    void WriteStatus(const std::string& text);

    std::string choices_;
    int32_t currentBarId_ = -1;
    ToolBarForm* shownBar_ = nullptr;
    HandlerRef shownBarRef_{};
    ToolBarForm* ownBar_ = nullptr;
    HandlerRef ownBarRef_{};
    int32_t lastStatus_ = -1;
    int statusWrites_ = 0;
    CResourceFile* file_ = nullptr;
};

class CToolbarPaletteWindow : public CFormWind {
public:
    CToolbarPaletteWindow() = default;
    ~CToolbarPaletteWindow() override;

    CForm* NewForm() override { return new CToolbarPaletteForm(); }
    void UpdateMenus() override;
    int DoCommand(int32_t command) override;

    CToolbarPaletteForm* Palette() const { return dynamic_cast<CToolbarPaletteForm*>(form_); }
    CResourceFile* OpenedFrom() const { return file_; }
    void SetOpenedFrom(CResourceFile* file) { file_ = file; }

private:
    CResourceFile* file_ = nullptr;
};

// Opens the palette, or brings the open one to the front. 0 or the status of its creation (no
// palette stays open then).
StatusCode ShowToolbarPalette();
// The open palette, or null.
CToolbarPaletteWindow* OpenToolbarPalette();

// Installs the customising palette as command 670's window, the bars' customising drags, the
// palette's status help for the bars under the pointer and the icon fields' chooser.
void InstallToolbarCustomising();

// The main window (form 1000): the analyser's control panel with its buttons, run buttons, details
// panel and status bar; its form pane with the buttons' hover pictures and dropped files; the
// makers of the Compact Mode and About windows, which the viewer layer installs.
#pragma once
#include <cstdint>
#include <set>
#include <string>

#include "files/uri_list.h"
#include "windows/form.h"
#include "windows/form_wind.h"

class CVozevevaApp;

// Box ids of form 1000 (and the run buttons of form 1024).
namespace mainbox {
constexpr int16_t Speedtally = 1000, Settings = 1001, Process = 1002, View = 1003, Exit = 1004, OpenFile = 1024,
                  LiveStats = 1039, Comparison = 2000, Background = 1111, DetailsClose = 1014, DetailsOpen = 1015,
                  Continue = 1027, Pause = 1028, Stop = 1029, Details = 1034, Animation = 1038;
}

// A button's normal and hover pictures; -9999 for a box that has none.
int32_t MainButtonPicture(int16_t box, bool hover);

// What was dropped: a count of items, each a path that names a file or a folder. The clipboard
// layer gives real drops; tests give a list of their own.
class CDroppedItems {
public:
    virtual ~CDroppedItems() = default;
    virtual int Count() const = 0;
    virtual std::string Path(int index) const = 0;
    virtual bool IsFolder(int index) const = 0;
};

// The files of another program's drop, folders told apart by the file system.
class CDroppedFileItems : public CDroppedItems {
public:
    explicit CDroppedFileItems(const DroppedFileList& files) : files_(files) {}
    int Count() const override { return static_cast<int>(files_.paths.size()); }
    std::string Path(int index) const override { return files_.paths[static_cast<size_t>(index)]; }
    bool IsFolder(int index) const override;

private:
    const DroppedFileList& files_;
};

class CMainPane : public CForm {
public:
    CMainPane() = default;
    ~CMainPane() override = default;

    void MouseDown(int x, int y) override { OnControlHit(x, y); }
    void AdjustCursor(int x, int y) override { HighlightControl(x, y); }
    void MouseExit() override { OnMouseOver(); }

    // Mouse-down at a point of the pane: the buttons' actions, the framework's for other boxes.
    void OnControlHit(int x, int y);
    // The mouse moved to a point: hover pictures.
    void HighlightControl(int x, int y);
    // The mouse left the pane: every lit button shows its normal picture again.
    void OnMouseOver();
    // Files dropped on the pane (drop kind 3); always 1.
    int OnFilesDropped(int dropKind, const CDroppedItems& items);
    // Files dropped from other programs: taken as copies, and run or opened on the drop.
    int DragMessage(int message, int flags, int x, int y, CDragItem* data) override;

    int16_t HighlightedId() const { return highlighted_; }

private:
    // The enabled, shown box at a point of the pane, or null.
    CBox* EnabledBoxAt(int x, int y);
    void Light(int16_t id, bool hover);
    void UnlightAll();
    void ChooseAndRunFile(CVozevevaApp& app);

    // The button shown in its hover picture last (0 when none), and every button still lit:
    // a button stays lit until the pointer reaches the background or leaves the pane.
    int16_t highlighted_ = 0;
    std::set<int16_t> lit_;
};

class CMainWindow : public CFormWind {
public:
    CMainWindow();
    ~CMainWindow() override;

    CForm* NewForm() override { return new CMainPane(); }
    // Closing the main window ends the program.
    void Close() override { OnQuit(); }
    void UpdateMenus() override {}
    void Zoom(int code) override;

    void OnQuit();
    CMainPane* Pane() const { return static_cast<CMainPane*>(form_); }
};

// The main window's form, or null while there is none.
CForm* MainWindowForm();

// The two small windows of the viewer layer, made through these makers (null: not made).
struct AppWindowMakers {
    CFormWind* (*compactMode)() = nullptr;
    CFormWind* (*about)() = nullptr;
};
void SetAppWindowMakers(const AppWindowMakers& makers);
const AppWindowMakers& GetAppWindowMakers();

// Whether each run button (1027, 1028, 1029) was shown when the compact mode took over.
struct RunButtonsRecord {
    int32_t shown[3] = {};
    int32_t enabled[3] = {};
};
extern RunButtonsRecord RunButtonsShown;

// Enables the start button of the folder mode (1002) or of the file mode (1024) of a window's form.
void EnableProcessButtonsOf(CFormWind* window);
// Fits a form window to its form's content and a margin right and below (zoom code 3 of the main
// window).
void FitFormWindow(CFormWind* window, int margin = 7);
// Takes the sizing border and the maximise box off a window: it keeps the size it has.
void FixWindowSize(CFormWind* window);

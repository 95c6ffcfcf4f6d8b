// The run display of the desktop: what a run shows goes to the main window and the Compact Mode
// window (status part 2, titles, the progress gauge, the details boxes, pictures, enabling and
// showing boxes, the wait cursor). Only what changed is drawn again.
#pragma once
#include <map>
#include <string>
#include <utility>

#include "core/run_display.h"

class CForm;
class CFormWind;

class CWindowRunDisplay : public CRunDisplay {
public:
    void SetStatusText(RunWindow window, int part, const std::string& text) override;
    void SetTitle(RunWindow window, const std::string& text) override;
    void ShowProgress(RunWindow window, bool on) override;
    void SetProgress(RunWindow window, int value, int maximum) override;
    void SetBoxText(RunWindow window, int box, const std::string& text) override;
    void SetBoxPicture(RunWindow window, int box, int picture) override;
    void EnableBox(RunWindow window, int box, bool on) override;
    void ShowBox(RunWindow window, int box, bool shown) override;
    void SetWorking(bool on) override;
    bool HasWindow(RunWindow window) const override;

    // The window of a run window kind (null while it is closed, and for the windows of the
    // Speedtally and Live Stats runs, which their parts bring).
    static CFormWind* WindowOf(RunWindow window);
    // The last status text of part 2 given to a window ("" when none).
    std::string StatusText(RunWindow window) const;

private:
    // The form of a window, and whether it is the one the cached texts were drawn on.
    CForm* FormOf(RunWindow window);

    std::map<int, CForm*> forms_;
    std::map<std::pair<int, int>, std::string> texts_;
    std::map<int, int> percents_;
    std::map<int, std::string> status_;
};

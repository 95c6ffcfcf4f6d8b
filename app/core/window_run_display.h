// The run display of the desktop: what a run shows goes to the main window and the Compact Mode
// window (status part 2, titles, the progress gauge, the details boxes, pictures, enabling and
// showing boxes, the wait cursor). Only what changed is drawn again, and what changes with every
// chunk of a run (the details boxes, a status text or title given again) at most once an interval.
#pragma once
#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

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
    void DrawPending(bool all) override;

    // A run reads a chunk in a millisecond or so: the main window's boxes and a status text or
    // title given again unchanged are drawn at most this often, which a person cannot tell from
    // every chunk.
    static constexpr int kDrawIntervalMs = 40;

    // The window of a run window kind (null while it is closed, and for the windows of the
    // Speedtally and Live Stats runs, which their parts bring).
    static CFormWind* WindowOf(RunWindow window);
    // The last status text of part 2 given to a window ("" when none).
    std::string StatusText(RunWindow window) const;

private:
    // The form of a window, and whether it is the one the cached texts were drawn on.
    CForm* FormOf(RunWindow window);

    using Clock = std::chrono::steady_clock;
    // A box's text or picture waiting to be drawn.
    struct PendingBox {
        int box;
        bool picture;
        int value;
        std::string text;
    };
    // A main-window box's text or picture kept to be drawn (in place of one kept before).
    void Hold(PendingBox box);
    // Whether the drawing interval has passed since the last drawing; if so a new one starts.
    bool IntervalPassed();
    // The main window's boxes given their waiting texts and pictures.
    void DrawPendingBoxes();
    void DrawBoxText(RunWindow window, CForm* form, int box, const std::string& text);
    void DrawBoxPicture(RunWindow window, CForm* form, int box, int picture);
    // Whether a status text or title (part 0) is the one written last, less than an interval ago;
    // if not, it counts as written now. Another writer (the menu help) may have covered it since.
    bool WrittenLately(RunWindow window, int part, const std::string& text);

    std::map<int, CForm*> forms_;
    std::map<std::pair<int, int>, std::string> texts_;
    std::map<std::pair<int, int>, int> pictures_;
    std::map<int, int> percents_;
    std::map<int, std::string> status_;
    struct Written {
        std::string text;
        Clock::time_point at;
    };
    std::map<std::pair<int, int>, Written> written_;
    std::vector<PendingBox> pending_;
    Clock::time_point lastDrawn_{};
};

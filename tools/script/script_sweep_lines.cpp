// qn-script's sweep lines: the front window swept, reopened by the lines after the last `mark` when
// a step closes it, and the sweep a failing line skips.
#include <algorithm>
#include <cstdio>

#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "script_sweep.h"
#include "windows/form_wind.h"
#include "windows/window_table.h"
#include "script_desktop_parts.h"

namespace scriptplay {

// Sweeps the front window; a step that closes it has the lines between the last `mark` and the
// sweep opened it again.
bool SweepFront(size_t i, bool main) {
    const std::vector<CWin*> windows = AppWindows();
    auto* window = windows.empty() ? nullptr : dynamic_cast<CWind*>(windows.front());
    if (!window) return false;
    if (!main && P.mark != SIZE_MAX && window->GetHWND() == P.markFront) {
        // The lines after the mark opened nothing: there is no window of that kind to sweep.
        std::printf("sweep-skip %s: the window did not open: \"%s\" is still in front\n", Lines()[i].text.c_str(),
                    TitleOf(window).c_str());
        return true;
    }
    SweepDriver driver;
    driver.settle = [] { Settle(); };
    driver.clicks = !main;
    driver.close = !main;
    if (!main && P.mark != SIZE_MAX) driver.keep = P.markWindows;
    if (!main && P.mark != SIZE_MAX && P.mark < i) {
        driver.reopen = [i]() -> CWind* {
            // The lines start from the window they started from the first time (a drill-down's
            // report may have come in front of it meanwhile).
            if (P.markFront && IsWindow(P.markFront)) {
                SetWindowPos(P.markFront, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
                SetActiveWindow(P.markFront);
                Settle();
            }
            for (size_t j = P.mark + 1; j < i && !P.quit; ++j) {
                if (!RunLine(j)) return nullptr;
                Settle();
            }
            Idle();
            // The window the lines opened is at the front; the one they started from is no sweep's.
            const std::vector<CWin*> now = AppWindows();
            if (now.empty() || now.front()->GetHWND() == P.markFront) return nullptr;
            return dynamic_cast<CWind*>(now.front());
        };
    }
    SweepWindow(window, Lines()[i].text, driver);
    // What the lines after the mark opened on the way (a report a drill-down starts from) goes too.
    for (int round = 0; round < 4 && !main && !P.quit; ++round) {
        bool any = false;
        for (CWin* w : AppWindows()) {
            if (std::find(P.markWindows.begin(), P.markWindows.end(), w->GetHWND()) != P.markWindows.end()) continue;
            w->Close();
            any = true;
        }
        if (!any) break;
        Settle();
    }
    return true;
}

// The sweep line after line i, before the next mark; Lines().size() when there is none.
size_t SweepAfter(size_t i) {
    for (size_t j = i + 1; j < Lines().size(); ++j) {
        if (Lines()[j].kind == ScriptLine::kMark) break;
        if (Lines()[j].kind == ScriptLine::kSweep) return j;
    }
    return Lines().size();
}

}  // namespace scriptplay

// qn-script's sweep of one window: every key a user may press, typing into every editable field,
// a click on every button, tab, check box, radio button and popup, the sizes, maximise, restore
// and close, each step timed, with a line on what it drove and what went wrong.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/win_types.h"

class CWind;

struct SweepDriver {
    // Handles what a step caused (messages, queued commands, one idle step).
    std::function<void()> settle;
    // Opens the swept window again after a step closed it; the window, or null.
    std::function<CWind*()> reopen;
    bool clicks = true;  // false: no clicks on the window's boxes (the main window's Exit ends all)
    bool close = true;   // false: the window stays open at the end (the main window)
    // Windows no step may close (those open before the window's opener ran); the windows the
    // opener went through (a report a drill-down starts from) may come and go.
    std::vector<HWND> keep;
};

// Sweeps `window` under `name`; prints "sweep NAME ..." and one "sweep-fault NAME: ..." line per
// fault. False when it found a fault.
bool SweepWindow(CWind* window, const std::string& name, const SweepDriver& driver);

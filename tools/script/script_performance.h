// qn-script's way into the Performance window: the Summary window's "Performance" entry (its
// picture id 11210) as a report line opens it for the selected file.
#pragma once
#include <cstdint>

// True when the command was the Performance entry and the window was opened.
bool OpenPerformanceByScript(int32_t command);

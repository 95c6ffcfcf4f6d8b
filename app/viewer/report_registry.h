// The registry of open report windows and the list of replaced windows waiting for command 8000.
// Windows are kept by their handler serial, never by address alone: a window made later at the
// address of a closed one is another window and is never closed or deleted in its place.
#pragma once
#include <cstddef>
#include <cstdint>

class CFormWind;

// Attaches a window to the analysis: a new analysis closes it. A second registration changes
// nothing; null is ignored.
void RegisterReportWindow(CFormWind* window);
// Every window's dispose calls it; a window that is not registered is left alone.
void UnregisterReportWindow(CFormWind* window);
// Empties the registry; every registered window still alive gets command 4 (value 0), in the
// order they were registered, when the one event posted for them is handled (a window that closes
// before is skipped, never replaced by another). With nothing registered nothing is posted.
void CloseAllReportWindows();
bool IsReportWindowRegistered(const CFormWind* window);
size_t RegisteredReportWindowCount();

// A window replaced by a new one of its kind stays on screen until command 8000 deletes it. Every
// replaced window is kept (not only the last), so that two replacements before 8000 leave none
// behind.
void ParkReportWindow(CFormWind* window);
// Command 8000: deletes every parked window still alive; answers how many were deleted.
int DeleteParkedReportWindows();
size_t ParkedReportWindowCount();

// Saved-analysis checks and readers: the version check, the content checks that run before
// anything live changes, the loader of the current analysis (state 13) and of one comparison side
// over a data-set bundle, the end of a load (state 14) and the Speedtally window's name lists.
// Files are only ever opened read-only.
#pragma once
#include <cstdint>
#include <string>

#include "data/data_set.h"
#include "data/qnl_source.h"
#include "data/report_controller.h"

class CVozevevaApp;

// 0: no 'Verh' (no saved analysis at all); 1: another 'Verh' text, no 'Vers' or a version below
// 1100; 2: a saved analysis this program opens.
int CheckVersionHeader(QnlSource& source);
// The same on a file; a file that does not open as a resource file gives 1 (refused silently).
int CheckAnalysedDataFile(const char* path);
// The checks of the contents that bound every later step: the file count of 'QNla' (0 to 32767),
// 'QNfn' and 'QNdt' long enough for it, and every 'QNfn' record a usable file (name terminated,
// plain and unique, index unique below the count, a known kind). False with the reason.
bool CheckAnalysedDataContents(QnlSource& source, int32_t* files, std::string* reason);

// One loader step over a bundle whose contents passed the checks (`files` from them); returns the
// next step; after step 28 (27 of the comparison, which is numbered 0 to 16) the load is complete.
// Step 0 empties the bundle's analysis (not its preferences).
int LoadAnalysisStep(QnlSource& source, AnalysisDataSet& ds, int step, int32_t files);
int LoadComparisonStep(QnlSource& source, AnalysisDataSet& ds, int step, int32_t files);
// What InitAnalysisState does to a bundle: the file count from the loaded files.
void FinishLoadedAnalysis(AnalysisDataSet& ds);

// Engine steps: the saved analysis at OpenedAnalysisPath (state 13), then state 14.
int ReadAnalysedDataStep(CVozevevaApp& app);
void InitAnalysisState(CVozevevaApp& app);
// A comparison side from an open source (side 1 left, 0 right); the step is
// ProcessingState.CompareStep. 0 at once for a null source.
int ReadComparisonDataStep(CVozevevaApp* app, QnlSource* source, int side);

// The Speedtally window's lists: 'QNip', 'QNou' or 'FUid' from the file at SavedAnalysisPath (when
// "LoadAnalyzedData" is 1) into the live table, as its choice list; the path goes to control 1008
// through the hook.
using SavedPathControlHook = void (*)(const std::string& path);
void SetSavedPathControlHook(SavedPathControlHook hook);
TextTable LoadSavedAnalysis(FourCC type);

// The message of a file that is no saved analysis.
constexpr const char* kInvalidFileFormat = "Invalid File Format.";

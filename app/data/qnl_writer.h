// The saved-analysis writer: one step per idle call in processing state 11. The file is built from
// scratch and written once, through a temporary file in the target folder that is renamed into
// place at the end; an earlier saved analysis of the same name is first kept aside under its date.
#pragma once
#include <cstdint>
#include <string>

#include "data/data_set.h"

class CVozevevaApp;

// One writer step (the step is ProcessingState.SaveStep); returns the next step. The last step, or
// a failure, sets processing state 12.
int WriteAnalysedDataStep(CVozevevaApp& app, int saveMode);

// The file name of the current analysis ("" when no rule applies).
std::string MakeAnalysedDataFileName(const AnalysisDataSet& ds);
// The default analysed-data folder: <Documents>/Quillane/ZuzIdavuzor/AnalyzedData.
std::string DefaultAnalysedDataFolder();
bool IsDefaultAnalysedDataFolder(const std::string& path);
// Makes the two levels of the default folder; false when Documents is unknown or the first level
// cannot be made.
bool EnsureAnalysedDataFolder();
// The folder the save goes to: the setting, or the default when it is empty.
std::string AnalysedDataFolderOf(const Preferences& prefs);
// Opens the save of the current analysis: its target path and a new temporary file beside it.
// False with the reason when the folder or the file cannot be made.
bool OpenAnalysedDataFile(std::string* reason);
// Offers the save of the current analysis in the save dialog ("Save Analyzed Data"), starting in
// the analysed-data folder (the default one, made, when the setting is empty) with the analysis's
// file name, and opens the chosen file as OpenAnalysedDataFile does: the writer's steps from 1 on
// then write it. False with the reason when cancelled ("cancelled") or when no file can be made.
bool SaveAnalysedDataFileAs(std::string* reason);

// Tests only: called when the earlier save has its dated link and the new file is about to be
// renamed over the name (`kept` empty when there was no earlier save). Null for none.
void SetSaveBeforeRenameHook(void (*hook)(const std::string& target, const std::string& kept));

// The two sides' saved-analysis files of a period comparison: the rule that accepts a file, the
// side a file goes to, reset and swap of the sides' data, and the loading of both sides through
// the processing states 15 (next side), 16 (one load step) and 17 (both loaded).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "data/data_set.h"
#include "data/qnl_source.h"

class CVozevevaApp;

// Sides as the data sets number them.
constexpr int kLeftSide = 1, kRightSide = 0;

// Opens a file as a comparison file: its name ends ".qnl" exactly, its 'Verh' 0 (the first 50
// bytes, cut at the first zero) is "QNLA" and its 'Vers' 0 read as a number is above 1099. Null
// when it is none; *noVersionHeader tells a file without 'Verh' (whose user is warned).
std::unique_ptr<QnlSource> OpenComparisonFile(const std::string& path, bool* noVersionHeader = nullptr);

// A side's file: its full path (empty: not named) and its open source (null: not chosen).
struct ComparisonFile {
    std::string path;
    std::unique_ptr<QnlSource> source;
};
ComparisonFile& GetComparisonFile(int side);
bool IsComparisonSideChosen(int side);
// The side a file dropped on box `boxId` goes to: the right side for 1081, or for any box but
// 2115 while the left side is named and the right one is not; the left side otherwise.
int ComparisonSideForBox(int16_t boxId);
void AssignComparisonSide(int side, std::unique_ptr<QnlSource> source, const std::string& path);
// The name a side shows: "All Files" for several analysed files, else the single file's name.
std::string ComparisonSideName(int side);

// Both sides empty again: new records, no files, empty paths (the live settings stay as they are).
void ResetComparisonSets();
// Exchanges the sides' file names and paths, analysis blocks, file-name maps and file analyses;
// preferences, sources and the other tables stay with their side.
void SwapComparisonSets();

// Starts loading both sides (state 15) once both are chosen; false otherwise.
bool StartComparisonLoad(CVozevevaApp& app);
// Fills the engine's comparison hooks; `compared` runs when both sides are loaded (state 17).
void InstallComparisonEngine(void (*compared)(CVozevevaApp& app) = nullptr);

// Tools and tests: both files opened, assigned (left, right) and loaded through states 15 to 17
// without windows; false with the reason when a file is refused or the load stops.
bool LoadComparisonSession(CVozevevaApp& app, const std::string& left, const std::string& right, std::string* reason);

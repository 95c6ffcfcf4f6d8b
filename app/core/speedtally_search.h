// The Speedtally search: reads a Format 8 file and keeps, as user events, only the records that
// match the selection of the Speedtally window.
#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "core/input_file.h"

class CVozevevaApp;

constexpr int kSpeedtallyLinesPerStep = 200;
constexpr int kSpeedtallyProgressLines = 1500;

// The selection beside Preferences.SpeedtallySelection (the list kind, 10 to 23).
struct SpeedtallySelectionSets {
    std::set<std::string> SpeedtallyNames;    // user IDs, units or addresses, by list kind
    std::set<std::string> SpeedtallyObjects;
    std::set<int32_t> SpeedtallyActions;      // ActionNames indexes
};
SpeedtallySelectionSets& Speedtally();

// The number of fields a line is split into for a list kind.
int SpeedtallyFieldLimit(int listKind, bool objectsChosen);
// One call of the search: 1 more to read, 2 the file has ended.
int ReadFormat8Search(CVozevevaApp& app, InputFile& file);
// One line at its offset and line number; true when it matched.
bool HandleSpeedtallyLine(CVozevevaApp& app, InputFile& file, char* line, size_t length, int64_t offset,
                          int fileIndex);

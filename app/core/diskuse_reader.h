// The reader of the tab-separated disk-use list: one record per user and volume.
#pragma once
#include <cstddef>

#include "core/input_file.h"

class CVozevevaApp;

// Lines per call, empty ones included.
constexpr int kDiskUseLinesPerStep = 100;

// One call of the reader: 1 more to read, 2 the file has ended (and is closed).
int ReadTabbedChunk(CVozevevaApp& app, InputFile& file);
// One non-empty line: its record goes into the disk-use tables.
void HandleDiskUseLine(std::string_view line, char delimiter);

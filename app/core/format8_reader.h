// The reader of the server's Format 8 statistics files: the Format 7 counting plus session
// durations, performance samples and container opens.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/input_file.h"
#include "core/perf_samples.h"

class CVozevevaApp;
struct SplitLine;

// Lines per call.
constexpr int kFormat8LinesPerStep = 1500;

// One call of the reader: 1 more to read, 2 the file has ended.
int ReadFormat8Chunk(CVozevevaApp& app, InputFile& file);
// Forgets the reader's cached look-ups (when the run tables are cleared).
void ResetFormat8Cache();
// One line (writable, NUL-terminated) at its offset; true when it was counted as a record. `fields`,
// when given, are the line's fields already split at the file's delimiter.
bool HandleFormat8Line(CVozevevaApp& app, InputFile& file, char* line, size_t length, int64_t offset, int fileIndex,
                       const SplitLine* fields = nullptr);
// The counter list of a Performance record: the 14 counters from id 2102 on, and the values of
// ids 2 and 3. Items stop at the first that is not in its place; what is missing stays 0.
void ParsePerformanceList(const char* text, double counters[kPerfCounterCount], double* first, double* second);

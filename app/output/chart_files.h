// Chart files compressed and written on other cores: while a report draws its charts one after
// another, each finished picture is handed to a worker that encodes it as PNG and writes its file,
// and the next chart is drawn meanwhile.
#pragma once
#include <gd.h>

#include <string>

// Encodes the picture as PNG at the fastest compression and writes it to `part`, renamed to `path`
// once whole (a file that could not be written whole is removed); false when it was not written.
bool WriteChartPng(gdImagePtr im, const std::string& path, const std::string& part);

// While on, CChart::SavePng hands its picture to the workers instead of writing it itself.
void SetChartFilesQueued(bool queued);
bool ChartFilesQueued();
// Takes the picture (destroyed once written): encoded as PNG at the fastest compression, written to
// `part` and renamed to `path`.
void QueueChartFile(gdImagePtr im, std::string path, std::string part);
// Waits for every queued chart file; a file that could not be written is named in the debug log,
// in the order the charts were queued.
void SettleChartFiles();

// Chart files drawn, compressed and written on other cores: while a report step writes its page,
// each of its charts is drawn by a worker that encodes the picture as PNG and writes its file.
#pragma once
#include <gd.h>

#include <functional>
#include <string>

// The PNG bytes of the picture at the fastest compression; empty when it could not be encoded.
std::string EncodeChartPng(gdImagePtr im);
// Writes the bytes as `name` in `folder`: to a temporary beside it first (".<name>.XXXXXX"),
// renamed over the name once whole (a file that could not be written whole is removed, and named
// in the debug log); false when it was not written. The stale temporaries of earlier writes of
// the name that were killed midway are removed first.
bool WriteChartFile(const std::string& folder, const std::string& name, const std::string& bytes);

// Removes the stale temporaries that interrupted writers left in the folder of the file `path`,
// noting each in the debug log (from any thread); once for each folder until the charts settle.
void RemoveChartTemps(const std::string& path);

// While set on a thread, CChart::SavePng hands the PNG bytes of its chart with the chart's file
// name to `capture` instead of writing a file.
using ChartCapture = std::function<void(const std::string& name, std::string bytes)>;
void SetChartCapture(const ChartCapture* capture);
const ChartCapture* ChartCaptureOf();

// True on a worker's thread.
bool OnChartWorker();
// Runs `work` on a worker: a chart it draws writes its own file there. It may read what the
// queuing thread only reads until the work is settled, and asks nothing of the resources. A report
// hands its finished pages to the same workers to be written.
void QueueOnChartWorkers(std::function<void()> work);
// Waits for all the work queued.
void SettleChartFiles();
// Drops the work still waiting, waits for the work under way and ends the workers' threads: called
// when the program ends, before anything the workers use is destroyed. Work queued afterwards runs
// on the queuing thread.
void StopChartWorkers();

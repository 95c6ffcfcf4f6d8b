// Chart files drawn, compressed and written on other cores: while a report step writes its page,
// each of its charts is drawn by a worker that encodes the picture as PNG and writes its file.
#pragma once
#include <gd.h>

#include <functional>
#include <string>

// Encodes the picture as PNG at the fastest compression and writes it to `part`, renamed to `path`
// once whole (a file that could not be written whole is removed); false when it was not written.
bool WriteChartPng(gdImagePtr im, const std::string& path, const std::string& part);

// True on a worker's thread.
bool OnChartWorker();
// Runs `draw` on a worker, where the chart it draws writes its own file. It may read what the
// queuing thread only reads until the drawings are settled, and asks nothing of the resources.
void QueueChartDrawing(std::function<void()> draw);
// Waits for every queued drawing.
void SettleChartFiles();

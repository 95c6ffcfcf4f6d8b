// A fixed set of sample charts written as PNG files: the developers' view of what the chart layer
// draws with the default settings, and the source of the golden images of its tests.
#pragma once
#include <string>
#include <vector>

struct ChartSampleFile {
    std::string name;  // relative to the output folder
    int width;
    int height;
};

// Writes every sample into `folder` (made when missing). False with a one-line reason naming the
// folder or file when something cannot be written; the settings and data it borrows are put back.
bool WriteChartSamples(const std::string& folder, std::vector<ChartSampleFile>* written, std::string* error);

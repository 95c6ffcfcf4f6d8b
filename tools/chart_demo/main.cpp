// qn-chart-demo OUTDIR: draws the sample charts with the default settings into OUTDIR and prints
// one line "NAME WIDTH HEIGHT" per file.
#include <cstdio>
#include <string>
#include <vector>

#include "output/chart_samples.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qn-chart-demo OUTDIR\n");
        return 2;
    }
    std::vector<ChartSampleFile> files;
    std::string error;
    if (!WriteChartSamples(argv[1], &files, &error)) {
        std::fprintf(stderr, "qn-chart-demo: %s\n", error.c_str());
        return 1;
    }
    for (const ChartSampleFile& f : files) std::printf("%s %d %d\n", f.name.c_str(), f.width, f.height);
    return 0;
}

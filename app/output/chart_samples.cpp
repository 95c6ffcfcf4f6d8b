// The sample charts: hourly bars, area and ribbon, an all-zero hourly and series chart, a country
// chart with flags, a legend table, a performance chart over one hour and a saved weekly chart.
#include "output/chart_samples.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/code_tables.h"
#include "core/perf_samples.h"
#include "core/preferences.h"
#include "output/chart.h"

namespace {

// Draws a fixed set of charts from made-up data and writes them as PNG files into one folder,
// noting the name and size of each. The charts read settings, samples and maxima from shared
// state, so that state is saved first, changed for the samples and restored on leaving. The first
// failure ends the run with a message. This string carries the folder to the hook function that
// the weekly chart uses.
std::string g_imagesFolder;

std::string SampleImagesFolder() { return g_imagesFolder; }

bool WriteHandle(MemHandle handle, const std::string& path, std::string* error) {
    // Declared before the lock and so destroyed after it, as C++ destroys locals in reverse order.
    OwnedHandle owned(handle);
    HandleLock lock(handle);
    const uint32_t size = GetHandleLength(handle);
    if (!lock || size == 0) {
        *error = "no chart was drawn for " + path;
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(lock.data(), 1, size, f) == size;
    // fclose stands first because || stops at the first true operand: with the ok test first, a
    // short write would leave the file open. Closing can fail too, when buffered bytes cannot be
    // written.
    if (std::fclose(f) != 0 || !ok) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

int32_t FlagIdOf(const char* code) {
    // The table ends at a row with an empty code. A code that is not found gives 0.
    for (const CountryRecord* row = CountryFlagRows; row->code[0]; ++row)
        if (std::strcmp(row->code, code) == 0) return row->pictureId;
    return 0;
}

// Puts back what the samples borrow: the chart type, the saved-chart folder, the samples and maxima.
struct Borrowed {
    int32_t chartType = GetPreferences().GetInt(pref::ImChartType);
    PerfSampleMap samples = PerfSamples();
    double maxima[14];
    Borrowed() { std::memcpy(maxima, PerformanceCounterMaxima, sizeof maxima); }
    // Being a destructor, this also runs on the early returns of WriteChartSamples.
    ~Borrowed() {
        GetPreferences().SetInt(pref::ImChartType, chartType);
        PerfSamples() = samples;
        std::memcpy(PerformanceCounterMaxima, maxima, sizeof maxima);
        SetChartImagesFolderHook(nullptr);
    }
};

}  // namespace

// Entries are appended to written, so after a failure it still lists the files finished before it.
// Both pointers must be valid.
bool WriteChartSamples(const std::string& folder, std::vector<ChartSampleFile>* written, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        *error = "cannot make the folder " + folder + (ec ? ": " + ec.message() : std::string());
        return false;
    }
    Borrowed borrowed;
    // The size is only recorded, not checked, so it must match the CreateImage call of the same
    // chart.
    auto out = [&](const std::string& name, MemHandle handle, int w, int h) {
        if (!WriteHandle(handle, folder + "/" + name, error)) return false;
        written->push_back({name, w, h});
        return true;
    };

    int32_t hours[24], zeros[24] = {};
    for (int h = 0; h < 24; ++h) hours[h] = h + 1;
    const char* hourly[4] = {"hourly.png", "hourly-area.png", "hourly-ribbon.png", "hourly-zero.png"};
    for (int style = 1; style <= 4; ++style) {
        // The fourth picture is the bar style again, fed with zeros.
        GetPreferences().SetInt(pref::ImChartType, style == 4 ? 1 : style);
        CChart chart;
        chart.CreateImage(620, 290, false);
        if (!out(hourly[style - 1], chart.DrawServiceHourlyChart(1, style == 4 ? zeros : hours, true), 620, 290))
            return false;
        chart.FreeImage();
    }
    GetPreferences().SetInt(pref::ImChartType, 1);

    {
        CChart chart;
        chart.CreateImage(620, 290, false);
        chart.requestedYScaleKind = 1;
        chart.title = "Series Chart";
        chart.yCaption = "Hits";
        if (!out("series-zero.png", chart.DrawSeriesChart({"Mon", "Tue", "Wed", "Thu", "Fri"}, {0, 0, 0, 0, 0}),
                 620, 290))
            return false;
        chart.FreeImage();
    }
    {
        CChart chart;
        chart.CreateImage(625, 450, false);
        const MemHandle h = chart.DrawTopCountryChart("Top Countries", {30, 20, 10}, {"DE", "FR", "UN"},
                                                      {FlagIdOf("DE"), FlagIdOf("FR"), FlagIdOf("UN")});
        if (!out("top-country.png", h, 625, 450)) return false;
        chart.FreeImage();
    }
    {
        CChart chart;
        chart.CreateImage(620, 290, false);
        std::string valueHeading = "Hits";
        const MemHandle h = chart.DrawHostSiteLegend({1, 3}, {"example.org", "example.net"}, "Host Site",
                                                     &valueHeading, 1);
        if (!out("legend.png", h, 620, 290)) return false;
        chart.FreeImage();
    }
    {
        PerfSamples().clear();
        std::vector<PerfSample>& samples = PerfSamples()[0];
        for (int m = 0; m < 60; ++m) {
            PerfSample s{};
            s.hour = 9;
            s.minute = static_cast<int16_t>(m);
            s.weekday = 2;
            s.month = 6;
            // Rises from 1000000 at minute 0 to 4615000 at minute 59 (1000000 + 3540000 + 3 *
            // 25000), with a small saw-tooth from m % 7.
            s.counters[9] = 1000000.0 + 60000.0 * m + (m % 7) * 25000.0;
            samples.push_back(s);
        }
        // A scaled chart fits its axis to this maximum and not to the samples, so it is set just
        // above the largest of them.
        PerformanceCounterMaxima[9] = 5000000;
        CChart chart;
        chart.CreateImage(620, 290, false);
        CChart::PerformanceRequest request;
        request.title = "Available System Memory for Server Use";
        request.fileIndex = -1;
        request.counter = 9;
        request.firstHour = 9;
        request.lastHour = 10;
        request.scaled = true;
        if (!out("performance.png", chart.DrawPerformanceChart(request), 620, 290)) return false;
        chart.FreeImage();
    }
    {
        // Filled before the hook is set, since SampleImagesFolder returns whatever is stored here.
        g_imagesFolder = folder + "/Images";
        SetChartImagesFolderHook(SampleImagesFolder);
        CChart chart;
        const int32_t week[7] = {5, 9, 7, 12, 10, 8, 3};
        // This chart reports success as a yes or no and gives no handle, so its entry is added by
        // hand and not through out.
        if (!chart.DrawServiceWeeklyChart(1, week)) {
            *error = "cannot write " + g_imagesFolder + "/qnWkly.png";
            return false;
        }
        written->push_back({"Images/qnWkly.png", 600, 290});
    }
    return true;
}

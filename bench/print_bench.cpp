// Printing a table pane of six columns to a PDF file: pages a second, the file's size, the peak
// memory of the run, and the times of the counting and printing passes; run for 100,000 rows and
// for a twentieth of them, so that the growth of the peak with the page count shows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_run.h"
#include "fields/mem_data_source.h"
#include "fields/zwt_pane.h"
#include "graphics/controls/print_job.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"
#include "runtime/memhandle.h"
#include "windows/file_dialogs.h"
#include "windows/view.h"

namespace {

// Prints a generated table through the real print job with the dialogs answered by a hook, and
// gathers the figures in this struct. PrintTable builds the text, loads it into a memory data
// source, shows it in a pane and starts a TimedJob, which adds its times to the struct as it runs
// and the page count when it is destroyed. The benchmark runs all of this in a child process and
// turns the returned figures into counters.
struct PrintFigures {
    int pages = 0;
    double countSeconds = 0, printSeconds = 0, totalSeconds = 0;
    double fileBytes = 0;
};

// Adds up the time of each PrintContent call under the pass it belongs to. The figures must
// outlive the job, because the page count is stored only in the destructor; until then it stays 0.
class TimedJob : public CPrintJob {
public:
    explicit TimedJob(PrintFigures* f) : figures_(f) {}
    ~TimedJob() override { figures_->pages = PageCount(); }
    void PrintContent() override {
        const auto start = std::chrono::steady_clock::now();
        CPrintJob::PrintContent();
        (IsPrintingPass() ? figures_->printSeconds : figures_->countSeconds) += benchrun::Seconds(start);
    }

private:
    PrintFigures* figures_;
};

PrintFigures PrintTable(int rows, const std::string& folder) {
    PrintFigures figures;
    InitWindowSystem(1280, 1024, true);
    StartDrawingWithDefaults();
    InstallFileDialogHooks();
    InitPrinting();
    const std::string pdf = folder + "/table.pdf";
    // The save dialog gets the PDF's path, and every other kind of question gets the answer "pdf".
    qnui::SetDialogHook([&](const std::string& kind, const std::string&, std::string* answer) {
        *answer = kind == "save-file" ? pdf : "pdf";
        return true;
    });
    std::string text;
    text.reserve(static_cast<size_t>(rows) * 64);
    char line[160];
    for (int i = 0; i < rows; ++i) {
        // The unsigned product wraps at 32 bits, which scatters the values yet repeats them
        // exactly from run to run: row 1 gives 2654435761, so its third field is 35761.
        const unsigned h = static_cast<unsigned>(i) * 2654435761u;
        std::snprintf(line, sizeof line, "user%u@a.example\tbox%u@b.example\t%u\tdomain%03u\t%u\tok\n", h % 99991u,
                      (h >> 7) % 49999u, h % 100000u, (h >> 3) % 1000u, 3600u + h % 86400u);
        text += line;
    }
    CMemDataSource source;
    MemHandle handle = 0;
    HandleFromBytes(text.data(), &handle, static_cast<uint32_t>(text.size()));
    if (source.LoadText(&handle, '\t') != 0) std::abort();
    CWin window;
    const RECT frame{0, 0, 900, 600};
    if (window.Create(&frame, 1, 0, nullptr, nullptr, false) != 0) std::abort();
    auto* pane = new CZwtPane();
    if (pane->CreateWithDataSource(RECT{0, 0, 880, 580}, &window, nullptr, &source, 11) != 0) std::abort();
    pane->SetColumnCount(6);
    pane->SyncWithSource();
    // The clock starts after the table is built and synced, so the total covers the Print call
    // alone.
    const auto start = std::chrono::steady_clock::now();
    (new TimedJob(&figures))->Print(&window, 0, 1);
    figures.totalSeconds = benchrun::Seconds(start);
    std::error_code ec;
    figures.fileBytes = static_cast<double>(std::filesystem::file_size(pdf, ec));
    return figures;
}

void BM_PrintTablePdf(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    benchrun::PrivateHome home(std::filesystem::temp_directory_path().string(), "qn_print_bench");
    for (auto _ : state) {
        PrintFigures f;
        int64_t peak = 0;
        // A process for each row count keeps the peak of one size out of the other's. A run that
        // ends without pages counts as failed too, so no rates are made from it.
        if (!benchrun::RunInChild([&] { return PrintTable(rows, home.Root()); }, &f, &peak) || f.pages <= 0) {
            state.SkipWithError("the print run failed");
            return;
        }
        state.counters["pages"] = f.pages;
        state.counters["pages_per_s"] = f.pages / f.totalSeconds;
        state.counters["pdf_MB"] = f.fileBytes / 1e6;
        state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
        state.counters["count_s"] = f.countSeconds;
        state.counters["print_s"] = f.printSeconds;
        // The counting pass as a part of the whole: 2 s of 8 s gives 0.25.
        state.counters["count_share"] = f.countSeconds / f.totalSeconds;
        state.counters["total_s"] = f.totalSeconds;
    }
}
BENCHMARK(BM_PrintTablePdf)->Arg(6000)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

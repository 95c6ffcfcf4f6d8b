// The open dialog on a folder of 100,000 files: opening it (listing, sorting, filling the lists,
// first paint) against the byte-sorted listing of the same folder through FindFirstEntry and
// FindNextEntry alone (the "ratio" counter), and one type-ahead jump across the file list.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "files/folderlist.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/input.h"
#include "platform/ui/listbox.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"

namespace {

constexpr int kFiles = 100000;

// The folder, made once: names spread over the alphabet and made in no sorted order.
const std::string& BigFolder() {
    static const std::string folder = [] {
        const std::string path = "/tmp/qn-file-dialog-bench-" + std::to_string(kFiles);
        mkdir(path.c_str(), 0755);
        struct stat st {};
        const std::string last = path + "/.complete";
        if (stat(last.c_str(), &st) != 0) {
            for (int i = 0; i < kFiles; ++i) {
                // a step coprime to the count visits every number once
                const int k = static_cast<int>(static_cast<uint64_t>(i) * 35761u % kFiles);
                char name[64];
                std::snprintf(name, sizeof name, "%s/%c%06d.log", path.c_str(), 'a' + k % 26, k);
                const int fd = open(name, O_CREAT | O_WRONLY, 0644);
                if (fd >= 0) close(fd);
            }
            const int fd = open(last.c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) close(fd);
        }
        return path;
    }();
    return folder;
}

double Ms(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

std::vector<std::string> ListThroughFindEntries(const std::string& folder) {
    std::vector<std::string> names;
    FindHandlePair pair;
    FolderEntry entry;
    const std::string pattern = folder + "/*";
    if (FindFirstEntry(pattern.c_str(), false, &pair, &entry, 0) != 0) return names;
    do names.emplace_back(entry.name);
    while (FindNextEntry(&pair, &entry, false) == 0);
    FindEnd(&pair, false);
    return names;
}

struct OpenDialog {
    std::u16string file = std::u16string(4096, u'\0');
    std::u16string start;
    OPENFILENAMEW record;
    qnui::FileDialogRun run;
    HWND dialog = nullptr;
    explicit OpenDialog(const std::string& folder) : start(qnui::DialogPathToWide(folder)) {
        record.lpstrFile = file.data();
        record.nMaxFile = static_cast<DWORD>(file.size());
        record.lpstrInitialDir = start.c_str();
        run.record = &record;
        dialog = qnui::CreateFileDialog(nullptr, &run);
        qnui::PumpMessages();  // the first paint
        GetComposedScreen();
    }
    ~OpenDialog() {
        if (dialog) DestroyWindow(dialog);
    }
};

void StartWindows() {
    static const bool started = [] {
        InitWindowSystem(1280, 1024, true);
        qnui::UseFakeClock(true, 1000);
        return true;
    }();
    (void)started;
}

// Both on the same folder in each iteration; the counters give each one's time and their ratio.
void BM_OpenDialogAgainstSortedListing(benchmark::State& state) {
    StartWindows();
    const std::string& folder = BigFolder();
    double listing = 0, opening = 0;
    size_t listed = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const std::vector<std::string> names = ListThroughFindEntries(folder);
        listing += Ms(t0);
        listed = names.size();
        t0 = std::chrono::steady_clock::now();
        {
            OpenDialog d(folder);
            opening += Ms(t0);
            benchmark::DoNotOptimize(d.dialog);
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["files"] = static_cast<double>(listed);
    state.counters["listing_ms"] = listing / n;
    state.counters["dialog_ms"] = opening / n;
    state.counters["ratio"] = listing > 0 ? opening / listing : 0;
}
BENCHMARK(BM_OpenDialogAgainstSortedListing)->Unit(benchmark::kMillisecond)->Iterations(5);

// One letter typed in the file list jumps from the first name to the first of the last letter:
// a scan over nearly every name, then the list and the name field repainted.
void BM_FileListTypeAheadJump(benchmark::State& state) {
    StartWindows();
    OpenDialog d(BigFolder());
    HWND list = GetDlgItem(d.dialog, qnui::kFileDialogFileList);
    SetFocus(list);
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        qnui::AdvanceFakeTime(2000);  // a new word, not a longer prefix
        qnui::PumpMessages();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        SendMessageW(list, WM_CHAR, u'z', 0);
        qnui::PumpMessages();
        worst = std::max(worst, Ms(t0));
    }
    state.counters["selected"] = static_cast<double>(SendMessageW(list, LB_GETCURSEL, 0, 0));
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_FileListTypeAheadJump)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

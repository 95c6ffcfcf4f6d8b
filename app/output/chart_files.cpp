// Chart files drawn and written on other cores (see chart_files.h). The bytes of each file are
// those the chart would have written on the report's own thread: the same picture through the same
// encoder.
#include "output/chart_files.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "files/pathutil.h"
#include "platform/os/regular_file.h"
#include "runtime/debuglog.h"

namespace {

// The folders whose stale temporaries this report has swept: one sweep a folder, not one a chart.
// Forgotten when the report's charts settle, so that the next report sweeps again.
std::mutex gSweptLock;
std::set<std::string> gSwept;

void SweepFolderOnce(const std::string& folder) {
    {
        std::lock_guard<std::mutex> hold(gSweptLock);
        if (!gSwept.insert(folder).second) return;
    }
    for (const std::string& removed : RemoveStaleTemps(folder)) {
        DebugPrintLocked("Removed %s, left by an interrupted report\n", removed.c_str());
    }
}

void ForgetSweptFolders() {
    std::lock_guard<std::mutex> hold(gSweptLock);
    gSwept.clear();
}

}  // namespace

std::string EncodeChartPng(gdImagePtr im) {
    int size = 0;
    // A report writes some eighty charts: the fastest compression keeps them small enough
    // and takes a fraction of the default level's time.
    void* bytes = gdImagePngPtrEx(im, &size, 1);
    std::string png;
    if (bytes && size > 0) png.assign(static_cast<const char*>(bytes), static_cast<size_t>(size));
    if (bytes) gdFree(bytes);
    return png;
}

bool WriteChartFile(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::string path = folder;
    AppendPathName(&path, name.c_str());
    // As every file of the report: the temporaries that killed writes left in a folder that may be
    // published go first, and ours is made next.
    RemoveChartTemps(path);
    // The chart replaced is let go after the rename, so that the workers replacing a report's
    // charts do not take turns at the folder; a chart need not survive a crash.
    ReplaceSteps steps;
    steps.sync = false;
    steps.releaseAfterRename = true;
    const bool written = !bytes.empty() && ReplaceFileContents(path, bytes.data(), bytes.size(), steps) == 0;
    if (!written) DebugPrintLocked("Chart %s could not be written", path.c_str());
    return written;
}

void RemoveChartTemps(const std::string& path) {
    std::string target;
    if (!ResolveWriteTarget(path, &target)) return;
    const size_t slash = target.rfind('/');
    SweepFolderOnce(slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : target.substr(0, slash));
}

namespace {
thread_local const ChartCapture* tCapture = nullptr;
}  // namespace

void SetChartCapture(const ChartCapture* capture) { tCapture = capture; }
const ChartCapture* ChartCaptureOf() { return tCapture; }

namespace {

// A report hands its charts and pages to the workers while its own thread writes the next pages,
// and waits for them when it ends: a worker for every other processor, at least two and at most
// seven (the some eighty charts of a report keep seven busy).
size_t WorkerCount() {
    static const size_t count = std::clamp<size_t>(std::thread::hardware_concurrency(), 3, 8) - 1;
    return count;
}
// Drawings waiting at most (each holds its values, some hundred bytes): the queuing thread waits
// for the workers beyond that. A report queues some eighty at its start.
constexpr size_t kMostWaiting = 512;

// Set on the workers' threads: a chart drawn there writes its own file.
thread_local bool tOnWorker = false;

class ChartFileWorkers {
public:
    // Drops what waits, lets the drawings under way end and joins the threads; work queued after
    // it runs on the queuing thread.
    void Stop() {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
            waiting_.clear();
            threads.swap(threads_);
        }
        wake_.notify_all();
        changed_.notify_all();
        for (std::thread& t : threads) t.join();
    }

    void Queue(std::function<void()> draw) {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return stopping_ || waiting_.size() < kMostWaiting; });
        if (stopping_) {
            hold.unlock();
            try {
                draw();
            } catch (...) {
            }
            return;
        }
        waiting_.push_back(std::move(draw));
        if (threads_.size() < std::min(WorkerCount(), waiting_.size() + busy_)) {
            threads_.emplace_back([this] { Work(); });
        }
        hold.unlock();
        wake_.notify_one();
    }

    void Settle() {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return waiting_.empty() && busy_ == 0; });
    }

private:
    void Work() {
        tOnWorker = true;
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            wake_.wait(hold, [this] { return stopping_ || !waiting_.empty(); });
            if (waiting_.empty()) return;
            std::function<void()> draw = std::move(waiting_.front());
            waiting_.pop_front();
            ++busy_;
            hold.unlock();
            changed_.notify_all();
            // A chart that could not be drawn has no file, which the settling report names.
            try {
                draw();
            } catch (...) {
            }
            draw = nullptr;
            hold.lock();
            --busy_;
            changed_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;     // a drawing to run, or the end
    std::condition_variable changed_;  // room in the queue, or a drawing done
    std::deque<std::function<void()>> waiting_;
    std::vector<std::thread> threads_;
    size_t busy_ = 0;
    bool stopping_ = false;
};

// The workers' threads must have stopped before anything they draw with is destroyed: every host
// that queues work stops them before its statics go (StopChartWorkers), and the object itself is
// never destroyed, so that a late caller (a report writer that is itself a static) finds it
// stopped rather than gone.
ChartFileWorkers& Workers() {
    static ChartFileWorkers* const workers = new ChartFileWorkers;
    return *workers;
}

}  // namespace

bool OnChartWorker() { return tOnWorker; }

void QueueOnChartWorkers(std::function<void()> work) { Workers().Queue(std::move(work)); }

void SettleChartFiles() {
    Workers().Settle();
    ForgetSweptFolders();
}

void StopChartWorkers() { Workers().Stop(); }

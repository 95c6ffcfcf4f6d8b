// Chart files compressed and written on other cores (see chart_files.h). The bytes of each file
// are those the chart would have written itself: the same picture through the same encoder.
#include "output/chart_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/debuglog.h"

bool WriteChartPng(gdImagePtr im, const std::string& path, const std::string& part) {
    int size = 0;
    // A report writes some eighty charts: the fastest compression keeps them small enough
    // and takes a fraction of the default level's time.
    void* bytes = gdImagePngPtrEx(im, &size, 1);
    bool written = false;
    const int fd = bytes ? ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644) : -1;
    if (fd >= 0) {
        const ssize_t n = ::write(fd, bytes, static_cast<size_t>(size));
        const bool closed = ::close(fd) == 0;
        written = n == size && closed && ::rename(part.c_str(), path.c_str()) == 0;
        if (!written) ::unlink(part.c_str());
    }
    if (bytes) gdFree(bytes);
    return written;
}

namespace {

// A chart's compression takes about three times as long as its drawing, and a report step waits
// for its charts before it ends: three workers where the processors are there (a fourth shortened
// the waits no further and cost processor time), two otherwise, as before.
size_t WorkerCount() {
    static const size_t count = std::clamp<size_t>(std::thread::hardware_concurrency(), 3, 4) - 1;
    return count;
}
// Pictures waiting at most: the drawing waits for the workers beyond that.
constexpr size_t kMostWaiting = 12;

struct ChartFile {
    gdImagePtr im = nullptr;
    std::string path;
    std::string part;
    bool written = false;
};

class ChartFileWorkers {
public:
    ~ChartFileWorkers() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
        for (auto& file : files_) {
            if (file->im) gdImageDestroy(file->im);
        }
    }

    void Queue(gdImagePtr im, std::string path, std::string part) {
        auto file = std::make_unique<ChartFile>();
        file->im = im;
        file->path = std::move(path);
        file->part = std::move(part);
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return waiting_.size() < kMostWaiting; });
        waiting_.push_back(file.get());
        files_.push_back(std::move(file));
        if (threads_.size() < std::min(WorkerCount(), waiting_.size() + busy_)) {
            threads_.emplace_back([this] { Work(); });
        }
        hold.unlock();
        wake_.notify_one();
    }

    void Settle() {
        std::vector<std::unique_ptr<ChartFile>> files;
        {
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait(hold, [this] { return waiting_.empty() && busy_ == 0; });
            files.swap(files_);
        }
        for (const auto& file : files) {
            if (!file->written) DebugPrint("Chart %s could not be written", file->path.c_str());
        }
    }

private:
    void Work() {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            wake_.wait(hold, [this] { return stopping_ || !waiting_.empty(); });
            if (waiting_.empty()) return;
            ChartFile* file = waiting_.front();
            waiting_.pop_front();
            ++busy_;
            hold.unlock();
            changed_.notify_all();
            file->written = WriteChartPng(file->im, file->path, file->part);
            gdImageDestroy(file->im);
            file->im = nullptr;
            hold.lock();
            --busy_;
            changed_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;     // a picture to write, or the end
    std::condition_variable changed_;  // room in the queue, or a picture written
    std::deque<ChartFile*> waiting_;
    std::vector<std::unique_ptr<ChartFile>> files_;  // queued since the last settling, in order
    std::vector<std::thread> threads_;
    size_t busy_ = 0;
    bool stopping_ = false;
};

ChartFileWorkers& Workers() {
    static ChartFileWorkers workers;
    return workers;
}

bool gQueued = false;

}  // namespace

void SetChartFilesQueued(bool queued) { gQueued = queued; }
bool ChartFilesQueued() { return gQueued; }

void QueueChartFile(gdImagePtr im, std::string path, std::string part) {
    Workers().Queue(im, std::move(path), std::move(part));
}

void SettleChartFiles() { Workers().Settle(); }

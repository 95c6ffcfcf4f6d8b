// A reading of the scheduled task's status on a thread of its own: the crontab program takes tens
// of milliseconds to answer, which the making of the main window need not wait for.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

class CTaskStatusQuery {
public:
    // Starts `read` on a thread of its own (on this thread when no thread can be started).
    explicit CTaskStatusQuery(std::function<uint32_t()> read);
    // Waits for the answer: no reading outlives its query.
    ~CTaskStatusQuery();
    CTaskStatusQuery(const CTaskStatusQuery&) = delete;
    CTaskStatusQuery& operator=(const CTaskStatusQuery&) = delete;

    // Whether the answer has come (never waits).
    bool Answered() const { return answered_.load(std::memory_order_acquire); }
    // The answer, waiting for it when it has not come yet.
    uint32_t Take();

private:
    std::thread worker_;
    std::atomic<bool> answered_{false};
    uint32_t status_ = 1;
};

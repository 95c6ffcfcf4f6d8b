// The scheduled task's status read away from the program's thread.
#include "core/task_status_query.h"

#include <system_error>

CTaskStatusQuery::CTaskStatusQuery(std::function<uint32_t()> read) {
    try {
        worker_ = std::thread([this, read] {
            status_ = read();
            answered_.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the reading is done here, as it always could be.
        status_ = read ? read() : 1;
        answered_.store(true, std::memory_order_release);
    }
}

CTaskStatusQuery::~CTaskStatusQuery() {
    if (worker_.joinable()) worker_.join();
}

uint32_t CTaskStatusQuery::Take() {
    if (worker_.joinable()) worker_.join();
    return status_;
}

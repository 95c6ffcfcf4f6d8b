// The writers' output buffer over a memory handle.
#include "graphics/codecs/image_write.h"

#include <cstring>

namespace qnimg {

// Collects a file's bytes in a locked memory handle that grows on demand. Open must succeed before
// Append stores anything; TakeHandle then passes the handle to the caller, while Close frees one
// that was not taken.
bool CImageWrite::Open(int32_t* status) {
    Close();
    handle_ = AllocHandle(1024);
    data_ = handle_ ? static_cast<uint8_t*>(LockHandle(handle_)) : nullptr;
    if (!data_) {
        if (handle_) FreeHandle(&handle_);
        handle_ = 0;
        if (status) *status = -1;
        return false;
    }
    capacity_ = 1024;
    used_ = 0;
    if (status) *status = 0;
    return true;
}

int32_t CImageWrite::Append(const void* bytes, size_t count) {
    if (!data_) return 0;
    if (count == 0) return 1;
    if (used_ + count > capacity_) {
        // Grows by the request plus 1024: a capacity of 1024 with 100 bytes to add becomes 2148.
        // The handle is unlocked for the resize, so the data may move and data_ must be fetched
        // again.
        const size_t wanted = capacity_ + count + 1024;
        if (wanted > 0xFFFFFFF0u) return 0;
        UnlockHandle(handle_);
        data_ = nullptr;
        // The handle layer keeps room beyond the size asked, so growing in small steps stays cheap.
        if (ResizeHandle(handle_, static_cast<uint32_t>(wanted)) != 0) {
            data_ = static_cast<uint8_t*>(LockHandle(handle_));
            return 0;
        }
        data_ = static_cast<uint8_t*>(LockHandle(handle_));
        if (!data_) return 0;
        capacity_ = wanted;
    }
    std::memcpy(data_ + used_, bytes, count);
    used_ += count;
    return 1;
}

MemHandle CImageWrite::TakeHandle() {
    if (!handle_) return 0;
    UnlockHandle(handle_);
    data_ = nullptr;
    MemHandle h = handle_;
    handle_ = 0;
    // Trims the spare capacity; on failure the handle is freed, so the caller gets 0 and owns
    // nothing.
    if (SetHandleLength(h, static_cast<uint32_t>(used_)) != 0) {
        FreeHandle(&h);
        return 0;
    }
    return h;
}

void CImageWrite::Close() {
    if (!handle_) return;
    if (data_) UnlockHandle(handle_);
    data_ = nullptr;
    FreeHandle(&handle_);
    handle_ = 0;
    capacity_ = used_ = 0;
}

}  // namespace qnimg

// Pools of equal-size buffers that are taken and given back; the print-buffer pool of 8,000-byte
// buffers gives the formatter, the debug log and the console their work space.
#pragma once
#include <cstdint>

struct CBufferPool {
    static constexpr uint32_t kMagic = 0x506F6F6C;  // "Pool"
    static constexpr uint32_t kStep = 256;

    struct Entry {
        uint32_t inUse;
        char* buffer;  // null until the entry is first used; kept for reuse afterwards
    };
    uint32_t magic;
    int32_t bufferSize;
    uint32_t capacity;
    uint32_t freeCount;
    Entry* entries;

    static CBufferPool* Create(int32_t bufferSize);
    // A buffer and its entry index (-1 and null on failure); grows the pool by 256 when all are taken.
    static char* Take(CBufferPool** pool, int32_t* index);
    static void Give(CBufferPool* pool, int32_t* index);
    static void Destroy(CBufferPool** pool);
};

constexpr int32_t kPrintBufferSize = 8000;
// An 8,000-byte buffer from the process-wide pool and its slot in `token`; null (token -1) when
// memory runs out.
char* GetPrintBuffer(int32_t* token);
void ReleasePrintBuffer(int32_t* token);
void InitPrintBufferPool();
// The pool itself (for inspection by tests).
CBufferPool* GetPrintBufferPool();

// Takes a print buffer for the scope and gives it back on every path.
class PrintBufferHolder {
public:
    PrintBufferHolder() : buffer_(GetPrintBuffer(&token_)) {}
    ~PrintBufferHolder() { if (buffer_) ReleasePrintBuffer(&token_); }
    PrintBufferHolder(const PrintBufferHolder&) = delete;
    PrintBufferHolder& operator=(const PrintBufferHolder&) = delete;
    char* get() const { return buffer_; }
    explicit operator bool() const { return buffer_ != nullptr; }
private:
    int32_t token_ = -1;
    char* buffer_;
};

// What every codec shares: the size record detection fills, the image status codes, and the growable
// output buffer every writer writes its file into, handed over as a memory handle.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/os/base_types.h"
#include "runtime/memhandle.h"

namespace qnimg {

// Image status codes (0 is success).
constexpr StatusCode kImgNotWritable = 4200;  // the format cannot be written
constexpr StatusCode kImgBadFormat = 4201;    // format number out of range
constexpr StatusCode kImgNoData = 4202;       // no data, or no memory (also: too large to hold)
constexpr StatusCode kImgBadImage = 4203;     // not a valid image
constexpr StatusCode kImgBadDepth = 4205;     // bit depth not supported

// Filled by detection: palette entries in `colours` (0 for true colour); `pages` 1 or a DCX's count.
struct ImageInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t colours = 0;
    int32_t pages = 0;
};

// One per write. Grows the handle as bytes come; the finished bytes are taken as a handle.
class CImageWrite {
public:
    CImageWrite() = default;
    ~CImageWrite() { Close(); }
    CImageWrite(const CImageWrite&) = delete;
    CImageWrite& operator=(const CImageWrite&) = delete;

    // Allocates and locks a 1024-byte handle; *status 0 on success, -1 otherwise. true on success.
    bool Open(int32_t* status = nullptr);
    // 1, or 0 when the handle cannot grow.
    int32_t Append(const void* bytes, size_t count);
    int32_t AppendByte(uint8_t b) { return Append(&b, 1); }
    // The handle cut to the bytes used; the buffer forgets it.
    MemHandle TakeHandle();
    // Frees the handle unless it was taken.
    void Close();
    size_t Used() const { return used_; }
    const uint8_t* Data() const { return data_; }

private:
    MemHandle handle_ = 0;
    size_t capacity_ = 0;
    size_t used_ = 0;
    uint8_t* data_ = nullptr;
};

// Little-endian reading and writing helpers shared by the codecs.
inline uint16_t ReadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ReadLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline uint32_t ReadBE32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline void PutLE16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace qnimg

// The text file: line reading over the read cache (the line end is found while reading, and the
// position is put back just after it), line writing with the file's line terminator, and
// formatted writing.
#include "files/textfile.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "diagnostics/base/printbuffer.h"
#include "files/fslog.h"
#include "runtime/formatter.h"

CTextFile* NewTextFile() { return new CTextFile(); }

namespace {
// Index of the first CR or LF in buffer[from, to), or `to`. Both bytes are looked for in one pass,
// sixteen bytes at a time where the processor allows, which is what keeps line reading close to
// the speed of a plain buffered read.
size_t FirstLineEndByte(const char* buffer, size_t from, size_t to) {
    size_t i = from;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= to; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + i));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
    for (; i < to; ++i)
        if (buffer[i] == '\r' || buffer[i] == '\n') return i;
    return to;
#else
    const char* begin = buffer + from;
    size_t n = to - from;
    const void* lfAt = std::memchr(begin, '\n', n);
    size_t limit = lfAt ? static_cast<size_t>(static_cast<const char*>(lfAt) - begin) : n;
    const void* crAt = std::memchr(begin, '\r', limit);
    if (crAt) limit = static_cast<size_t>(static_cast<const char*>(crAt) - begin);
    return from + limit;
#endif
}
}  // namespace

CTextFile::CTextFile() = default;
CTextFile::~CTextFile() = default;

uint32_t CTextFile::GetKindFlags() { return kFileKindDisk | kFileKindText; }

StatusCode CTextFile::SetEOF(int64_t length) {
    StatusCode result = CDiskFile::SetEOF(length);
    if (readLimit_ != -1 && readLimit_ > length && length >= 0) readLimit_ = length;
    return result;
}

StatusCode CTextFile::SetReadLimit(int64_t offset) {
    if (offset < -1) return kFsBadArgument;
    readLimit_ = offset;
    return 0;
}

StatusCode CTextFile::SetLineTerminator(const char* text) {
    if (!text) text = "";
    size_t n = std::strlen(text);
    if (n > 2) return kFsBadArgument;
    std::memcpy(terminator_, text, n + 1);
    return 0;
}

int32_t CTextFile::FindLineEnd(char* buffer, int32_t count) {
    bool cr = false, lf = false;
    int32_t i = 0;
    for (; i < count; ++i) {
        char c = buffer[i];
        if (c == '\n') {
            buffer[i] = 0;
            if (lf) break;
            lf = true;
        } else if (c == '\r') {
            buffer[i] = 0;
            if (cr) break;
            cr = true;
        } else if (cr || lf) {
            break;
        }
    }
    return i;
}

StatusCode CTextFile::ReadLine(char* buffer, int32_t* length) {
    int64_t start = Sense();
    if (!buffer) {
        FileLogLine("Assertion failed: %s, file %s, line %d", "p != 0", "files/textfile", __LINE__);
        return kFsInvalid;
    }
    if (!length) {
        FileLogLine("Assertion failed: %s, file %s, line %d", "len != 0", "files/textfile", __LINE__);
        return kFsInvalid;
    }
    if (*length < 0 || *length >= 0x10000) {
        FileLogLine("Assertion failed: %s, file %s, line %d", "*len >= 0 && *len < 0x10000L", "files/textfile",
                    __LINE__);
        return kFsInvalid;
    }
    int32_t capacity = *length;
    *length = 0;
    buffer[0] = 0;
    if (capacity == 0) return kFsEndOfFile;
    if (readLimit_ != -1 && start >= 0) {
        if (start >= readLimit_) return kFsEndOfFile;
        if (start + capacity > readLimit_) capacity = static_cast<int32_t>(readLimit_ - start);
    }
    // The line is taken straight from the read cache's blocks: the line end is looked for in the
    // cached bytes, and only the line (with its end) is copied out. A file the cache cannot serve
    // is read in pieces instead; both give what one read of the capacity would.
    LineScan scan{buffer, capacity};
    StatusCode r = 0;
    for (;;) {
        if (scan.got >= capacity) break;
        const char* data = nullptr;
        int64_t available = 0;
        r = ViewCachedBytes(start + scan.got, &data, &available);
        if (r == kFsInvalid && start >= 0) {
            r = ReadLineInPieces(start, &scan);
            break;
        }
        if (r != 0) break;
        if (available == 0) {
            r = kFsEndOfFile;
            break;
        }
        if (scan.Take(data, available)) break;
    }
    if (r != 0 && r != kFsEndOfFile) {
        buffer[0] = 0;
        return r;
    }
    if (scan.stopped) {
        if (Seek(start + scan.got, kSeekFromStart) < 0) return kFsSeekError;
        *length = scan.got;
        return 0;
    }
    buffer[scan.got] = 0;
    if (Seek(start + scan.got, kSeekFromStart) < 0) return kFsSeekError;
    *length = scan.got;
    return scan.got > 0 ? 0 : kFsEndOfFile;
}

// Takes bytes of the line from `data` until the line's end is known or the capacity is full;
// true when the line is complete (the first byte after its end was seen) or the buffer is full.
bool CTextFile::LineScan::Take(const char* data, int64_t count) {
    int64_t room = capacity - got;
    int64_t n = count < room ? count : room;
    int64_t j = 0;
    if (!cr && !lf) {
        j = static_cast<int64_t>(FirstLineEndByte(data, 0, static_cast<size_t>(n)));
        std::memcpy(buffer + got, data, static_cast<size_t>(j));
        got += static_cast<int32_t>(j);
    }
    for (; j < n; ++j) {
        const char c = data[j];
        if (c == '\n') {
            if (lf) return stopped = true;
            lf = true;
        } else if (c == '\r') {
            if (cr) return stopped = true;
            cr = true;
        } else if (cr || lf) {
            return stopped = true;
        }
        // The line end's bytes are kept as zeros, and counted in the length.
        buffer[got++] = (c == '\n' || c == '\r') ? 0 : c;
    }
    return got >= capacity;
}

// The same through ordinary reads, in growing pieces.
StatusCode CTextFile::ReadLineInPieces(int64_t start, LineScan* scan) {
    std::vector<char> piece(256);
    int64_t pieceSize = 256;
    for (;;) {
        int64_t n = std::min<int64_t>(pieceSize, scan->capacity - scan->got);
        if (n <= 0) return 0;
        if (static_cast<int64_t>(piece.size()) < n) piece.resize(static_cast<size_t>(n));
        StatusCode r = ReadAt(piece.data(), &n, start + scan->got, 0);
        if (r != 0 && r != kFsEndOfFile) return r;
        if (n <= 0) return kFsEndOfFile;
        if (scan->Take(piece.data(), n)) return 0;
        if (r == kFsEndOfFile) return r;
        pieceSize = pieceSize < 16384 ? pieceSize * 4 : 65536;
    }
}

StatusCode CTextFile::WriteLine(const void* data, int64_t* length) {
    if (!length) {
        FileLogLine("Assertion failed: %s, file %s, line %d", "len != 0", "files/textfile", __LINE__);
        return kFsInvalid;
    }
    StatusCode e = Write(data, *length);
    if (e) return e;
    int64_t n = static_cast<int64_t>(std::strlen(terminator_));
    if (n > 0) {
        e = Write(terminator_, n);
        if (e) return e;
    }
    *length += n;
    return 0;
}

// Each LF ends a line; a CR just before it belongs to the same line end, so text that already
// holds CR LF is not written with a doubled CR.
StatusCode CTextFile::WriteText(const char* text, int64_t*) {
    if (!text) return 0;
    const char* p = text;
    for (;;) {
        const char* lf = std::strchr(p, '\n');
        if (!lf) break;
        int64_t n = lf - p;
        if (n > 0 && p[n - 1] == '\r') --n;
        StatusCode e = WriteLine(p, &n);
        if (e) return e;
        p = lf + 1;
    }
    if (*p) return Write(p, static_cast<int64_t>(std::strlen(p)));
    return 0;
}

StatusCode CTextFile::PrintF(const char* format, ...) {
    PrintBufferHolder holder;
    char* buffer = holder.get();
    if (!buffer) return kFsNoMemory;
    va_list args;
    va_start(args, format);
    int n = FormatTextN(buffer, 7998, format, args);
    va_end(args);
    buffer[7998] = 0;
    if (n >= 7998) FileLogLine("PrintF: text cut to 7998 characters");
    return WriteText(buffer);
}

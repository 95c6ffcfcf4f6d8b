// The text file: line reading over the read cache (the line end is found while reading, and the
// position is put back just after it), line writing with the file's line terminator, and
// formatted writing.
#include "files/textfile.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "diagnostics/base/printbuffer.h"
#include "files/fslog.h"
#include "runtime/formatter.h"

CTextFile* NewTextFile() { return new CTextFile(); }

namespace {
// Index of the first CR or LF in buffer[from, to), or `to`; the search runs over whole bytes at
// a time, which is what keeps line reading close to the speed of a plain buffered read.
size_t FirstLineEndByte(const char* buffer, size_t from, size_t to) {
    const char* begin = buffer + from;
    size_t n = to - from;
    const void* lf = std::memchr(begin, '\n', n);
    size_t limit = lf ? static_cast<size_t>(static_cast<const char*>(lf) - begin) : n;
    const void* cr = std::memchr(begin, '\r', limit);
    if (cr) limit = static_cast<size_t>(static_cast<const char*>(cr) - begin);
    return from + limit;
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
    // Read in growing pieces and stop as soon as the line's end is known, instead of reading the
    // whole capacity for every short line; the result is the same as one read of the capacity.
    int32_t got = 0;
    int32_t index = 0;
    bool cr = false, lf = false, stopped = false;
    int32_t piece = capacity < 256 ? capacity : 256;
    StatusCode r = 0;
    for (;;) {
        int64_t n = std::min<int64_t>(piece, capacity - got);
        r = Read(buffer + got, &n);
        if (r != 0 && r != kFsEndOfFile) {
            buffer[0] = 0;
            return r;
        }
        got += static_cast<int32_t>(n);
        if (!cr && !lf) index = static_cast<int32_t>(FirstLineEndByte(buffer, index, got));
        for (; index < got; ++index) {
            char c = buffer[index];
            if (c == '\n') {
                buffer[index] = 0;
                if (lf) {
                    stopped = true;
                    break;
                }
                lf = true;
            } else if (c == '\r') {
                buffer[index] = 0;
                if (cr) {
                    stopped = true;
                    break;
                }
                cr = true;
            } else if (cr || lf) {
                stopped = true;
                break;
            }
        }
        if (stopped || r == kFsEndOfFile || n == 0 || got >= capacity) break;
        piece = piece < 16384 ? piece * 4 : 65536;
    }
    buffer[got] = 0;
    if (stopped) {
        if (Seek(start + index, kSeekFromStart) < 0) return kFsSeekError;
        *length = index;
        return 0;
    }
    *length = got;
    if (r == kFsEndOfFile && got > 0) r = 0;
    return r;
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

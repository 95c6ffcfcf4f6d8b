// The text file: a disk file with line reading and writing, a line terminator (CR LF unless
// changed) and a read limit. Log files are read through ReadLine, reports written through
// WriteLine, WriteText and PrintF.
#pragma once
#include <cstdint>

#include "files/diskfile.h"

class CTextFile : public CDiskFile {
public:
    CTextFile();
    ~CTextFile() override;

    StatusCode SetEOF(int64_t length) override;
    uint32_t GetKindFlags() override;
    // Reads one line into buffer (capacity *length, 0 to 65535, plus one byte for the NUL).
    // On return *length is the bytes consumed (text and line end); the text is NUL-terminated.
    // A longer line comes back in pieces of the capacity. 4107 at the end of the file.
    StatusCode ReadLine(char* buffer, int32_t* length) override;
    // Writes *length bytes and the line terminator; *length grows by the terminator's length.
    StatusCode WriteLine(const void* data, int64_t* length) override;
    StatusCode PrintF(const char* format, ...) override;
    // Writes a NUL-terminated text, each LF or CR LF becoming the line terminator.
    StatusCode WriteText(const char* text, int64_t* length = nullptr) override;
    StatusCode SetReadLimit(int64_t offset) override;
    // 0, 1 or 2 characters; longer gives 4118.
    StatusCode SetLineTerminator(const char* text) override;
    // Bytes that make up the first line of the buffer, line end included (line ends become NUL).
    virtual int32_t FindLineEnd(char* buffer, int32_t count);

    int64_t GetReadLimit() const { return readLimit_; }
    const char* GetLineTerminator() const { return terminator_; }

private:
    // One line being taken: the bytes so far and whether a CR or LF of its end was seen.
    struct LineScan {
        char* buffer;
        int32_t capacity;
        int32_t got = 0;
        bool cr = false, lf = false, stopped = false;
        bool Take(const char* data, int64_t count);
    };
    StatusCode ReadLineInPieces(int64_t start, LineScan* scan);

    char terminator_[3] = {'\r', '\n', 0};
    int64_t readLimit_ = -1;
};

// A new text file (terminator CR LF, no read limit, not open); null when memory runs out.
CTextFile* NewTextFile();

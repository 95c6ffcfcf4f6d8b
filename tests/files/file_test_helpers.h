// Helpers of the file-layer tests: log capture, length-prefixed strings, files in temp folders.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "files/diskfile.h"
#include "files/fslog.h"
#include "files/textfile.h"

namespace filetest {

// Collects every line the file layer writes to the debug log while it lives.
class LogCapture {
public:
    // The observer gets this object's address as its context, so a capture must stay where it was
    // built. Lines logged before that are not seen.
    LogCapture() { SetFileLogObserver(&LogCapture::Observe, this); }
    // Clears the observer without putting an earlier one back, so captures must not be nested.
    ~LogCapture() { SetFileLogObserver(nullptr, nullptr); }
    const std::vector<std::string>& lines() const { return lines_; }
    bool Contains(const std::string& part) const {
        for (const std::string& l : lines_) {
            if (l.find(part) != std::string::npos) return true;
        }
        return false;
    }
    void Clear() { lines_.clear(); }

private:
    static void Observe(const std::string& line, void* context) {
        static_cast<LogCapture*>(context)->lines_.push_back(line);
    }
    std::vector<std::string> lines_;
};

// Builds a 256-byte buffer with the length in byte 0, the text after it and zeros behind: P("abc")
// starts with 3, 'a', 'b', 'c'. The text must fit in 255 bytes, the most that one length byte can
// tell.
inline std::vector<unsigned char> P(const std::string& s) {
    std::vector<unsigned char> p(256, 0);
    p[0] = static_cast<unsigned char>(s.size());
    for (size_t i = 0; i < s.size() && i < 255; ++i) p[i + 1] = static_cast<unsigned char>(s[i]);
    return p;
}

// Takes the length from byte 0 and needs no terminator, so a routine that shortens the text in
// place must update that byte too.
inline std::string FromP(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Lets unique_ptr end a file through Dispose instead of delete.
struct DisposeFile {
    void operator()(ZWFile* f) const {
        if (f) f->Dispose();
    }
};
using DiskPtr = std::unique_ptr<CDiskFile, DisposeFile>;
using TextPtr = std::unique_ptr<CTextFile, DisposeFile>;

// The new object goes straight into its owner, so it is disposed of however the test ends. Only
// the path is set; opening is left to the caller.
inline DiskPtr DiskAt(const std::string& path) {
    DiskPtr f(CDiskFile::New());
    f->SetPathC(path.c_str());
    return f;
}

inline TextPtr TextAt(const std::string& path) {
    TextPtr f(NewTextFile());
    f->SetPathC(path.c_str());
    return f;
}

}  // namespace filetest

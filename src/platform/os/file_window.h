// A read-only view of part of a file mapped into memory, so that a large log is read where the
// system keeps its bytes instead of being copied out of them first. A file that shrinks while a
// view of it is mapped would make a read past its new end fault (SIGBUS); a handler installed with
// the first view maps zeros over such a page instead, so that the reader meets NULs there and
// finds the file's end as a read by copy would.
#pragma once
#include <cstddef>
#include <cstdint>

class CFileWindow {
public:
    CFileWindow() = default;
    ~CFileWindow() { Unmap(); }
    CFileWindow(const CFileWindow&) = delete;
    CFileWindow& operator=(const CFileWindow&) = delete;
    CFileWindow(CFileWindow&& other) noexcept { *this = static_cast<CFileWindow&&>(other); }
    CFileWindow& operator=(CFileWindow&& other) noexcept;

    // Maps bytes [offset, offset + length) of the file open for reading on `fd`, their pages
    // asked for at once; false, with nothing mapped, when the system cannot map them (a file
    // system without mappings, no room) or too many views are mapped at once.
    bool Map(int fd, int64_t offset, int64_t length);
    void Unmap();
    // Whether [offset, offset + length) of the file open on `fd` lies in the view.
    bool Covers(int fd, int64_t offset, int64_t length) const {
        return base_ && fd == fd_ && offset >= start_ && length >= 0 && offset + length <= start_ + static_cast<int64_t>(size_);
    }
    // The byte at `offset` of the file, which lies in the view.
    const char* At(int64_t offset) const { return base_ + (offset - start_); }
    bool IsMapped() const { return base_ != nullptr; }

private:
    char* base_ = nullptr;  // the mapping, from the page that holds the first byte asked for
    size_t size_ = 0;
    int64_t start_ = 0;  // the file offset of base_
    int fd_ = -1;
    int slot_ = -1;  // the view's place among those the fault handler knows
};

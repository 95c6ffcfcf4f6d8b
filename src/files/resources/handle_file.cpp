// CHandleFile: reading, writing, seeking and line reading over the bytes of one memory handle.
#include "files/resources/handle_file.h"

#include <algorithm>
#include <cstring>

#include "files/fserrors.h"
#include "runtime/pstring.h"

// Gives the bytes of one memory handle the behaviour of an open file, with position_ and length_
// as its mark and end. The contents come in through SetHandle (borrowed), TakeHandle (adopted) or
// LoadFromFile (copied), and DropHandle lets go of them, freeing the handle only when owned_ is
// set. Read, Write and ReadLine lock the handle just for the copy and then move position_; a Write
// that overlaps or passes the end grows the handle through SetEOF first. Calls that need a disk or
// a folder answer kFsUnsupported.
CHandleFile::~CHandleFile() { DropHandle(); }

// The fields are reset together, so a stale length or position cannot outlive the handle it
// described. A second call finds handle_ at 0 and frees nothing.
void CHandleFile::DropHandle() {
    if (handle_ && owned_) FreeHandle(&handle_);
    handle_ = 0;
    owned_ = false;
    position_ = 0;
    length_ = 0;
}

// The unsupported calls return their code directly: they leave lastResult_ and the caller's output
// arguments untouched.
StatusCode CHandleFile::ChooseFileFromList(int32_t, int32_t, int16_t) { return kFsUnsupported; }
StatusCode CHandleFile::ChooseFile(int32_t, int32_t, uint32_t, const unsigned char*) { return kFsUnsupported; }
StatusCode CHandleFile::SetDrive(int16_t) { return kFsUnsupported; }
StatusCode CHandleFile::Reserved1(int32_t, int32_t, int32_t) { return kFsUnsupported; }
StatusCode CHandleFile::SetProgramFolder() { return kFsUnsupported; }
StatusCode CHandleFile::SetProgramDrive() { return kFsUnsupported; }
StatusCode CHandleFile::SetParentFolder() { return kFsUnsupported; }
StatusCode CHandleFile::ChangeFolder(const char*, bool) { return kFsUnsupported; }
StatusCode CHandleFile::ChangeFolderP(const unsigned char*, bool) { return kFsUnsupported; }
StatusCode CHandleFile::SetName(const char*, bool) { return kFsUnsupported; }
StatusCode CHandleFile::SetNameP(const unsigned char*, bool) { return kFsUnsupported; }

// Opening does not move position_; a file reopened after Close starts at 0 because Close has
// rewound it.
StatusCode CHandleFile::Open(int32_t, int32_t) { return handle_ ? kNoErr : kFsNotFound; }
StatusCode CHandleFile::OpenHandle(int32_t, int32_t) { return handle_ ? kNoErr : kFsNotFound; }

// *count is the wish on entry and the bytes delivered on return. A read that reaches past the end
// still delivers what is there: with length 10 and position 8, a request for 5 copies 2 bytes,
// sets *count to 2 and returns kFsEndOfFile.
StatusCode CHandleFile::Read(void* buffer, int64_t* count) {
    if (!buffer || !count) return Result(kFsInvalid);
    if (*count < 0) {
        *count = 0;
        return Result(kFsInvalid);
    }
    if (!handle_) {
        *count = 0;
        return Result(kFsIoError);
    }
    // Negative when Seek has placed an owned file's position beyond the end. At exactly the end it
    // is 0, which passes on, so a request for 0 bytes there still returns kNoErr.
    const int64_t available = int64_t(length_) - position_;
    if (available < 0) {
        *count = 0;
        return Result(kFsEndOfFile);
    }
    StatusCode result = kNoErr;
    int64_t n = *count;
    if (available < n) {
        n = available;
        result = kFsEndOfFile;
    }
    if (n > 0) {
        // The lock is taken only when there are bytes to copy. If it fails, position_ has not
        // moved and the same read can be repeated.
        HandleLock lock(handle_);
        if (!lock) {
            *count = 0;
            return Result(kFsNoMemory);
        }
        std::memcpy(buffer, lock.as<uint8_t>() + position_, static_cast<size_t>(n));
    }
    position_ += static_cast<int32_t>(n);
    *count = n;
    return Result(result);
}

// Returns its codes directly, so lastResult_ keeps the value of an earlier call. A borrowed handle
// is written and grown in place, which its owner sees.
StatusCode CHandleFile::Write(const void* buffer, int64_t count) {
    if (count < 0 || (count > 0 && !buffer)) return kFsInvalid;
    if (!handle_) return kFsNotOpen;
    if (count == 0) return kNoErr;
    // The sum is formed in 64 bits because position_ and length_ are 32-bit: the end of the write
    // has to fit them before anything is changed.
    if (int64_t(position_) + count > INT32_MAX) return kFsNoMemory;
    // Plain appending grows the handle and copies in one call, without first clearing bytes that
    // would be overwritten at once.
    if (position_ == length_) {
        if (AppendHandleBytes(buffer, handle_, static_cast<uint32_t>(count))) return kFsNoMemory;
        length_ += static_cast<int32_t>(count);
        position_ = length_;
        return kNoErr;
    }
    // Covers a write that straddles the end and one that starts beyond it. With length 10 and
    // position 20, writing 5 bytes calls SetEOF(25): bytes 10 to 24 are cleared, then 20 to 24
    // receive the data, so the gap reads as zeros.
    if (int64_t(position_) + count > length_) {
        StatusCode err = SetEOF(int64_t(position_) + count);
        if (err) return err;
    }
    // Locked only after SetEOF, since resizing may move the block and the pointer has to be taken
    // from its final place.
    HandleLock lock(handle_);
    if (!lock) return kFsNoMemory;
    std::memcpy(lock.as<uint8_t>() + position_, buffer, static_cast<size_t>(count));
    position_ += static_cast<int32_t>(count);
    return kNoErr;
}

// Sets the size of the handle and of the file together. length_ changes only after the resize has
// succeeded, so a failure leaves the file as it was.
StatusCode CHandleFile::SetEOF(int64_t length) {
    if (length < 0) return kFsInvalid;
    if (!handle_) return kFsNotOpen;
    if (length == length_) return kNoErr;
    if (length > INT32_MAX || ResizeHandle(handle_, static_cast<uint32_t>(length))) return kFsNoMemory;
    if (length > length_) {
        // Grown bytes are cleared: whatever the heap held before must not end up in a file.
        HandleLock lock(handle_);
        if (lock) std::memset(lock.as<uint8_t>() + length_, 0, static_cast<size_t>(length - length_));
    }
    length_ = static_cast<int32_t>(length);
    // Shrinking pulls the position back to the new end; growing leaves it alone.
    if (position_ > length_) position_ = length_;
    return kNoErr;
}

// Returns the new position, or -1 with the reason in lastResult_. The target is worked out in 64
// bits and checked before use, so a failed seek leaves position_ unchanged.
int64_t CHandleFile::Seek(int64_t offset, int32_t mode) {
    int64_t target;
    switch (mode) {
    case kSeekFromStart: target = offset; break;
    case kSeekFromCurrent: target = int64_t(position_) + offset; break;
    case kSeekFromEnd: target = int64_t(length_) + offset; break;
    default: Result(kFsUnsupported); return -1;
    }
    if (target < 0 || target > INT32_MAX) {
        Result(kFsSeekError);
        return -1;
    }
    // A handle lent by someone else grows to the target; an owned one just places the position.
    if (target > length_ && !owned_) {
        StatusCode err = SetEOF(target);
        if (err) {
            Result(err);
            return -1;
        }
    }
    position_ = static_cast<int32_t>(target);
    Result(kNoErr);
    return target;
}

// The position is not reported here; Seek(0, kSeekFromCurrent) returns it.
int64_t CHandleFile::Sense() { return -1; }

// Only rewinds. The handle stays, so IsOpen remains true and the contents can be read again; they
// go when they are replaced or the object is destroyed.
StatusCode CHandleFile::Close(int32_t) {
    position_ = 0;
    return handle_ ? kNoErr : kFsNotOpen;
}

StatusCode CHandleFile::GetName(std::string* out) {
    if (out) *out = name_;
    return kNoErr;
}

StatusCode CHandleFile::GetNameP(unsigned char* out) {
    if (out) StringToPStr(name_, out);
    return kNoErr;
}

StatusCode CHandleFile::GetFolderPart(int16_t, std::string*) { return kFsUnsupported; }
StatusCode CHandleFile::GetFolderPartP(int16_t, unsigned char*) { return kFsUnsupported; }
StatusCode CHandleFile::Reserved3(int32_t, int32_t, int32_t) { return kFsUnsupported; }
// With no flag set the answer is 16, which lies outside the three low bits that LoadFromFile keeps
// from its source.
uint32_t CHandleFile::GetKindFlags() { return kindFlags_ ? kindFlags_ : 16; }
int64_t CHandleFile::GetLength() { return length_; }
bool CHandleFile::Exists() { return true; }
bool CHandleFile::IsOpen() { return handle_ != 0; }
bool CHandleFile::NamesFolder() { return false; }
StatusCode CHandleFile::GetFileInfo(FileInfo*, uint32_t) { return kFsUnsupported; }
StatusCode CHandleFile::SetFileInfo(const FileInfo*) { return kFsUnsupported; }
uint32_t CHandleFile::GetModificationDate() { return 0; }
StatusCode CHandleFile::Create() { return kFsUnsupported; }
StatusCode CHandleFile::CreateFolder() { return kFsUnsupported; }
StatusCode CHandleFile::CreateUnique(bool, unsigned char*) { return kFsUnsupported; }
StatusCode CHandleFile::Rename(const unsigned char*) { return kFsUnsupported; }
StatusCode CHandleFile::Delete() { return kFsUnsupported; }
StatusCode CHandleFile::DeleteFolder() { return kFsUnsupported; }
StatusCode CHandleFile::Launch(const char*) { return kFsUnsupported; }
StatusCode CHandleFile::ListFirst(FolderEntry*, uint32_t) { return kFsUnsupported; }
StatusCode CHandleFile::ListFirstP(FolderEntry*, uint32_t) { return kFsUnsupported; }
StatusCode CHandleFile::ListNext(FolderEntry*) { return kFsUnsupported; }
StatusCode CHandleFile::ListNextP(FolderEntry*) { return kFsUnsupported; }
StatusCode CHandleFile::ListEnd() { return kFsUnsupported; }
StatusCode CHandleFile::SetPathC(const char*) { return kFsUnsupported; }
StatusCode CHandleFile::SetPath(const unsigned char*) { return kFsUnsupported; }
StatusCode CHandleFile::SetPathParts(const unsigned char*, const unsigned char*, const unsigned char*,
                                     const unsigned char*) {
    return kFsUnsupported;
}
StatusCode CHandleFile::GetPathParts(unsigned char*, unsigned char*, unsigned char*, unsigned char*) {
    return kFsUnsupported;
}
StatusCode CHandleFile::LocationChanged() { return kFsUnsupported; }
StatusCode CHandleFile::Reserved14(int32_t) { return kFsUnsupported; }
StatusCode CHandleFile::Reserved15(int32_t) { return kFsUnsupported; }

// Cuts the path to fit and always ends it with a zero: a buffer of 10 bytes receives at most 9
// bytes of path.
StatusCode CHandleFile::GetFullPath(char* buffer, size_t size) {
    if (!buffer || size == 0) return kFsInvalid;
    const size_t n = std::min(path_.size(), size - 1);
    std::memcpy(buffer, path_.data(), n);
    buffer[n] = 0;
    return kNoErr;
}

// The length byte takes one place of size and can count to 255, so the text is limited by both.
StatusCode CHandleFile::GetPathP(unsigned char* out, int16_t size) {
    if (!out || size <= 0) return kFsInvalid;
    const size_t n = std::min<size_t>({path_.size(), size_t(size - 1), 255});
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out + 1, path_.data(), n);
    return kNoErr;
}

// The name is a pointer into name_, usable only until the next LoadFromFile changes it or this
// object goes. It is filled in even when the base call reports an error.
StatusCode CHandleFile::GetSpec(FileSpec* fileSpec) {
    StatusCode err = ZWFile::GetSpec(fileSpec);
    if (fileSpec) {
        fileSpec->name = name_.c_str();
        fileSpec->folder = path_.c_str();
    }
    return err;
}

// Copies up to a line end, steps over that end and terminates the text, so *length bytes hold at
// most *length - 1 characters. A last line comes together with kFsEndOfFile: for "ab", CR, LF,
// "cd" the first call gives 2 bytes and kNoErr, the second gives 2 bytes and kFsEndOfFile. Callers
// must use the text before they stop.
StatusCode CHandleFile::ReadLine(char* buffer, int32_t* length) {
    if (!buffer || !length) return Result(kFsInvalid);
    const int32_t capacity = *length;
    if (capacity < 0) {
        *length = 0;
        return Result(kFsInvalid);
    }
    if (!handle_) {
        *length = 0;
        return Result(kFsIoError);
    }
    if (capacity == 0) return Result(kFsInvalid);
    HandleLock lock(handle_);
    if (!lock) {
        *length = 0;
        return Result(kFsNoMemory);
    }
    const uint8_t* data = lock.as<uint8_t>();
    // An owned file's position may lie past the end; clamping it keeps the scan inside the data.
    int32_t pos = std::max<int32_t>(0, std::min(position_, length_));
    int32_t copied = 0;
    while (pos < length_ && copied < capacity - 1 && data[pos] != '\r' && data[pos] != '\n')
        buffer[copied++] = static_cast<char>(data[pos++]);
    buffer[copied] = 0;
    bool ended = false;
    if (pos < length_ && data[pos] == '\r') {
        ++pos;
        // CR LF counts as one end; without this step the LF would come back as an empty line.
        if (pos < length_ && data[pos] == '\n') ++pos;
        ended = true;
    } else if (pos < length_ && data[pos] == '\n') {
        ++pos;
        ended = true;
    }
    position_ = pos;
    *length = copied;
    if (pos >= length_) return Result(kFsEndOfFile);
    // A piece of a longer line: the position has moved on, the next call reads the rest.
    if (!ended && copied == capacity - 1) return Result(kFsTooLong);
    return Result(kNoErr);
}

// The old contents are dropped first, even when the new handle is null. The handle passed in must
// not be the one this file already owns, as it would be freed here.
StatusCode CHandleFile::SetHandle(MemHandle handle) {
    DropHandle();
    if (!handle) return Result(kFsOpenFailed);
    handle_ = handle;
    owned_ = false;
    length_ = static_cast<int32_t>(std::min<uint32_t>(GetHandleLength(handle), INT32_MAX));
    return Result(kNoErr);
}

// Ownership passes only on success; on failure the caller's variable keeps its value.
StatusCode CHandleFile::TakeHandle(MemHandle* handle) {
    if (!handle) return Result(kFsInvalid);
    StatusCode err = SetHandle(*handle);
    if (!err) {
        owned_ = true;
        *handle = 0;
    }
    return err;
}

// Errors up to SetSpec return before DropHandle and so keep the old contents; later ones leave the
// file empty. The source's position is moved by the reading.
StatusCode CHandleFile::LoadFromFile(ZWFile* other) {
    if (!other) {
        DropHandle();
        return kFsNotOpen;
    }
    kindFlags_ = other->GetKindFlags() & 7;
    FileSpec fileSpec;
    StatusCode err = other->GetSpec(&fileSpec);
    if (err) return err;
    err = SetSpec(&fileSpec);
    if (err) return err;
    name_ = fileSpec.name ? std::string(fileSpec.name).substr(0, 63) : std::string();
    path_ = other->FullPath().substr(0, 255);
    DropHandle();
    if (!other->IsOpen()) return kFsNotOpen;
    if (other->Seek(0, kSeekFromStart) != 0) return kFsSeekError;
    const int64_t size = other->GetLength();
    if (size < 0 || size > INT32_MAX) return kFsNoMemory;
    handle_ = AllocHandle(static_cast<uint32_t>(size));
    if (!handle_) return kFsNoMemory;
    owned_ = true;
    length_ = static_cast<int32_t>(size);
    if (size > 0) {
        int64_t count = size;
        HandleLock lock(handle_);
        if (!lock) {
            DropHandle();
            return kFsNoMemory;
        }
        err = other->Read(lock.data(), &count);
        if (err) {
            length_ = 0;
        } else {
            length_ = static_cast<int32_t>(count);
        }
    }
    // Checked outside the block above so that the lock is released before the handle is freed.
    if (err) {
        DropHandle();
        return err;
    }
    return kNoErr;
}

// With handle_ at 0 the destructor has nothing to free, so the handle outlives this object.
MemHandle CHandleFile::DetachHandle() {
    MemHandle h = handle_;
    handle_ = 0;
    return h;
}

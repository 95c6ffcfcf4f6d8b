// The runtime's file hooks, answered by the file layer's file objects.
#include "files/runtime_file_hooks.h"

#include "files/zwfile.h"
#include "runtime/memhandle.h"
#include "runtime/objects/prop_list_stream.h"
#include "runtime/textops/whole_file.h"

namespace {

// Reads a whole file into the handle, which is resized to the file's length.
StatusCode ReadWhole(ZWFile* file, MemHandle target, uint32_t* length) {
    if (!file || !target) return 4125;
    // A file that was already open stays open; one opened here is closed again at the end.
    const bool wasOpen = file->IsOpen();
    if (!wasOpen) {
        StatusCode s = file->Open(fsRead, 0);
        if (s != kNoErr) return s;
    }
    StatusCode status = kNoErr;
    const int64_t size = file->GetLength();
    // The largest length accepted is 2,147,483,647 bytes. The check comes before the handle is
    // resized, so a refused file leaves the target as it was.
    if (size < 0 || size > 0x7FFFFFFF) {
        // An empty file is a success: the handle is set to length 0 and nothing is locked or read.
        status = 4102;
    } else if ((status = SetHandleLength(target, static_cast<uint32_t>(size))) == kNoErr && size > 0) {
        HandleLock lock(target);
        if (!lock) return 4801;
        int64_t count = size;
        status = file->ReadAt(lock.data(), &count, 0, 0);
        // A short read counts as a failure: 90 bytes where 100 were expected give 4107, and the
        // reported length is then 0.
        if (status == kNoErr && count != size) status = 4107;
    }
    if (length) *length = status == kNoErr ? static_cast<uint32_t>(size) : 0;
    if (!wasOpen) file->Close();
    return status;
}

StatusCode WriteWhole(ZWFile* file, const void* data, uint32_t length) {
    if (!file) return 4125;
    const bool wasOpen = file->IsOpen();
    if (!wasOpen) {
        // A missing file is created first, but an existing one is opened as it is and overwritten
        // from the start.
        if (!file->Exists()) {
            StatusCode s = file->Create();
            if (s != kNoErr) return s;
        }
        StatusCode s = file->Open(fsRead | fsWrite, 0);
        if (s != kNoErr) return s;
    }
    StatusCode status = file->WriteAt(data, length, 0, 0);
    // The end is set after the write, so 200 bytes written over a file of 500 leave exactly 200.
    // If the write fails, the file's length is not touched here.
    if (status == kNoErr) status = file->SetEOF(length);
    if (!wasOpen) file->Close();
    return status;
}

// These adapters pass straight through to the file object and need a non-null file; only
// DisposeFile accepts null.
StatusCode OpenFile(ZWFile* file, int32_t access, int32_t share) { return file->Open(access, share); }
int64_t LengthOf(ZWFile* file) { return file->GetLength(); }
StatusCode ReadFile(ZWFile* file, void* buffer, int64_t* count) { return file->Read(buffer, count); }
StatusCode CloseFile(ZWFile* file) { return file->Close(); }
int32_t GetForkOf(ZWFile* file) { return file->GetFork(); }
StatusCode SetForkOf(ZWFile* file, int32_t fork) { return file->SetFork(fork); }
ZWFile* NewFile() { return ZWFile::New(); }
void DisposeFile(ZWFile* file) {
    if (file) file->Dispose();
}

// Without a template, folder and name go to the file as given. With one, its location is copied
// first and then adjusted, and the first step that fails ends the work. An empty folder keeps the
// template's folder, while only a null name keeps its name.
StatusCode Locate(ZWFile* file, ZWFile* templateFile, const unsigned char* folder, const unsigned char* name) {
    if (!file) return 4125;
    if (!templateFile) return file->SetLocationP(folder, name);
    StatusCode s = file->CopyLocationFrom(templateFile);
    if (s == kNoErr && folder && folder[0]) s = file->ChangeFolderP(folder, true);
    if (s == kNoErr && name) s = file->SetNameP(name, false);
    return s;
}

}  // namespace

void InstallRuntimeFileHooks() {
    // The property-list streams get whole transfers that open and close the file themselves. The
    // whole-file readers get single steps and have to open, read and close in order.
    PropStreamFileHooks streams;
    streams.readWhole = ReadWhole;
    streams.writeWhole = WriteWhole;
    SetPropStreamFileHooks(streams);

    WholeFileHooks whole;
    whole.open = OpenFile;
    whole.getLength = LengthOf;
    whole.read = ReadFile;
    whole.close = CloseFile;
    whole.getFork = GetForkOf;
    whole.setFork = SetForkOf;
    whole.newFile = NewFile;
    whole.disposeFile = DisposeFile;
    whole.locate = Locate;
    SetWholeFileHooks(whole);
}

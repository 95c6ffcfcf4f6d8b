// The text export writer and its file form.
#include "graphics/controls/text_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "files/fserrors.h"
#include "graphics/drawing/drawing_context.h"
#include "windows/file_dialogs.h"
#include "windows/wind.h"

namespace {
// Carries a window's text export into a file through the windows layer's hooks. OpenWriter builds
// a CFileTextWriter for the path and wraps it in a WriterSink, the sink passes the text on, and
// CloseWriter finishes and deletes both. An error in the constructor or in Write sets failed_,
// which makes Close remove the temporary file instead of renaming it.
constexpr StatusCode kWriteFailed = 6001;
constexpr int32_t kSaveDialog = 1;
constexpr uint32_t kSaveDialogFlags = 5;
constexpr int32_t kSavePrompt = 1111;  // "Save as Text"
}  // namespace

CTextWriter::CTextWriter() : textSize(GetDefaultTextSize()) {}

// Each step runs only while result is 0, so the first failure reaches status. The file object
// belongs to the writer even then, and the caller must still delete the writer.
CFileTextWriter::CFileTextWriter(ZWFile* file, const unsigned char* name, StatusCode* status) {
    StatusCode result = 0;
    file_ = file;
    if (!file_) {
        file_ = ZWFile::New();
        if (!file_) result = kFsNoMemory;
        if (result == 0) {
            file_->SetLocation("Download", "");
            if (name) file_->SetNameP(name, true);
            const std::string prompt = LoadStringText(kSavePrompt);
            unsigned char title[256];
            // The title is a length-prefixed string, so a longer prompt is cut to 255 bytes.
            title[0] = static_cast<unsigned char>(std::min<size_t>(prompt.size(), 255));
            std::memcpy(title + 1, prompt.data(), title[0]);
            result = file_->ChooseFile(0, kSaveDialog, kSaveDialogFlags, prompt.empty() ? nullptr : title);
        }
    }
    if (result == 0) {
        char path[4096];
        result = file_->GetFullPath(path, sizeof path);
        if (result == 0) {
            targetPath_ = path;
            // Staying in the target's directory lets Close replace the target with a plain rename:
            // "list.txt" is written as "list.txt.part~".
            tempPath_ = targetPath_ + ".part~";
            temp_ = ZWFile::New();
            if (!temp_) result = kFsNoMemory;
        }
    }
    if (result == 0) {
        result = temp_->SetPathC(tempPath_.c_str());
        if (result == 0) {
            result = temp_->Create();
            // A temporary file left by an earlier export is reused; Close cuts off whatever old
            // bytes lie beyond the new end.
            if (result == 0 || result == kFsExists) {
                const StatusCode opened = temp_->Open(fsWrite, 0);
                if (opened == 0) {
                    static const unsigned char bom[3] = {0xEF, 0xBB, 0xBF};
                    result = temp_->Write(bom, 3) == 0 ? 0 : kWriteFailed;
                } else {
                    result = opened;
                }
            }
        }
    }
    if (result != 0) failed_ = true;
    if (status) *status = result;
}

CFileTextWriter::~CFileTextWriter() {
    if (!closed_ && temp_ && temp_->IsOpen()) {
        // Never closed: the export is abandoned and the target stays as it was.
        failed_ = true;
        Close();
    }
    if (temp_) temp_->Dispose();
    if (file_) file_->Dispose();
}

StatusCode CFileTextWriter::Write(const void* bytes, int32_t count) {
    // Nothing to write counts as success, even when the file is not open.
    if (count <= 0) return 0;
    if (!temp_ || !temp_->IsOpen() || !bytes) {
        failed_ = true;
        return kWriteFailed;
    }
    if (temp_->Write(bytes, count) != 0) {
        failed_ = true;
        return kWriteFailed;
    }
    return 0;
}

StatusCode CFileTextWriter::Close() {
    if (closed_ || !temp_ || !temp_->IsOpen()) return kFsNotOpen;
    // Set before the work, so a second call gives kFsNotOpen and cannot rename or remove again.
    closed_ = true;
    const int64_t end = temp_->Sense();
    StatusCode status = end >= 0 ? temp_->SetEOF(end) : kFsSeekError;
    // The file is closed before the rename whatever SetEOF gave, and a failed close also keeps the
    // target from being replaced.
    const StatusCode closeStatus = temp_->Close();
    if (status == 0) status = closeStatus;
    if (status == 0 && failed_) status = kWriteFailed;
    if (status == 0 && std::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) status = kFsCannotCreate;
    if (status != 0) std::remove(tempPath_.c_str());
    return status;
}

namespace {

// SaveAsText sees the writer through the windows layer's sink; the first failure is kept.
class WriterSink : public CTextExportSink {
public:
    explicit WriterSink(CFileTextWriter* writer) : writer_(writer) {}
    ~WriterSink() override { delete writer_; }
    void Write(const char* text, size_t length) override {
        while (length > 0 && status_ == 0) {
            // The writer takes a 32-bit count, so long text goes in pieces of at most 1 GiB: 2.5
            // GiB becomes 1, 1 and 0.5.
            const int32_t piece = length > 0x40000000 ? 0x40000000 : static_cast<int32_t>(length);
            status_ = writer_->Write(text, piece);
            text += piece;
            length -= static_cast<size_t>(piece);
        }
    }
    StatusCode Finish() {
        // Close runs even after a failed write, since it removes the temporary file; the earlier
        // error is the one reported.
        const StatusCode closed = writer_->Close();
        return status_ != 0 ? status_ : closed;
    }

private:
    CFileTextWriter* writer_;
    StatusCode status_ = 0;
};

CTextExportSink* OpenWriter(const std::string& path, StatusCode* status) {
    ZWFile* file = ZWFile::New();
    if (!file) {
        *status = kFsNoMemory;
        return nullptr;
    }
    StatusCode s = file->SetPathC(path.c_str());
    if (s != 0) {
        file->Dispose();
        *status = s;
        return nullptr;
    }
    // From here the writer owns file, so the failure path deletes the writer and must not dispose
    // of file itself.
    auto* writer = new CFileTextWriter(file, nullptr, &s);
    if (s != 0) {
        delete writer;
        *status = s;
        return nullptr;
    }
    *status = 0;
    return new WriterSink(writer);
}

StatusCode CloseWriter(CTextExportSink* sink) {
    // The cast is unchecked: the sink must be one that OpenWriter made.
    auto* writerSink = static_cast<WriterSink*>(sink);
    const StatusCode status = writerSink->Finish();
    delete writerSink;
    return status;
}

}  // namespace

void InstallTextWriterHooks() { SetTextWriterHooks(&OpenWriter, &CloseWriter); }

// Pictures in and out of a picture field: inserted from and saved to files, pasted from and copied
// to the clipboard (a bitmap given its file header), dragged out.
#include "fields/blob_field.h"

#include <cstring>
#include <fstream>

#include "files/replace_write.h"
#include "files/zwfile.h"
#include "runtime/services/settings.h"
#include "windows/drag_item.h"
#include "windows/local_drag.h"
#include "windows/message_box.h"
#include "windows/pane.h"
#include "windows/window_utils.h"

namespace {

// Moves picture bytes between the field and files, the clipboard or a drag. Insertion and paste
// each gather and check their bytes first, then meet in StorePicture, which replaces the field's
// value, decodes it and announces the change. Saving and dragging send out the picture's bytes
// without the blob header, while copying hands over the decoded image as drawn. Clipboard work
// goes through one shared set of hooks, which is empty until installed, so each hook is tested
// before it is called.
constexpr int32_t kOpenDialog = 0, kSaveDialog = 1;
constexpr uint32_t kOpenDialogFlags = 9, kSaveDialogFlags = 5;

// A file object disposed of with its holder.
struct FileObject {
    ZWFile* file = ZWFile::New();
    // Disposes of the file on every return path, including a cancelled dialog and a failed read.
    ~FileObject() {
        if (file) file->Dispose();
    }
};

BlobClipboardHooks gBlobClipboard;

}  // namespace

void SetBlobClipboardHooks(const BlobClipboardHooks& hooks) { gBlobClipboard = hooks; }
const BlobClipboardHooks& GetBlobClipboardHooks() { return gBlobClipboard; }

// ---------------------------------------------------------------------------------------------
// Files

StatusCode CBlobField::InsertFromFile() {
    FileObject holder;
    ZWFile* file = holder.file;
    if (!file) return 6001;
    // A nonzero result goes back to the caller before the viewer is closed or the field's value is
    // touched.
    const StatusCode chosen = file->ChooseFile(0, kOpenDialog, kOpenDialogFlags, nullptr);
    if (chosen != 0) return chosen;
    CloseViewer();
    FileInfo info;
    if (file->GetFileInfo(&info, 0) != 0) return 4101;
    // Checked before the buffer is allocated, so a negative or oversized length never becomes an
    // allocation.
    if (info.dataLength < 0 || info.dataLength > kMaxBlobFileBytes) return 6001;
    std::ifstream in(file->FullPath(), std::ios::binary);
    if (!in) return 4101;
    std::vector<uint8_t> bytes(static_cast<size_t>(info.dataLength));
    // An empty file skips the read and goes on as a blob with a header and no picture bytes. A
    // file that yields fewer bytes than its length said ends with 4107, the old value still in
    // place.
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return 4107;
    BlobHeader header;
    // The name carries its length in its first byte, and the text starts at the second.
    header.name.assign(reinterpret_cast<const char*>(info.name + 1), info.name[0]);
    header.dataSize = static_cast<uint32_t>(bytes.size());
    header.created = info.creationDate;
    header.modified = info.modificationDate;
    return StorePicture(header, bytes, false);
}

StatusCode CBlobField::StorePicture(const BlobHeader& header, const std::vector<uint8_t>& bytes, bool waitCursor) {
    std::vector<uint8_t> blob = EncodeBlobHeader(header);
    blob.insert(blob.end(), bytes.begin(), bytes.end());
    // The old value is released before the new handle exists, so a failed allocation leaves the
    // field without picture data. Clearing the resource id and type makes the blob the field's
    // source instead of a named resource.
    FreeData();
    resourceId_ = 0;
    resType_ = 0;
    if (HandleFromBytes(blob.data(), &hData_, static_cast<uint32_t>(blob.size())) != 0) {
        hData_ = 0;
        return 6001;
    }
    hasValue_ = true;
    if (waitCursor) SetCursorById(kCursorWait);
    const StatusCode st = LoadPicture(true);
    // LoadPicture(true) may replace the stored picture with a shrunk one, so the thumbnail comes
    // after it and hData_ is tested again. The thumbnail's result is not passed on: without one
    // the picture still counts as stored.
    if (st == 0 && hData_) MakeThumbnail();
    if (waitCursor) SetCursorById(kCursorArrow);
    gEventValue = 0;
    // The event and the redraw follow a failed decode too, because the field's value has changed
    // either way.
    if (CPane* window = GetWindow()) PostEvent(window, 251, 0);
    Invalidate(7);
    return st;
}

StatusCode CBlobField::SaveToFile() {
    std::vector<uint8_t> bytes;
    // The bytes are fetched before the dialog opens, so a field with nothing to save fails without
    // asking the user for a file.
    if (codec_ == kCodecNone || !GetPictureBytes(&bytes)) return 6001;
    FileObject holder;
    ZWFile* file = holder.file;
    if (!file) return 6001;
    const std::string suggested = GetImageExtension(codec_);
    unsigned char name[256];
    name[0] = static_cast<unsigned char>(suggested.size());
    std::memcpy(name + 1, suggested.data(), suggested.size());
    file->SetNameP(name, true);
    const StatusCode chosen = file->ChooseFile(0, kSaveDialog, kSaveDialogFlags, nullptr);
    if (chosen != 0) return chosen;
    return WriteFileReplacing(file->FullPath(), bytes.data(), bytes.size());
}

std::string BitmapWithFileHeader(const std::string& bmp) {
    if (bmp.size() >= 2 && bmp[0] == 'B' && bmp[1] == 'M') return bmp;
    // The fixed fields read below end at byte 35, so 40 bytes keep each of these reads in range.
    if (bmp.size() < 40) return bmp;
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bmp[at])) |
               static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 3])) << 24;
    };
    const uint32_t headerSize = u32(0);
    const uint16_t bits = static_cast<uint16_t>(static_cast<uint8_t>(bmp[14]) | static_cast<uint8_t>(bmp[15]) << 8);
    const uint32_t compression = u32(16);
    // the palette the information header gives: its count, else a full one up to 8 bits a pixel
    uint64_t colours = u32(32);
    // A count of 0 means a full palette at these depths: 8 bits give 256 colours of 4 bytes, so
    // the pixels start at 14 + 40 + 1024 = 1078.
    if (colours == 0 && bits <= 8) colours = uint64_t(1) << bits;
    if (colours > 256) colours = 256;
    uint64_t offset = 14 + static_cast<uint64_t>(headerSize) + colours * 4;
    // bit-field masks of 16- and 32-bit bitmaps follow a 40-byte header
    if (compression == 3 && headerSize == 40 && (bits == 16 || bits == 32)) offset += 12;
    const uint64_t size = 14 + static_cast<uint64_t>(bmp.size());
    // The file header holds size and offset in 32 bits each, and the pixels cannot start beyond
    // the end; data breaking either rule comes back as it was.
    if (size > UINT32_MAX || offset > size) return bmp;
    std::string out(14, '\0');
    out[0] = 'B';
    out[1] = 'M';
    for (int k = 0; k < 4; ++k) {
        // Both numbers are written low byte first, size at 2 and offset at 10; the bytes between
        // them stay zero.
        out[2 + k] = static_cast<char>((size >> (8 * k)) & 0xFF);
        out[10 + k] = static_cast<char>((offset >> (8 * k)) & 0xFF);
    }
    return out + bmp;
}

StatusCode CBlobField::PasteFromClipboard(bool special) {
    // Without a hook for the chosen format, the special paste falls back to the ordinary one.
    auto get = special && gBlobClipboard.getPictureSpecial ? gBlobClipboard.getPictureSpecial : gBlobClipboard.getPicture;
    if (!IsEditable() || !get) return 6001;
    FourCC type = 0;
    int32_t dataType = 0;
    std::vector<uint8_t> bytes;
    if (!get(&type, &dataType, &bytes) || bytes.empty()) return 6001;
    CloseViewer();
    if (bytes.size() > static_cast<size_t>(kMaxBlobFileBytes)) return 6001;
    // Data of this type gets its file header here, before dataSize is taken, so that the stored
    // size counts the 14 added bytes.
    if (dataType == 10) {
        const std::string withHeader = BitmapWithFileHeader(std::string(bytes.begin(), bytes.end()));
        bytes.assign(withHeader.begin(), withHeader.end());
    }
    BlobHeader header;
    header.type = type;
    header.name = "Image.bmp";
    header.dataSize = static_cast<uint32_t>(bytes.size());
    return StorePicture(header, bytes, true);
}

int CBlobField::DragPicture() {
    std::vector<uint8_t> bytes;
    if (codec_ == kCodecNone || !gBlobClipboard.dataTypeOfCodec || !GetPictureBytes(&bytes)) return 0;
    auto* item = new CTextDragItem();
    item->AddItem(AbsoluteRect());
    item->SetText(0, gBlobClipboard.dataTypeOfCodec(codec_), std::string(bytes.begin(), bytes.end()));
    CDragItem* held = item;
    // Only copying is offered, so a drop never asks for the picture to be removed from the field.
    return TrackLocalDrag(GetWindow(), &held, kDragMayCopy, nullptr);
}

StatusCode CBlobField::CopyToClipboard() {
    // what the field draws: the fitted or cropped copy when there is one, else the picture
    const DecodedImage& drawn = display_.empty() ? picture_ : display_;
    // The order matters: the hook is called only once there is a codec, an image and a hook. Any
    // failure, a refusal by the hook included, is recorded and returned as 6001.
    const bool ok = codec_ != kCodecNone && !drawn.empty() && gBlobClipboard.copyPicture &&
                    gBlobClipboard.copyPicture(drawn);
    if (ok) return 0;
    RecordLastError(6001, this, nullptr);
    return 6001;
}

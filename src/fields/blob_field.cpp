// Blob fields: the blob's header and layout read with every size checked, the resource reference,
// loading, fitting and cropping the picture, drawing it, and pictures from and to files.
#include "fields/blob_field.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "fields/tab_group.h"
#include "fields/toolbar_form.h"
#include "files/replace_write.h"
#include "files/resources/resource_chain.h"
#include "files/zwfile.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "runtime/pstring.h"
#include "runtime/services/settings.h"
#include "windows/application.h"
#include "windows/command_handler.h"
#include "windows/drag_item.h"
#include "windows/form.h"
#include "windows/form_wind.h"
#include "windows/local_drag.h"
#include "windows/menu_state.h"
#include "windows/message_box.h"
#include "windows/pane.h"
#include "windows/tbwind.h"
#include "windows/view.h"
#include "windows/wind.h"
#include "windows/window_utils.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const PropertyTableEntry kBlobTable[] = {
    {"CBlobField", propCString, 0, 0, 36},
    QN_BOX_PROPERTY_ROWS(CBlobField),
    {"ResourceID", propShort, QN_PROPERTY_OFFSET(CBlobField, resourceId_), 0, 12},
    {"ResType", propLong, QN_PROPERTY_OFFSET(CBlobField, resType_), 0, 35},
    {"hData", propHandle, QN_PROPERTY_OFFSET(CBlobField, hData_), 0, 28},
    {"bConstrainToBounds", propShort, QN_PROPERTY_OFFSET(CBlobField, constrainToBounds_), 0, 60},
    {"bCreateThumbNail", propShort, QN_PROPERTY_OFFSET(CBlobField, createThumbnail_), 0, 201},
    {"bCropToBounds", propShort, QN_PROPERTY_OFFSET(CBlobField, cropToBounds_), 0, 115},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

const char kBlobMagic[10] = {'Q', 'N', 'B', 'l', 'o', 'b', ' ', 'H', 'd', 'r'};
constexpr FourCC kPictType = MakeFourCC('P', 'I', 'C', 'T');
constexpr FourCC kJpegType = MakeFourCC('J', 'P', 'E', 'G');
BlobPictureHooks gPictureHooks;
constexpr int16_t kThumbnailId = 32765;
constexpr int kQuality = 50;
constexpr uint32_t kAttrInContent = 0x8000;
constexpr int32_t kCmdClear = 21;
constexpr int32_t kOpenDialog = 0, kSaveDialog = 1;
constexpr uint32_t kOpenDialogFlags = 9, kSaveDialogFlags = 5;

uint32_t BE32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
void PutBE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

bool HandleBytes(MemHandle h, std::vector<uint8_t>* out) {
    const uint32_t n = GetHandleLength(h);
    out->clear();
    if (n == 0) return false;
    HandleLock lock(h);
    if (!lock) return false;
    out->assign(lock.as<const uint8_t>(), lock.as<const uint8_t>() + n);
    return true;
}

CPropertyRoot* MakeBlob() { return new CBlobField(); }

// A file object disposed of with its holder.
struct FileObject {
    ZWFile* file = ZWFile::New();
    ~FileObject() {
        if (file) file->Dispose();
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Header, names and layout

std::vector<uint8_t> EncodeBlobHeader(const BlobHeader& h) {
    std::vector<uint8_t> b(kBlobHeaderSize, 0);
    std::memcpy(b.data(), kBlobMagic, sizeof kBlobMagic);
    b[10] = 0;
    b[11] = kBlobHeaderSize;
    PutBE32(&b[16], h.type);
    PutBE32(&b[20], h.creator);
    b[24] = static_cast<uint8_t>(h.flags >> 8);
    b[25] = static_cast<uint8_t>(h.flags);
    const std::string name = ShortenBlobName(h.name);
    b[26] = static_cast<uint8_t>(name.size());
    std::memcpy(&b[27], name.data(), name.size());
    PutBE32(&b[58], h.dataSize);
    PutBE32(&b[62], h.thumbnailSize);
    PutBE32(&b[66], h.created);
    PutBE32(&b[70], h.modified);
    return b;
}

std::string ShortenBlobName(const std::string& name) {
    if (name.size() <= static_cast<size_t>(kBlobNameMax)) return name;
    const size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    if (extension.size() >= static_cast<size_t>(kBlobNameMax)) extension.clear();
    size_t keep = kBlobNameMax - extension.size();
    // Never half a character: back off over UTF-8 continuation bytes.
    while (keep > 0 && (static_cast<uint8_t>(name[keep]) & 0xC0) == 0x80) --keep;
    return name.substr(0, keep) + extension;
}

BlobLayout ReadBlobLayout(const uint8_t* bytes, uint32_t size) {
    BlobLayout layout;
    if (!bytes || size == 0) return layout;
    if (size < sizeof kBlobMagic || std::memcmp(bytes, kBlobMagic, sizeof kBlobMagic) != 0) {
        layout.valid = true;
        layout.pictureSize = size;
        return layout;
    }
    layout.hasHeader = true;
    if (size < kBlobHeaderSize) return layout;
    const uint32_t g = BE16(bytes + 10);
    if (g < kBlobHeaderSize || g > size) return layout;
    const uint32_t l = BE32(bytes + 58), t = BE32(bytes + 62);
    layout.valid = true;
    layout.headerSize = g;
    layout.pictureOffset = g;
    if (t > 0 && uint64_t(g) + l + t == size) {
        layout.pictureSize = l;
        layout.thumbnailOffset = g + l;
        layout.thumbnailSize = t;
    } else {
        // Sizes that do not add up: everything after the header is the picture.
        layout.pictureSize = size - g;
    }
    return layout;
}

// ---------------------------------------------------------------------------------------------
// Properties and data

CBlobField::~CBlobField() { FreeData(); }

const PropertyTableEntry* CBlobField::GetPropertyTable() const { return kBlobTable; }
bool CBlobField::IsClass(int32_t classId) const { return classId == 36 || CResField::IsClass(classId); }

void CBlobField::FreeData() {
    if (hData_) FreeHandle(&hData_);
    hData_ = 0;
    laterBytes_ = nullptr;
}

void CBlobField::MakeLaterBytes() {
    if (!laterBytes_) return;
    const std::function<MemHandle()> make = std::move(laterBytes_);
    laterBytes_ = nullptr;
    hData_ = make();
}

StatusCode CBlobField::SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) {
    if (id == 28) MakeLaterBytes();
    return CResField::SetProperty(id, data, length, sourceType);
}

StatusCode CBlobField::GetProperty(int32_t id, void* destination, int32_t* inOutLength, int32_t destinationType) {
    if (id == 28) MakeLaterBytes();
    return CResField::GetProperty(id, destination, inOutLength, destinationType);
}

StatusCode CBlobField::WriteProperties(CPropListStream* stream) {
    MakeLaterBytes();
    return CResField::WriteProperties(stream);
}

StatusCode CBlobField::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    StatusCode st = CResField::AttachToOwner(owner, moreFollows);
    if (moreFollows != 0) return st;
    if (hData_) {
        LoadPicture(false);
    } else if (resType_ == 0 || static_cast<FourCC>(resType_) == kPictType) {
        const int16_t id = resourceId_;
        resourceId_ = 0;
        if (id) SetValue(id);
    } else if (resourceId_) {
        uint8_t reference[8];
        PutBE32(reference, static_cast<uint32_t>(resType_));
        PutBE32(reference + 4, static_cast<uint32_t>(resourceId_));
        SetPictureData(reference, 8);
    }
    return st;
}

StatusCode CBlobField::SetPictureData(const void* bytes, int32_t length) {
    if (length < 0 || (length > 0 && !bytes)) return -1;
    Invalidate(7);
    FreeData();
    codec_ = kCodecNone;
    picture_ = DecodedImage();
    display_ = DecodedImage();
    resourceId_ = 0;
    resType_ = 0;
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (length == 8) {
        // Eight bytes are always a resource reference: type, then id.
        resType_ = static_cast<int32_t>(BE32(p));
        resourceId_ = static_cast<int16_t>(BE32(p + 4));
        hasValue_ = resourceId_ != 0;
    } else if (length > 0) {
        if (HandleFromBytes(bytes, &hData_, static_cast<uint32_t>(length)) != 0) {
            hData_ = 0;
            return -1;
        }
        hasValue_ = true;
    }
    iconLookedUp_ = false;
    if (length > 0 && LoadPicture(false) != 0) return -1;
    ShowInViewer();
    return length;
}

void CBlobField::ShowInViewer() {
    // an open viewer shows the new picture
    if (auto* viewer = Viewer(); viewer && gPictureHooks.setViewerImage) {
        DecodedImage shown;
        if (auto* pane = dynamic_cast<CPane*>(viewer->FirstPane()); pane && ViewerImage(viewerThumbnail_, &shown))
            gPictureHooks.setViewerImage(pane, shown);
    }
}

StatusCode CBlobField::SetPictureWithLaterBytes(int codec, DecodedImage decoded, std::function<MemHandle()> makeBytes) {
    if (codec == kCodecNone || !makeBytes || decoded.empty() ||
        decoded.pixels.size() != static_cast<size_t>(decoded.width) * decoded.height)
        return -1;
    // As SetPictureData with the picture's bytes, which would decode to these pixels.
    Invalidate(7);
    FreeData();
    display_ = DecodedImage();
    resourceId_ = 0;
    resType_ = 0;
    hasValue_ = true;
    iconLookedUp_ = false;
    laterBytes_ = std::move(makeBytes);
    codec_ = codec;
    picture_ = std::move(decoded);
    if (LoadPicture(false) != 0) return -1;
    ShowInViewer();
    return 0;
}

StatusCode CBlobField::SetDecodedPictureData(const void* bytes, int32_t length, int codec, DecodedImage decoded) {
    // Only a whole picture, with bytes of the codec named, replaces the decoding; anything else
    // goes the usual way.
    if (length > 8 && codec != kCodecNone && !decoded.empty() &&
        decoded.pixels.size() == static_cast<size_t>(decoded.width) * decoded.height &&
        DetectImageFormat(static_cast<const uint8_t*>(bytes), static_cast<size_t>(length)) == codec) {
        handedCodec_ = codec;
        handed_ = std::move(decoded);
    }
    const StatusCode st = SetPictureData(bytes, length);
    handed_ = DecodedImage();
    return st;
}

int32_t CBlobField::GetPictureData(void* buffer, int32_t capacity) {
    if (!buffer || capacity <= 0) return 0;
    MakeLaterBytes();
    if (hData_) {
        const uint32_t n = std::min<uint32_t>(GetHandleLength(hData_), static_cast<uint32_t>(capacity));
        if (n == 0) return 0;
        HandleLock lock(hData_);
        if (!lock) return 0;
        std::memcpy(buffer, lock.data(), n);
        return static_cast<int32_t>(n);
    }
    if (resType_ != 0 && capacity >= 8) {
        auto* p = static_cast<uint8_t*>(buffer);
        PutBE32(p, static_cast<uint32_t>(resType_));
        PutBE32(p + 4, static_cast<uint32_t>(static_cast<int32_t>(resourceId_)));
        return 8;
    }
    return 0;
}

int32_t CBlobField::GetPictureDataLength() {
    MakeLaterBytes();
    if (hData_) return static_cast<int32_t>(GetHandleLength(hData_));
    return resType_ != 0 ? 8 : 0;
}

StatusCode CBlobField::QueueData(int32_t, const void* bytes, int32_t length) {
    return SetPictureData(bytes, length) < 0 ? -1 : 0;
}

StatusCode CBlobField::SetValue(int32_t value) {
    if (value != 0) {
        uint8_t reference[8];
        PutBE32(reference, kPictType);
        PutBE32(reference + 4, static_cast<uint32_t>(value));
        if (SetPictureData(reference, 8) < 0) return 0;
    } else {
        resourceId_ = 0;
        resType_ = 0;
        ClearPicture();
    }
    return CResField::SetValue(value);
}

void CBlobField::GetValueProperty(int32_t* id, int32_t* type) {
    if (hData_ || laterBytes_) {
        if (id) *id = 28;
        if (type) *type = propHandle;
        return;
    }
    CResField::GetValueProperty(id, type);
}

bool CBlobField::GetBestSize(RECT* rect, int extraWidth, int extraHeight) {
    if (!rect) return false;
    rect->right = rect->left + (bounds_.right - bounds_.left) + extraWidth;
    rect->bottom = rect->top + (bounds_.bottom - bounds_.top) + extraHeight;
    return true;
}

void CBlobField::SetBounds(const RECT& rect) {
    if (std::memcmp(&rect, &bounds_, sizeof rect) == 0) return;
    CResField::SetBounds(rect);
    if (codec_ != kCodecNone || hData_ || resType_) LoadPicture(false);
}

// ---------------------------------------------------------------------------------------------
// Picture bytes and loading

bool CBlobField::SourceBytes(std::vector<uint8_t>* out) {
    out->clear();
    MakeLaterBytes();
    if (hData_) return HandleBytes(hData_, out);
    if (resType_ == 0 && resourceId_ == 0) return false;
    const FourCC type = resType_ ? static_cast<FourCC>(resType_) : kPictType;
    MemHandle h = GetResource(type, resourceId_);
    if (!h) return false;
    const bool ok = HandleBytes(h, out);
    ReleaseChainResource(&h);
    return ok;
}

bool CBlobField::GetPictureBytes(std::vector<uint8_t>* out) {
    std::vector<uint8_t> all;
    if (!out || !SourceBytes(&all)) return false;
    const BlobLayout layout = ReadBlobLayout(all.data(), static_cast<uint32_t>(all.size()));
    if (!layout.valid || layout.pictureSize == 0) return false;
    out->assign(all.begin() + layout.pictureOffset, all.begin() + layout.pictureOffset + layout.pictureSize);
    return true;
}

bool CBlobField::GetThumbnailBytes(std::vector<uint8_t>* out) {
    std::vector<uint8_t> all;
    if (!out || !SourceBytes(&all)) return false;
    const BlobLayout layout = ReadBlobLayout(all.data(), static_cast<uint32_t>(all.size()));
    if (!layout.valid || layout.thumbnailSize == 0) return false;
    // The thumbnail is the "JPEG" resource of a resource-file image, found with its offsets checked.
    int32_t length = 0;
    const uint8_t* jpeg = FindForkImageResource(all.data() + layout.thumbnailOffset,
                                                static_cast<int32_t>(layout.thumbnailSize), kJpegType, kThumbnailId, &length);
    if (!jpeg || length <= 0) return false;
    out->assign(jpeg, jpeg + length);
    return true;
}

RECT CBlobField::PictureRect() const { return (attrs_ & kAttrInContent) ? contentRect_ : absRect_; }

StatusCode CBlobField::LoadPicture(bool rebuild) {
    display_ = DecodedImage();
    StatusCode st = 0;
    struct Arrow {
        bool waiting = false;
        ~Arrow() {
            if (waiting) SetCursorById(kCursorArrow);
        }
    } arrow;
    if (!handed_.empty() && hData_) {
        codec_ = handedCodec_;
        picture_ = std::move(handed_);
        handed_ = DecodedImage();
    } else if (laterBytes_ && codec_ != kCodecNone && !picture_.empty()) {
        // The picture is what its bytes, not made yet, decode to.
    } else {
        std::vector<uint8_t> bytes;
        if (!GetPictureBytes(&bytes)) return 6001;
        SetCursorById(kCursorWait);
        arrow.waiting = true;
        codec_ = DetectImageFormat(bytes.data(), bytes.size());
        if (codec_ == kCodecNone) return 6001;
        DecodedImage decoded;
        st = DecodeImage(bytes.data(), bytes.size(), codec_, &decoded);
        if (st != 0 || decoded.empty()) {
            codec_ = kCodecNone;
            return st ? st : 6001;
        }
        picture_ = std::move(decoded);
    }
    const RECT r = PictureRect();
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int W = picture_.width, H = picture_.height;
    if (w <= 0 || h <= 0) return 0;
    if (cropToBounds_) {
        st = MakeScaledImage(picture_, std::min(w, W), std::min(h, H), 2, kQuality, &display_);
    } else if (((W > w || H > h) && constrainToBounds_) || (W > w && H > h)) {
        st = MakeScaledImage(picture_, w, h, 0, kQuality, &display_);
    }
    if (st != 0) {
        display_ = DecodedImage();
        return st;
    }
    if (rebuild && !display_.empty() && constrainToBounds_ && hData_) {
        // The stored picture becomes the shrunk one, in the same codec.
        std::vector<uint8_t> encoded;
        if (EncodeImage(display_, codec_, kQuality, &encoded) == 0 && !encoded.empty()) {
            std::vector<uint8_t> all;
            HandleBytes(hData_, &all);
            const BlobLayout layout = ReadBlobLayout(all.data(), static_cast<uint32_t>(all.size()));
            std::vector<uint8_t> blob;
            if (layout.valid && layout.hasHeader) {
                blob.assign(all.begin(), all.begin() + layout.headerSize);
                PutBE32(&blob[16], ImageFormatToDataType(codec_));
                PutBE32(&blob[58], static_cast<uint32_t>(encoded.size()));
                PutBE32(&blob[62], 0);
            }
            blob.insert(blob.end(), encoded.begin(), encoded.end());
            MemHandle fresh = 0;
            if (HandleFromBytes(blob.data(), &fresh, static_cast<uint32_t>(blob.size())) == 0) {
                FreeData();
                hData_ = fresh;
                picture_ = std::move(display_);
                display_ = DecodedImage();
            }
        }
    }
    return 0;
}

void CBlobField::ClearPicture() {
    CloseViewer();
    codec_ = kCodecNone;
    picture_ = DecodedImage();
    display_ = DecodedImage();
    FreeData();
    Invalidate(7);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CBlobField::Draw(int how) {
    if (!BoxRectInClip(this, absRect_)) return;
    if (how & 2) DrawFrame(absRect_);
    if (how & 1) {
        RECT r = absRect_;
        if (attrs_ & kAttrInContent) {
            DrawSelectionHighlight();
            r = contentRect_;
        }
        if (codec_ != kCodecNone) {
            if (display_.empty()) {
                DrawDecodedImage(picture_, r);
            } else if (cropToBounds_) {
                r.right = std::min<int>(r.right, r.left + display_.width);
                r.bottom = std::min<int>(r.bottom, r.top + display_.height);
                DrawDecodedImage(display_, r);
            } else {
                DrawDecodedImage(display_, r);
            }
        } else if (!iconLookedUp_ && (resourceId_ != 0 || hasValue_)) {
            // The form's missing-resource operation does nothing in this system's forms.
            iconLookedUp_ = true;
        }
    }
    if (how & 4) DrawFocus();
}

void CBlobField::AdjustCursor() { SetCursorById(132); }

// ---------------------------------------------------------------------------------------------
// Files

StatusCode CBlobField::InsertFromFile() {
    FileObject holder;
    ZWFile* file = holder.file;
    if (!file) return 6001;
    const StatusCode chosen = file->ChooseFile(0, kOpenDialog, kOpenDialogFlags, nullptr);
    if (chosen != 0) return chosen;
    CloseViewer();
    FileInfo info;
    if (file->GetFileInfo(&info, 0) != 0) return 4101;
    if (info.dataLength < 0 || info.dataLength > kMaxBlobFileBytes) return 6001;
    std::ifstream in(file->FullPath(), std::ios::binary);
    if (!in) return 4101;
    std::vector<uint8_t> bytes(static_cast<size_t>(info.dataLength));
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return 4107;
    BlobHeader header;
    header.name.assign(reinterpret_cast<const char*>(info.name + 1), info.name[0]);
    header.dataSize = static_cast<uint32_t>(bytes.size());
    header.created = info.creationDate;
    header.modified = info.modificationDate;
    std::vector<uint8_t> blob = EncodeBlobHeader(header);
    blob.insert(blob.end(), bytes.begin(), bytes.end());
    FreeData();
    resourceId_ = 0;
    resType_ = 0;
    if (HandleFromBytes(blob.data(), &hData_, static_cast<uint32_t>(blob.size())) != 0) {
        hData_ = 0;
        return 6001;
    }
    hasValue_ = true;
    const StatusCode st = LoadPicture(true);
    if (st == 0) MakeThumbnail();
    gEventValue = 0;
    if (CPane* window = GetWindow()) PostEvent(window, 251, 0);
    Invalidate(7);
    return st;
}

StatusCode CBlobField::SaveToFile() {
    std::vector<uint8_t> bytes;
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

// ---------------------------------------------------------------------------------------------
// Commands

namespace {
BlobClipboardHooks gBlobClipboard;
}

void SetBlobClipboardHooks(const BlobClipboardHooks& hooks) { gBlobClipboard = hooks; }
const BlobClipboardHooks& GetBlobClipboardHooks() { return gBlobClipboard; }

void SetBlobPictureHooks(const BlobPictureHooks& hooks) { gPictureHooks = hooks; }
const BlobPictureHooks& GetBlobPictureHooks() { return gPictureHooks; }

namespace {
PictureEditorHook gPictureEditor = nullptr;
}
void SetPictureEditorHook(PictureEditorHook hook) { gPictureEditor = hook; }

CInputPane* CBlobField::CreateEditor() {
    auto* form = dynamic_cast<CForm*>(GetForm());
    if (!gPictureEditor || !form || form->GetFormState() != 2) return nullptr;
    return gPictureEditor(this);
}

int CBlobField::EndEdit(CInputPane*) { return 1; }

bool CBlobField::ReadHeader(BlobHeader* out) {
    MakeLaterBytes();
    if (!out || !hData_) return false;
    std::vector<uint8_t> all;
    const uint32_t size = GetHandleLength(hData_);
    if (size < static_cast<uint32_t>(kBlobHeaderSize)) return false;
    {
        HandleLock lock(hData_);
        if (!lock) return false;
        all.assign(lock.as<const uint8_t>(), lock.as<const uint8_t>() + size);
    }
    const BlobLayout layout = ReadBlobLayout(all.data(), size);
    if (!layout.valid || !layout.hasHeader) return false;
    auto be32 = [&](size_t at) {
        return static_cast<uint32_t>(all[at]) << 24 | static_cast<uint32_t>(all[at + 1]) << 16 |
               static_cast<uint32_t>(all[at + 2]) << 8 | all[at + 3];
    };
    const size_t nameLength = std::min<size_t>(all[26], kBlobNameMax);
    out->type = be32(16);
    out->creator = be32(20);
    out->name.assign(reinterpret_cast<const char*>(all.data() + 27), nameLength);
    out->dataSize = be32(58);
    out->thumbnailSize = be32(62);
    out->created = be32(66);
    out->modified = be32(70);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Thumbnail and viewer

StatusCode CBlobField::MakeThumbnail() {
    MakeLaterBytes();
    if (!hData_ || picture_.empty() || !gPictureHooks.makeThumbnail) return 6001;
    const RECT r = PictureRect();
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return 6001;
    std::vector<uint8_t> all;
    const uint32_t size = GetHandleLength(hData_);
    {
        HandleLock lock(hData_);
        if (!lock || size == 0) return 6001;
        all.assign(lock.as<uint8_t>(), lock.as<uint8_t>() + size);
    }
    const BlobLayout layout = ReadBlobLayout(all.data(), size);
    if (!layout.valid || !layout.hasHeader) return 6001;
    std::vector<uint8_t> jpeg;
    if (!gPictureHooks.makeThumbnail(picture_, w, h, kThumbnailByteLimit, kThumbnailQuality, &jpeg) || jpeg.empty())
        return 6001;
    const std::vector<uint8_t> image = BuildForkImage(kJpegType, kThumbnailId, jpeg.data(), jpeg.size());
    if (image.empty()) return 6001;
    // header and picture, then the thumbnail (one stored before goes)
    all.resize(size_t(layout.pictureOffset) + layout.pictureSize);
    if (all.size() + image.size() > UINT32_MAX) return 6001;
    all.insert(all.end(), image.begin(), image.end());
    const uint32_t t = uint32_t(image.size());
    for (int i = 0; i < 4; ++i) all[62 + i] = uint8_t(t >> (24 - 8 * i));
    // header fields are big-endian: the data size stays
    MemHandle made = 0;
    if (HandleFromBytes(all.data(), &made, uint32_t(all.size())) != 0) return 6001;
    FreeHandle(&hData_);
    hData_ = made;
    return 0;
}

bool CBlobField::ViewerImage(bool thumbnail, DecodedImage* out) {
    if (thumbnail) {
        std::vector<uint8_t> bytes;
        if (GetThumbnailBytes(&bytes)) {
            const int codec = ::DetectImageFormat(bytes.data(), bytes.size());
            if (codec != kCodecNone && ::DecodeImage(bytes.data(), bytes.size(), codec, out) == 0 && !out->empty())
                return true;
        }
    }
    if (picture_.empty()) return false;
    *out = picture_;
    return true;
}

CWind* CBlobField::Viewer() const { return dynamic_cast<CWind*>(ResolveHandlerRef(viewer_)); }

void CBlobField::CloseViewer() {
    if (CWind* viewer = Viewer()) viewer->DoCommand(4);
    viewer_ = HandlerRef{};
}

namespace {

// What a viewer shows, named for its title: the trimmed title of the tab page holding the field
// (the Summary's chart is on its " Chart " page), else "Picture".
std::string ViewerCaption(const CBox* field) {
    for (const CGroup* group = field ? field->GetParent() : nullptr; group; group = group->GetParent()) {
        auto* page = dynamic_cast<const CSingleTabGroup*>(group);
        if (!page) continue;
        const uint32_t length = GetHandleLength(page->hTabTitle_);
        std::string title;
        if (length > 0 && length <= 255) {
            const void* p = LockHandle(page->hTabTitle_);
            if (p) title.assign(static_cast<const char*>(p), length);
            UnlockHandle(page->hTabTitle_);
        }
        const size_t first = title.find_first_not_of(' ');
        if (first != std::string::npos) return title.substr(first, title.find_last_not_of(' ') - first + 1);
        break;
    }
    return "Picture";
}

}  // namespace

StatusCode CBlobField::OpenViewer(bool thumbnail) {
    if (codec_ == kCodecNone || picture_.empty()) return 6001;
    if (CWind* viewer = Viewer()) {
        viewer->BringToFront();
        return 0;
    }
    if (!gPictureHooks.newViewerPane) return 6001;
    DecodedImage shown;
    if (!ViewerImage(thumbnail, &shown)) return 6001;
    // The viewer is framed as the form's window is, a form window without a form: the same tool
    // and status bars and icon, no menu bar of its own (no window beside it has one), and Escape
    // closes it.
    CPane* formPane = GetWindow();
    CView* framed = formPane ? formPane->GetWindow() : nullptr;
    auto* owner = dynamic_cast<CTBWind*>(framed);
    const int32_t toolBar = owner ? owner->GetBarFormID(kBarTool) : 0;
    const int32_t statusBar = owner ? owner->GetBarFormID(kBarStatus) : 0;
    auto* wind = new CFormWind();
    RECT rect{0, 0, shown.width, shown.height};
    if (wind->Create(377, &rect, nullptr, kPictureViewerView, toolBar, statusBar, -1, nullptr, 0, 0) != 0) {
        wind->Dispose();
        return 6001;
    }
    for (const int position : {kBarTool, kBarStatus}) {
        const int32_t bar = wind->GetBarFormID(position);
        if (bar > 0) wind->OpenBar(nullptr, false, false, bar, position, nullptr, 0, 0);
    }
    auto* ownerBar = owner ? dynamic_cast<ToolBarForm*>(owner->GetBarForm(kBarTool)) : nullptr;
    if (auto* bar = dynamic_cast<ToolBarForm*>(wind->GetBarForm(kBarTool)); bar && ownerBar) {
        bar->SetButtonSizeMode(ownerBar->SizeMode());
        bar->SetButtonLabels(ownerBar->LabelsShown());
        bar->LayoutButtons(-1);
    }
    // The picture's size inside the bars, the window centred where its siblings open.
    RECT content{};
    wind->GetLocalClientRect(&content);
    RECT frame{};
    wind->GetFrame(&frame);
    frame.right += shown.width - (content.right - content.left);
    frame.bottom += shown.height - (content.bottom - content.top);
    RECT area{};
    GetWindowAreaRect(&area, IsSdiMode(), IsSdiMode(), nullptr);
    frame = CentreRectInArea(frame, area);
    // A picture larger than the area keeps its top left corner in view.
    const int dx = frame.left < area.left ? area.left - frame.left : 0, dy = frame.top < area.top ? area.top - frame.top : 0;
    frame = RECT{frame.left + dx, frame.top + dy, frame.right + dx, frame.bottom + dy};
    wind->SetFrame(frame);
    wind->GetLocalClientRect(&content);
    if (!gPictureHooks.newViewerPane(wind, content, shown)) {
        wind->Dispose();
        return 6001;
    }
    if (owner && owner->IconResourceId() > 0) wind->SetIconFromResource(owner->IconResourceId());
    // The form window's title and what the viewer shows.
    if (framed) {
        Str255 title;
        framed->GetTitle(title);
        std::string text(reinterpret_cast<const char*>(title + 1), title[0]);
        text += " - " + ViewerCaption(this);
        Str255 own;
        BytesToPStrMax(own, text.data(), static_cast<int>(std::min<size_t>(text.size(), 255)), 255);
        wind->SetTitle(own);
    }
    wind->Show();
    wind->Activate();
    viewer_ = MakeHandlerRef(wind);
    viewerThumbnail_ = thumbnail;
    return 0;
}

int CBlobField::MouseDownAt(int, int) {
    if (codec_ == kCodecNone) return 0;
    OpenViewer(gShiftDown);
    return 1;
}

std::string BitmapWithFileHeader(const std::string& bmp) {
    if (bmp.size() >= 2 && bmp[0] == 'B' && bmp[1] == 'M') return bmp;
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
    if (colours == 0 && bits <= 8) colours = uint64_t(1) << bits;
    if (colours > 256) colours = 256;
    uint64_t offset = 14 + static_cast<uint64_t>(headerSize) + colours * 4;
    // bit-field masks of 16- and 32-bit bitmaps follow a 40-byte header
    if (compression == 3 && headerSize == 40 && (bits == 16 || bits == 32)) offset += 12;
    const uint64_t size = 14 + static_cast<uint64_t>(bmp.size());
    if (size > UINT32_MAX || offset > size) return bmp;
    std::string out(14, '\0');
    out[0] = 'B';
    out[1] = 'M';
    for (int k = 0; k < 4; ++k) {
        out[2 + k] = static_cast<char>((size >> (8 * k)) & 0xFF);
        out[10 + k] = static_cast<char>((offset >> (8 * k)) & 0xFF);
    }
    return out + bmp;
}

StatusCode CBlobField::PasteFromClipboard(bool special) {
    auto get = special && gBlobClipboard.getPictureSpecial ? gBlobClipboard.getPictureSpecial : gBlobClipboard.getPicture;
    if (!IsEditable() || !get) return 6001;
    FourCC type = 0;
    int32_t dataType = 0;
    std::vector<uint8_t> bytes;
    if (!get(&type, &dataType, &bytes) || bytes.empty()) return 6001;
    CloseViewer();
    if (bytes.size() > static_cast<size_t>(kMaxBlobFileBytes)) return 6001;
    if (dataType == 10) {
        const std::string withHeader = BitmapWithFileHeader(std::string(bytes.begin(), bytes.end()));
        bytes.assign(withHeader.begin(), withHeader.end());
    }
    BlobHeader header;
    header.type = type;
    header.name = "Image.bmp";
    header.dataSize = static_cast<uint32_t>(bytes.size());
    std::vector<uint8_t> blob = EncodeBlobHeader(header);
    blob.insert(blob.end(), bytes.begin(), bytes.end());
    FreeData();
    resourceId_ = 0;
    resType_ = 0;
    if (HandleFromBytes(blob.data(), &hData_, static_cast<uint32_t>(blob.size())) != 0) {
        hData_ = 0;
        return 6001;
    }
    hasValue_ = true;
    SetCursorById(kCursorWait);
    const StatusCode st = LoadPicture(true);
    if (st == 0 && hData_) MakeThumbnail();
    SetCursorById(kCursorArrow);
    gEventValue = 0;
    if (CPane* window = GetWindow()) PostEvent(window, 251, 0);
    Invalidate(7);
    return st;
}

void CBlobField::Click(int x, int y) {
    if (codec_ != kCodecNone && WaitMouseMoved()) {
        DragPicture();
        return;
    }
    CResField::Click(x, y);
}

int CBlobField::DragPicture() {
    std::vector<uint8_t> bytes;
    if (codec_ == kCodecNone || !gBlobClipboard.dataTypeOfCodec || !GetPictureBytes(&bytes)) return 0;
    auto* item = new CTextDragItem();
    item->AddItem(AbsoluteRect());
    item->SetText(0, gBlobClipboard.dataTypeOfCodec(codec_), std::string(bytes.begin(), bytes.end()));
    CDragItem* held = item;
    return TrackLocalDrag(GetWindow(), &held, kDragMayCopy, nullptr);
}

StatusCode CBlobField::CopyToClipboard() {
    // what the field draws: the fitted or cropped copy when there is one, else the picture
    const DecodedImage& drawn = display_.empty() ? picture_ : display_;
    const bool ok = codec_ != kCodecNone && !drawn.empty() && gBlobClipboard.copyPicture &&
                    gBlobClipboard.copyPicture(drawn);
    if (ok) return 0;
    RecordLastError(6001, this, nullptr);
    return 6001;
}

int CBlobField::DoCommand(int32_t command) {
    switch (command) {
    case kCmdPastePicture:
    case kCmdPasteSpecial:
        if (IsEditable()) PasteFromClipboard(command == kCmdPasteSpecial);
        return 1;
    case kCmdCopyPicture:
        CopyToClipboard();
        return 1;
    case kCmdCutPicture:
        if (CopyToClipboard() == 0 && IsEditable()) DoCommand(kCmdClear);
        return 1;
    case kCmdInsertPicture:
        if (IsEditable()) InsertFromFile();
        return 1;
    case kCmdSavePictureAs:
    case kCmdSavePicture:
        if (codec_ != kCodecNone) SaveToFile();
        return 1;
    case kCmdClear:
        ClearPicture();
        gEventValue = 0;
        if (CPane* window = GetWindow()) PostEvent(window, 251, 0);
        return 1;
    default: return CResField::DoCommand(command);
    }
}

void CBlobField::UpdateMenus() {
    if (!gMenuBar) return;
    if (codec_ != kCodecNone) {
        gMenuBar->EnableItem(kCmdCopyPicture);
        if (IsEditable()) {
            gMenuBar->EnableItem(kCmdClear);
            gMenuBar->EnableItem(kCmdCutPicture);
        }
        gMenuBar->EnableItem(kCmdSavePicture);
        gMenuBar->EnableItem(kCmdSavePictureAs);
    }
    if (IsEditable()) {
        gMenuBar->EnableItem(kCmdInsertPicture);
        if (gBlobClipboard.hasPicture && gBlobClipboard.hasPicture()) {
            gMenuBar->EnableItem(kCmdPastePicture);
            gMenuBar->EnableItem(kCmdPasteSpecial);
        }
    }
}

void InstallBlobFieldFactories() {
    InstallFrameworkClassFactory(36, "CBlobField", &MakeBlob);
    InstallFrameworkClassFactory(34, "CPictField", &MakeBlob);
}

// Blob fields: the resource reference, the picture's bytes and loading, fitting and cropping the
// picture, drawing it, the thumbnail, commands and menus. The blob's record format is in
// blob_record.cpp, the picture's viewer window in blob_viewer.cpp, pictures to and from files, the
// clipboard and drags in blob_transfer.cpp.
#include "fields/blob_field.h"
#include "fields/blob_record.h"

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
// Holds a picture either as its own bytes in hData_ or as a resource type and id, and keeps two
// decoded forms of it: picture_ in full and display_ fitted to the field. New data comes in
// through SetPictureData or one of its two variants, which drop the old state and call LoadPicture
// to decode and fit; Draw then uses display_, or picture_ when no fitted image was needed. The
// bytes may also be pending in laterBytes_, so code that needs hData_ calls MakeLaterBytes first.
// This table ties the stored properties to the members, with id 28 for the bytes.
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

constexpr FourCC kPictType = MakeFourCC('P', 'I', 'C', 'T');
constexpr FourCC kJpegType = MakeFourCC('J', 'P', 'E', 'G');
// Each hook may be unset, so the code tests it before the call.
BlobPictureHooks gPictureHooks;
// MakeThumbnail stores the thumbnail under this id and GetThumbnailBytes looks it up by the same
// one, so the two must agree.
constexpr int16_t kThumbnailId = 32765;
constexpr int kQuality = 50;
constexpr uint32_t kAttrInContent = 0x8000;
constexpr int32_t kCmdClear = 21;

// Copies the bytes out, so the caller may free or replace the handle afterwards. On false, for an
// empty handle or a failed lock, the output is left empty.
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

}  // namespace

using blobrecord::BE32;
using blobrecord::PutBE32;

// ---------------------------------------------------------------------------------------------
// Properties and data

CBlobField::~CBlobField() { FreeData(); }

const PropertyTableEntry* CBlobField::GetPropertyTable() const { return kBlobTable; }
bool CBlobField::IsClass(int32_t classId) const { return classId == 36 || CResField::IsClass(classId); }

// Pending bytes are dropped without being made, so a caller that still needs them must call
// MakeLaterBytes first.
void CBlobField::FreeData() {
    if (hData_) FreeHandle(&hData_);
    hData_ = 0;
    laterBytes_ = nullptr;
}

// Turns pending bytes into hData_, at most once per picture, and does nothing when none are
// pending.
void CBlobField::MakeLaterBytes() {
    if (!laterBytes_) return;
    // The function is moved out and the member cleared before the call, so a call back into the
    // field while the bytes are being made doesn't start making them again.
    const std::function<MemHandle()> make = std::move(laterBytes_);
    laterBytes_ = nullptr;
    hData_ = make();
}

StatusCode CBlobField::SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) {
    // Pending bytes are settled before the handle is set; left pending, they would later overwrite
    // the handle set here.
    if (id == 28) MakeLaterBytes();
    return CResField::SetProperty(id, data, length, sourceType);
}

StatusCode CBlobField::GetProperty(int32_t id, void* destination, int32_t* inOutLength, int32_t destinationType) {
    if (id == 28) MakeLaterBytes();
    return CResField::GetProperty(id, destination, inOutLength, destinationType);
}

StatusCode CBlobField::WriteProperties(CPropListStream* stream) {
    // The base class must find the picture's bytes in hData_, not still pending.
    MakeLaterBytes();
    return CResField::WriteProperties(stream);
}

// Loads the picture once moreFollows is 0. Own bytes win over a reference; a reference with no
// type or with type PICT goes through SetValue, and one with another type is packed into the
// eight-byte form that SetPictureData takes.
StatusCode CBlobField::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    StatusCode st = CResField::AttachToOwner(owner, moreFollows);
    if (moreFollows != 0) return st;
    if (hData_) {
        LoadPicture(false);
    } else if (resType_ == 0 || static_cast<FourCC>(resType_) == kPictType) {
        // The id is kept in a local because the member is cleared before SetValue sets it again.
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

// Replaces the picture and returns the length taken, or -1. A length of 0 leaves the field without
// a picture. When only the decoding fails, the result is -1 but the new bytes or reference stay in
// place.
StatusCode CBlobField::SetPictureData(const void* bytes, int32_t length) {
    if (length < 0 || (length > 0 && !bytes)) return -1;
    Invalidate(7);
    // The old handle is freed before the new bytes are copied, so bytes must not point into this
    // field's own hData_.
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
        // The id is kept in 16 bits: the last four bytes 00 00 00 80 give 128, and FF FF FF FF
        // give -1.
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

// Takes a picture that is already decoded and puts off making its bytes until something asks for
// them. The pixels must number exactly width times height, and a codec must be named; otherwise -1
// comes back and the old picture stays.
StatusCode CBlobField::SetPictureWithLaterBytes(int codec, DecodedImage decoded, std::function<MemHandle()> makeBytes) {
    if (codec == kCodecNone || !makeBytes || decoded.empty() ||
        decoded.pixels.size() != static_cast<size_t>(decoded.width) * decoded.height)
        return -1;
    // As SetPictureData with the picture's bytes, which would decode to these pixels.
    Invalidate(7);
    // Has to come before laterBytes_ is set below, since it clears that member too.
    FreeData();
    display_ = DecodedImage();
    resourceId_ = 0;
    resType_ = 0;
    hasValue_ = true;
    iconLookedUp_ = false;
    laterBytes_ = std::move(makeBytes);
    codec_ = codec;
    picture_ = std::move(decoded);
    // Codec, pixels and pending bytes are all in place by now, which makes LoadPicture skip the
    // decoding and only fit the picture.
    if (LoadPicture(false) != 0) return -1;
    ShowInViewer();
    return 0;
}

// Spares the decoding when the caller already has the pixels: they wait in handed_ until
// LoadPicture, called by SetPictureData, picks them up. Eight bytes or fewer never take this way,
// as eight bytes are a reference.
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
    // Pixels that weren't picked up are dropped here, or a later LoadPicture would show them for
    // other bytes.
    handed_ = DecodedImage();
    return st;
}

// Copies at most capacity bytes and returns the number copied, so a short buffer gets the start of
// the picture. Without own bytes it gives the eight-byte reference, but only if all of it fits.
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
        // The id is widened with its sign, so -2 is written as FF FF FF FE and SetPictureData
        // reads -2 back.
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

// SetPictureData returns a length on success, which is turned into the plain status 0 here.
StatusCode CBlobField::QueueData(int32_t, const void* bytes, int32_t length) {
    return SetPictureData(bytes, length) < 0 ? -1 : 0;
}

// A value other than 0 is the id of a PICT resource and is set as an eight-byte reference; 0
// empties the field.
StatusCode CBlobField::SetValue(int32_t value) {
    if (value != 0) {
        uint8_t reference[8];
        PutBE32(reference, kPictType);
        PutBE32(reference + 4, static_cast<uint32_t>(value));
        if (SetPictureData(reference, 8) < 0) return 0;
    } else {
        // Cleared here because ClearPicture leaves the reference as it is.
        resourceId_ = 0;
        resType_ = 0;
        ClearPicture();
    }
    return CResField::SetValue(value);
}

void CBlobField::GetValueProperty(int32_t* id, int32_t* type) {
    // Pending bytes count as a value too, and GetProperty makes them when id 28 is then read.
    if (hData_ || laterBytes_) {
        if (id) *id = 28;
        if (type) *type = propHandle;
        return;
    }
    CResField::GetValueProperty(id, type);
}

// Answers from the field's present bounds, not the picture's size: a field 100 wide with
// extraWidth 4 gives a rect 104 wide.
bool CBlobField::GetBestSize(RECT* rect, int extraWidth, int extraHeight) {
    if (!rect) return false;
    rect->right = rect->left + (bounds_.right - bounds_.left) + extraWidth;
    rect->bottom = rect->top + (bounds_.bottom - bounds_.top) + extraHeight;
    return true;
}

void CBlobField::SetBounds(const RECT& rect) {
    if (std::memcmp(&rect, &bounds_, sizeof rect) == 0) return;
    CResField::SetBounds(rect);
    // display_ was made for the old size, so the picture is loaded and fitted again.
    if (codec_ != kCodecNone || hData_ || resType_) LoadPicture(false);
}

// ---------------------------------------------------------------------------------------------
// Picture bytes and loading

bool CBlobField::SourceBytes(std::vector<uint8_t>* out) {
    out->clear();
    MakeLaterBytes();
    if (hData_) return HandleBytes(hData_, out);
    if (resType_ == 0 && resourceId_ == 0) return false;
    // A reference without a type stands for a PICT resource.
    const FourCC type = resType_ ? static_cast<FourCC>(resType_) : kPictType;
    MemHandle h = GetResource(type, resourceId_);
    if (!h) return false;
    const bool ok = HandleBytes(h, out);
    // The bytes have been copied by now, so the resource can go back whether or not the copy
    // succeeded.
    ReleaseChainResource(&h);
    return ok;
}

// Gives the picture alone, without the header before it or the thumbnail after it.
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

// Decodes the picture unless its pixels are already known, then makes display_ for the present
// rect. With rebuild set, a picture that had to be shrunk also replaces the stored bytes. Returns
// 0 on success, also when the rect is empty and nothing is fitted, and 6001 when there are no
// usable bytes.
StatusCode CBlobField::LoadPicture(bool rebuild) {
    display_ = DecodedImage();
    StatusCode st = 0;
    // Puts the arrow cursor back on whichever return is taken, but only if the wait cursor was
    // shown.
    struct Arrow {
        bool waiting = false;
        ~Arrow() {
            if (waiting) SetCursorById(kCursorArrow);
        }
    } arrow;
    // Pixels from SetDecodedPictureData belong to the bytes in hData_ and are used once.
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
    // Cropping never asks for more than the picture has: 120 x 600 in a field of 200 x 300 asks
    // for 120 x 300.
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
            // The old header is kept with its type and picture size brought up to date. The
            // thumbnail size becomes 0 because the thumbnail isn't copied. Data without a header
            // stays without one.
            if (layout.valid && layout.hasHeader) {
                blob.assign(all.begin(), all.begin() + layout.headerSize);
                PutBE32(&blob[16], ImageFormatToDataType(codec_));
                PutBE32(&blob[58], static_cast<uint32_t>(encoded.size()));
                PutBE32(&blob[62], 0);
            }
            blob.insert(blob.end(), encoded.begin(), encoded.end());
            MemHandle fresh = 0;
            // The old bytes go only after the new handle exists, so a failure here leaves the
            // stored picture as it was.
            if (HandleFromBytes(blob.data(), &fresh, static_cast<uint32_t>(blob.size())) == 0) {
                FreeData();
                hData_ = fresh;
                // The shrunk image is now the full picture and fits the rect, so no separate
                // display image is needed.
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
                // The rect shrinks to the cropped image: a field 200 wide with an image 120 wide
                // draws into the left 120 only.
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
// Commands

void SetBlobPictureHooks(const BlobPictureHooks& hooks) { gPictureHooks = hooks; }
const BlobPictureHooks& GetBlobPictureHooks() { return gPictureHooks; }

namespace {
PictureEditorHook gPictureEditor = nullptr;
}
void SetPictureEditorHook(PictureEditorHook hook) { gPictureEditor = hook; }

// Gives an editor only when a hook is installed and the field's form is in state 2; otherwise
// null.
CInputPane* CBlobField::CreateEditor() {
    auto* form = dynamic_cast<CForm*>(GetForm());
    if (!gPictureEditor || !form || form->GetFormState() != 2) return nullptr;
    return gPictureEditor(this);
}

int CBlobField::EndEdit(CInputPane*) { return 1; }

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
    // The handle's length is a 32-bit number, so a larger total can't be stored.
    if (all.size() + image.size() > UINT32_MAX) return 6001;
    all.insert(all.end(), image.begin(), image.end());
    const uint32_t t = uint32_t(image.size());
    // Writes the thumbnail's size at bytes 62 to 65, highest byte first: 0x1234 becomes 00 00 12
    // 34.
    for (int i = 0; i < 4; ++i) all[62 + i] = uint8_t(t >> (24 - 8 * i));
    // header fields are big-endian: the data size stays
    MemHandle made = 0;
    if (HandleFromBytes(all.data(), &made, uint32_t(all.size())) != 0) return 6001;
    FreeHandle(&hData_);
    hData_ = made;
    return 0;
}

void CBlobField::Click(int x, int y) {
    // Without a picture there is nothing to drag, so the press goes straight to the base class as
    // a click.
    if (codec_ != kCodecNone && WaitMouseMoved()) {
        DragPicture();
        return;
    }
    CResField::Click(x, y);
}

// Returns 1 for each picture command, even when the field isn't editable or has no picture and
// nothing happens; other commands go to the base class.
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
        // The picture is cleared only after the copy succeeded, so a failed copy doesn't lose it.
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

// Only enables items. Copying and saving need just a picture, clearing and cutting also an
// editable field, and inserting an editable field alone.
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
        // The hook may be missing, in which case pasting isn't offered.
        if (GetBlobClipboardHooks().hasPicture && GetBlobClipboardHooks().hasPicture()) {
            gMenuBar->EnableItem(kCmdPastePicture);
            gMenuBar->EnableItem(kCmdPasteSpecial);
        }
    }
}

// Both class ids create the same class, so a stored CPictField becomes a blob field; a resource id
// without a type is then read as a PICT reference.
void InstallBlobFieldFactories() {
    InstallFrameworkClassFactory(36, "CBlobField", &MakeBlob);
    InstallFrameworkClassFactory(34, "CPictField", &MakeBlob);
}

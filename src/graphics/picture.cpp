// CPicture, the process-wide picture list, CPictureViewPane and the picture's viewer window.
#include "graphics/picture.h"

#include <cstring>
#include <vector>

#include "files/filetypes.h"
#include "graphics/bitmap_to_pict.h"
#include "graphics/image_cache.h"
#include "graphics/image_dispatch.h"
#include "graphics/image_viewer.h"
#include "runtime/pstring.h"
#include "runtime/services/address_utils.h"
#include "windows/command_handler.h"
#include "windows/menu_state.h"
#include "windows/wind.h"
#include "windows/window_utils.h"

namespace {

// Keeps a picture's source bytes and makes a drawable image from them late: the setters record a
// type and a source, MakeImage turns them into image_, and drawing and measuring go through
// MakeImage first, so an image dropped by FreeData comes back on the next use. Resource bytes may
// be dropped along with the image because they can be read again, while bytes handed in by a
// caller stay. Pictures are linked from gFirstPicture. A picture knows its viewer window and that
// window's pane knows the picture, so whichever goes first has to clear the other's pointer.
CPicture* gFirstPicture = nullptr;

constexpr FourCC kPICT = MakeFourCC('P', 'I', 'C', 'T');
constexpr FourCC kBMPf = MakeFourCC('B', 'M', 'P', 'f');
constexpr FourCC kBMPp = MakeFourCC('B', 'M', 'P', 'p');
constexpr FourCC kBMP = MakeFourCC('B', 'M', 'P', ' ');
constexpr int16_t kViewerView = 101;
constexpr int32_t kCmdClose = 4, kCmdCopy = 19, kCmdSelectAll = 9;

bool IsBitmapCode(FourCC code) { return code == kBMP || code == kBMPf || code == kBMPp; }

// A copy of `source` into *handle: its bytes replaced when it is non-zero, else a new handle.
bool CopyInto(MemHandle source, MemHandle* handle) {
    if (!source || !handle) return false;
    if (!*handle) {
        *handle = CloneHandle(source);
        return *handle != 0;
    }
    const uint32_t n = GetHandleLength(source);
    HandleLock lock(source);
    // An empty source may have nothing to lock, so a null lock is a failure only when there are
    // bytes to copy.
    if (n && !lock) return false;
    return SetHandleBytes(lock.data(), *handle, n) == 0;
}

}  // namespace

CPicture* FirstPicture() { return gFirstPicture; }

void FreeAllPictureData() {
    // FreeData leaves the links alone, so Next() is still valid after it.
    for (CPicture* p = gFirstPicture; p; p = p->Next()) p->FreeData();
}

CPicture::CPicture() {
    // New pictures go in at the head, so the list runs from newest to oldest.
    next_ = gFirstPicture;
    if (next_) next_->previous_ = this;
    gFirstPicture = this;
}

CPicture::~CPicture() {
    if (viewer_ && IsWindowAlive(viewer_)) {
        // the pane must not reach this picture while the close waits in the queue
        if (auto* pane = dynamic_cast<CPictureViewPane*>(viewer_->FirstPane())) pane->SetPicture(nullptr, RECT{}, nullptr);
        PostEvent(viewer_, kCmdClose, 0);
    }
    viewer_ = nullptr;
    Clear();
    // The head has no previous_, so removing it moves gFirstPicture on instead.
    if (previous_) previous_->next_ = next_;
    else gFirstPicture = next_;
    if (next_) next_->previous_ = previous_;
}

// Empties the content but keeps the list links and viewer_, so an open viewer stays tied to a
// picture whose data is being replaced.
void CPicture::Clear() {
    delete image_;
    image_ = nullptr;
    FreeHandle(&data_);
    type_ = 0;
    name_.clear();
    dataType_ = 0;
    resourceId_ = 0;
    resourceType_ = 0;
}

void CPicture::FreeData() {
    // MakeImage sets busy_ while it decodes from the locked data_; freeing then would take the
    // bytes away from under the decoder.
    if (busy_) return;
    delete image_;
    image_ = nullptr;
    if (resourceType_) FreeHandle(&data_);
}

// Reads at most once while data_ is held. A failed or empty read leaves data_ at 0, which
// MakeImage reports as 6001.
void CPicture::LoadResourceData() {
    if (data_ || !resourceType_) return;
    std::vector<uint8_t> bytes;
    if (!ReadImageResource(resourceType_, resourceId_, name_, &bytes) || bytes.empty()) return;
    HandleFromBytes(bytes.data(), &data_, uint32_t(bytes.size()));
}

int32_t CPicture::GetData(MemHandle* handle) {
    LoadResourceData();
    if (!data_ || !handle) return 0;
    return CopyInto(data_, handle) ? 1 : 0;
}

int32_t CPicture::GetDataIfBMP(MemHandle* handle) {
    // Data type 10 is the one MakeImage treats as kBMPf. A result of 0 sends GetAsBMP on to write
    // a BMP from the image.
    if (type_ == kBMPp || type_ == kBMPf || dataType_ == 10 || resourceType_ == kBMPp || resourceType_ == kBMP)
        return GetData(handle);
    return 0;
}

int32_t CPicture::GetDataIfType(MemHandle* handle, int32_t dataType) {
    const FourCC code = qnimg::DataTypeCode(dataType);
    // Unset fields are 0, so the non-zero tests keep a code or data type of 0 from matching an
    // empty field.
    if ((type_ && code == type_) || (resourceType_ && code == resourceType_) || (dataType_ && dataType == dataType_))
        return GetData(handle);
    return 0;
}

int32_t CPicture::SetName(const char* name) {
    if (!name) return -1;
    name_ = name;
    return 0;
}

// Expects Clear to have run: data_ is overwritten without being freed, and a leftover image_ would
// let MakeImage succeed without looking at the new bytes.
int32_t CPicture::TakeData(MemHandle* handle) {
    if (!handle || !*handle) {
        Clear();
        return 6001;
    }
    data_ = *handle;
    const int32_t st = MakeImage();
    if (st != 0) {
        data_ = 0;  // not taken: the caller frees it
        Clear();
        return st;
    }
    *handle = 0;
    return 0;
}

int32_t CPicture::SetData(MemHandle* handle, FourCC type, const char* name) {
    Clear();
    type_ = type;
    if (name) name_ = name;
    // A Pascal string holds at most 255 characters. With a longer name the type stays 0 and
    // MakeImage leaves the recognising to MakeDeviceImage.
    if (type_ == 0 && !name_.empty() && name_.size() <= 255) {
        Str255 pname;
        StringToPStr(name_, pname);
        FourCC creator = 0, fileType = 0;
        if (GetFileTypeForName(pname, &fileType, &creator)) type_ = fileType;
    }
    return TakeData(handle);
}

int32_t CPicture::SetDataWithDataType(MemHandle* handle, int32_t dataType) {
    Clear();
    dataType_ = dataType;
    return TakeData(handle);
}

int32_t CPicture::SetDataFromBytes(const void* bytes, uint32_t length, FourCC type, const char* name) {
    MemHandle h = 0;
    if (!bytes || HandleFromBytes(bytes, &h, length) != 0) return -1;
    const int32_t st = SetData(&h, type, name);
    // SetData zeroes h when it takes the data, so this frees the copy only if the picture refused
    // it.
    FreeHandle(&h);
    return st;
}

int32_t CPicture::SetDataFromBytesWithDataType(const void* bytes, uint32_t length, int32_t dataType) {
    MemHandle h = 0;
    if (!bytes || HandleFromBytes(bytes, &h, length) != 0) return -1;
    const int32_t st = SetDataWithDataType(&h, dataType);
    FreeHandle(&h);
    return st;
}

int32_t CPicture::SetResource(int16_t id, FourCC resourceType) {
    Clear();
    resourceId_ = id;
    resourceType_ = resourceType;
    // The image is made at once, so a resource that cannot be read or decoded fails here and
    // leaves the picture empty, rather than failing at the first drawing.
    const int32_t st = MakeImage();
    if (st != 0) Clear();
    return st;
}

int32_t CPicture::SetNamedResource(const char* name, FourCC resourceType) {
    if (!name || !*name) return -1;
    Clear();
    name_ = name;
    resourceType_ = resourceType;
    const int32_t st = MakeImage();
    if (st != 0) Clear();
    return st;
}

int32_t CPicture::MakeImage() {
    if (image_) return 0;
    if (!data_ && !resourceType_) return 6001;
    LoadResourceData();
    if (!data_) return 6001;
    // The explicit type wins, then the data type (7 gives PICT, 10 gives BMPf), then the resource
    // type. Another data type, say 3, leaves kind at 0 even for a resource, so both direct
    // branches are skipped and the bytes go to MakeDeviceImage.
    FourCC kind = type_;
    if (!kind && dataType_) kind = dataType_ == 7 ? kPICT : dataType_ == 10 ? kBMPf : 0;
    if (!kind && !dataType_) kind = resourceType_;
    if (IsBitmapCode(kind)) {
        auto* image = new CBitmapDataImage();
        if (LoadBitmapData(image, data_) == 0) image_ = image;
        else delete image;
    } else if (kind == kPICT) {
        const uint32_t length = GetHandleLength(data_);
        bool behind = false;
        // A PICT file carries a 512-byte header before the picture. The place behind it is tested
        // only when the data does not already start as a PICT and is long enough to have something
        // there.
        if (!IsPICTHandle(data_) && length > 512) {
            HandleLock lock(data_);
            behind = lock && IsPICTData(lock.as<uint8_t>() + 512, length - 512);
        }
        // The header is cut from data_ itself, so GetData hands out the bare PICT from now on. The
        // lock above has ended with its block before the handle changes size.
        if (behind) DeleteHandleBytes(data_, 0, 512);
        if (IsPICTHandle(data_)) {
            auto* image = new CPictImage();
            if (RenderPICTHandle(image, data_) == 0) image_ = image;
            else delete image;
        }
    }
    // Also reached when the BMP or PICT branch failed, so bytes with a wrong type get a second try
    // by MakeDeviceImage.
    if (!image_ && data_) {
        const uint32_t length = GetHandleLength(data_);
        MemHandle held = data_;  // kept while busy: the retries may free other pictures' data
        HandleLock lock(held);
        if (lock && length) {
            busy_ = 1;
            int32_t dataType = 0;
            image_ = MakeDeviceImage(lock.as<uint8_t>(), length, type_, name_.empty() ? nullptr : name_.c_str(),
                                     &dataType, nullptr, 0);
            // The recognised type is remembered, so GetDataIfType can later match it and hand out
            // the original bytes without encoding.
            if (dataType && dataType != dataType_) dataType_ = dataType;
            busy_ = 0;
        }
    }
    return image_ ? 0 : 6001;
}

void CPicture::GetBounds(RECT* out) {
    if (!out) return;
    *out = RECT{0, 0, 0, 0};
    if (MakeImage() == 0) *out = image_->GetBounds();
}

int32_t CPicture::Draw(const RECT& clip, const RECT* dest, int32_t flags) {
    if (const int32_t st = MakeImage(); st != 0) return st;
    image_->Draw(clip, dest, flags);
    return 0;
}

int32_t CPicture::DrawClipped(const RECT& rect, bool erase, const RECT* dest) {
    if (const int32_t st = MakeImage(); st != 0) return st;
    image_->DrawClipped(rect, erase, dest);
    return 0;
}

int32_t CPicture::DrawScaled(const RECT& clip, const RECT& dest, bool selected) {
    if (const int32_t st = MakeImage(); st != 0) return st;
    image_->DrawScaled(clip, dest, selected);
    return 0;
}

int32_t CPicture::DrawTiled(const RECT& rect, const RECT& origin) {
    if (const int32_t st = MakeImage(); st != 0) return st;
    image_->DrawTiled(rect, origin);
    return 0;
}

bool CPicture::HitTest(int32_t x, int32_t y, const RECT& rect) {
    return MakeImage() == 0 && image_->HitTest(x, y, rect);
}

void CPicture::BeginDrawInto() {
    if (MakeImage() == 0) image_->BeginDrawInto();
}

void CPicture::EndDrawInto() {
    // Makes no image, unlike BeginDrawInto: a fresh one would have no drawing to end.
    if (image_) image_->EndDrawInto();
}

int32_t CPicture::GetAsPICT(MemHandle* handle) {
    // Bytes that are already PICT (data type 7) are copied as they are; otherwise the image is
    // written out as one.
    if (GetDataIfType(handle, 7)) return 0;
    if (MakeImage() != 0) return -1;
    return image_->AppendAsPICT(handle);
}

int32_t CPicture::GetAsBMP(MemHandle* handle) {
    if (GetDataIfBMP(handle)) return 0;
    if (MakeImage() != 0) return -1;
    return image_->WriteBMP(handle);
}

int32_t CPicture::GetAsDataType(MemHandle* handle, int32_t dataType) {
    const int32_t format = qnimg::DataTypeToImageFormat(dataType);
    if (!handle || format <= 0) return -1;
    if (GetDataIfType(handle, dataType)) return 0;
    // The old bytes go before the image is made, so a handle passed in does not keep its former
    // contents if a later step fails.
    if (*handle) SetHandleLength(*handle, 0);
    if (MakeImage() != 0) return 6001;
    CDIBitmap* dib = image_->ToDIBitmap();
    if (!dib) return 6001;
    if (dib->kind == kDIBRGBA) dib->ReduceToPalette();
    MemHandle encoded = 0;
    int32_t st = qnimg::EncodeImage(dib, &encoded, format, 0);
    delete dib;
    if (st == 0 && !encoded) st = 6001;
    if (st == 0) {
        // A handle passed in stays the same handle and gets the bytes. With 0 the encoded handle
        // itself goes to the caller, and clearing `encoded` keeps the FreeHandle below from
        // freeing it.
        if (*handle) {
            st = CopyInto(encoded, handle) ? 0 : 6001;
        } else {
            *handle = encoded;
            encoded = 0;
        }
    }
    FreeHandle(&encoded);
    return st;
}

int32_t CPicture::CallReserved9() {
    if (const int32_t st = MakeImage(); st != 0) return st;
    return image_->Reserved9();
}

int32_t CPicture::ShowViewer() {
    if (viewer_) {
        if (IsWindowAlive(viewer_)) {
            viewer_->BringToFront();
            return 0;
        }
        viewer_ = nullptr;
    }
    RECT bounds{};
    GetBounds(&bounds);
    auto* wind = new CWind();
    if (const int st = wind->CreateFromWindResource(&bounds, kViewerView, nullptr); st != 0) {
        wind->Dispose();
        return st;
    }
    RECT content{};
    wind->GetLocalClientRect(&content);
    auto* pane = new CPictureViewPane();
    if (const int32_t st = pane->SetPicture(this, content, wind); st != 0) {
        // The pane's destructor calls ForgetViewer on this picture, which does no harm here
        // because viewer_ is set only once everything has succeeded.
        delete pane;
        wind->Dispose();
        return st;
    }
    Str255 title;
    StringToPStr(name_.substr(0, 255), title);
    wind->SetTitle(title);
    wind->Zoom(3);
    wind->Show();
    viewer_ = wind;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The view pane

CPictureViewPane::~CPictureViewPane() {
    // Only a borrowed picture has to forget the viewer; an owned one is deleted on the next line.
    if (picture_ && picture_ != owned_) picture_->ForgetViewer();
    delete owned_;
}

void CPictureViewPane::TakePicture(CPicture* picture) {
    if (picture_ && picture_ != owned_) picture_->ForgetViewer();
    // Passing the picture the pane already owns must not delete it.
    if (owned_ != picture) delete owned_;
    owned_ = picture;
    picture_ = picture;
}

int32_t CPictureViewPane::SetPicture(CPicture* picture, const RECT& rect, CView* parent) {
    picture_ = picture;
    // Without a parent just the pointer changes, which is how ~CPicture detaches the pane.
    if (!parent) return 0;
    return Create(0, &rect, parent, parent);
}

void CPictureViewPane::UpdateMenus() {
    if (gMenuBar) {
        if (GetFrameworkFlag1()) gMenuBar->EnableItem(kCmdCopy);
        if (GetFrameworkFlag2()) gMenuBar->EnableItem(kCmdSelectAll);
    }
    CPane::UpdateMenus();
}

int CPictureViewPane::DoCommand(int32_t command) {
    if (command == kCmdCopy && GetFrameworkFlag1()) {
        RECT bounds{};
        GetPictureBounds(&bounds);
        CopyImageToClipboard(nullptr, bounds.right - bounds.left, bounds.bottom - bounds.top);
        return 1;
    }
    return CPane::DoCommand(command);
}

void CPictureViewPane::MouseDown(int x, int y) {
    // a left press drags out the selection that Copy then takes; the right button leaves it alone
    if (!gRightClick) TrackRubberBand(x, y);
}

void CPictureViewPane::Draw(const RECT& area) {
    if (!picture_) return;
    RECT bounds{};
    GetPictureBounds(&bounds);
    // The whole picture is drawn, whatever part of the pane was asked for.
    picture_->DrawClipped(bounds, true, nullptr);
    (void)area;
}

void CPictureViewPane::GetPictureBounds(RECT* out) {
    if (!out) return;
    if (picture_) picture_->GetBounds(out);
    else GetLocalClientRect(out);
}

void InstallPictureHooks() {
    InstallBitmapToPICT();
    SetFreeAllPictureDataHook(&FreeAllPictureData);
    SetBroadcastFreeImagesHook(&SendFreeImagesToPanes);
    InstallImageViewerHooks();
}

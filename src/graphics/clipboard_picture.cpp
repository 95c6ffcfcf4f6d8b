// Clipboard pictures for pastes: found in the paste's order, bitmaps turned into PNG or JPEG;
// the picture fields' hooks over them, and the copy of a window's drawing.
#include "graphics/clipboard_picture.h"

#include <string>
#include <vector>

#include "fields/blob_field.h"
#include "graphics/image_dispatch.h"
#include "graphics/picture_data_item.h"
#include "graphics/dibitmap.h"
#include "graphics/transfer_data.h"
#include "windows/view.h"

namespace {

const int32_t kPasteOrder[] = {qnxfer::kTypePNG, qnxfer::kTypeGIF, qnxfer::kTypeBMP, qnxfer::kTypePICT,
                               qnxfer::kTypeJPEG};
constexpr int32_t kPhotoColours = 1000;

bool ItemBytes(CHandleDataItem* item, int32_t type, std::vector<uint8_t>* out) {
    MemHandle h = AllocHandle(0);
    if (!h) return false;
    bool ok = item->GetData(0, h, type) == 0;
    if (ok) {
        const uint32_t n = GetHandleLength(h);
        out->assign(n, 0);
        if (n) {
            HandleLock lock(h);
            if (lock) std::copy(lock.as<const uint8_t>(), lock.as<const uint8_t>() + n, out->begin());
            else ok = false;
        }
    }
    FreeHandle(&h);
    return ok;
}

// A BMP or PICT as PNG or JPEG; false when it cannot be read.
bool ConvertForPaste(const std::vector<uint8_t>& bytes, int32_t type, std::vector<uint8_t>* out, int32_t* outType) {
    CDIBitmap image;
    if (qnimg::DecodeImage(bytes.data(), bytes.size(), qnimg::DataTypeToImageFormat(type), &image) != 0) return false;
    int32_t format = qnimg::kFormatPNG, quality = 0;
    if (image.kind == kDIBRGBA && image.CountColours(kPhotoColours) >= kPhotoColours) {
        format = qnimg::kFormatJPEG;
        quality = 50;
    } else if (image.kind == kDIBRGBA && image.CountColours(257) <= 256) {
        if (image.ReduceToPalette()) image.CompactPalette();
    } else if (image.kind == kDIBIndexed) {
        image.CompactPalette();
    }
    MemHandle h = 0;
    if (qnimg::EncodeImage(&image, &h, format, quality) != 0 || !h) return false;
    const uint32_t n = GetHandleLength(h);
    out->resize(n);
    {
        HandleLock lock(h);
        if (n && lock) std::copy(lock.as<const uint8_t>(), lock.as<const uint8_t>() + n, out->begin());
    }
    FreeHandle(&h);
    *outType = qnimg::ImageFormatToDataType(format);
    return true;
}

bool HasPictureHook() { return FindClipboardPicture() != 0; }

bool GetPictureHook(FourCC* code, int32_t* dataType, std::vector<uint8_t>* bytes) {
    int32_t type = 0;
    CHandleDataItem* item = GetClipboardPicture(&type);
    if (!item) return false;
    const bool ok = ItemBytes(item, type, bytes);
    delete item;
    if (!ok) return false;
    *dataType = type;
    *code = qnimg::DataTypeCode(type);
    return true;
}

// A window's drawing goes on the clipboard as a device-independent bitmap (data type 10) of its
// true-colour pixels: written from a 32-bit bitmap the writer keeps 24 bits a pixel, and the PNG
// other programs ask for is converted from it when they ask.
bool CopyWindowImageHook(const uint32_t* pixels, int width, int height) {
    CDIBitmap bitmap;
    if (!pixels || !bitmap.Create(width, height, kDIBRGBA)) return false;
    for (int y = 0; y < height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(bitmap.GetRowAddress(y));
        const uint32_t* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) row[x] = src[x] | 0xFF000000u;
    }
    bitmap.alphaBits = 0;
    MemHandle h = 0;
    if (qnimg::EncodeImage(&bitmap, &h, qnimg::kFormatBMP, 0) != 0 || !h) return false;
    // the data item holds the bitmap in its clipboard form, without the file header
    if (ConvertPictureFileHeader(h, qnxfer::kTypeBMP, false) != 0) {
        FreeHandle(&h);
        return false;
    }
    CDragItem* item = new CPictureDataItem(&h, qnxfer::kTypeBMP);
    return GetTransferData()->PutOnClipboard(item) == 0;
}

// A picture field's drawn picture goes the way of a window's drawing: what shows through its
// transparent parts is the white behind it.
bool CopyPictureHook(const DecodedImage& image) {
    if (image.empty() || image.pixels.size() != static_cast<size_t>(image.width) * image.height) return false;
    std::vector<uint32_t> shown(image.pixels.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        const uint32_t p = image.pixels[i], a = p >> 24;
        if (a == 255) {
            shown[i] = p;
            continue;
        }
        uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t c = (p >> shift) & 0xFF;
            out |= ((c * a + 255 * (255 - a) + 127) / 255) << shift;
        }
        shown[i] = out;
    }
    return CopyWindowImageHook(shown.data(), image.width, image.height);
}

}  // namespace

int32_t FindClipboardPicture() {
    CTransferData* transfer = GetTransferData();
    for (int32_t type : kPasteOrder)
        if (transfer->HasDataType(type) || transfer->HasClipboardData(type, false)) return type;
    return 0;
}

CHandleDataItem* GetClipboardPicture(int32_t* dataType) {
    const int32_t type = FindClipboardPicture();
    if (dataType) *dataType = 0;
    if (!type) return nullptr;
    CHandleDataItem* item = GetTransferData()->GetClipboardData(type);
    if (!item) return nullptr;
    if (type != qnxfer::kTypeBMP && type != qnxfer::kTypePICT) {
        if (dataType) *dataType = type;
        return item;
    }
    std::vector<uint8_t> bytes, converted;
    int32_t convertedType = 0;
    const bool ok = ItemBytes(item, type, &bytes) && ConvertForPaste(bytes, type, &converted, &convertedType);
    delete item;
    if (!ok) return nullptr;
    MemHandle h = 0;
    if (HandleFromBytes(converted.data(), &h, static_cast<uint32_t>(converted.size())) != 0) return nullptr;
    if (dataType) *dataType = convertedType;
    return new CHandleDataItem(&h, convertedType);
}

bool IsPasteFormat(int32_t dataType) {
    for (int32_t type : kPasteOrder)
        if (type == dataType) return true;
    return false;
}

void InstallClipboardPictureHooks() {
    BlobClipboardHooks hooks;
    hooks.hasPicture = &HasPictureHook;
    hooks.getPicture = &GetPictureHook;
    hooks.copyPicture = &CopyPictureHook;
    hooks.dataTypeOfCodec = &qnimg::ImageFormatToDataType;
    SetBlobClipboardHooks(hooks);
    SetWindowImageCopyHook(&CopyWindowImageHook);
}

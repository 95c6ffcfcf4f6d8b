// CImage, CImageViewerPane and the picture fields' thumbnail and viewer hooks.
#include "graphics/image_viewer.h"

#include <cstring>
#include <vector>

#include "fields/blob_field.h"
#include "graphics/bitmap_transforms.h"
#include "graphics/drawing/drawing_context.h"

namespace {

// A top-down 32-bit section holding the decoded (premultiplied) pixels.
HBITMAP SectionOf(const DecodedImage& image) {
    // The copy below reads width * height pixels, so a shorter pixel vector is refused here. The
    // product is taken in size_t so that large dimensions cannot overflow an int.
    if (image.empty() || image.pixels.size() < size_t(image.width) * size_t(image.height)) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = image.width;
    // A negative height makes the section top-down. Its rows then lie in the same order as the
    // decoded ones, and a single memcpy fills it.
    info.bmiHeader.biHeight = -image.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!b || !bits) {
        if (b) DeleteObject(b);
        return nullptr;
    }
    std::memcpy(bits, image.pixels.data(), size_t(image.width) * size_t(image.height) * 4);
    return b;
}

// Flattens the picture onto white in a temporary bitmap, has MakeScaledImage crop, scale and
// encode that into a handle, then copies the handle's bytes into the caller's vector.
bool MakeThumbnailHook(const DecodedImage& picture, int width, int height, uint32_t byteLimit, int quality,
                       std::vector<uint8_t>* jpeg) {
    if (!jpeg || picture.empty() || picture.pixels.size() < size_t(picture.width) * size_t(picture.height))
        return false;
    CDIBitmap bitmap;
    if (!bitmap.Create(picture.width, picture.height, kDIBRGBA)) return false;
    for (int y = 0; y < picture.height; ++y) {
        const uint32_t* src = &picture.pixels[size_t(y) * size_t(picture.width)];
        auto* row = reinterpret_cast<uint32_t*>(bitmap.GetRowAddress(y));
        // JPEG keeps no alpha: what is clear shows white
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t v = src[x], a = v >> 24;
            // The channels are premultiplied, so adding 255 - a to each lays the pixel over white.
            // Half-clear black 0x80000000 has a = 128, gains 0x7F7F7F and ends as 0xFF7F7F7F; a
            // fully clear 0 becomes 0xFFFFFFFF. No channel carries into the next as long as none
            // exceeds its alpha.
            row[x] = a == 255 ? v : (0xFF000000u | (v + (0xFFu - a) * 0x010101u));
        }
    }
    bitmap.alphaBits = 0;
    MemHandle out = 0;
    if (MakeScaledImage(bitmap, width, height, kScaleCentreCrop, nullptr, &out, byteLimit, quality) != 0 || !out)
        return false;
    const uint32_t n = GetHandleLength(out);
    {
        // The inner block ends the lock before FreeHandle gives the memory back.
        HandleLock lock(out);
        if (lock && n) jpeg->assign(lock.as<uint8_t>(), lock.as<uint8_t>() + n);
    }
    FreeHandle(&out);
    return !jpeg->empty();
}

CPane* NewViewerPaneHook(CView* parent, const RECT& rect, const DecodedImage& image) {
    auto* pane = new CImageViewerPane();
    if (pane->CreateIn(parent, rect) != 0) {
        delete pane;
        return nullptr;
    }
    // The pane takes the new image over and deletes it later. If the pixels could not be turned
    // into a bitmap the image is null, and the pane simply stays empty.
    pane->SetImage(ImageFromDecoded(image), true);
    return pane;
}

void SetViewerImageHook(CPane* pane, const DecodedImage& image) {
    // A pane of another class is left alone, and no image is made for it.
    if (auto* viewer = dynamic_cast<CImageViewerPane*>(pane)) viewer->SetImage(ImageFromDecoded(image), true);
}

}  // namespace

CImage::CImage(HBITMAP bitmap) : bitmap_(bitmap) {
    BITMAP bm{};
    // If the bitmap cannot be read, width and height stay 0, and EncodeAsDIB then answers 6001.
    if (bitmap_ && GetObjectA(bitmap_, sizeof bm, &bm)) {
        width_ = bm.bmWidth;
        height_ = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    }
}

CImage::~CImage() {
    if (bitmap_) DeleteObject(bitmap_);
}

int32_t CImage::EncodeAsDIB(MemHandle* handle) {
    if (!handle || !bitmap_ || width_ <= 0 || height_ <= 0) return 6001;
    // a 40-byte header and the rows bottom to top, 32 bits a pixel (no colour table)
    const uint64_t rows = uint64_t(width_) * 4 * uint64_t(height_);
    // The size is computed in 64 bits and must fit a signed 32-bit length, header included. At 4
    // bytes a pixel each row already ends on a 4-byte boundary, so no padding is counted.
    if (rows + 40 > 0x7FFFFFFF) return 6001;
    std::vector<uint8_t> dib(size_t(40 + rows), 0);
    auto* info = reinterpret_cast<BITMAPINFO*>(dib.data());
    info->bmiHeader.biSize = 40;
    info->bmiHeader.biWidth = width_;
    // The positive height makes GetDIBits deliver the rows bottom to top.
    info->bmiHeader.biHeight = height_;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 32;
    info->bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    const int got = dc ? GetDIBits(dc, bitmap_, 0, UINT(height_), dib.data() + 40, info, DIB_RGB_COLORS) : 0;
    if (dc) DeleteDC(dc);
    // GetDIBits returns the number of rows copied. Anything short of the full height fails here,
    // before the caller's handle is touched.
    if (got != height_) return 6001;
    info->bmiHeader.biSizeImage = uint32_t(rows);
    if (!*handle) return HandleFromBytes(dib.data(), handle, uint32_t(dib.size())) == 0 ? 0 : 6001;
    return SetHandleBytes(dib.data(), *handle, uint32_t(dib.size())) == 0 ? 0 : 6001;
}

void CImage::Draw(const RECT& dest) {
    HDC dc = GetCurrentDrawingContext();
    if (!dc || !bitmap_) return;
    HDC mem = CreateCompatibleDC(dc);
    if (!mem) return;
    HGDIOBJ old = SelectObject(mem, bitmap_);
    StretchBlt(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, mem, 0, 0, width_, height_,
               SRCCOPY);
    // The bitmap has to leave the memory context before the destructor can delete it, since GDI
    // does not delete a bitmap that is still selected.
    SelectObject(mem, old);
    DeleteDC(mem);
}

CImage* ImageFromDecoded(const DecodedImage& image) {
    HBITMAP b = SectionOf(image);
    return b ? new CImage(b) : nullptr;
}

CImageViewerPane::~CImageViewerPane() { Release(); }

void CImageViewerPane::Release() {
    // An image set without takeOver belongs to the caller and is only forgotten here.
    if (owned_) delete image_;
    image_ = nullptr;
    owned_ = false;
}

int32_t CImageViewerPane::CreateIn(CView* parent, const RECT& rect) {
    // scroll bars both ways, shown when the picture is larger than the pane
    return CreateWithFlags(0, 0x7000 | 0x1000 | 0x2000, &rect, parent, parent);
}

void CImageViewerPane::SetImage(CImage* image, bool takeOver) {
    // Setting the same image again must not delete it; only the ownership flag changes then.
    if (image != image_) Release();
    image_ = image;
    owned_ = image && takeOver;
    // the scroll bars follow the picture; the pane keeps its place and size in the window
    if (GetHWND()) AdjustScrollBars();
    Invalidate();
}

void CImageViewerPane::GetContentRect(RECT* rect) {
    if (!rect) return;
    *rect = RECT{0, 0, image_ ? image_->Width() : 0, image_ ? image_->Height() : 0};
}

void CImageViewerPane::Draw(const RECT&) {
    if (!image_) return;
    image_->Draw(RECT{0, 0, image_->Width(), image_->Height()});
}

void InstallImageViewerHooks() {
    // The three hooks belong together: setViewerImage acts only on the kind of pane that
    // newViewerPane makes.
    BlobPictureHooks hooks;
    hooks.makeThumbnail = &MakeThumbnailHook;
    hooks.newViewerPane = &NewViewerPaneHook;
    hooks.setViewerImage = &SetViewerImageHook;
    SetBlobPictureHooks(hooks);
}

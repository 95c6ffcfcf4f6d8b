// The picture data item, the PICT and BMP data forms and the DIB operations.
#include "graphics/picture_data_item.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "graphics/bitmap_to_pict.h"
#include "graphics/codecs/bmp_pcx.h"
#include "graphics/drawing/app_palette.h"
#include "graphics/image_cache.h"
#include "graphics/picture.h"

namespace {

// Turns picture data into the forms a transfer or a file needs: PICT and BMP bytes with or without
// their file header, BMP to PICT and back, and a bitmap as a DIB whose colours can be renumbered.
// The data item serves either a handle of bytes or an image it owns; it makes the requested form
// as a temporary copy and then writes that into the caller's handle. For the DIB steps,
// CountUsedColours has to run before CopyRowsFlipped and BuildColorSpecTable on indexed pixels,
// since it fills the two index maps they read.
constexpr uint32_t kPICTFileHeader = 512;
constexpr uint32_t kBMPFileHeader = 14;

// Writes byte by byte, low byte first, so the result depends on neither the alignment of p nor the
// machine's byte order.
void PutLE16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void PutLE32(uint8_t* p, uint32_t v) {
    PutLE16(p, v & 0xFFFF);
    PutLE16(p + 2, v >> 16);
}

// Moves the handle's bytes up by `count` and zeroes the room made.
bool InsertZeroes(MemHandle handle, uint32_t count) {
    const uint32_t length = GetHandleLength(handle);
    // Summed in 64 bits, as a 32-bit sum could wrap and shrink the handle instead.
    if (uint64_t(length) + count > UINT32_MAX) return false;
    if (ResizeHandle(handle, length + count) != 0) return false;
    // Locked only after the resize, which may move the block.
    HandleLock lock(handle);
    if (!lock) return false;
    uint8_t* p = lock.as<uint8_t>();
    // Source and destination overlap whenever length exceeds count, hence memmove. The zeroing
    // must follow it, or the first bytes would be lost.
    std::memmove(p + count, p, length);
    std::memset(p, 0, count);
    return true;
}

// Works in place and leaves data alone that already has the wanted form. `bare` means a PICT at
// offset 0, `behind` one at offset 512; with neither, the result is -1. A bare PICT of 700 bytes
// becomes 1212 bytes with toFile, and 700 again without it.
int32_t ConvertPICT(MemHandle handle, bool toFile) {
    const uint32_t length = GetHandleLength(handle);
    bool bare = IsPICTHandle(handle), behind = false;
    if (!bare && length > kPICTFileHeader) {
        HandleLock lock(handle);
        if (!lock) return -1;
        behind = IsPICTData(lock.as<uint8_t>() + kPICTFileHeader, length - kPICTFileHeader);
    }
    if (toFile) {
        if (behind) return 0;
        if (!bare) return -1;
        return InsertZeroes(handle, kPICTFileHeader) ? 0 : -1;
    }
    if (bare) return 0;
    if (!behind) return -1;
    return DeleteHandleBytes(handle, 0, int32_t(kPICTFileHeader)) == 0 ? 0 : -1;
}

// Data starting with "BM" counts as having the 14-byte file header. Adding that header needs the
// offset of the pixels, so the bare DIB is parsed first; removing it just cuts 14 bytes without
// looking at the rest.
int32_t ConvertBMP(MemHandle handle, bool toFile) {
    const uint32_t length = GetHandleLength(handle);
    bool file = false;
    qnimg::BMPHeaderView view;
    uint64_t bitsAt = 0;
    {
        HandleLock lock(handle);
        if (length && !lock) return -1;
        const uint8_t* p = lock.as<uint8_t>();
        file = length >= 2 && p[0] == 'B' && p[1] == 'M';
        if (!file && toFile) {
            // the parser checks that the colour table and the rows lie inside the data
            if (qnimg::ParseBMPHeader(&view, p, length) != 0) return -1;
            // Kept as an offset, because view.pixelData points into the block, which may move once
            // the lock ends and the handle grows.
            bitsAt = uint64_t(view.pixelData - p);
        }
    }
    if (!toFile) {
        if (!file) return 0;
        if (length < kBMPFileHeader) return -1;
        return DeleteHandleBytes(handle, 0, int32_t(kBMPFileHeader)) == 0 ? 0 : -1;
    }
    if (file) return 0;
    // Both sums are later stored in 32-bit header fields, so they are checked before the handle is
    // changed.
    if (uint64_t(length) + kBMPFileHeader > UINT32_MAX || bitsAt + kBMPFileHeader > UINT32_MAX) return -1;
    if (!InsertZeroes(handle, kBMPFileHeader)) return -1;
    HandleLock lock(handle);
    if (!lock) return -1;
    uint8_t* p = lock.as<uint8_t>();
    p[0] = 'B';
    p[1] = 'M';
    // Offset 2 holds the file size and offset 10 the start of the pixels; the reserved bytes
    // between them stay zero from InsertZeroes. A 40-byte header with 256 four-byte colours has
    // its pixels at 1064, so 1078 is stored.
    PutLE32(p + 2, length + kBMPFileHeader);
    PutLE32(p + 10, uint32_t(bitsAt) + kBMPFileHeader);
    return 0;
}

}  // namespace

int32_t ConvertPictureFileHeader(MemHandle handle, int32_t dataType, bool toFile) {
    if (!handle) return -1;
    if (dataType == kDataTypePICT) return ConvertPICT(handle, toFile);
    if (dataType == kDataTypeBMP) return ConvertBMP(handle, toFile);
    return -1;
}

// ---------------------------------------------------------------------------------------------
// The picture data item

CPictureDataItem::CPictureDataItem(MemHandle* handle, int32_t dataType) : CHandleDataItem(handle, dataType) {}

// The item owns the image from here on and deletes it in its destructor.
CPictureDataItem::CPictureDataItem(CDeviceImage* image) : CHandleDataItem(nullptr, kDataTypeBMP), image_(image) {}

CPictureDataItem::~CPictureDataItem() { delete image_; }

// Gives the item's own kind, or BMP made from PICT bytes; other kinds get 6004. The form is built
// in a temporary handle first, so a failed conversion leaves the destination untouched.
StatusCode CPictureDataItem::GetData(int32_t index, MemHandle destination, int32_t kind) {
    if (index != 0) return 6005;
    if (!data_ && !image_) return 6001;
    const bool own = kind == kind_;
    const bool pictToBmp = data_ && kind_ == kDataTypePICT && kind == kDataTypeBMP;
    if (!own && !pictToBmp) return 6004;
    // A destination of 0 just asks whether the kind is offered: the answer is 0 without any
    // conversion having been tried.
    if (!destination) return 0;
    MemHandle made = 0;
    const StatusCode st = own ? CopyData(&made) : PICTToBMP(&made);
    if (st != 0) {
        FreeHandle(&made);
        return st;
    }
    const uint32_t n = GetHandleLength(made);
    StatusCode result = 6001;
    {
        HandleLock lock(made);
        if (n == 0 || lock) result = SetHandleBytes(lock.data(), destination, n) == 0 ? 0 : 6001;
    }
    FreeHandle(&made);
    return result;
}

// Bytes win over the image when both could serve. A non-zero *handle gets its contents replaced
// when copying bytes, but is freed and written anew when the BMP comes from the image.
StatusCode CPictureDataItem::CopyData(MemHandle* handle) {
    if (!handle) return 6001;
    if (data_) {
        if (!*handle) {
            *handle = CloneHandle(data_);
            return *handle ? 0 : 6001;
        }
        const uint32_t n = GetHandleLength(data_);
        HandleLock lock(data_);
        if (n && !lock) return 6001;
        return SetHandleBytes(lock.data(), *handle, n) == 0 ? 0 : 6001;
    }
    if (image_) {
        FreeHandle(handle);
        return image_->WriteBMP(handle) == 0 ? 0 : 6001;
    }
    return 6001;
}

StatusCode CPictureDataItem::PICTToBMP(MemHandle* handle) {
    if (!handle || !data_) return 6004;
    HBITMAP bitmap = PICTToBitmap(data_);
    if (!bitmap) return 6004;
    CDeviceImage image;
    if (image.SetBitmap(bitmap) != 0) return 6004;
    FreeHandle(handle);
    return image.WriteBMP(handle) == 0 ? 0 : 6001;
}

StatusCode CPictureDataItem::GetItemInfo(int32_t index, const void* data, DragItemInfo* record) {
    if (index != 0) return 6005;
    // Passing data is refused with 6004; the record describes this item alone.
    if (data) return 6004;
    if (record) {
        ClearItemInfo(0, record);
        if (image_) record->rect = image_->GetBounds();
        record->dataType = kind_;
    }
    return 0;
}

MemHandle BMPToPICTHandle(const MemHandle* bmp) {
    if (!bmp || !*bmp) return 0;
    const uint32_t length = GetHandleLength(*bmp);
    if (length == 0) return 0;
    // A temporary picture does the decoding from its own copy of the bytes. It joins the
    // process-wide list for the length of this call and deletes its image on return, so `image`
    // must not be deleted here.
    CPicture picture;
    {
        HandleLock lock(*bmp);
        if (!lock || picture.SetDataFromBytesWithDataType(lock.data(), length, kDataTypeBMP) != 0) return 0;
    }
    CDeviceImage* image = picture.GetImage();
    MemHandle pict = 0;
    // AppendAsPICT may have made a partial handle before failing, so it is freed here.
    if (!image || image->AppendAsPICT(&pict) != 0) FreeHandle(&pict);
    return pict;
}

// ---------------------------------------------------------------------------------------------
// DIB operations

uint32_t DIBColourCount(const BITMAPINFOHEADER* header) {
    if (!header) return 0;
    // Depths above 8 bits have no implied table, so 16, 24 and 32 give 0.
    auto byBits = [](uint32_t bits) -> uint32_t { return bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0; };
    if (header->biSize == 12) {
        // the core header: width and height 16-bit, then planes and the bit count
        const auto* core = reinterpret_cast<const uint8_t*>(header);
        return byBits(uint32_t(core[10]) | (uint32_t(core[11]) << 8));
    }
    // A non-zero biClrUsed overrides the depth: an 8-bit DIB with biClrUsed 16 has 16 colours, not
    // 256.
    if (header->biClrUsed) return header->biClrUsed;
    return byBits(header->biBitCount);
}

uint32_t DIBColourTableSize(const BITMAPINFOHEADER* header) {
    if (!header) return 0;
    // The core header's table has 3-byte entries, the later ones 4-byte: 256 colours take 768 or
    // 1024 bytes.
    return DIBColourCount(header) * (header->biSize == 12 ? 3 : 4);
}

// Returns malloc'd rows and puts a calloc'd header with its colour table in *headerOut; the caller
// frees both with free. Once the arguments are accepted, a failure returns null and leaves
// *headerOut null. The result is 1, 4 or 8 bits per pixel, so deeper bitmaps lose colours to the
// palette.
uint8_t* HBITMAPToDIB(HBITMAP bitmap, HPALETTE palette, BITMAPINFOHEADER** headerOut, uint32_t* rowBytesOut) {
    if (!bitmap || !headerOut) return nullptr;
    *headerOut = nullptr;
    BITMAP bm{};
    if (!GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return nullptr;
    const int32_t native = bm.bmBitsPixel;
    int32_t bits = native > 8 ? 8 : native;
    // A planar bitmap reports 1 bit per pixel and several planes; 4 planes make a 4-bit DIB.
    if (bits == 1 && bm.bmPlanes > 1) bits = bm.bmPlanes;
    if (bits != 1 && bits != 4 && bits != 8) bits = 8;
    if (!palette) palette = GetAppPalette();
    // DIB rows are padded to 4 bytes. A width of 5 at 8 bits is 40 bits: (40 + 31) / 32 = 2 words,
    // so 8 bytes.
    const uint64_t rowBytes = ((uint64_t(bits) * uint64_t(bm.bmWidth) + 31) / 32) * 4;
    const uint64_t image = rowBytes * uint64_t(bm.bmHeight);
    if (image > 0x7FFFFFFF) return nullptr;

    BITMAPINFOHEADER probe{};
    // A scratch header lets DIBColourTableSize work out the table before the real header is
    // allocated; 8 bits need 1024 bytes, so 1064 in all.
    probe.biSize = 40;
    probe.biBitCount = WORD(bits);
    const uint32_t tableBytes = DIBColourTableSize(&probe);
    auto* header = static_cast<BITMAPINFOHEADER*>(std::calloc(1, 40 + tableBytes));
    auto* out = static_cast<uint8_t*>(std::malloc(size_t(image ? image : 1)));
    HDC dc = CreateCompatibleDC(nullptr);
    auto fail = [&]() -> uint8_t* {
        std::free(header);
        std::free(out);
        if (dc) DeleteDC(dc);
        return nullptr;
    };
    if (!header || !out || !dc) return fail();
    HPALETTE previous = palette ? SelectPalette(dc, palette, FALSE) : nullptr;
    if (palette) RealizePalette(dc);
    header->biSize = 40;
    header->biWidth = bm.bmWidth;
    header->biHeight = bm.bmHeight;
    header->biPlanes = 1;
    header->biBitCount = WORD(bits);
    auto* info = reinterpret_cast<BITMAPINFO*>(header);
    auto* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(header) + 40);
    bool ok = false;
    if (native <= 8 || !palette) {
        // The call without a buffer fills in the header and table, the second one fetches the
        // rows.
        ok = GetDIBits(dc, bitmap, 0, UINT(bm.bmHeight), nullptr, info, DIB_RGB_COLORS) != 0 &&
             GetDIBits(dc, bitmap, 0, UINT(bm.bmHeight), out, info, DIB_RGB_COLORS) != 0;
    } else {
        // a deep bitmap: its colours matched to the palette's entries
        PALETTEENTRY entries[256];
        const UINT count = GetPaletteEntries(palette, 0, 256, entries);
        std::vector<uint8_t> header32(40, 0);
        auto* h32 = reinterpret_cast<BITMAPINFO*>(header32.data());
        h32->bmiHeader.biSize = 40;
        h32->bmiHeader.biWidth = bm.bmWidth;
        h32->bmiHeader.biHeight = bm.bmHeight;
        h32->bmiHeader.biPlanes = 1;
        h32->bmiHeader.biBitCount = 32;
        std::vector<uint32_t> pixels;
        // At most 2^28 pixels, such as 16384 x 16384, because the 32-bit copy takes 4 bytes for
        // each.
        if (count > 0 && uint64_t(bm.bmWidth) * uint64_t(bm.bmHeight) <= (uint64_t(1) << 28)) {
            pixels.resize(size_t(bm.bmWidth) * size_t(bm.bmHeight));
            ok = GetDIBits(dc, bitmap, 0, UINT(bm.bmHeight), pixels.data(), h32, DIB_RGB_COLORS) != 0;
        }
        if (ok) {
            for (UINT i = 0; i < 256; ++i)
                table[i] = i < count ? RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0}
                                     : RGBQUAD{0, 0, 0, 0};
            header->biClrUsed = count;
            // Remembers the palette index of a colour already met, so GetNearestPaletteIndex is
            // called once per distinct colour rather than once per pixel.
            std::unordered_map<uint32_t, uint8_t> nearest;
            for (int32_t y = 0; y < bm.bmHeight; ++y) {
                const uint32_t* src = pixels.data() + size_t(y) * size_t(bm.bmWidth);
                uint8_t* dst = out + size_t(y) * size_t(rowBytes);
                // Clears the padding too, which the pixel loop does not reach.
                std::memset(dst, 0, size_t(rowBytes));
                for (int32_t x = 0; x < bm.bmWidth; ++x) {
                    const uint32_t c = src[x] & 0xFFFFFF;
                    auto it = nearest.find(c);
                    if (it == nearest.end()) {
                        const COLORREF ref = RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
                        const UINT index = GetNearestPaletteIndex(palette, ref);
                        // An index outside the palette, including the error value, becomes 0.
                        it = nearest.emplace(c, uint8_t(index < count ? index : 0)).first;
                    }
                    dst[x] = it->second;
                }
            }
        }
    }
    // The old palette goes back in before the DC is deleted, on failure as well, since fail() only
    // deletes it.
    if (palette) SelectPalette(dc, previous, FALSE);
    if (!ok) return fail();
    DeleteDC(dc);
    header->biHeight = bm.bmHeight;  // rows bottom to top
    header->biSizeImage = uint32_t(image);
    header->biCompression = BI_RGB;
    if (rowBytesOut) *rowBytesOut = uint32_t(rowBytes);
    *headerOut = header;
    return out;
}

// Numbers the colours in use from 0 without gaps, starting at the highest old index. With 0, 3 and
// 7 used, 7 becomes 0, 3 becomes 1 and 0 becomes 2, and the result is 3. Entries of oldToNew for
// unused colours are not written.
int32_t CountUsedColours(uint8_t* oldToNew, uint8_t* newToOld, uint32_t rowBytes, uint32_t rows, const uint8_t* bits,
                         int32_t bitsPerPixel, int32_t width) {
    if (!oldToNew || !newToOld) return 0;
    if (bitsPerPixel == 1) {
        // One-bit pixels get a fixed swap without being scanned; CopyRowsFlipped matches it by
        // inverting the bits.
        oldToNew[0] = 1;
        oldToNew[1] = 0;
        newToOld[0] = 1;
        newToOld[1] = 0;
        return 2;
    }
    if ((bitsPerPixel != 4 && bitsPerPixel != 8) || !bits) return 0;
    bool used[256] = {};
    uint32_t pixels = rowBytes * (8 / uint32_t(bitsPerPixel));
    // Limits the scan to real pixels, so that padding adds no colours: 8 row bytes at 8 bits with
    // width 5 scan 5 pixels.
    if (width > 0 && uint32_t(width) < pixels) pixels = uint32_t(width);
    for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t* row = bits + size_t(y) * rowBytes;
        if (bitsPerPixel == 8) {
            for (uint32_t x = 0; x < pixels; ++x) used[row[x]] = true;
        } else {
            // In 4-bit rows the even pixel is the high half of the byte.
            for (uint32_t x = 0; x < pixels; ++x) used[(x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4)] = true;
        }
    }
    int32_t n = 0;
    for (int32_t old = 255; old >= 0; --old) {
        if (!used[old]) continue;
        oldToNew[old] = uint8_t(n);
        newToOld[n] = uint8_t(old);
        ++n;
    }
    return n;
}

// Reverses the row order, so the buffers must not overlap. Whole rows are translated, padding
// included, so oldToNew is also looked up for padding values. Without a map, 4-bit and 8-bit rows
// are copied unchanged.
void CopyRowsFlipped(const uint8_t* source, uint8_t* destination, uint32_t rowBytes, uint32_t rows,
                     const uint8_t* oldToNew, int32_t bitsPerPixel) {
    if (!source || !destination) return;
    for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t* src = source + size_t(rows - 1 - y) * rowBytes;
        uint8_t* dst = destination + size_t(y) * rowBytes;
        if (bitsPerPixel == 1) {
            for (uint32_t i = 0; i < rowBytes; ++i) dst[i] = uint8_t(~src[i]);
        } else if (bitsPerPixel == 4 && oldToNew) {
            // Both halves are mapped separately: with 7 to 0 and 3 to 1, the byte 0x73 becomes
            // 0x01.
            for (uint32_t i = 0; i < rowBytes; ++i)
                dst[i] = uint8_t((oldToNew[src[i] >> 4] << 4) | (oldToNew[src[i] & 0x0F] & 0x0F));
        } else if (bitsPerPixel == 8 && oldToNew) {
            for (uint32_t i = 0; i < rowBytes; ++i) dst[i] = oldToNew[src[i]];
        } else {
            std::memcpy(dst, src, rowBytes);
        }
    }
}

// Writes 8 bytes per colour in new-index order: a 16-bit index, then red, green and blue as 16-bit
// values, high byte first. The 8-bit channel is the high byte, so 0x80 becomes 0x8000. `entries`
// needs count * 8 bytes, and newToOld at least count indexes that lie inside `table`.
void BuildColorSpecTable(const RGBQUAD* table, uint8_t* entries, int32_t count, const uint8_t* newToOld) {
    if (!table || !entries || !newToOld) return;
    for (int32_t i = 0; i < count; ++i) {
        const RGBQUAD& c = table[newToOld[i]];
        uint8_t* e = entries + size_t(i) * 8;
        e[0] = uint8_t(i >> 8);
        e[1] = uint8_t(i);
        e[2] = c.rgbRed;
        e[3] = 0;
        e[4] = c.rgbGreen;
        e[5] = 0;
        e[6] = c.rgbBlue;
        e[7] = 0;
    }
}

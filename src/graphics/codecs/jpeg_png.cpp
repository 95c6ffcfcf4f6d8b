// JPEG and PNG adapters. Each library call sits in a function whose jump target is set before the
// first call and that holds no object with a destructor; the way back frees the library structures
// and the row buffers, and the caller's output buffer is freed by its owner one frame up.
#include "graphics/codecs/jpeg_png.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
// clang-format on

#include "runtime/debuglog.h"

namespace qnimg {

namespace {

// Connects bitmaps in memory to libjpeg and libpng in both directions. The public functions check
// their arguments and, for writing, open a CImageWrite; the inner ones set up the library, pass it
// row addresses inside the bitmap and move the data through callbacks. Library errors, and cancels
// noticed in the PNG callbacks, come back by longjmp to the setjmp of the running function, which
// destroys the library structures and returns failure. The header readers at the end fill
// ImageInfo without decoding pixels.
void SetStatus(char* status, const char* text) {
    if (status) std::snprintf(status, kJPEGStatusSize, "%s", text);
}

// ---- JPEG errors

struct JpegError {
    // Must stay the first member: the library holds a pointer to it, and the callbacks cast that
    // pointer back to JpegError.
    jpeg_error_mgr manager;
    char message[JMSG_LENGTH_MAX];
    jmp_buf jump;
};

// The library expects this callback not to return. The text is formatted before the jump, while
// cinfo still holds the error's parameters, and the setjmp branch copies it to the status.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    longjmp(e->jump, 1);
}

// Warnings are counted, not printed; data that ends early is an error, never a picture padded out.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
    // Negative levels are warnings; trace messages at zero and above are dropped.
    if (level < 0) {
        if (cinfo->err->msg_code == JWRN_JPEG_EOF) JpegErrorExit(cinfo);
        ++cinfo->err->num_warnings;
    }
}

// A progressive file may repeat a scan without end, and every scan is decoded over the whole
// image: an 8192-pixel square repeated 20,000 times holds the decoder for minutes. Real files
// have a few dozen scans at most; past this many the data is refused as broken.
constexpr int kMaxJpegScans = 200;

void JpegScanLimit(j_common_ptr cinfo) {
    // The cast below is valid only for a decompressor, as both kinds of object share just their
    // leading fields.
    if (!cinfo->is_decompressor) return;
    const int scans = reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number;
    if (scans <= kMaxJpegScans) return;
    // The jump bypasses JpegErrorExit, so the message has to be filled in here for the setjmp
    // branch to report.
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    std::snprintf(e->message, sizeof e->message, "JPEG data has more than %d scans", kMaxJpegScans);
    longjmp(e->jump, 1);
}

// The standard handlers go in first and two are then replaced; in the other order jpeg_std_error
// would overwrite them. The caller must still set the jump target before its first library call.
void InitJpegError(JpegError* e) {
    std::memset(e, 0, sizeof *e);
    jpeg_std_error(&e->manager);
    e->manager.error_exit = &JpegErrorExit;
    e->manager.emit_message = &JpegEmitMessage;
}

// ---- JPEG output into the buffer, 4096 bytes at a time

struct JpegDestination {
    // First member for the same reason as in JpegError: cinfo->dest is cast back to the whole
    // structure.
    jpeg_destination_mgr manager;
    CImageWrite* out;
    JOCTET* buffer;
};

constexpr size_t kJpegChunk = 4096;

void InitDestination(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<JpegDestination*>(cinfo->dest);
    // Taken from the library's image pool, so it is released with the compressor, also after an
    // error jump.
    d->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kJpegChunk));
    d->manager.next_output_byte = d->buffer;
    d->manager.free_in_buffer = kJpegChunk;
}

// Called when the buffer is full. By the library's contract the whole chunk is written, whatever
// free_in_buffer says at that moment, and both fields are then reset.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<JpegDestination*>(cinfo->dest);
    if (!d->out->Append(d->buffer, kJpegChunk)) ERREXIT(cinfo, JERR_FILE_WRITE);
    d->manager.next_output_byte = d->buffer;
    d->manager.free_in_buffer = kJpegChunk;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<JpegDestination*>(cinfo->dest);
    // Only the filled part of the last chunk goes out: with 1000 bytes still free, 3096 are
    // appended. This runs from jpeg_finish_compress, so an aborted write does not get here.
    const size_t used = kJpegChunk - d->manager.free_in_buffer;
    if (used && !d->out->Append(d->buffer, used)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

// The compression itself: false with the status set.
bool CompressJPEG(CDIBitmap* bitmap, int32_t quality, CImageWrite* out, char* status) {
    jpeg_compress_struct cinfo;
    JpegError error;
    JpegDestination destination;
    std::memset(&cinfo, 0, sizeof cinfo);
    std::memset(&destination, 0, sizeof destination);
    InitJpegError(&error);
    cinfo.err = &error.manager;
    // An error in any library call below lands here. The structure was zeroed beforehand, so
    // destroying it is valid even if creation itself failed.
    if (setjmp(error.jump)) {
        SetStatus(status, error.message);
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    destination.manager.init_destination = &InitDestination;
    destination.manager.empty_output_buffer = &EmptyOutputBuffer;
    destination.manager.term_destination = &TermDestination;
    destination.out = out;
    cinfo.dest = &destination.manager;
    cinfo.image_width = static_cast<JDIMENSION>(bitmap->width);
    cinfo.image_height = static_cast<JDIMENSION>(bitmap->height);
    // The rows go to the library as they are: blue, green, red and a byte it skips.
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    // Needs in_color_space set already, since the default JPEG colour space is derived from it.
    // Quality and DCT method come afterwards, or the defaults would replace them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.dct_method = JDCT_FLOAT;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int32_t row = static_cast<int32_t>(cinfo.next_scanline);
        // A non-zero answer cancels the write. This is an ordinary return, not a jump, so the
        // compressor is destroyed here and the status set by hand.
        if (bitmap->TickProgress(row)) {
            jpeg_destroy_compress(&cinfo);
            SetStatus(status, "Translation aborted");
            return false;
        }
        JSAMPROW rowPointer = bitmap->GetRowAddress(row);
        jpeg_write_scanlines(&cinfo, &rowPointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// The decompression into the bitmap: 0 or -1 with the status set.
StatusCode DecompressJPEG(const uint8_t* data, size_t length, CDIBitmap* bitmap, char* status) {
    jpeg_decompress_struct cinfo;
    JpegError error;
    jpeg_progress_mgr progress;
    std::memset(&cinfo, 0, sizeof cinfo);
    std::memset(&progress, 0, sizeof progress);
    InitJpegError(&error);
    cinfo.err = &error.manager;
    if (setjmp(error.jump)) {
        SetStatus(status, error.message);
        jpeg_destroy_decompress(&cinfo);
        return -1;
    }
    jpeg_create_decompress(&cinfo);
    // Called as the library reads each scan's rows, also while it takes in a progressive file.
    progress.progress_monitor = &JpegScanLimit;
    // Set after jpeg_create_decompress, which zeroes the structure except for a few fields such as
    // err.
    cinfo.progress = &progress;
    // Progressive files keep every coefficient until the end: that memory stays within the cap too.
    cinfo.mem->max_memory_to_use = static_cast<long>(CDIBitmap::GetMaxImageBytes());
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(length));
    jpeg_read_header(&cinfo, TRUE);
    // The size is checked before the library allocates anything for the image.
    const int32_t kind = cinfo.num_components == 1 ? kDIBIndexed : kDIBRGBA;
    // The sides are compared while still unsigned, so a huge value cannot turn negative in the
    // casts to int32_t that follow.
    if (cinfo.image_width > static_cast<JDIMENSION>(kMaxDIBSide) ||
        cinfo.image_height > static_cast<JDIMENSION>(kMaxDIBSide) ||
        !CDIBitmap::SizeAllowed(static_cast<int32_t>(cinfo.image_width), static_cast<int32_t>(cinfo.image_height),
                                kind)) {
        SetStatus(status, "Internal Error: fail to alloc memory");
        jpeg_destroy_decompress(&cinfo);
        return -1;
    }
    // Ordinary colour files default to RGB output; this asks for the bitmap's four-byte order
    // instead and has to happen before decompression starts. Grey files keep their own space, and
    // others such as CMYK are refused below.
    if (cinfo.out_color_space == JCS_RGB) cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    const bool grey = cinfo.output_components == 1 && cinfo.out_color_space == JCS_GRAYSCALE;
    const bool colour = cinfo.out_color_space == JCS_EXT_BGRX;
    if (!grey && !colour) {
        if (status)
            std::snprintf(status, kJPEGStatusSize, "Unknown format output_components = %d, out_color_space = %d",
                          cinfo.output_components, static_cast<int>(cinfo.out_color_space));
        jpeg_destroy_decompress(&cinfo);
        return -1;
    }
    // Uses the output size, which the library settles in jpeg_start_decompress. Rows are then
    // decoded straight into the bitmap, so it has to exist before the loop.
    if (!bitmap->Create(static_cast<int32_t>(cinfo.output_width), static_cast<int32_t>(cinfo.output_height),
                        grey ? kDIBIndexed : kDIBRGBA)) {
        SetStatus(status, "Internal Error: fail to alloc memory");
        jpeg_destroy_decompress(&cinfo);
        return -1;
    }
    if (grey) bitmap->SetGreyRamp(8);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int32_t row = static_cast<int32_t>(cinfo.output_scanline);
        JSAMPROW rowPointer = bitmap->GetRowAddress(row);
        if (jpeg_read_scanlines(&cinfo, &rowPointer, 1) == 0 && colour) break;
        if (colour) {
            uint8_t* p = rowPointer;
            // The library does not define the value of the fourth byte, so it is set to 0 in each
            // row.
            for (int32_t x = 0; x < bitmap->width; ++x) p[x * 4 + 3] = 0;
        }
        // A cancel leaves rows unread: finishing then raises the library's error.
        if (bitmap->TickProgress(row)) break;
    }
    // Returns normally only when all rows were read. After a cancel it raises an error, so control
    // goes to the setjmp branch and the result is -1 with the library's message.
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    SetStatus(status, "Successful");
    return 0;
}

// Reads up to the first scan and decodes nothing. A stream that holds only tables counts as an
// error, because jpeg_read_header is told to require an image.
bool ReadJPEGHeader(const uint8_t* data, size_t length, ImageInfo* info) {
    jpeg_decompress_struct cinfo;
    JpegError error;
    std::memset(&cinfo, 0, sizeof cinfo);
    InitJpegError(&error);
    cinfo.err = &error.manager;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(length));
    jpeg_read_header(&cinfo, TRUE);
    info->width = static_cast<int32_t>(cinfo.image_width);
    info->height = static_cast<int32_t>(cinfo.image_height);
    info->colours = 0;
    info->pages = 1;
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// ---- PNG

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// A cursor over the caller's bytes: data moves forward as left shrinks. It lives on the stack of
// DecompressPNG, which outlasts the library calls that use it.
struct PngInput {
    const uint8_t* data;
    size_t left;
    const CDIBitmap* bitmap;
    uint64_t threshold;
    uint64_t counted;
};

struct PngOutput {
    CImageWrite* out;
    const CDIBitmap* bitmap;
    uint64_t threshold;
    uint64_t counted;
};

// libpng must not get control back from its error handler; png_longjmp returns to the setjmp of
// the function that owns the struct. The text goes to the debug log only, since the PNG functions
// have no status string.
void PngError(png_structp png, png_const_charp message) {
    DebugPrint("PNG: %s\n", message);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp message) { DebugPrint("PNG warning: %s\n", message); }

// Adds up bytes and asks the progress callback once the sum passes the threshold, then starts from
// zero. With an interval of 10 the threshold is 1000, so blocks of 400 bytes cause a call at the
// third. True means cancel.
bool Tick(const CDIBitmap* bitmap, uint64_t* counted, uint64_t threshold, size_t bytes) {
    *counted += bytes;
    if (*counted <= threshold || !bitmap->progressProc) return false;
    *counted = 0;
    return bitmap->progressProc(bitmap->progressData) != 0;
}

void PngRead(png_structp png, png_bytep out, size_t count) {
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    // A request beyond the remaining bytes is an error instead of a short read, so truncated data
    // ends in the setjmp branch.
    if (count > in->left) png_error(png, "Read Error");
    std::memcpy(out, in->data, count);
    in->data += count;
    in->left -= count;
    if (Tick(in->bitmap, &in->counted, in->threshold, count)) png_error(png, "Read task abort");
}

void PngWrite(png_structp png, png_bytep bytes, size_t count) {
    auto* o = static_cast<PngOutput*>(png_get_io_ptr(png));
    if (!o->out->Append(bytes, count)) png_error(png, "Write Error");
    if (Tick(o->bitmap, &o->counted, o->threshold, count)) png_error(png, "Write task abort");
}

// Nothing to do, as PngWrite hands each block directly to the output buffer.
void PngFlush(png_structp) {}

// Returns 0, -1 for a library error or a cancel, or an image status code. The transforms must all
// be requested between png_read_info and png_read_update_info, because the row size checked later
// depends on them.
StatusCode DecompressPNG(const uint8_t* data, size_t length, CDIBitmap* bitmap, int32_t keepAlpha) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning);
    if (!png) return kImgNoData;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return kImgNoData;
    }
    // Volatile because it changes after setjmp; otherwise its value after a jump would be
    // indeterminate. While it is still null, the free in the error branch does nothing.
    png_bytep* volatile rows = nullptr;
    PngInput input{data, length, bitmap, 100ull * bitmap->progressInterval, 0};
    if (setjmp(png_jmpbuf(png))) {
        std::free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return -1;
    }
    png_set_user_limits(png, kMaxDIBSide, kMaxDIBSide);
    png_set_read_fn(png, &input, &PngRead);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    if (bitDepth == 16) png_set_strip_16(png);
    // Pixels of 1, 2 or 4 bits are spread to one byte each, their values unscaled.
    if (bitDepth < 8) png_set_packing(png);
    const bool hasTRNS = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const bool isColour = (colourType & PNG_COLOR_MASK_COLOR) != 0;
    const bool hasAlphaChannel = (colourType & PNG_COLOR_MASK_ALPHA) != 0;
    // Also expands palette images to true colour, which is why a palette file with tRNS becomes
    // RGBA below.
    if (hasTRNS) png_set_tRNS_to_alpha(png);
    bool alphaOut = hasTRNS || hasAlphaChannel;
    // Flattens a real alpha channel when the caller does not want it, over the file's own
    // background if present and over black otherwise. Transparency from tRNS is kept even when
    // keepAlpha is 0.
    if (!keepAlpha && !hasTRNS && hasAlphaChannel) {
        png_color_16p fileBackground = nullptr;
        if (png_get_bKGD(png, info, &fileBackground) && fileBackground) {
            png_set_background(png, fileBackground, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
        } else {
            png_color_16 black{};
            png_set_background(png, &black, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
        }
        alphaOut = false;
    }
    png_colorp plte = nullptr;
    int plteCount = 0;
    const bool hasPLTE = png_get_PLTE(png, info, &plte, &plteCount) && plte && plteCount > 0;
    int32_t kind = kDIBIndexed;
    if (hasPLTE) {
        // A true-colour PNG may carry a palette too, as a suggestion. Its entries are stored in
        // either case, but the colour type decides whether the pixels are indices.
        bitmap->paletteCount = 0;
        for (int i = 0; i < plteCount && i < 256; ++i)
            bitmap->SetPaletteEntry(i, plte[i].red, plte[i].green, plte[i].blue);
        kind = colourType == PNG_COLOR_TYPE_PALETTE && !hasTRNS ? kDIBIndexed : kDIBRGBA;
    } else if (isColour) {
        kind = kDIBRGBA;
    } else if (alphaOut) {
        // Grey with alpha (its own or from tRNS) is shown as colour with alpha.
        png_set_gray_to_rgb(png);
        kind = kDIBRGBA;
    } else {
        // Packed grey values keep their small range, so the ramp follows the file's depth: 2-bit
        // pixels are indices 0 to 3.
        bitmap->SetGreyRamp(bitDepth);
        bitmap->isGrey = 1;
    }
    if (kind == kDIBRGBA) {
        // Without alpha a 255 is added after each pixel, giving four bytes per pixel and an opaque
        // alpha, consistent with alphaBits 8.
        if (!alphaOut) png_set_filler(png, 255, PNG_FILLER_AFTER);
        bitmap->alphaBits = 8;
        png_set_bgr(png);
    }
    png_set_interlace_handling(png);
    // Applies the requested transforms to info, so the row size read next is that of the output
    // and not of the file.
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    if (!bitmap->Create(static_cast<int32_t>(width), static_cast<int32_t>(height), kind)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return kImgNoData;
    }
    // The library writes directly into the bitmap's rows, so a longer decoded row would run past
    // the end of one.
    if (rowBytes > static_cast<size_t>(bitmap->rowBytes)) {
        DebugPrint("png_get_rowbytes:%d is not less than pDIBitmap->GetRowBytes():%d\n", static_cast<int>(rowBytes),
                   bitmap->rowBytes);
        png_destroy_read_struct(&png, &info, nullptr);
        return kImgBadImage;
    }
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!rows) {
        png_destroy_read_struct(&png, &info, nullptr);
        return kImgNoData;
    }
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = bitmap->GetRowAddress(static_cast<int32_t>(y));
    // Runs all passes of an interlaced image, which works because interlace handling was requested
    // before the update. The pointer array must cover the full height.
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    std::free(rows);
    rows = nullptr;
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
}

bool CompressPNG(CDIBitmap* bitmap, CImageWrite* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    png_bytep* volatile rows = nullptr;
    // The threshold counts compressed bytes passed to PngWrite, not rows, so well-compressed
    // images report progress less often.
    PngOutput output{out, bitmap, 100ull * bitmap->progressInterval, 0};
    if (setjmp(png_jmpbuf(png))) {
        std::free(rows);
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &output, &PngWrite, &PngFlush);
    const auto w = static_cast<png_uint_32>(bitmap->width), h = static_cast<png_uint_32>(bitmap->height);
    if (bitmap->kind == kDIBRGBA) {
        const bool alpha = bitmap->alphaBits == 8;
        png_set_IHDR(png, info, w, h, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        DIBColour t;
        // A single transparent colour is stored only without an alpha channel, as PNG forbids tRNS
        // alongside one.
        if (!alpha && bitmap->GetTransparentColour(&t)) {
            png_color_16 colour{};
            colour.red = t.red;
            colour.green = t.green;
            colour.blue = t.blue;
            png_set_tRNS(png, info, nullptr, 0, &colour);
        }
    } else {
        // PNG needs at least one palette entry, and mono gets two. The depth is the smallest that
        // holds them: 4 entries take 2 bits, 5 take 4 and 17 take 8.
        const int32_t n = std::max(bitmap->paletteCount, bitmap->kind == kDIBMono ? 2 : 1);
        const int depth = bitmap->kind == kDIBMono || n <= 2 ? 1 : (n <= 4 ? 2 : (n <= 16 ? 4 : 8));
        png_set_IHDR(png, info, w, h, depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_color entries[256];
        for (int32_t i = 0; i < n && i < 256; ++i)
            entries[i] = png_color{bitmap->palette[i].red, bitmap->palette[i].green, bitmap->palette[i].blue};
        png_set_PLTE(png, info, entries, std::min(n, 256));
        const int32_t t = bitmap->transparentIndex;
        if (t >= 0 && t < 256) {
            png_byte alphas[256];
            // Entries after the last one listed count as opaque, so the table stops at t: for t =
            // 3 it is 255, 255, 255, 0.
            for (int32_t i = 0; i <= t; ++i) alphas[i] = 255;
            alphas[t] = 0;
            png_set_tRNS(png, info, alphas, t + 1, nullptr);
        }
    }
    png_write_info(png, info);
    // These describe the layout of the rows in memory, not of the file, and libpng expects them
    // after the header is written. The filler call makes it drop the fourth byte. Indexed rows
    // hold a byte per pixel and need packing; mono rows are passed as they are, one bit per pixel.
    if (bitmap->kind == kDIBRGBA) {
        png_set_bgr(png);
        if (bitmap->alphaBits != 8) png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else if (bitmap->kind == kDIBIndexed) {
        png_set_packing(png);
    }
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
    // Jumps to the setjmp branch above, which frees the null pointer harmlessly and destroys the
    // write struct.
    if (!rows) png_error(png, "Internal Error: fail to alloc memory");
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = bitmap->GetRowAddress(static_cast<int32_t>(y));
    png_write_image(png, rows);
    png_write_end(png, info);
    std::free(rows);
    rows = nullptr;
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool StartsAsPng(const uint8_t* data, size_t length) {
    return data && length >= 8 && std::memcmp(data, kPngSignature, 8) == 0;
}

bool PeekPngHeader(const uint8_t* data, size_t length, uint32_t* width, uint32_t* height) {
    // 33 bytes are the 8-byte signature plus the whole IHDR chunk: length, type, 13 data bytes and
    // CRC. The type is therefore at 12, width at 16 and height at 20. The CRC is not checked here.
    if (length < 33 || !StartsAsPng(data, length) || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    *width = ReadBE32(data + 16);
    *height = ReadBE32(data + 20);
    return true;
}

MemHandle WriteJPEG(CDIBitmap* bitmap, int32_t quality, char* status) {
    if (!bitmap || bitmap->kind != kDIBRGBA || !bitmap->pixels) {
        SetStatus(status, "Only save the RGB color mode Image to JPEG");
        return 0;
    }
    // Quality is held within 25 to 100, so 10 becomes 25 and 150 becomes 100.
    quality = quality < 25 ? 25 : (quality > 100 ? 100 : quality);
    CImageWrite out;
    if (!out.Open()) {
        SetStatus(status, "Internal Error: Can't create the CImageWrite");
        return 0;
    }
    // CompressJPEG has already set the status. Leaving here destroys out, which frees the partial
    // file.
    if (!CompressJPEG(bitmap, quality, &out, status)) return 0;
    SetStatus(status, "Successful");
    return out.TakeHandle();
}

StatusCode ReadJPEG(const uint8_t* data, size_t length, CDIBitmap* bitmap, char* status) {
    if (!data || length == 0 || !bitmap) {
        SetStatus(status, "Empty input file");
        return -1;
    }
    return DecompressJPEG(data, length, bitmap, status);
}

bool GetJPEGInfo(const uint8_t* data, size_t length, ImageInfo* info) {
    if (!data || length == 0 || !info) return false;
    return ReadJPEGHeader(data, length, info);
}

MemHandle WritePNG(CDIBitmap* bitmap) {
    if (!bitmap || !bitmap->pixels) return 0;
    CImageWrite out;
    if (!out.Open()) return 0;
    if (!CompressPNG(bitmap, &out)) return 0;
    return out.TakeHandle();
}

StatusCode ReadPNG(const uint8_t* data, size_t length, CDIBitmap* bitmap, int32_t keepAlpha) {
    if (!bitmap) return kImgNoData;
    uint32_t w = 0, h = 0;
    if (!PeekPngHeader(data, length, &w, &h)) return kImgBadImage;
    // Checked before the library allocates anything: sides and the bytes the largest kind would take.
    if (w == 0 || h == 0) return kImgBadImage;
    // Compared unsigned before the casts, so values above 0x7FFFFFFF are turned away and do not
    // become negative sides.
    if (w > static_cast<uint32_t>(kMaxDIBSide) || h > static_cast<uint32_t>(kMaxDIBSide) ||
        !CDIBitmap::SizeAllowed(static_cast<int32_t>(w), static_cast<int32_t>(h), kDIBIndexed))
        return kImgNoData;
    bitmap->SetColourCube();
    return DecompressPNG(data, length, bitmap, keepAlpha);
}

bool GetPNGInfo(const uint8_t* data, size_t length, ImageInfo* info) {
    uint32_t w = 0, h = 0;
    if (!info || !PeekPngHeader(data, length, &w, &h)) return false;
    // Header sides are 32-bit unsigned; larger ones are capped to fit int32_t instead of wrapping.
    info->width = static_cast<int32_t>(w > 0x7FFFFFFF ? 0x7FFFFFFF : w);
    info->height = static_cast<int32_t>(h > 0x7FFFFFFF ? 0x7FFFFFFF : h);
    info->colours = 0;
    info->pages = 1;
    // Walk the chunks before the image data for a palette.
    size_t at = 8;
    // A chunk has 12 bytes around its data, so this guarantees a readable length and type and
    // keeps the subtraction below from wrapping. From 8, the 13-byte IHDR leads to 33.
    while (at + 12 <= length) {
        const uint32_t chunkLength = ReadBE32(data + at);
        if (std::memcmp(data + at + 4, "PLTE", 4) == 0) {
            // Three bytes per entry: a length of 768 means 256 colours.
            info->colours = static_cast<int32_t>(chunkLength / 3);
            break;
        }
        // The palette has to precede the image data, so the search ends there, or at a chunk that
        // claims more bytes than remain. The result is still true, with colours left at 0.
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0 || chunkLength > length - at - 12) break;
        at += 12 + static_cast<size_t>(chunkLength);
    }
    return true;
}

}  // namespace qnimg

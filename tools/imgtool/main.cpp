// qn-imgtool: what the program's image codecs make of a file. "detect" prints the format number,
// width, height, colours and pages; "decode" writes the pixels as PPM (and the alpha as PGM);
// "convert" writes the image in another format. Exit 1 usage, 2 unreadable file, 3 failed decode
// or encode.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/dibitmap.h"
#include "graphics/image_dispatch.h"
#include "runtime/memhandle.h"

namespace {

// Larger files are not images this program would take.
constexpr long kMaxFileBytes = 512L * 1024 * 1024;

// Returns exit code 1, so callers can print the help and leave in one statement.
int Usage() {
    std::fprintf(stderr,
                 "usage: qn-imgtool detect FILE [--hint N] [--page N]\n"
                 "       qn-imgtool decode FILE OUT.ppm [--alpha OUT.pgm] [--page N]\n"
                 "       qn-imgtool convert IN OUT --to FORMAT [--quality Q]\n");
    return 1;
}

// The size comes from seeking to the end and back, so the input must be seekable. An empty file
// succeeds with an empty vector, and each command deals with that case itself.
bool ReadFile(const std::string& path, std::vector<uint8_t>* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    // A failed ftell gives -1 and is caught here together with files over the limit, before any
    // memory is reserved.
    ok = ok && size >= 0 && size <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out->resize(static_cast<size_t>(size));
        ok = size == 0 || std::fread(out->data(), 1, out->size(), f) == out->size();
    }
    std::fclose(f);
    return ok;
}

// Replaces an existing file. A short write counts as failure.
bool WriteFile(const std::string& path, const void* data, size_t length) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, length, f) == length;
    // fclose is called first in the expression, so the file is closed even after a short write.
    // Its result matters too, since buffered bytes may only reach the disk at that point.
    return std::fclose(f) == 0 && ok;
}

// The limits of one million either way keep the value within an int, so the cast loses nothing.
bool ParseInt(const char* text, int* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!text[0] || *end || v < -1000000 || v > 1000000) return false;
    *out = static_cast<int>(v);
    return true;
}

// The colour of each pixel as red, green, blue, and its alpha.
void PixelAt(const CDIBitmap& b, int x, int y, uint8_t rgb[3], uint8_t* alpha) {
    const uint8_t* row = b.GetRowAddress(y);
    int index = -1;
    if (b.kind == kDIBRGBA) {
        // These rows hold four bytes per pixel in the order blue, green, red, alpha. For x = 2 the
        // bytes are 8 to 11, with red at 10. The alpha byte counts only when the bitmap says it
        // has 8 alpha bits; otherwise the pixel is opaque.
        rgb[0] = row[x * 4 + 2];
        rgb[1] = row[x * 4 + 1];
        rgb[2] = row[x * 4];
        *alpha = b.alphaBits == 8 ? row[x * 4 + 3] : 255;
        return;
    }
    // Indexed rows hold one byte per pixel. The other branch reads one bit per pixel with the
    // leftmost pixel in the highest bit: x = 10 is byte 1 shifted right by 5.
    index = b.kind == kDIBIndexed ? row[x] : (row[x / 8] >> (7 - x % 8)) & 1;
    DIBColour c = b.palette[index];
    // A one-bit image without a palette has no colours to look up, so a set bit becomes white and
    // a clear bit the default colour.
    if (b.kind == kDIBMono && b.paletteCount == 0) c = index ? DIBColour{255, 255, 255} : DIBColour{};
    rgb[0] = c.red;
    rgb[1] = c.green;
    rgb[2] = c.blue;
    *alpha = index == b.transparentIndex ? 0 : 255;
}

// An unrecognised image is not an error here: whatever format number the detector returns is
// printed and the exit code is 0. Only bad arguments or an unreadable file fail.
int Detect(int argc, char** argv) {
    if (argc < 3) return Usage();
    int hint = 0, page = 0;
    // Options come as name and value pairs after the file name, hence the step of two; a name
    // without its value ends in the usage text.
    for (int i = 3; i < argc; i += 2) {
        if (i + 1 >= argc) return Usage();
        if (!std::strcmp(argv[i], "--hint")) {
            if (!ParseInt(argv[i + 1], &hint)) return Usage();
        } else if (!std::strcmp(argv[i], "--page")) {
            if (!ParseInt(argv[i + 1], &page)) return Usage();
        } else {
            return Usage();
        }
    }
    std::vector<uint8_t> data;
    if (!ReadFile(argv[2], &data)) {
        std::fprintf(stderr, "qn-imgtool: cannot read %s\n", argv[2]);
        return 2;
    }
    qnimg::ImageInfo info;
    // An empty vector may have a null data pointer, so an empty file is passed as the address of
    // this byte with length 0.
    static const uint8_t kNothing = 0;
    const int format = qnimg::DetectImageFormat(data.empty() ? &kNothing : data.data(), data.size(), &info, hint, page);
    std::printf("%d %d %d %d %d\n", format, info.width, info.height, info.colours, info.pages);
    return 0;
}

// Both pictures are built fully in memory before either output file is opened, so a failed decode
// leaves existing outputs untouched.
int Decode(int argc, char** argv) {
    if (argc < 4) return Usage();
    std::string alphaPath;
    int page = 0;
    for (int i = 4; i < argc; i += 2) {
        if (i + 1 >= argc) return Usage();
        if (!std::strcmp(argv[i], "--alpha")) alphaPath = argv[i + 1];
        else if (!std::strcmp(argv[i], "--page")) {
            if (!ParseInt(argv[i + 1], &page)) return Usage();
        } else {
            return Usage();
        }
    }
    std::vector<uint8_t> data;
    if (!ReadFile(argv[2], &data)) {
        std::fprintf(stderr, "qn-imgtool: cannot read %s\n", argv[2]);
        return 2;
    }
    // An empty file counts as format 0 without asking the detector, and so ends in the message
    // below. The number found here also selects the decoder.
    const int format = data.empty() ? 0 : qnimg::DetectImageFormat(data.data(), data.size(), nullptr, 0, page);
    if (format <= 0) {
        std::fprintf(stderr, "qn-imgtool: %s is no image this program reads\n", argv[2]);
        return 3;
    }
    CDIBitmap bitmap;
    const StatusCode st = qnimg::DecodeImageEx(data.data(), data.size(), format, page, &bitmap, 1);
    if (st != 0) {
        std::fprintf(stderr, "qn-imgtool: decoding %s failed with status %d\n", argv[2], st);
        return 3;
    }
    // Binary PPM and PGM have a short text header followed by raw bytes. A 2 by 1 image gets the
    // 11-byte header "P6", "2 1", "255" with line ends, then 6 colour bytes; its PGM carries 2
    // alpha bytes.
    std::string ppm = "P6\n" + std::to_string(bitmap.width) + " " + std::to_string(bitmap.height) + "\n255\n";
    std::string pgm = "P5\n" + std::to_string(bitmap.width) + " " + std::to_string(bitmap.height) + "\n255\n";
    const size_t head = ppm.size(), pgmHead = pgm.size();
    // The cast makes the whole product a size_t calculation, so large images do not overflow int.
    ppm.resize(head + static_cast<size_t>(bitmap.width) * bitmap.height * 3);
    pgm.resize(pgmHead + static_cast<size_t>(bitmap.width) * bitmap.height);
    size_t at = head, alphaAt = pgmHead;
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x) {
            uint8_t rgb[3], alpha = 255;
            PixelAt(bitmap, x, y, rgb, &alpha);
            std::memcpy(&ppm[at], rgb, 3);
            at += 3;
            // The alpha plane is filled for every image, but written only when --alpha named a
            // file.
            pgm[alphaAt++] = static_cast<char>(alpha);
        }
    if (!WriteFile(argv[3], ppm.data(), ppm.size())) {
        std::fprintf(stderr, "qn-imgtool: cannot write %s\n", argv[3]);
        return 2;
    }
    // The PPM is already on disk at this point and stays there if the alpha file cannot be
    // written.
    if (!alphaPath.empty() && !WriteFile(alphaPath, pgm.data(), pgm.size())) {
        std::fprintf(stderr, "qn-imgtool: cannot write %s\n", alphaPath.c_str());
        return 2;
    }
    return 0;
}

// The image goes through memory handles: the file's bytes are copied into one, the converter
// returns another, and its contents become the output file. Each handle is freed on the way out,
// whichever step fails.
int Convert(int argc, char** argv) {
    if (argc < 4) return Usage();
    int target = -1, quality = 0;
    for (int i = 4; i < argc; i += 2) {
        if (i + 1 >= argc) return Usage();
        if (!std::strcmp(argv[i], "--to")) {
            if (!ParseInt(argv[i + 1], &target)) return Usage();
        } else if (!std::strcmp(argv[i], "--quality")) {
            if (!ParseInt(argv[i + 1], &quality)) return Usage();
        } else {
            return Usage();
        }
    }
    // The starting value -1 stands for a missing --to, so the option is required and negative
    // numbers are refused as well.
    if (target < 0) return Usage();
    std::vector<uint8_t> data;
    if (!ReadFile(argv[2], &data)) {
        std::fprintf(stderr, "qn-imgtool: cannot read %s\n", argv[2]);
        return 2;
    }
    const int format = data.empty() ? 0 : qnimg::DetectImageFormat(data.data(), data.size(), nullptr, 0, 0);
    if (format <= 0) {
        std::fprintf(stderr, "qn-imgtool: %s is no image this program reads\n", argv[2]);
        return 3;
    }
    MemHandle source = 0;
    // The length fits 32 bits because ReadFile refuses anything above 512 MiB.
    if (HandleFromBytes(data.data(), &source, static_cast<uint32_t>(data.size())) != 0) {
        std::fprintf(stderr, "qn-imgtool: no memory for %s\n", argv[2]);
        return 3;
    }
    MemHandle result = 0;
    const StatusCode st = qnimg::ConvertImageHandle(source, format, &result, target, nullptr, quality);
    // The source is finished with once the converter returns, so it is freed before the outcome is
    // examined.
    FreeHandle(&source);
    // Success without a result handle is treated as a failure too, and reported with the
    // not-writable status in place of 0.
    if (st != 0 || !result) {
        std::fprintf(stderr, "qn-imgtool: converting %s to format %d failed with status %d\n", argv[2], target,
                     st != 0 ? st : qnimg::kImgNotWritable);
        if (result) FreeHandle(&result);
        return 3;
    }
    bool ok;
    {
        // The inner block ends the lock before the handle is freed below. A lock that fails is
        // reported like a failed write.
        HandleLock lock(result);
        ok = lock && WriteFile(argv[3], lock.data(), GetHandleLength(result));
    }
    FreeHandle(&result);
    if (!ok) {
        std::fprintf(stderr, "qn-imgtool: cannot write %s\n", argv[3]);
        return 2;
    }
    return 0;
}

}  // namespace

// The command's result is the exit code. The argument count passed on includes the program and
// command names, so a command's first file is argv[2].
int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "detect") return Detect(argc, argv);
    if (command == "decode") return Decode(argc, argv);
    if (command == "convert") return Convert(argc, argv);
    return Usage();
}

// The GIF reader (header, extensions, image descriptor, LZW decoding into the bitmap with the
// interlace passes) and the GIF 89a writer with its hashed LZW coder.
#include "graphics/codecs/gif.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace qnimg {

namespace {

// ---- Decoder

struct DecodeTable {
    // A string of pixels is stored as the code of all but its last pixel, plus that pixel in
    // suffix. Codes have at most 12 bits, hence 4096 entries.
    uint16_t prefix[4096];
    uint8_t suffix[4096];
    // Filled from the end downwards, because following the prefixes yields a string's last pixel
    // first.
    uint8_t out[4096];
};

// Joins the sub-blocks into one bit stream, so a code may straddle two bytes or two blocks. Codes
// are taken from the low end: bytes 0x00, 0x03 at width 9 give 256 and leave 7 bits holding 1.
class CodeReader {
public:
    CodeReader(GIFByteSource source, void* context) : source_(source), context_(context) {}
    // The next code of the width, or a negative status.
    int32_t Read(int32_t width) {
        while (bits_ < width) {
            if (blockLeft_ == 0) {
                if (ended_) return -1;
                const int32_t n = source_(context_);
                if (n < 0) return n;
                if (n == 0) {
                    // A zero-length block ends the data: no more codes.
                    ended_ = true;
                    return -1;
                }
                blockLeft_ = n;
            }
            const int32_t b = source_(context_);
            if (b < 0) return b;
            --blockLeft_;
            // Fewer than 12 bits are waiting when a byte is added, so at most 19 of the 32 bits
            // are in use.
            accumulator_ |= static_cast<uint32_t>(b) << bits_;
            bits_ += 8;
        }
        const int32_t code = static_cast<int32_t>(accumulator_ & ((1u << width) - 1));
        accumulator_ >>= width;
        bits_ -= width;
        return code;
    }

private:
    GIFByteSource source_;
    void* context_;
    uint32_t accumulator_ = 0;
    int32_t bits_ = 0;
    int32_t blockLeft_ = 0;
    bool ended_ = false;
};

}  // namespace

// Reads the code size byte, then turns codes into strings and hands each to the sink as it is
// decoded. Returns 0 at the end code, -2 without memory, -3 for a bad size or an overlong string,
// or the nonzero status of source or sink. Data that stops before the end code gives -1, though
// the pixels already passed on stay with the sink.
int32_t DecodeGIFLZW(GIFByteSource source, void* sourceContext, GIFPixelSink sink, void* sinkContext) {
    const int32_t size = source(sourceContext);
    if (size < 0) return size;
    if (size < 2 || size > 9) return -3;
    std::unique_ptr<DecodeTable> table(new (std::nothrow) DecodeTable);
    if (!table) return -2;
    // Damaged data can lead to entries not filled yet. Zeroed ones have prefix 0, which is below
    // firstFree and so ends the expansion loop.
    std::memset(table.get(), 0, sizeof(DecodeTable));
    const int32_t clear = 1 << size, end = clear + 1, firstFree = clear + 2;
    int32_t width = size + 1, limit = 1 << width, next = firstFree;
    int32_t previous = -1;
    uint8_t firstChar = 0;
    CodeReader reader(source, sourceContext);
    for (;;) {
        int32_t code = reader.Read(width);
        if (code < 0) return code;
        if (code == end) return 0;
        // A clear only resets the counters; old entries stay in the table and are overwritten as
        // next climbs again.
        if (code == clear) {
            width = size + 1;
            limit = 1 << width;
            next = firstFree;
            previous = -1;
            continue;
        }
        if (previous < 0) {
            // The first code after a clear is a pixel of its own.
            firstChar = static_cast<uint8_t>(code);
            previous = code;
            const int32_t st = sink(sinkContext, &firstChar, 1);
            if (st) return st;
            continue;
        }
        const int32_t incoming = code;
        int32_t at = 4096;
        // The coder may use an entry one step before this side has stored it. That string is the
        // previous one followed by its own first pixel, so the pixel goes in last place and the
        // previous string is expanded before it. With size 8, the codes 7, 258 give 7 and then 7
        // 7.
        if (code >= next) {
            table->out[--at] = firstChar;
            code = previous;
        }
        while (code >= firstFree) {
            if (at <= 4096 - 4094) return -3;  // a string too long for the stack (a looping table)
            table->out[--at] = table->suffix[code];
            code = table->prefix[code];
        }
        table->out[--at] = static_cast<uint8_t>(code);
        firstChar = table->out[at];
        const int32_t st = sink(sinkContext, table->out + at, 4096 - at);
        if (st) return st;
        // A full table is not an error: decoding goes on at 12 bits with the existing entries
        // until a clear arrives.
        if (next < 4096) {
            table->prefix[next] = static_cast<uint16_t>(previous);
            table->suffix[next] = firstChar;
            ++next;
            // With size 8 the width goes from 9 to 10 once entry 511 is stored and next is 512.
            if (next >= limit && width < 12) {
                ++width;
                limit <<= 1;
            }
        }
        previous = incoming;
    }
}

// ---- Reader

namespace {

struct GIFLayout {
    int32_t screenWidth = 0, screenHeight = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    bool hasDescriptor = false, interlaced = false;
    const uint8_t* globalTable = nullptr;
    int32_t globalEntries = 0;
    const uint8_t* localTable = nullptr;
    int32_t localEntries = 0;
    int32_t transparentIndex = -1;
    size_t streamAt = 0;  // first byte after the descriptor and its colour table
};

// Skips data sub-blocks from `at`; false when the data ends first.
bool SkipSubBlocks(const uint8_t* data, size_t length, size_t* at) {
    // A length byte can carry the position past the end of the data; the loop test then gives
    // false, and callers must not read at that position.
    while (*at < length) {
        const uint8_t n = data[(*at)++];
        if (n == 0) return true;
        *at += n;
    }
    return false;
}

// Works from the 13-byte header on: false only when the header or a colour table does not fit.
bool ParseGIF(const uint8_t* data, size_t length, GIFLayout* g) {
    if (!data || length < 13) return false;
    g->screenWidth = ReadLE16(data + 6);
    g->screenHeight = ReadLE16(data + 8);
    const uint8_t flags = data[10];
    size_t at = 13;
    if (flags & 0x80) {
        // The low three bits hold the table size as a power of two less one: 7 means 256 entries,
        // or 768 bytes.
        g->globalEntries = 1 << ((flags & 7) + 1);
        if (at + 3 * static_cast<size_t>(g->globalEntries) > length) return false;
        g->globalTable = data + at;
        at += 3 * static_cast<size_t>(g->globalEntries);
    }
    while (at < length) {
        const uint8_t b = data[at];
        if (b == 0x21) {
            if (at + 1 >= length) break;
            const uint8_t label = data[at + 1];
            // The graphic control extension before the image names its transparent index.
            if (label == 0xF9 && at + 7 < length && data[at + 2] >= 4) {
                g->transparentIndex = (data[at + 3] & 1) ? data[at + 6] : -1;
            }
            // Steps over the introducer and label to the first sub-block length, where
            // SkipSubBlocks has to begin.
            at += 2;
            if (!SkipSubBlocks(data, length, &at)) break;
        } else if (b == 0x2C) {
            // A descriptor cut short is treated as absent, so the screen size below is used
            // instead. Parsing stops at the first image; later ones are not looked at.
            if (at + 10 > length) break;
            g->left = ReadLE16(data + at + 1);
            g->top = ReadLE16(data + at + 3);
            g->width = ReadLE16(data + at + 5);
            g->height = ReadLE16(data + at + 7);
            const uint8_t f = data[at + 9];
            g->interlaced = f & 0x40;
            g->hasDescriptor = true;
            at += 10;
            if (f & 0x80) {
                g->localEntries = 1 << ((f & 7) + 1);
                if (at + 3 * static_cast<size_t>(g->localEntries) > length) return false;
                g->localTable = data + at;
                at += 3 * static_cast<size_t>(g->localEntries);
            }
            break;
        } else {
            break;
        }
    }
    if (!g->hasDescriptor) {
        g->width = g->screenWidth;
        g->height = g->screenHeight;
    }
    // Skipping a truncated extension can leave the position beyond the data, so it is brought back
    // to the end.
    g->streamAt = std::min(at, length);
    return true;
}

struct ByteCursor {
    const uint8_t* data;
    size_t length;
    size_t at;
};

int32_t NextByte(void* context) {
    auto* c = static_cast<ByteCursor*>(context);
    return c->at < c->length ? c->data[c->at++] : -1;
}

struct PixelTarget {
    CDIBitmap* bitmap;
    int32_t column, row;  // relative to the image's top left
    int32_t width, height;
    bool interlaced;
    int32_t pass;
};

// Interlaced rows come in four passes. For a height of 10 the order is 0, 8, then 4, then 2, 6,
// then 1, 3, 5, 7, 9.
constexpr int32_t kPassStep[4] = {8, 8, 4, 2};
constexpr int32_t kPassFirst[4] = {0, 4, 2, 1};

// Takes strings of any length, so the column, row and pass are kept in the target between calls.
// Returns -4 for a pixel after the last row, for a kDIBRGBA bitmap, or when TickProgress gives a
// nonzero result.
int32_t StorePixels(void* context, const uint8_t* pixels, int32_t count) {
    auto* t = static_cast<PixelTarget*>(context);
    CDIBitmap* b = t->bitmap;
    for (int32_t i = 0; i < count; ++i) {
        if (t->row >= t->height || b->kind == kDIBRGBA) return -4;
        uint8_t* row = b->GetRowAddress(t->row);
        if (b->kind == kDIBIndexed) {
            row[t->column] = pixels[i];
        } else if (pixels[i] & 1) {
            // The leftmost pixel is the highest bit: column 10 is mask 0x20 in byte 1.
            row[t->column / 8] |= static_cast<uint8_t>(0x80 >> (t->column % 8));
        } else {
            row[t->column / 8] &= static_cast<uint8_t>(~(0x80 >> (t->column % 8)));
        }
        if (++t->column < t->width) continue;
        t->column = 0;
        // Saved before the row moves on, as the next row of an interlaced image is not the
        // neighbouring one.
        const int32_t finished = t->row;
        if (!t->interlaced) {
            ++t->row;
        } else {
            t->row += kPassStep[t->pass];
            while (t->row >= t->height && t->pass < 3) t->row = kPassFirst[++t->pass];
        }
        if (b->TickProgress(finished)) return -4;
    }
    return 0;
}

}  // namespace

StatusCode ReadGIF(const uint8_t* data, size_t length, CDIBitmap* bitmap) {
    if (!bitmap) return kImgNoData;
    GIFLayout g;
    if (!ParseGIF(data, length, &g)) return -1;
    bitmap->transparentIndex = g.transparentIndex;
    int32_t kind = kDIBRGBA;
    const uint8_t* table = g.localTable ? g.localTable : g.globalTable;
    const int32_t entries = g.localTable ? g.localEntries : g.globalEntries;
    // A local table takes precedence over the global one. Only a local table of two entries gives
    // a 1-bit bitmap; a global table of two still gives 8-bit pixels.
    if (g.localTable) kind = g.localEntries == 2 ? kDIBMono : kDIBIndexed;
    else if (g.globalTable) kind = kDIBIndexed;
    if (!bitmap->Create(g.width, g.height, kind)) return kImgNoData;
    // Set once more so that the file's index holds whatever Create leaves in the field.
    bitmap->transparentIndex = g.transparentIndex;
    if (table) {
        bitmap->paletteCount = 0;
        for (int32_t i = 0; i < entries; ++i) bitmap->SetPaletteEntry(i, table[i * 3], table[i * 3 + 1], table[i * 3 + 2]);
        if (g.localTable && entries == 2 && table[0] == table[3] && table[1] == table[4] && table[2] == table[5]) {
            // Two equal entries would draw nothing: entry 0 becomes the opposite colour.
            DIBColour& c = bitmap->palette[0];
            // Each channel jumps to the far end of its range: 100, 200, 30 becomes 255, 0, 255.
            c.red = c.red < 128 ? 255 : 0;
            c.green = c.green < 128 ? 255 : 0;
            c.blue = c.blue < 128 ? 255 : 0;
        }
    }
    ByteCursor cursor{data, length, g.streamAt};
    PixelTarget target{bitmap, 0, 0, g.width, g.height, g.interlaced, 0};
    return static_cast<StatusCode>(DecodeGIFLZW(&NextByte, &cursor, &StorePixels, &target));
}

// Reads the layout only, without decoding pixels, so damaged image data still gives true. The
// colour count is 0 when there is no table.
bool GetGIFInfo(const uint8_t* data, size_t length, ImageInfo* info) {
    GIFLayout g;
    if (!ParseGIF(data, length, &g)) return false;
    info->width = g.width;
    info->height = g.height;
    info->colours = g.localTable ? g.localEntries : g.globalEntries;
    info->pages = 1;
    return true;
}

// The smallest width that can number the colours: 5 need 3 bits, 256 need 8. One colour or fewer
// still gives 1, and more than 256 gives 0.
int32_t GIFBitsForColours(int32_t colours) {
    for (int32_t bits = 1; bits <= 8; ++bits)
        if (colours <= (1 << bits)) return bits;
    return 0;
}

// ---- LZW coder

namespace {

constexpr int32_t kHashSize = 5003;

struct HashEntry {
    uint16_t prefix;
    // Zero can mark a free slot because assigned codes start at clear + 2, which is at least 6.
    uint16_t code;  // 0: empty
    uint8_t suffix;
};

class BitPacker {
public:
    BitPacker(GIFByteSink sink, void* context) : sink_(sink), context_(context) {}
    // Places a code least significant bit first; writes the complete bytes as a sub-block once 254
    // of them have gathered.
    int32_t Put(int32_t code, int32_t width) {
        if (bytes_ >= 254) {
            const int32_t st = WriteBlock(bytes_);
            if (st) return st;
        }
        accumulator_ |= static_cast<uint32_t>(code) << bits_;
        bits_ += width;
        // Sends out whole bytes and keeps at most 7 bits for the next code. Code 256 at width 9
        // stores the byte 0x00 and keeps a single 1 bit.
        while (bits_ >= 8) {
            buffer_[bytes_++] = static_cast<uint8_t>(accumulator_);
            accumulator_ >>= 8;
            bits_ -= 8;
        }
        return 0;
    }
    // The partial bytes as a last sub-block, then the zero-length block.
    int32_t Finish() {
        if (bits_ > 0) {
            buffer_[bytes_++] = static_cast<uint8_t>(accumulator_);
            bits_ = 0;
            accumulator_ = 0;
        }
        if (bytes_ > 0) {
            const int32_t st = WriteBlock(bytes_);
            if (st) return st;
        }
        const uint8_t zero = 0;
        return sink_(context_, &zero, 1);
    }

private:
    int32_t WriteBlock(int32_t n) {
        uint8_t block[256];
        block[0] = static_cast<uint8_t>(n);
        std::memcpy(block + 1, buffer_, static_cast<size_t>(n));
        bytes_ = 0;
        return sink_(context_, block, static_cast<size_t>(n) + 1);
    }
    GIFByteSink sink_;
    void* context_;
    uint8_t buffer_[260] = {};
    int32_t bytes_ = 0;
    uint32_t accumulator_ = 0;
    int32_t bits_ = 0;
};

}  // namespace

// Extends the current string while the table knows it; otherwise it writes the string's code,
// stores the longer string and starts again from the new pixel. With code size 8, the pixels 7 7 7
// 7 become 256, 7, 258, 7, 257. The source ends with -1; values below that are errors and are
// returned, as are nonzero sink statuses.
int32_t CompressGIFLZW(int32_t codeSize, GIFPixelSource source, void* sourceContext, GIFByteSink sink,
                       void* sinkContext) {
    if (codeSize == 1) codeSize = 2;
    if (codeSize < 2 || codeSize > 9) return -3;
    std::unique_ptr<HashEntry[]> table(new (std::nothrow) HashEntry[kHashSize]);
    if (!table) return -2;
    const uint8_t sizeByte = static_cast<uint8_t>(codeSize);
    int32_t st = sink(sinkContext, &sizeByte, 1);
    if (st) return st;
    const int32_t clear = 1 << codeSize, end = clear + 1;
    int32_t width = codeSize + 1, limit = 1 << width, next = clear + 2;
    auto empty = [&] { std::memset(table.get(), 0, sizeof(HashEntry) * kHashSize); };
    empty();
    BitPacker packer(sink, sinkContext);
    if ((st = packer.Put(clear, width))) return st;
    int32_t prefix = source(sourceContext);
    // An empty source gives -1 here, and the output is then just the clear and end codes.
    if (prefix < -1) return prefix;
    if (prefix >= 0) {
        for (;;) {
            const int32_t p = source(sourceContext);
            if (p == -1) break;
            if (p < 0) return p;
            // Pixel 200 after prefix 300 gives 6188 % 5003 = 1185. The step grows by 2, so
            // collisions try 1186, 1189, 1194 and so on.
            int32_t h = ((p << 5) ^ prefix) % kHashSize;
            int32_t step = 1;
            bool found = false;
            while (table[h].code != 0) {
                if (table[h].prefix == prefix && table[h].suffix == p) {
                    found = true;
                    break;
                }
                h = (h + step) % kHashSize;
                step += 2;
            }
            if (found) {
                prefix = table[h].code;
                continue;
            }
            if ((st = packer.Put(prefix, width))) return st;
            const int32_t c = next;
            if (c <= 4095) {
                // The search stopped at a free slot, so h is already the place for the new string.
                table[h] = HashEntry{static_cast<uint16_t>(prefix), static_cast<uint16_t>(c), static_cast<uint8_t>(p)};
                next = c + 1;
            }
            // The decoder stores each entry one code later than this side. Widening when code 512
            // has just been assigned therefore matches its change after storing 511; moving either
            // test would make the two read different widths.
            if (c == limit) {
                if (width < 12) {
                    ++width;
                    limit <<= 1;
                } else {
                    // Code 4096 does not fit in 12 bits and was not stored. The clear goes out at
                    // the old width, since the decoder narrows only after reading it.
                    if ((st = packer.Put(clear, width))) return st;
                    empty();
                    width = codeSize + 1;
                    limit = 1 << width;
                    next = clear + 2;
                }
            }
            prefix = p;
        }
        if ((st = packer.Put(prefix, width))) return st;
    }
    if ((st = packer.Put(end, width))) return st;
    return packer.Finish();
}

// ---- Writers

namespace {

// Gives -1 once the bitmap has no more pixels, which CompressGIFLZW takes as the normal end.
int32_t NextBitmapPixel(void* context) {
    uint8_t v = 0;
    return static_cast<CDIBitmap*>(context)->ReadNextPixel8(&v) ? v : -1;
}

int32_t AppendBytes(void* context, const uint8_t* bytes, size_t count) {
    return static_cast<CImageWrite*>(context)->Append(bytes, count) ? 0 : -2;
}

}  // namespace

// An 8-bit copy of a 1-bit bitmap with the same colours, for the writers that read 8-bit pixels.
bool IndexedCopyOfMono(const CDIBitmap& mono, CDIBitmap* out) {
    if (!out->Create(mono.width, mono.height, kDIBIndexed)) return false;
    for (int32_t y = 0; y < mono.height; ++y) {
        const uint8_t* src = mono.GetRowAddress(y);
        uint8_t* dst = out->GetRowAddress(y);
        // The highest bit is the leftmost pixel: for x = 10, byte 1 is shifted right by 5.
        for (int32_t x = 0; x < mono.width; ++x) dst[x] = (src[x / 8] >> (7 - x % 8)) & 1;
    }
    if (mono.paletteCount >= 2) {
        out->SetPaletteEntry(0, mono.palette[0].red, mono.palette[0].green, mono.palette[0].blue);
        out->SetPaletteEntry(1, mono.palette[1].red, mono.palette[1].green, mono.palette[1].blue);
    } else {
        out->SetBlackWhitePalette();
    }
    out->transparentIndex = mono.transparentIndex;
    return true;
}

MemHandle WriteGIF89(CDIBitmap* bitmap) {
    if (!bitmap || !bitmap->pixels) return 0;
    // Declared at this level because source may point to it until compression is done.
    CDIBitmap expanded;
    CDIBitmap* source = bitmap;
    if (bitmap->kind == kDIBMono) {
        if (!IndexedCopyOfMono(*bitmap, &expanded)) return 0;
        source = &expanded;
    }
    CImageWrite out;
    if (!out.Open()) return 0;
    const int32_t bits = source->bitsPerPixel == 1 ? 1 : 8;
    uint8_t header[13] = {'G', 'I', 'F', '8', '9', 'a'};
    PutLE16(header + 6, static_cast<uint32_t>(source->width));
    PutLE16(header + 8, static_cast<uint32_t>(source->height));
    // For 8 bits this is 0xF7: a global table is present, and the low bits 7 stand for 256
    // entries, which is how many the loop below has to write.
    header[10] = static_cast<uint8_t>(0x80 | (bits - 1) << 4 | (bits - 1));
    out.Append(header, sizeof header);
    for (int32_t i = 0; i < (1 << bits); ++i) {
        const DIBColour& c = source->palette[i];
        const uint8_t e[3] = {c.red, c.green, c.blue};
        out.Append(e, 3);
    }
    // Only a bitmap with a transparent index says so; an opaque one keeps every colour.
    if (source->transparentIndex >= 0 && source->transparentIndex < 256) {
        // The flag byte 0x01 marks the index as valid; ParseGIF tests the same bit and reads the
        // index from the same place.
        const uint8_t control[8] = {0x21, 0xF9, 0x04, 0x01, 0, 0, static_cast<uint8_t>(source->transparentIndex), 0};
        out.Append(control, sizeof control);
    }
    // The remaining bytes stay zero: position 0, 0, no local table and no interlacing.
    uint8_t descriptor[10] = {0x2C};
    PutLE16(descriptor + 5, static_cast<uint32_t>(source->width));
    PutLE16(descriptor + 7, static_cast<uint32_t>(source->height));
    out.Append(descriptor, sizeof descriptor);
    // Pixels are pulled from the bitmap's own read position, so it is rewound first for the code
    // to begin at the first pixel, and again afterwards for the next reader.
    source->ResetReader();
    if (CompressGIFLZW(8, &NextBitmapPixel, source, &AppendBytes, &out) != 0) return 0;
    source->ResetReader();
    out.AppendByte(0x3B);
    return out.TakeHandle();
}

}  // namespace qnimg

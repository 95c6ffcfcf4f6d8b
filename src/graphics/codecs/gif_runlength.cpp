// The GIF writer whose codes only ever name runs of one pixel value: after each clear the decoder's
// table grows entries of 2, 3, 4 ... equal pixels, which later runs of that pixel reuse. Every GIF
// decoder reads the stream, and no string table is kept while writing.
#include <algorithm>
#include <cstring>

#include "graphics/codecs/gif.h"

namespace qnimg {

// Codes a bitmap as GIF by comparing what each pixel run would cost in different codings.
// WriteFile emits header, palette and descriptor, then pulls pixels from NextPixel and gathers
// equal ones; when the value changes, FlushRun chooses between literals, run codes already in the
// decoder's table, and a clear followed by a fresh ramp. WritePlain counts the codes since the
// last clear, and that count, width_ and tableMax_ have to stay in step with the table the decoder
// builds. WriteCode packs the bits into data blocks, which FlushBits completes after the end code.
bool IndexedCopyOfMono(const CDIBitmap& mono, CDIBitmap* out);  // gif.cpp

// Brings the counters back to what a decoder assumes after a clear code. The bit accumulator and
// the block stay untouched, as the stream runs on across a clear; callers write the clear code
// first, while the old width still holds.
void CGifEncoder::Reset() {
    width_ = initialWidth_;
    bump_ = initialBump_;
    clearLimit_ = initialClearLimit_;
    outCount_ = 0;
    tableMax_ = 0;
    justCleared_ = true;
}

// Packs codes low bit first. Fewer than 8 bits wait between calls and a code has at most 12, so 32
// bits are ample. A full block goes out as its length byte and 255 bytes.
void CGifEncoder::WriteCode(int32_t code) {
    accumulator_ |= static_cast<uint32_t>(code) << bitCount_;
    bitCount_ += width_;
    while (bitCount_ >= 8) {
        block_[blockLength_++] = static_cast<uint8_t>(accumulator_);
        accumulator_ >>= 8;
        bitCount_ -= 8;
        if (blockLength_ == 255) {
            const uint8_t n = 255;
            WriteBytes(&n, 1);
            WriteBytes(block_, 255);
            blockLength_ = 0;
        }
    }
}

void CGifEncoder::WritePlain(int32_t code) {
    justCleared_ = false;
    WriteCode(code);
    ++outCount_;
    // The decoder adds one entry per code except for the first after a clear, so the width must
    // grow exactly here. With 8-bit pixels bump_ starts at 255: after 255 codes entries 258 to 511
    // are filled, and the next code takes 10 bits.
    if (outCount_ == bump_) {
        bump_ += 1 << width_;
        ++width_;
    }
    if (outCount_ >= clearLimit_) {
        WriteCode(clearCode_);
        Reset();
    }
}

// Counts the codes a run needs from an empty table, where n codes cover 1 + 2 + ... + n pixels.
// Ten pixels cost 4 codes; 11 cost 5, the last one only partly used. Runs beyond one full table
// add maxCodes_ for each table filled.
int32_t CGifEncoder::TriangleCost(int32_t count) const {
    const int64_t codes = maxCodes_;
    const int64_t per = codes * (codes + 1) / 2;
    int64_t cost = 0, left = count;
    while (left >= per) {
        cost += codes;
        left -= per;
    }
    if (left > 0) {
        // The smallest n with n (n + 1) >= 2 left.
        int64_t n = 1;
        while (n * n < 2 * left) n *= 2;
        int64_t lo = n / 2, hi = n;
        while (lo < hi) {
            const int64_t mid = (lo + hi) / 2;
            if (mid * (mid + 1) >= 2 * left) hi = mid;
            else lo = mid + 1;
        }
        cost += lo;
    }
    return static_cast<int32_t>(std::min<int64_t>(cost, 0x7FFFFFFF));
}

// Ends a stretch in which the limit was raised to maxCodes_. If the count passed the normal limit
// meanwhile, the clear that was held back is written now.
void CGifEncoder::RestoreClearLimit(int32_t saved) {
    clearLimit_ = saved;
    if (outCount_ >= clearLimit_) {
        WriteCode(clearCode_);
        Reset();
    }
}

// Needs a table that was just cleared. Each code names a run one pixel longer than the last, using
// the entry the decoder completes on receiving that very code. Eight pixels go out as 1, 2, 3 and
// then 2 again, and tableMax_ ends at 4, since the last code also made the decoder add an entry.
void CGifEncoder::FlushFromClear(int32_t count) {
    const int32_t saved = clearLimit_;
    clearLimit_ = maxCodes_;
    tablePixel_ = runPixel_;
    int32_t n = 1;
    while (count > 0) {
        if (n == 1) {
            WritePlain(runPixel_);
            tableMax_ = 1;
            count -= 1;
        } else if (n <= count) {
            WritePlain(baseCode_ + n - 2);
            tableMax_ = n;
            count -= n;
        } else if (count == 1) {
            WritePlain(runPixel_);
            ++tableMax_;
            count = 0;
        } else {
            WritePlain(baseCode_ + count - 2);
            ++tableMax_;
            count = 0;
        }
        // A count of zero means WritePlain has just cleared the table, so the ramp has to start
        // again from a literal.
        n = outCount_ == 0 ? 1 : n + 1;
    }
    RestoreClearLimit(saved == maxCodes_ ? initialClearLimit_ : saved);
}

void CGifEncoder::FlushRun() {
    const int32_t length = runLength_;
    if (length == 0) return;
    runLength_ = 0;
    if (length == 1) {
        WritePlain(runPixel_);
        return;
    }
    if (justCleared_) {
        FlushFromClear(length);
        return;
    }
    if (tableMax_ < 2 || tablePixel_ != runPixel_) {
        // The 1 is the clear code. Four pixels cost 1 + 3 either way and stay literals; five cost
        // 1 + 3 against 5, so the table is cleared.
        if (1 + TriangleCost(length) < length) {
            WriteCode(clearCode_);
            Reset();
            FlushFromClear(length);
        } else {
            for (int32_t i = 0; i < length; ++i) WritePlain(runPixel_);
        }
        return;
    }
    // The longest known run is repeated and one shorter code covers the rest: with tableMax_ 4,
    // ten pixels become 4 + 4 + 2.
    const int32_t most = tableMax_;
    int32_t repeats = length / most, leftover = length % most;
    int32_t leftoverCost = leftover ? 1 : 0;
    // Not all codes fit before the forced clear, so only those that fit are kept, and the
    // remainder is priced as a clear plus a new ramp.
    if (outCount_ + repeats + leftoverCost > maxCodes_) {
        repeats = std::max(0, maxCodes_ - outCount_);
        leftover = length - repeats * most;
        leftoverCost = 1 + TriangleCost(leftover);
    }
    if (1 + TriangleCost(length) < repeats + leftoverCost) {
        WriteCode(clearCode_);
        Reset();
        FlushFromClear(length);
        return;
    }
    const int32_t saved = clearLimit_;
    clearLimit_ = maxCodes_;
    for (int32_t i = 0; i < repeats; ++i) WritePlain(baseCode_ + most - 2);
    if (leftover > 0) {
        // The repeats may have filled the table and caused a clear; the old run codes are then
        // gone and the remainder must build its own.
        if (justCleared_) FlushFromClear(leftover);
        else if (leftover == 1) WritePlain(runPixel_);
        else WritePlain(baseCode_ + leftover - 2);
    }
    RestoreClearLimit(saved);
}

void CGifEncoder::FlushBits() {
    if (bitCount_ > 0) {
        block_[blockLength_++] = static_cast<uint8_t>(accumulator_);
        accumulator_ = 0;
        bitCount_ = 0;
        if (blockLength_ == 255) {
            const uint8_t n = 255;
            WriteBytes(&n, 1);
            WriteBytes(block_, 255);
            blockLength_ = 0;
        }
    }
    // A final short block carries its real length. An empty one is not written here, because a
    // zero length marks the end of the image data.
    if (blockLength_ > 0) {
        const auto n = static_cast<uint8_t>(blockLength_);
        WriteBytes(&n, 1);
        WriteBytes(block_, static_cast<size_t>(blockLength_));
        blockLength_ = 0;
    }
}

// Pixels must be below 1 << max(bits, 2), or a literal would collide with the clear code and those
// above it. The interlace argument sets only the flag, so NextPixel has to deliver the rows in the
// matching order.
void CGifEncoder::WriteFile(int32_t width, int32_t height, int32_t interlace, int32_t background, int32_t transparent,
                            int32_t bits, const DIBColour* palette, int32_t paletteCount) {
    bits = std::clamp(bits, 1, 8);
    uint8_t header[13] = {'G', 'I', 'F', '8', transparent < 0 ? uint8_t('7') : uint8_t('9'), 'a'};
    PutLE16(header + 6, static_cast<uint32_t>(width));
    PutLE16(header + 8, static_cast<uint32_t>(height));
    header[10] = static_cast<uint8_t>(0x80 | (bits - 1) << 4 | (bits - 1));
    header[11] = static_cast<uint8_t>(background);
    WriteBytes(header, sizeof header);
    for (int32_t i = 0; i < (1 << bits); ++i) {
        uint8_t e[3] = {0, 0, 0};
        if (i < paletteCount) {
            e[0] = palette[i].red;
            e[1] = palette[i].green;
            e[2] = palette[i].blue;
        }
        WriteBytes(e, 3);
    }
    if (transparent >= 0) {
        const uint8_t control[8] = {0x21, 0xF9, 0x04, 0x01, 0, 0, static_cast<uint8_t>(transparent), 0};
        WriteBytes(control, sizeof control);
    }
    uint8_t descriptor[10] = {0x2C};
    PutLE16(descriptor + 5, static_cast<uint32_t>(width));
    PutLE16(descriptor + 7, static_cast<uint32_t>(height));
    descriptor[9] = interlace ? 0x40 : 0;
    WriteBytes(descriptor, sizeof descriptor);
    // GIF allows no code size below 2: one-bit images use 2, which gives 3-bit codes, clear 4, end
    // 5 and the first run entry 6.
    const int32_t codeSize = std::max(bits, 2);
    const auto sizeByte = static_cast<uint8_t>(codeSize);
    WriteBytes(&sizeByte, 1);

    initialWidth_ = codeSize + 1;
    clearCode_ = 1 << (initialWidth_ - 1);
    endCode_ = clearCode_ + 1;
    baseCode_ = clearCode_ + 2;
    // After this many codes the decoder's next free entry is 4094, so the width cannot pass 12
    // bits.
    maxCodes_ = 4093 - clearCode_;
    initialBump_ = clearCode_ - 1;
    initialClearLimit_ = initialWidth_ < 4 ? 9 : clearCode_ - 2;
    accumulator_ = 0;
    bitCount_ = 0;
    blockLength_ = 0;
    Reset();
    WriteCode(clearCode_);
    runLength_ = 0;
    for (int32_t p = NextPixel(); p >= 0; p = NextPixel()) {
        if (runLength_ > 0 && p == runPixel_) {
            ++runLength_;
            continue;
        }
        FlushRun();
        runPixel_ = p;
        runLength_ = 1;
    }
    FlushRun();
    WriteCode(endCode_);
    FlushBits();
    const uint8_t tail[2] = {0, 0x3B};
    WriteBytes(tail, 2);
}

namespace {

class BitmapGifEncoder : public CGifEncoder {
public:
    BitmapGifEncoder(CDIBitmap* bitmap, CImageWrite* out) : bitmap_(bitmap), out_(out) {}
    int32_t NextPixel() override {
        uint8_t v = 0;
        return bitmap_->ReadNextPixel8(&v) ? v : -1;
    }
    void WriteBytes(const uint8_t* bytes, size_t count) override { out_->Append(bytes, count); }

private:
    CDIBitmap* bitmap_;
    CImageWrite* out_;
};

}  // namespace

// Works on the caller's bitmap: an RGBA one is reduced to a palette in place, and an indexed
// source has CompactPalette run on it before its palette and transparent index are read. A mono
// bitmap goes through the local copy instead. Returns 0 on failure; otherwise the caller owns the
// handle.
MemHandle WriteGIFRunLength(CDIBitmap* bitmap) {
    if (!bitmap || !bitmap->pixels) return 0;
    CDIBitmap expanded;
    CDIBitmap* source = bitmap;
    if (bitmap->kind == kDIBRGBA) {
        if (!bitmap->ReduceToPalette()) return 0;
    } else if (bitmap->kind == kDIBMono) {
        if (!IndexedCopyOfMono(*bitmap, &expanded)) return 0;
        source = &expanded;
    }
    if (source->kind == kDIBIndexed) source->CompactPalette();
    CImageWrite out;
    if (!out.Open()) return 0;
    BitmapGifEncoder encoder(source, &out);
    source->ResetReader();
    encoder.WriteFile(source->width, source->height, 0, source->transparentIndex, source->transparentIndex,
                      GIFBitsForColours(source->paletteCount), source->palette, source->paletteCount);
    source->ResetReader();
    return out.TakeHandle();
}

}  // namespace qnimg

// Flips, quarter turns, the fast scaler, the Lanczos resampler, the mono dither and MakeScaledImage.
#include "graphics/bitmap_transforms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/resources/handle_file.h"
#include "files/resources/rez_fmt.h"
#include "graphics/image_dispatch.h"
#include "runtime/diagnostic_hooks.h"
#include "runtime/textops/whole_file.h"

namespace {

// Takes the built pixels (the palette and settings stay), frees the old ones, resets the reader.
void SwapIn(CDIBitmap& bitmap, CDIBitmap& built) {
    bitmap.TakePixels(built);
    built.FreeBitmap();
    bitmap.ResetReader();
}

// A pixel of any kind as a 32-bit value (the bit, the byte or the word).
inline uint32_t Get(const CDIBitmap& b, const uint8_t* row, int32_t x) {
    switch (b.kind) {
    case kDIBMono: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case kDIBIndexed: return row[x];
    default: {
        uint32_t v;
        std::memcpy(&v, row + size_t(x) * 4, 4);
        return v;
    }
    }
}

inline void Put(CDIBitmap& b, uint8_t* row, int32_t x, uint32_t v) {
    switch (b.kind) {
    case kDIBMono:
        if (v) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
        else row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
        break;
    case kDIBIndexed: row[x] = uint8_t(v); break;
    default: std::memcpy(row + size_t(x) * 4, &v, 4); break;
    }
}

// Moves every pixel (x, y) of the bitmap to where `place` says in a new bitmap of w x h.
template <typename Place>
int32_t Remap(CDIBitmap& bitmap, int32_t w, int32_t h, Place place) {
    if (!bitmap.pixels) return 0;
    CDIBitmap built;
    if (!built.Create(w, h, bitmap.kind)) return 0;
    for (int32_t y = 0; y < bitmap.height; ++y) {
        const uint8_t* src = bitmap.GetRowAddress(y);
        for (int32_t x = 0; x < bitmap.width; ++x) {
            int32_t nx, ny;
            place(x, y, &nx, &ny);
            Put(built, built.GetRowAddress(ny), nx, Get(bitmap, src, x));
        }
        if (bitmap.TickProgress(y)) return 0;
    }
    SwapIn(bitmap, built);
    return 1;
}

inline uint8_t Clamp8(double v) {
    if (v <= 0) return 0;
    if (v >= 255) return 255;
    return uint8_t(v);  // truncated towards zero
}

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// A hash of a row's bytes (whole words; the tail too), to find earlier rows with the same pixels.
uint64_t RowHash(const uint8_t* p, size_t n) {
    uint64_t h[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull, 0x27D4EB2F165667C5ull};
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        for (size_t j = 0; j < 4; ++j) h[j] = (h[j] ^ Load64(p + i + j * 8)) * 0xFF51AFD7ED558CCDull;
    uint64_t tail = n;
    for (; i < n; ++i) tail = (tail ^ p[i]) * 0x100000001B3ull;
    uint64_t r = tail;
    for (uint64_t v : h) r = (r ^ v ^ (v >> 31)) * 0xC4CEB9FE1A85EC53ull;
    return r ^ (r >> 29);
}

struct Tap {
    int32_t index;
    double weight;
};

// One made pixel: each of its four bytes summed over the taps in tap order, from the bytes at
// `at(tap)`, and clamped.
template <typename At>
inline uint32_t SumPixel(const Tap* list, size_t n, At at) {
#if defined(__SSE2__)
    // Two channels to a register: each lane multiplies and adds as the plain sums would, in the
    // same order, so the results are the same to the bit.
    __m128d bg = _mm_setzero_pd(), ra = _mm_setzero_pd();
    const __m128i zero = _mm_setzero_si128();
    for (size_t k = 0; k < n; ++k) {
        const __m128i bytes = _mm_cvtsi32_si128(int(Load32(at(list[k]))));
        const __m128i words = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
        const __m128d w = _mm_set1_pd(list[k].weight);
        bg = _mm_add_pd(bg, _mm_mul_pd(_mm_cvtepi32_pd(words), w));
        ra = _mm_add_pd(ra, _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(words, 8)), w));
    }
    double sums[4];
    _mm_storeu_pd(sums, bg);
    _mm_storeu_pd(sums + 2, ra);
#else
    double sums[4] = {0, 0, 0, 0};
    for (size_t k = 0; k < n; ++k) {
        const uint8_t* p = at(list[k]);
        for (size_t c = 0; c < 4; ++c) sums[c] += p[c] * list[k].weight;
    }
#endif
    return uint32_t(Clamp8(sums[0])) | uint32_t(Clamp8(sums[1])) << 8 | uint32_t(Clamp8(sums[2])) << 16 |
           uint32_t(Clamp8(sums[3])) << 24;
}

// The made pixel of the second pass at byte `at` of the made rows its taps read: the table's
// result when they all read one value, else their sums.
template <typename Byte>
inline uint32_t MadeDown(const uint8_t* const* rows, const Tap* list, size_t n, size_t at, Byte byte) {
    const uint32_t first = Load32(rows[0] + at);
    bool oneValue = true;
    for (size_t k = 1; k < n && oneValue; ++k) oneValue = Load32(rows[k] + at) == first;
    if (oneValue)
        return byte(uint8_t(first)) | byte(uint8_t(first >> 8)) << 8 | byte(uint8_t(first >> 16)) << 16 |
               byte(uint8_t(first >> 24)) << 24;
    return SumPixel(list, n, [&](const Tap& t) { return rows[&t - list] + at; });
}

inline void FillStretch(uint8_t* row, int32_t from, int32_t to, uint32_t pixel) {
    for (int32_t x = from; x < to; ++x) Store32(row + size_t(x) * 4, pixel);
}

// The contributions of the source columns (or rows) to each of `out` destination positions.
bool ComputeWeights(int32_t in, int32_t out, std::vector<std::vector<Tap>>* taps) {
    const double s = double(out) / double(in);
    taps->assign(size_t(out), {});
    for (int32_t x = 0; x < out; ++x) {
        const double c = x / s;
        const double r = s < 1 ? 3.0 / s : 3.0;
        std::vector<Tap>& list = (*taps)[size_t(x)];
        for (int64_t j = int64_t(std::ceil(c - r)); j <= int64_t(std::floor(c + r)); ++j) {
            const double w = s < 1 ? Lanczos3((c - double(j)) * s) * s : Lanczos3(c - double(j));
            int64_t k = j;
            if (k < 0) k = -k;
            if (k >= in) k = 2 * int64_t(in) - k - 1;
            if (k < 0 || k >= in) k = 0;
            list.push_back(Tap{int32_t(k), w});
        }
    }
    return true;
}

// The weights as ComputeWeights makes them, kept for the last few sizes of this thread: a
// window shows its pictures at the same sizes again and again, and the sines are a good part of
// a small picture's resampling.
using Weights = std::vector<std::vector<Tap>>;
std::shared_ptr<const Weights> BuildWeights(int32_t in, int32_t out) {
    struct Kept {
        int32_t in = -1, out = -1;
        std::shared_ptr<const Weights> taps;
    };
    thread_local std::array<Kept, 4> kept;
    thread_local size_t next = 0;
    for (const Kept& k : kept)
        if (k.in == in && k.out == out && k.taps) return k.taps;
    auto made = std::make_shared<Weights>();
    ComputeWeights(in, out, made.get());
    // Small sets only: a huge picture's weights are not worth the memory.
    if (size_t(out) <= 4096) kept[next++ % kept.size()] = {in, out, made};
    return made;
}

// Counts contributions and calls the progress callback every 100 x interval of them.
struct ProgressCounter {
    const CDIBitmap& bitmap;
    uint64_t count = 0;
    bool Add(uint64_t n) {
        if (!bitmap.progressProc) return false;
        count += n;
        const uint64_t step = 100ull * std::max<uint32_t>(1, bitmap.progressInterval);
        if (count < step) return false;
        count = 0;
        return bitmap.progressProc(bitmap.progressData) != 0;
    }
};

}  // namespace

int32_t FlipVertical(CDIBitmap& bitmap) {
    if (!bitmap.pixels) return 0;
    std::vector<uint8_t> temp;
    try {
        temp.resize(size_t(bitmap.rowBytes));
    } catch (...) {
        return 0;
    }
    for (int32_t i = 0; i < bitmap.height / 2; ++i) {
        uint8_t* a = bitmap.GetRowAddress(i);
        uint8_t* b = bitmap.GetRowAddress(bitmap.height - 1 - i);
        std::memcpy(temp.data(), a, temp.size());
        std::memcpy(a, b, temp.size());
        std::memcpy(b, temp.data(), temp.size());
        if (bitmap.TickProgress(i)) return 0;
    }
    return 1;
}

int32_t FlipHorizontal(CDIBitmap& bitmap) {
    if (!bitmap.pixels) return 0;
    const int32_t w = bitmap.width;
    for (int32_t y = 0; y < bitmap.height; ++y) {
        uint8_t* row = bitmap.GetRowAddress(y);
        for (int32_t x = 0; x < w / 2; ++x) {
            const uint32_t a = Get(bitmap, row, x), b = Get(bitmap, row, w - 1 - x);
            Put(bitmap, row, x, b);
            Put(bitmap, row, w - 1 - x, a);
        }
        if (bitmap.TickProgress(y)) return 0;
    }
    return 1;
}

int32_t Rotate180(CDIBitmap& bitmap) {
    const int32_t w = bitmap.width, h = bitmap.height;
    return Remap(bitmap, w, h, [w, h](int32_t x, int32_t y, int32_t* nx, int32_t* ny) {
        *nx = w - 1 - x;
        *ny = h - 1 - y;
    });
}

int32_t RotateRight(CDIBitmap& bitmap) {
    const int32_t w = bitmap.width, h = bitmap.height;
    return Remap(bitmap, h, w, [h](int32_t x, int32_t y, int32_t* nx, int32_t* ny) {
        *nx = h - 1 - y;
        *ny = x;
    });
}

int32_t RotateLeft(CDIBitmap& bitmap) {
    const int32_t w = bitmap.width, h = bitmap.height;
    return Remap(bitmap, h, w, [w](int32_t x, int32_t y, int32_t* nx, int32_t* ny) {
        *nx = y;
        *ny = w - 1 - x;
    });
}

uint32_t BlockAverage8(const uint8_t* row, int32_t rowBytes, int32_t rows, int32_t firstColumn, int32_t columns) {
    if (!row) return 0;
    uint32_t sum = 0;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) sum += row[ptrdiff_t(r) * rowBytes + firstColumn + c];
    if (rows) sum /= uint32_t(rows);
    if (columns) sum /= uint32_t(columns);
    return sum;
}

int32_t Scale(CDIBitmap& bitmap, int32_t newWidth, int32_t newHeight, int32_t fit) {
    if (!bitmap.pixels || bitmap.width <= 0 || bitmap.height <= 0) return 0;
    CDIBitmap built;
    if (!built.Create(newWidth, newHeight, bitmap.kind)) return 0;
    int32_t x0 = 0, y0 = 0, areaW = newWidth, areaH = newHeight;
    if (fit) {
        built.ClearPixels();
        const float g = float(bitmap.width) / float(bitmap.height);
        const float m = float(newWidth) / float(newHeight);
        if (g < m) {
            areaW = int32_t(float(newHeight) * g);
            x0 = (newWidth - areaW) / 2;
        } else {
            areaH = int32_t(float(newWidth) / g);
            y0 = (newHeight - areaH) / 2;
        }
        if (areaW <= 0 || areaH <= 0) {
            SwapIn(bitmap, built);
            return 1;
        }
    }
    const float sx = float(bitmap.width) / float(areaW), sy = float(bitmap.height) / float(areaH);
    const int32_t sw = bitmap.width, sh = bitmap.height;
    if (bitmap.kind == kDIBIndexed && bitmap.isGrey && (sx > 1 || sy > 1)) {
        std::vector<int32_t> cols(size_t(areaW) + 1), rows(size_t(areaH) + 1);
        float acc = 0;
        for (int32_t k = 0; k <= areaW; ++k, acc += sx) cols[size_t(k)] = std::min(int32_t(acc), sw);
        cols[size_t(areaW)] = sw;
        acc = 0;
        for (int32_t k = 0; k <= areaH; ++k, acc += sy) rows[size_t(k)] = std::min(int32_t(acc), sh);
        rows[size_t(areaH)] = sh;
        for (int32_t k = 0; k < areaH; ++k) {
            uint8_t* dst = built.GetRowAddress(y0 + k);
            const int32_t r0 = rows[size_t(k)], r1 = std::max(r0, rows[size_t(k) + 1]);
            for (int32_t j = 0; j < areaW; ++j) {
                const int32_t c0 = cols[size_t(j)], c1 = std::max(c0, cols[size_t(j) + 1]);
                dst[x0 + j] = uint8_t(BlockAverage8(bitmap.GetRowAddress(r0), bitmap.rowBytes, r1 - r0, c0, c1 - c0));
            }
            if (bitmap.TickProgress(k)) return 0;
        }
    } else if (bitmap.kind == kDIBMono && sy >= 1) {
        float ay = 0;
        int32_t consumed = 0;
        for (int32_t k = 0; k < areaH; ++k, ay += sy) {
            const int32_t r0 = int32_t(ay), r1 = std::min(int32_t(ay + sy), sh);
            uint8_t* dst = built.GetRowAddress(y0 + k);
            float ax = 0;
            for (int32_t j = 0; j < areaW; ++j, ax += sx) {
                const int32_t c0 = int32_t(ax), c1 = std::min(int32_t(ax + sx), sw);
                int32_t count = 0;
                for (int32_t r = r0; r < r1; ++r) {
                    const uint8_t* src = bitmap.GetRowAddress(r);
                    for (int32_t c = c0; c < c1; ++c) count += (src[c >> 3] >> (7 - (c & 7))) & 1;
                }
                float v = float(count);
                if (sx >= 1) v /= sx;
                v /= sy;
                Put(built, dst, x0 + j, v >= 0.5f ? 1 : 0);
            }
            consumed += r1 - r0;
            if (uint32_t(consumed) > bitmap.progressInterval) {
                consumed = 0;
                if (bitmap.progressProc && bitmap.progressProc(bitmap.progressData)) return 0;
            }
        }
    } else if (bitmap.kind == kDIBMono) {
        for (int32_t k = 0; k < areaH; ++k) {
            const int32_t r = std::min(int32_t(sy * float(k)), sh - 1);
            const uint8_t* src = bitmap.GetRowAddress(r);
            uint8_t* dst = built.GetRowAddress(y0 + k);
            for (int32_t j = 0; j < areaW; ++j)
                Put(built, dst, x0 + j, Get(bitmap, src, std::min(int32_t(sx * float(j)), sw - 1)));
            if (bitmap.TickProgress(k)) return 0;
        }
    } else {
        // nearest neighbour of bytes or whole pixels; a position past the source repeats the last
        uint32_t last = 0;
        float ay = 0;
        for (int32_t k = 0; k < areaH; ++k, ay += sy) {
            const int32_t r = int32_t(ay);
            const uint8_t* src = r < sh ? bitmap.GetRowAddress(r) : nullptr;
            uint8_t* dst = built.GetRowAddress(y0 + k);
            float ax = 0;
            for (int32_t j = 0; j < areaW; ++j, ax += sx) {
                const int32_t c = int32_t(ax);
                if (src && c < sw) last = Get(bitmap, src, c);
                Put(built, dst, x0 + j, last);
            }
            if (bitmap.TickProgress(k)) return 0;
        }
    }
    SwapIn(bitmap, built);
    return 1;
}

double Sinc(double x) {
    if (x == 0) return 1.0;
    const double px = 3.141592 * x;
    return std::sin(px) / px;
}

double Lanczos3(double x) { return std::fabs(x) < 3 ? Sinc(x) * Sinc(x / 3) : 0.0; }

int32_t ResampleLanczos(CDIBitmap& source, CDIBitmap& destination) {
    const int32_t W = destination.width, H = destination.height;
    if (W > kMaxResampleSide || H > kMaxResampleSide) {
        PrintCallerTraceback();
        return 0;
    }
    if (source.kind != kDIBRGBA || destination.kind != kDIBRGBA || !source.pixels || !destination.pixels) return 0;
    const int32_t sw = source.width, sh = source.height;
    CDIBitmap temp;
    if (!temp.Create(W, sh, kDIBRGBA)) return 0;
    ProgressCounter progress{source};
    const std::shared_ptr<const Weights> across = BuildWeights(sw, W);
    const Weights& taps = *across;
    for (const auto& list : taps)
        if (progress.Add(list.size())) return 0;
    uint64_t rowTaps = 0;
    for (const auto& list : taps) rowTaps += list.size();
    const size_t rowBytes = size_t(W) * 4, sourceBytes = size_t(sw) * 4;
    // A made pixel depends on its taps' pixels alone: where none of them differs from the row
    // above, the pixel made from that row is taken again. Pictures such as charts repeat their
    // rows over long stretches and change a few columns from one row to the next. Kept: the
    // span of source columns each made column reads (mirrored taps stay inside it), and a
    // running count of the columns that changed from the row above.
    std::vector<std::pair<int32_t, int32_t>> spans(size_t(W), {0, -1});
    for (int32_t x = 0; x < W; ++x)
        for (const Tap& t : taps[size_t(x)]) {
            auto& [lo, hi] = spans[size_t(x)];
            if (hi < lo) lo = hi = t.index;
            lo = std::min(lo, t.index);
            hi = std::max(hi, t.index);
        }
    std::vector<int32_t> changedBefore(size_t(sw) + 1, 0);
    // A row with the same pixels as an earlier one (not only the one above: a chart's dotted grid
    // alternates two rows) is made once and copied. `firstAlike[y]` is the first such row, whose
    // made row's change marks (below) are also those of row y.
    std::vector<int32_t> firstAlike(static_cast<size_t>(sh));
    std::unordered_map<uint64_t, int32_t> byHash;
    byHash.reserve(size_t(sh));
    for (int32_t y = 0; y < sh; ++y) {
        const uint8_t* src = source.GetRowAddress(y);
        uint8_t* dst = temp.GetRowAddress(y);
        firstAlike[size_t(y)] = y;
        const auto [at, added] = byHash.try_emplace(RowHash(src, sourceBytes), y);
        if (!added && std::memcmp(source.GetRowAddress(at->second), src, sourceBytes) == 0) {
            firstAlike[size_t(y)] = at->second;
            std::memcpy(dst, temp.GetRowAddress(at->second), rowBytes);
            if (progress.Add(rowTaps)) return 0;
            continue;
        }
        const uint8_t* above = y > 0 ? source.GetRowAddress(y - 1) : nullptr;
        const uint8_t* madeAbove = y > 0 ? temp.GetRowAddress(y - 1) : nullptr;
        if (above) {
            for (int32_t k = 0; k < sw; ++k)
                changedBefore[size_t(k) + 1] =
                    changedBefore[size_t(k)] + (Load32(src + size_t(k) * 4) != Load32(above + size_t(k) * 4));
        }
        for (int32_t x = 0; x < W; ++x) {
            uint8_t* q = dst + size_t(x) * 4;
            const auto [lo, hi] = spans[size_t(x)];
            if (above && hi >= lo && changedBefore[size_t(hi) + 1] == changedBefore[size_t(lo)]) {
                std::memcpy(q, madeAbove + size_t(x) * 4, 4);
                continue;
            }
            const std::vector<Tap>& list = taps[size_t(x)];
            Store32(q, SumPixel(list.data(), list.size(), [src](const Tap& t) { return src + size_t(t.index) * 4; }));
        }
        if (progress.Add(rowTaps)) return 0;
    }
    // Where each made row's pixels differ from their left neighbours, one bit a pixel (the first
    // always set): between two such places every pixel of the row is the same, and so is every
    // pixel made from rows that change in no place between them.
    const size_t words = (size_t(W) + 63) / 64;
    std::vector<uint64_t> changes(words * size_t(sh), 0);
    for (int32_t y = 0; y < sh; ++y) {
        uint64_t* bits = &changes[size_t(y) * words];
        if (firstAlike[size_t(y)] != y) {
            std::memcpy(bits, &changes[size_t(firstAlike[size_t(y)]) * words], words * 8);
            continue;
        }
        const uint8_t* row = temp.GetRowAddress(y);
        bits[0] = 1;
        for (int32_t x = 1; x < W; ++x)
            bits[size_t(x) / 64] |= uint64_t(Load32(row + size_t(x) * 4) != Load32(row + size_t(x - 1) * 4)) << (x % 64);
    }
    const std::shared_ptr<const Weights> downWeights = BuildWeights(sh, H);
    const Weights& down = *downWeights;
    int16_t byValue[256];
    std::vector<const uint8_t*> rows;
    std::vector<uint64_t> bits(words);
    for (int32_t y = 0; y < H; ++y) {
        const std::vector<Tap>& list = down[size_t(y)];
        uint8_t* dst = destination.GetRowAddress(y);
        if (list.empty()) {
            std::memset(dst, 0, rowBytes);
            if (progress.Add(0)) return 0;
            continue;
        }
        // A byte whose taps all read one value gives that value's result, summed once per value
        // (when first met) in the same order as the bytes whose taps differ.
        std::fill(std::begin(byValue), std::end(byValue), int16_t{-1});
        const auto byte = [&](uint8_t v) {
            if (byValue[v] < 0) {
                double sum = 0;
                for (const Tap& t : list) sum += v * t.weight;
                byValue[v] = Clamp8(sum);
            }
            return uint32_t(byValue[v]);
        };
        rows.clear();
        std::fill(bits.begin(), bits.end(), 0);
        for (const Tap& t : list) {
            rows.push_back(temp.GetRowAddress(t.index));
            const uint64_t* tapBits = &changes[size_t(t.index) * words];
            for (size_t i = 0; i < words; ++i) bits[i] |= tapBits[i];
        }
        // Stretch by stretch between the places where any tap's row changes: the stretch's
        // first pixel made (its taps all reading one value give that value's result), and copied.
        const size_t n = rows.size();
        int32_t x = 0;
        for (size_t i = 0; i < words; ++i) {
            for (uint64_t word = bits[i]; word != 0; word &= word - 1) {
                const int32_t next = int32_t(i * 64) + __builtin_ctzll(word);
                if (next == 0) continue;
                FillStretch(dst, x, next, MadeDown(rows.data(), list.data(), n, size_t(x) * 4, byte));
                x = next;
            }
        }
        FillStretch(dst, x, W, MadeDown(rows.data(), list.data(), n, size_t(x) * 4, byte));
        if (progress.Add(uint64_t(list.size()) * uint64_t(W))) return 0;
    }
    return 1;
}

int32_t DitherToMono(CDIBitmap& bitmap) {
    if (bitmap.kind != kDIBIndexed || !bitmap.pixels) return 0;
    CDIBitmap built;
    if (!built.Create(bitmap.width, bitmap.height, kDIBMono)) return 0;
    built.ClearPixels();
    const int32_t w = bitmap.width, h = bitmap.height;
    auto add = [](uint8_t* p, int32_t e) { *p = uint8_t(std::clamp(int32_t(*p) + e, 0, 255)); };
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = bitmap.GetRowAddress(y);
        uint8_t* next = y + 1 < h ? bitmap.GetRowAddress(y + 1) : nullptr;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t v = row[x];
            const int32_t e = v > 150 ? v - 255 : v;
            row[x] = v > 150 ? 255 : 0;
            const bool right = x + 1 < w;
            if (right) add(&row[x + 1], e * 7 / 16);
            if (next) {
                if (right) add(&next[x + 1], e / 16);
                if (x > 0) add(&next[x - 1], e * 3 / 16);
                add(&next[x], e * 5 / 16);
            }
        }
        if (bitmap.TickProgress(y)) return 0;
    }
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* src = bitmap.GetRowAddress(y);
        uint8_t* dst = built.GetRowAddress(y);
        for (int32_t x = 0; x < w; ++x)
            if (src[x] > 150) dst[x >> 3] |= uint8_t(0x80 >> (x & 7));
        if (bitmap.TickProgress(y)) return 0;
    }
    bitmap.SetBlackWhitePalette();
    bitmap.paletteCount = 2;
    SwapIn(bitmap, built);
    return 1;
}

int32_t ConvertToMono(CDIBitmap& bitmap) {
    if (bitmap.kind != kDIBIndexed || !bitmap.pixels) return 0;
    if (!bitmap.isGrey) {
        uint8_t lum[256];
        for (int32_t i = 0; i < 256; ++i) {
            const DIBColour& c = bitmap.palette[i];
            lum[i] = i < bitmap.paletteCount ? uint8_t(0.299 * c.red + 0.587 * c.green + 0.114 * c.blue) : 125;
        }
        for (int32_t y = 0; y < bitmap.height; ++y) {
            uint8_t* row = bitmap.GetRowAddress(y);
            for (int32_t x = 0; x < bitmap.width; ++x) row[x] = lum[row[x]];
        }
        bitmap.SetGreyRamp(8);
        bitmap.paletteCount = 256;
        bitmap.isGrey = 1;
    }
    return DitherToMono(bitmap);
}

int32_t MakeScaledImage(CDIBitmap& source, int32_t a, int32_t b, int32_t mode, CDIBitmap** bitmapOut,
                        MemHandle* handleOut, uint32_t byteLimit, int32_t quality) {
    if (bitmapOut) *bitmapOut = nullptr;
    if (handleOut) *handleOut = 0;
    if (!source.pixels || source.width <= 0 || source.height <= 0 || a <= 0 || b <= 0) return -1;
    const double m = double(source.height) / double(source.width);
    double t = double(b) / double(a);
    std::unique_ptr<CDIBitmap> cropped;
    CDIBitmap* src = &source;
    if (mode == kScaleCentreCrop) {
        int32_t cw = source.width, ch = source.height;
        if (t > m) cw = int32_t(source.height / t);
        else if (t < m) ch = int32_t(source.width * t);
        cw = std::max(1, cw);
        ch = std::max(1, ch);
        const int32_t left = (source.width - cw) / 2, top = (source.height - ch) / 2;
        cropped = std::make_unique<CDIBitmap>();
        if (cropped->CopyRect(source, RECT{left, top, left + cw, top + ch}, 1)) src = cropped.get();
    } else if (mode == kScaleCornerCrop) {
        cropped = std::make_unique<CDIBitmap>();
        if (cropped->CopyRect(source, RECT{0, 0, a, b}, 1)) src = cropped.get();
    }
    // the scaler works on 32-bit pixels: a copy of the source is converted when it is not
    std::unique_ptr<CDIBitmap> converted;
    if (src->kind != kDIBRGBA) {
        converted = std::make_unique<CDIBitmap>(*src);
        if (converted->kind == kDIBMono && !converted->ExpandToGrey()) return -1;
        if (!converted->ConvertToKind(kDIBRGBA)) return -1;
        src = converted.get();
    }
    const double sm = double(src->height) / double(src->width);
    for (int32_t encoding = 0;; ++encoding) {
        int32_t w = a, h = b;
        t = double(b) / double(a);
        // mode 0 fits inside the box keeping the picture's proportions
        if (mode == kScaleFit) {
            if (t > sm) h = int32_t(a * sm);
            else if (t < sm) w = int32_t(b / sm);
        }
        w = std::max(1, w);
        h = std::max(1, h);
        auto made = std::make_unique<CDIBitmap>();
        if (!made->Create(w, h, kDIBRGBA)) return -1;
        made->alphaBits = src->alphaBits;
        made->transparentIndex = src->transparentIndex;
        if (!ResampleLanczos(*src, *made)) return -1;
        if (!handleOut) {
            if (bitmapOut) *bitmapOut = made.release();
            return 0;
        }
        MemHandle handle = 0;
        if (qnimg::EncodeImage(made.get(), &handle, qnimg::kFormatJPEG, quality ? quality : 80) != 0 || !handle)
            return -1;
        const uint32_t length = GetHandleLength(handle);
        if (byteLimit == 0 || length <= byteLimit) {
            *handleOut = handle;
            if (bitmapOut) *bitmapOut = made.release();
            return 0;
        }
        FreeHandle(&handle);
        if (encoding >= 2) return 0;
        const int32_t newHeight = encoding == 0 ? int32_t(b * std::sqrt(double(byteLimit) / double(length) * 0.6666))
                                                : int32_t(b * 0.66666);
        const int32_t newWidth = int32_t(newHeight / t);
        if (newHeight <= 0 || newWidth <= 0) return 0;
        a = newWidth;
        b = newHeight;
    }
}

MemHandle MakeJPEGPreviewFile(int32_t width, int32_t height, MemHandle imageHandle, ZWFile* file,
                              uint32_t byteLimit) {
    MemHandle owned = 0;
    if (!imageHandle) {
        // never more than a picture folder's file is read: a larger file makes no preview
        if (!file || file->GetLength() > int64_t(kMaxPreviewFileBytes)) return 0;
        owned = AllocHandle(0);
        if (!owned || ReadStreamIntoHandle(file, owned, int64_t(kMaxPreviewFileBytes) + 1, false, false) != 0 ||
            GetHandleLength(owned) > kMaxPreviewFileBytes) {
            FreeHandle(&owned);
            return 0;
        }
        imageHandle = owned;
    }
    MemHandle result = 0;
    CDIBitmap bitmap;
    const int32_t format = qnimg::DetectImageHandle(imageHandle, nullptr, 0, 0);
    if (format > 0 && qnimg::DecodeImageHandle(imageHandle, format, &bitmap) == 0) {
        MemHandle jpeg = 0;
        if (MakeScaledImage(bitmap, width, height, kScaleCentreCrop, nullptr, &jpeg, byteLimit, 50) == 0 && jpeg &&
            GetHandleLength(jpeg) > 0) {
            CHandleFile out;
            MemHandle data = AllocHandle(0);
            if (data && out.TakeHandle(&data) == 0) {
                CRezFmt rez;
                static const unsigned char kEmpty[1] = {0};
                if (rez.CreateInFile(&out, MakeFourCC('Z', 'W', 'r', 'f'), MakeFourCC('Z', 'W', 'r', 'f')) == 0 &&
                    rez.AddResource(jpeg, MakeFourCC('J', 'P', 'E', 'G'), 32765, kEmpty) == 0) {
                    jpeg = 0;  // the resource file owns it now
                    if (rez.UpdateFile() == 0) {
                        MemHandle h = out.GetHandle();
                        result = CloneHandle(h);
                    }
                }
            }
            FreeHandle(&data);
        }
        FreeHandle(&jpeg);
    }
    FreeHandle(&owned);
    return result;
}

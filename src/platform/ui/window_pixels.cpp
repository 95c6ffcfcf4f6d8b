// Window pixels: each window's surface, made on the pixel pool's memory when something first
// draws into the window, and kept at the window's size as it is sized (where it lies when it can).
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/os/pixel_pool.h"
#include "platform/ui/wm_internal.h"

namespace qnui {
namespace {

// The pool block behind a window surface, given back when cairo lets the surface go.
struct PooledPixels {
    void* block;
    size_t granted;
};
cairo_user_data_key_t gPooledPixelsKey;

void GivePooledPixels(void* data) {
    auto* pixels = static_cast<PooledPixels*>(data);
    qnos::GivePixelBlock(pixels->block, pixels->granted);
    delete pixels;
}

constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The rows of `height` pixels at `from` bytes apart moved to `to` apart in the same memory, each
// `width` pixels as the window showed them over white (what drawing the old pixels over a
// white surface gives: opaque pixels as they are, others blended with white).
void MoveRows(unsigned char* data, int width, int height, int from, int to) {
    const auto moveRow = [&](int y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(to));
        std::memmove(row, data + static_cast<size_t>(y) * static_cast<size_t>(from), static_cast<size_t>(width) * 4);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            const uint32_t alpha = p >> 24;
            if (alpha == 255) continue;
            // Premultiplied: each colour is at most alpha, so adding the white left uncovered
            // stays within a byte.
            const uint32_t add = 255 - alpha;
            row[x] = 0xFF000000u | (((p >> 16 & 0xFF) + add) << 16) | (((p >> 8 & 0xFF) + add) << 8) | ((p & 0xFF) + add);
        }
    };
    // Narrower rows move towards the start, wider ones towards the end: the rows not yet moved
    // are never written over.
    if (to <= from) {
        for (int y = 0; y < height; ++y) moveRow(y);
    } else {
        for (int y = height; y-- > 0;) moveRow(y);
    }
}

// A surface of `width` x `height` on the pooled pixels of `old`, which keep their place: the
// rows move to the new stride, the room the window gained is white. Null when the pool cannot
// resize the block where it lies, the pixels are not the pool's, or something besides the window
// holds the old surface (a context drawing into it would see its rows moved).
cairo_surface_t* ResizeInPlace(cairo_surface_t* old, int width, int height) {
    auto* hook = static_cast<PooledPixels*>(cairo_surface_get_user_data(old, &gPooledPixelsKey));
    if (!hook || !hook->block || cairo_surface_get_reference_count(old) != 1) return nullptr;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (stride <= 0) return nullptr;
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    const size_t had = hook->granted;
    // A block much larger than the window now needs goes back whole instead.
    if (had > 2 * qnos::PixelBlockSize(bytes) && had > (size_t{1} << 20)) return nullptr;
    const bool grows = bytes > had;
    size_t granted = had;
    if (grows && !qnos::ResizePixelBlock(hook->block, &granted, bytes)) return nullptr;
    auto* data = static_cast<unsigned char*>(hook->block);
    cairo_surface_t* fresh = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, stride);
    auto* freshHook = new PooledPixels{hook->block, granted};
    if (cairo_surface_status(fresh) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(fresh, &gPooledPixelsKey, freshHook, &GivePooledPixels) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(fresh);
        delete freshHook;
        if (grows) qnos::ResizePixelBlock(hook->block, &granted, had);  // back to its size
        return nullptr;
    }
    cairo_surface_flush(old);
    const int oldW = cairo_image_surface_get_width(old), oldH = cairo_image_surface_get_height(old);
    const int oldStride = cairo_image_surface_get_stride(old);
    const int keptW = std::min(oldW, width), keptH = std::min(oldH, height);
    MoveRows(data, keptW, keptH, oldStride, stride);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
        const int from = y < keptH ? keptW : 0;
        std::fill(row + from, row + width, kWhite);
    }
    cairo_surface_mark_dirty(fresh);
    // The old surface no longer owns the block; what it no longer needs goes back.
    hook->block = nullptr;
    cairo_surface_destroy(old);
    if (!grows) qnos::ResizePixelBlock(freshHook->block, &freshHook->granted, bytes);
    return fresh;
}

}  // namespace

// A window surface on memory of the pixel pool (reused across windows, huge pages); a surface
// of cairo's own when the pool has none to give.
cairo_surface_t* NewWindowPixels(int width, int height) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    size_t granted = 0;
    // Small windows (buttons, bars) stay with cairo: the pool's smallest block is 64 KiB.
    void* block = stride > 0 && height > 0 && static_cast<size_t>(stride) * static_cast<size_t>(height) >= (32u << 10)
                      ? qnos::TakePixelBlock(static_cast<size_t>(stride) * static_cast<size_t>(height), &granted)
                      : nullptr;
    if (!block) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(block),
                                                                   CAIRO_FORMAT_ARGB32, width, height, stride);
    auto* hook = new PooledPixels{block, granted};
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &gPooledPixelsKey, hook, &GivePooledPixels) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        GivePooledPixels(hook);
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    return surface;
}

// A window's pixels are made when something first draws into the window or reads it back, not
// when it is made or sized: a window that is never drawn (a headless run's) costs no memory.
// Until then the window shows white, as a fresh surface would. A window sized keeps its pixels
// where they lie when the pool can give the block the new size there (no fresh memory touched,
// nothing copied twice); otherwise they are drawn onto a new surface.
static void SizeSurface(Window* w, bool make) {
    int cw = w->rect.right - w->rect.left, ch = w->rect.bottom - w->rect.top;
    if (cw <= 0 || ch <= 0) {
        if (w->surface) cairo_surface_destroy(w->surface);
        w->surface = nullptr;
        return;
    }
    if (!w->surface && (!make || S().unseen)) return;
    if (w->surface && cairo_image_surface_get_width(w->surface) == cw &&
        cairo_image_surface_get_height(w->surface) == ch)
        return;
    State& s = S();
    if (w->surface) {
        if (cairo_surface_t* resized = ResizeInPlace(w->surface, cw, ch)) {
            w->surface = resized;
            ++s.surfacesMade;
            s.largestSurface = std::max<int64_t>(s.largestSurface, int64_t{cw} * ch);
            return;
        }
    }
    cairo_surface_t* fresh = NewWindowPixels(cw, ch);
    if (cairo_surface_status(fresh) != CAIRO_STATUS_SUCCESS) {  // no memory: the window shows nothing
        cairo_surface_destroy(fresh);
        if (w->surface) cairo_surface_destroy(w->surface);
        w->surface = nullptr;
        return;
    }
    ++s.surfacesMade;
    s.largestSurface = std::max<int64_t>(s.largestSurface, int64_t{cw} * ch);
    cairo_t* cr = cairo_create(fresh);
    cairo_set_source_rgb(cr, 1, 1, 1);  // an unpainted window shows white, not garbage
    cairo_paint(cr);
    if (w->surface) {
        cairo_set_source_surface(cr, w->surface, 0, 0);
        cairo_paint(cr);
        cairo_surface_destroy(w->surface);
    }
    cairo_destroy(cr);
    w->surface = fresh;
}

void EnsureSurface(Window* w) { SizeSurface(w, false); }

void MakeSurface(Window* w) { SizeSurface(w, true); }

}  // namespace qnui

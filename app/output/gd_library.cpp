// The chart library's calls, loaded with the library on the first chart drawn. Linked at start-up,
// the library and the image codecs it depends on (HEIF, AVIF, WebP, TIFF and their encoders) were
// mapped and relocated by every run, also by the runs that draw no chart; now each call here
// finds the library's own function once, by name, and calls it. When the library cannot be
// loaded, no image is made (the callers handle a null image as they do a failed allocation).
#include <dlfcn.h>
#include <gd.h>
#include <gdfontg.h>
#include <gdfontl.h>
#include <gdfontmb.h>
#include <gdfonts.h>
#include <gdfontt.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "output/gd_library.h"

#ifndef QN_GD_SONAME
#define QN_GD_SONAME "libgd.so.3"
#endif

namespace {

std::once_flag gLoadOnce;
std::atomic<bool> gPreloadStarted{false};
void* gHandle = nullptr;

// Loaded once; a call while another thread is loading it waits for that load.
void* Library() {
    std::call_once(gLoadOnce, [] {
        gHandle = dlopen(QN_GD_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!gHandle) std::fprintf(stderr, "The chart library %s could not be loaded: %s\n", QN_GD_SONAME, dlerror());
    });
    return gHandle;
}

// The library's function of that name (found once), or null without the library.
template <typename F>
F Find(F& cache, const char* name) {
    if (!cache) {
        if (void* library = Library()) cache = reinterpret_cast<F>(dlsym(library, name));
    }
    return cache;
}

}  // namespace

void PreloadChartLibrary() {
    if (gPreloadStarted.exchange(true)) return;
    try {
        std::thread([] { Library(); }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the first chart loads the library itself.
    }
}

// Each forwarding function: the pointer kept in a static of its own, the call made when found.
#define QN_GD_CALL(ret, name, params, args, fallback)   \
    extern "C" ret name params {                         \
        static ret(*fn) params = nullptr;                \
        if (auto call = Find(fn, #name)) return call args;     \
        return fallback;                                 \
    }
#define QN_GD_VOID(name, params, args)               \
    extern "C" void name params {                    \
        static void(*fn) params = nullptr;           \
        if (auto call = Find(fn, #name)) call args;        \
    }

QN_GD_CALL(gdImagePtr, gdImageCreate, (int sx, int sy), (sx, sy), nullptr)
QN_GD_VOID(gdImageDestroy, (gdImagePtr im), (im))
QN_GD_CALL(int, gdImageColorAllocate, (gdImagePtr im, int r, int g, int b), (im, r, g, b), -1)
QN_GD_CALL(int, gdImageColorExact, (gdImagePtr im, int r, int g, int b), (im, r, g, b), -1)
QN_GD_CALL(int, gdImageColorClosest, (gdImagePtr im, int r, int g, int b), (im, r, g, b), -1)
QN_GD_VOID(gdImageColorTransparent, (gdImagePtr im, int color), (im, color))
QN_GD_CALL(int, gdImageColorResolve, (gdImagePtr im, int r, int g, int b), (im, r, g, b), -1)
QN_GD_VOID(gdImageColorDeallocate, (gdImagePtr im, int color), (im, color))
QN_GD_CALL(gdImagePtr, gdImageCreateFromGif, (FILE* file), (file), nullptr)
QN_GD_VOID(gdImageLine, (gdImagePtr im, int x1, int y1, int x2, int y2, int color), (im, x1, y1, x2, y2, color))
QN_GD_VOID(gdImageRectangle, (gdImagePtr im, int x1, int y1, int x2, int y2, int color), (im, x1, y1, x2, y2, color))

// A filled rectangle of one palette colour: the library sets its pixels one call at a time (most
// of a report's drawing time went there, in the charts' walls and bars); the same pixels are
// written here a row at a time: those inside the image and inside its clipping rectangle, the
// index cut to a byte as the library stores it. Special colours (styles, brushes, tiles) and
// true-colour images are the library's.
extern "C" void gdImageFilledRectangle(gdImagePtr im, int x1, int y1, int x2, int y2, int color) {
    static void (*fn)(gdImagePtr, int, int, int, int, int) = nullptr;
    if (im && !im->trueColor && color >= 0 && im->pixels) {
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
        const int left = std::max({x1, 0, im->cx1}), right = std::min({x2, im->sx - 1, im->cx2});
        const int top = std::max({y1, 0, im->cy1}), bottom = std::min({y2, im->sy - 1, im->cy2});
        for (int y = top; y <= bottom && left <= right; ++y) {
            std::memset(im->pixels[y] + left, static_cast<unsigned char>(color), static_cast<size_t>(right - left + 1));
        }
        return;
    }
    if (auto call = Find(fn, "gdImageFilledRectangle")) call(im, x1, y1, x2, y2, color);
}
QN_GD_VOID(gdImagePolygon, (gdImagePtr im, gdPointPtr p, int n, int c), (im, p, n, c))
QN_GD_VOID(gdImageFilledPolygon, (gdImagePtr im, gdPointPtr p, int n, int c), (im, p, n, c))
QN_GD_VOID(gdImageString, (gdImagePtr im, gdFontPtr f, int x, int y, unsigned char* s, int color),
           (im, f, x, y, s, color))
QN_GD_VOID(gdImageStringUp, (gdImagePtr im, gdFontPtr f, int x, int y, unsigned char* s, int color),
           (im, f, x, y, s, color))
QN_GD_VOID(gdImageSetStyle, (gdImagePtr im, int* style, int noOfPixels), (im, style, noOfPixels))
QN_GD_VOID(gdImageCopy, (gdImagePtr dst, gdImagePtr src, int dstX, int dstY, int srcX, int srcY, int w, int h),
           (dst, src, dstX, dstY, srcX, srcY, w, h))
QN_GD_CALL(gdImagePtr, gdImageCreateFromPngPtr, (int size, void* data), (size, data), nullptr)
QN_GD_CALL(gdImagePtr, gdImageCreateFromPng, (FILE* file), (file), nullptr)
QN_GD_CALL(int, gdImageGetPixel, (gdImagePtr im, int x, int y), (im, x, y), 0)
QN_GD_CALL(void*, gdImagePngPtr, (gdImagePtr im, int* size), (im, size), nullptr)
QN_GD_CALL(void*, gdImagePngPtrEx, (gdImagePtr im, int* size, int level), (im, size, level), nullptr)
QN_GD_VOID(gdFree, (void* m), (m))
QN_GD_VOID(gdSetErrorMethod, (gdErrorMethod method), (method))
QN_GD_CALL(gdFontPtr, gdFontGetSmall, (void), (), nullptr)
QN_GD_CALL(gdFontPtr, gdFontGetTiny, (void), (), nullptr)
QN_GD_CALL(gdFontPtr, gdFontGetMediumBold, (void), (), nullptr)
QN_GD_CALL(gdFontPtr, gdFontGetLarge, (void), (), nullptr)
QN_GD_CALL(gdFontPtr, gdFontGetGiant, (void), (), nullptr)

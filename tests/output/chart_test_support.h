// Helpers of the chart tests: the settings put back after each test, PNG decoding and pixel colours.
#pragma once
#include <gd.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "core/preferences.h"
#include "output/chart.h"
#include "runtime/memhandle.h"

namespace charttest {

using Rgb = std::array<int, 3>;

// Keeps the preferences as they were and sends saved charts into a scratch folder.
class ChartTest : public ::testing::Test {
protected:
    void SetUp() override { std::memcpy(saved_, GetPreferences().bytes, sizeof saved_); }
    void TearDown() override {
        std::memcpy(GetPreferences().bytes, saved_, sizeof saved_);
        SetChartImagesFolderHook(nullptr);
    }
    static void Set(size_t offset, int32_t value) { GetPreferences().SetInt(offset, value); }

private:
    uint8_t saved_[kPreferencesSize];
};

// Owns a decoded image.
class Decoded {
public:
    explicit Decoded(gdImagePtr im) : im_(im) {}
    ~Decoded() { if (im_) gdImageDestroy(im_); }
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;
    gdImagePtr get() const { return im_; }
    explicit operator bool() const { return im_ != nullptr; }
    int width() const { return gdImageSX(im_); }
    int height() const { return gdImageSY(im_); }
    Rgb at(int x, int y) const {
        const int c = gdImageGetPixel(im_, x, y);
        return {gdImageRed(im_, c), gdImageGreen(im_, c), gdImageBlue(im_, c)};
    }
    // True when any pixel of the rectangle (inclusive) has the colour.
    bool HasColour(int x0, int y0, int x1, int y1, const Rgb& colour) const {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (at(x, y) == colour) return true;
        return false;
    }

private:
    gdImagePtr im_;
};

// Decodes and frees a PNG handle.
inline gdImagePtr DecodeHandle(MemHandle handle) {
    if (!handle) return nullptr;
    gdImagePtr im = nullptr;
    {
        HandleLock lock(handle);
        if (lock) im = gdImageCreateFromPngPtr(static_cast<int>(GetHandleLength(handle)), lock.data());
    }
    FreeHandle(&handle);
    return im;
}

inline gdImagePtr DecodeFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    gdImagePtr im = gdImageCreateFromPng(f);
    std::fclose(f);
    return im;
}

// Pixel-for-pixel equality of two decoded images (colours, not palette indexes).
inline bool SamePixels(const Decoded& a, const Decoded& b, std::string* where) {
    if (!a || !b || a.width() != b.width() || a.height() != b.height()) {
        *where = "size";
        return false;
    }
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.at(x, y) != b.at(x, y)) {
                *where = std::to_string(x) + "," + std::to_string(y);
                return false;
            }
    return true;
}

}  // namespace charttest

// Helpers of the image tests: pictures as netpbm files, the netpbm and libjpeg tools run as oracles,
// bitmaps as plain RGB(A) samples, and memory handles as bytes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/dibitmap.h"
#include "runtime/memhandle.h"

namespace imgtest {

// A netpbm picture: `channels` samples of 8 bits per pixel (1 grey, 3 RGB, 4 RGBA).
struct Pnm {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> samples;
    bool ok() const { return width > 0 && height > 0; }
};

// Reads P4, P5, P6 and P7 (maxval 255 or 1).
Pnm ParsePnm(const std::string& bytes);
std::string PpmBytes(const Pnm& image);
// A w x h RGB picture of random colours drawn from `levels` levels per channel.
Pnm RandomPpm(int width, int height, unsigned seed, int levels);
// The bitmap as samples: RGB, or RGBA with alpha from the bitmap (palette transparency included).
Pnm ToRgb(const CDIBitmap& bitmap, bool withAlpha = false);
// Grey or RGB as RGB.
Pnm AsRgb(const Pnm& image);
// Runs a shell command; true when it exits 0.
bool Run(const std::string& command);
// How many bytes the process's peak resident size grew by while `work` ran; -1 when the kernel
// does not let the peak be reset (the caller skips).
int64_t PeakResidentGrowth(const std::function<void()>& work);
// Whether the tool is installed.
bool Have(const std::string& tool);
// The bytes of a handle, which is freed.
std::vector<uint8_t> TakeBytes(MemHandle handle);
std::vector<uint8_t> Bytes(const std::string& s);
// Peak signal-to-noise ratio of two RGB pictures of the same size (99 when equal).
double Psnr(const Pnm& a, const Pnm& b);

}  // namespace imgtest

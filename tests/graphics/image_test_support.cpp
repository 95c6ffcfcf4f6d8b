// Helpers of the image tests.
#include "image_test_support.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>

namespace imgtest {

namespace {

// Returns the index of the first character from `at` on that is neither white space nor part of a
// # comment, or s.size() when none is left. The inner loop stops on the newline and leaves it to
// the isspace branch, so comments and blank lines may follow each other in any order.
size_t SkipSpace(const std::string& s, size_t at) {
    while (at < s.size()) {
        if (s[at] == '#') {
            while (at < s.size() && s[at] != '\n') ++at;
        } else if (std::isspace(static_cast<unsigned char>(s[at]))) {
            ++at;
        } else {
            break;
        }
    }
    return at;
}

// Leaves *at on the first character after the digits, which ParsePnm relies on to find the
// samples. Without a digit the result is 0.
int ReadNumber(const std::string& s, size_t* at) {
    *at = SkipSpace(s, *at);
    int v = 0;
    while (*at < s.size() && std::isdigit(static_cast<unsigned char>(s[*at]))) v = v * 10 + (s[(*at)++] - '0');
    return v;
}

}  // namespace

// Bad input gives a picture without samples rather than an error, so callers check ok() before
// they compare.
Pnm ParsePnm(const std::string& s) {
    Pnm p;
    if (s.size() < 3 || s[0] != 'P') return p;
    const char kind = s[1];
    size_t at = 2;
    // P4 has no maxval field and keeps this 1.
    int maxval = 1;
    if (kind == '7') {
        // PAM: header lines up to ENDHDR.
        const size_t end = s.find("ENDHDR\n");
        if (end == std::string::npos) return p;
        const std::string header = s.substr(0, end);
        // The newline before the name and the space after it let it match only a whole word at the
        // start of a line. In "P7\nWIDTH 4" the match is at 2, and 2 + 5 + 2 = 9 is the index of
        // the 4. A missing field reads as 0.
        auto field = [&](const char* name) {
            const size_t f = header.find(std::string("\n") + name + " ");
            return f == std::string::npos ? 0 : std::atoi(header.c_str() + f + std::string(name).size() + 2);
        };
        p.width = field("WIDTH");
        p.height = field("HEIGHT");
        p.channels = field("DEPTH");
        maxval = field("MAXVAL");
        // The samples start right after the 7 characters of "ENDHDR\n".
        at = end + 7;
    } else {
        p.width = ReadNumber(s, &at);
        p.height = ReadNumber(s, &at);
        if (kind != '4') maxval = ReadNumber(s, &at);
        ++at;  // the single whitespace before the samples
        p.channels = kind == '6' ? 3 : 1;
    }
    const size_t n = static_cast<size_t>(p.width) * p.height;
    if (kind == '4') {
        // Each P4 row is padded to whole bytes: 29 pixels take (29 + 7) / 8 = 4 bytes.
        const size_t rowBytes = (static_cast<size_t>(p.width) + 7) / 8;
        if (s.size() < at + rowBytes * p.height) return Pnm{};
        p.samples.resize(n);
        // The leftmost pixel is the highest bit and a set bit is black, hence 0. Pixel 9 is bit 6
        // of the row's byte 1.
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                p.samples[static_cast<size_t>(y) * p.width + x] =
                    (s[at + y * rowBytes + x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
        return p;
    }
    if (maxval != 255 && maxval != 1) return Pnm{};
    // Bytes after the last sample are ignored; too few give an empty picture.
    if (s.size() < at + n * p.channels) return Pnm{};
    p.samples.assign(s.begin() + static_cast<long>(at), s.begin() + static_cast<long>(at + n * p.channels));
    // Spreads 0 and 1 to 0 and 255, so that bilevel samples compare with 8-bit ones.
    if (maxval == 1)
        for (uint8_t& v : p.samples) v = v ? 255 : 0;
    return p;
}

// Grey and RGBA pictures are written as P6 too, since AsRgb first makes them three channels; alpha
// is lost.
std::string PpmBytes(const Pnm& image) {
    const Pnm rgb = AsRgb(image);
    std::string s = "P6\n" + std::to_string(rgb.width) + " " + std::to_string(rgb.height) + "\n255\n";
    s.append(rgb.samples.begin(), rgb.samples.end());
    return s;
}

// The same arguments give the same picture, because the standard fixes the sequence of mt19937.
Pnm RandomPpm(int width, int height, unsigned seed, int levels) {
    Pnm p;
    p.width = width;
    p.height = height;
    p.channels = 3;
    std::mt19937 random(seed);
    p.samples.resize(static_cast<size_t>(width) * height * 3);
    // Four levels give steps of 255 / 3 = 85, so the samples are 0, 85, 170 or 255. One level or
    // fewer gives black and avoids a division by zero.
    for (uint8_t& v : p.samples) v = static_cast<uint8_t>(levels <= 1 ? 0 : random() % levels * (255 / (levels - 1)));
    return p;
}

Pnm ToRgb(const CDIBitmap& b, bool withAlpha) {
    Pnm p;
    p.width = b.width;
    p.height = b.height;
    p.channels = withAlpha ? 4 : 3;
    p.samples.reserve(static_cast<size_t>(b.width) * b.height * p.channels);
    for (int y = 0; y < b.height; ++y) {
        const uint8_t* row = b.GetRowAddress(y);
        for (int x = 0; x < b.width; ++x) {
            uint8_t r, g, bl, a = 255;
            // Four-byte pixels are stored blue first; the other kinds look their colour up in the
            // palette.
            if (b.kind == kDIBRGBA) {
                bl = row[x * 4];
                g = row[x * 4 + 1];
                r = row[x * 4 + 2];
                // With other alpha depths the fourth byte is ignored and the pixel counts as
                // opaque.
                if (b.alphaBits == 8) a = row[x * 4 + 3];
            } else {
                // One-bit rows hold the leftmost pixel in the highest bit, as P4 does.
                const int index = b.kind == kDIBIndexed ? row[x] : (row[x / 8] >> (7 - x % 8)) & 1;
                r = b.palette[index].red;
                g = b.palette[index].green;
                bl = b.palette[index].blue;
                if (index == b.transparentIndex) a = 0;
            }
            p.samples.push_back(r);
            p.samples.push_back(g);
            p.samples.push_back(bl);
            if (withAlpha) p.samples.push_back(a);
        }
    }
    return p;
}

// A grey sample is repeated for all three colours; of RGBA pixels the fourth sample is dropped.
Pnm AsRgb(const Pnm& image) {
    if (image.channels == 3) return image;
    Pnm p;
    p.width = image.width;
    p.height = image.height;
    p.channels = 3;
    const size_t n = static_cast<size_t>(image.width) * image.height;
    p.samples.resize(n * 3);
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            p.samples[i * 3 + c] = image.channels == 1 ? image.samples[i] : image.samples[i * image.channels + c];
    return p;
}

bool Run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

namespace {

// A "Vm...:" line of /proc/self/status in bytes, -1 when missing.
int64_t StatusBytes(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    // The match must be at the start of the line. The kernel gives these values in kB, hence the
    // 1024.
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::atoll(line.c_str() + prefix.size()) * 1024;
    return -1;
}

}  // namespace

int64_t PeakResidentGrowth(const std::function<void()>& work) {
    // Writing 5 sets the peak back to the present resident size.
    {
        std::ofstream reset("/proc/self/clear_refs");
        // The flush sends the write to the kernel inside the test, so a refusal is seen here and
        // not lost when the stream closes.
        if (!(reset << "5" << std::flush)) return -1;
    }
    const int64_t before = StatusBytes("VmHWM");
    if (before < 0) return -1;
    work();
    const int64_t after = StatusBytes("VmHWM");
    // A lower second reading counts as no growth, which keeps negative results for a failed
    // measurement.
    return after < before ? 0 : after - before;
}

bool Have(const std::string& tool) { return Run("command -v " + tool + " >/dev/null"); }

// The handle is freed even when it cannot be locked, and the result is then empty. The caller must
// not use its own copy afterwards.
std::vector<uint8_t> TakeBytes(MemHandle handle) {
    std::vector<uint8_t> out;
    if (!handle) return out;
    {
        // The inner block ends the lock before the handle is freed.
        HandleLock lock(handle);
        if (lock) out.assign(lock.as<uint8_t>(), lock.as<uint8_t>() + GetHandleLength(handle));
    }
    FreeHandle(&handle);
    return out;
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

double Psnr(const Pnm& a, const Pnm& b) {
    // The worst score, so that pictures of different sizes fail a minimum check.
    if (a.samples.size() != b.samples.size() || a.samples.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.samples.size(); ++i) {
        const double d = double(a.samples[i]) - double(b.samples[i]);
        sum += d * d;
    }
    // Equal pictures would divide by zero below. For comparison, an error of 1 in every sample
    // gives about 48.1.
    if (sum == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 / (sum / a.samples.size()));
}

}  // namespace imgtest

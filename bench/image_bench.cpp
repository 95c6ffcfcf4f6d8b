// The image codecs against the netpbm and libjpeg tools on the same 4000 x 3000 pictures: decoding
// (djpeg -ppm, pngtopam, giftopnm, bmptopnm, pcxtoppm) and encoding (cjpeg -quality 80, pnmtopng,
// pamtogif), best of three each, the tools' output to /dev/null, and the peak memory a decode or
// an encode adds, as a multiple of the bitmap's bytes. The pictures are seeded and made once.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_run.h"
#include "graphics/dibitmap.h"
#include "graphics/image_dispatch.h"
#include "platform/os/folders.h"
#include "runtime/memhandle.h"

namespace {

// Every size below follows from these: the PPM's pixel data is 4000 * 3000 * 3 = 36,000,000 bytes.
constexpr int kWidth = 4000, kHeight = 3000;

// A photo-like colour picture (smooth shading with seeded grain) and a 200-colour picture of runs,
// as PPM files, and the tools' encodings of them.
class Pictures {
public:
    // Builds both pictures in memory, writes them as PPM and lets the tools derive the rest. ok_
    // stays false when the folder cannot be made or a tool fails, and the benchmarks then skip
    // with an error.
    Pictures() {
        std::string pattern = GetTemporaryFolder() + "/qn_image_bench_XXXXXX";
        // mkdtemp writes the final name over the X's, so it needs the string's own writable
        // buffer. When it fails folder_ stays empty, and the destructor then removes nothing.
        const char* made = mkdtemp(pattern.data());
        if (!made) return;
        folder_ = made;
        // The fixed seed gives the same pictures on each run. Both pictures draw from this one
        // generator in one loop, so adding or dropping a draw changes all the pixels after it.
        std::mt19937 random(11);
        std::string colour = Header(), palette = Header();
        colour.reserve(colour.size() + size_t(kWidth) * kHeight * 3);
        palette.reserve(colour.capacity());
        std::vector<uint32_t> colours(200);
        for (uint32_t& c : colours) c = random() & 0xFFFFFF;
        uint32_t current = colours[0];
        int left = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // The remainder is 0 to 16, so the grain is -8 to 8. One value serves all three
                // channels of the pixel.
                const int grain = static_cast<int>(random() % 17) - 8;
                // Red rises from left to right: x = 3999 gives 3999 * 255 / 4000 = 254. With grain
                // the range is -8 to 262, hence the clamp.
                colour.push_back(Clamp(x * 255 / kWidth + grain));
                colour.push_back(Clamp(y * 255 / kHeight + grain));
                // Blue is a checkerboard of 50-pixel squares: at (50, 0) the sum is 1, odd, so
                // 200; at (50, 50) it is 2, even, so 60.
                colour.push_back(Clamp(((x / 50 + y / 50) % 2 ? 200 : 60) + grain));
                // A run is one pixel longer than the number drawn, so 1 to 40 pixels: drawing 0
                // makes the next pixel choose again. The run state lives outside both loops, so a
                // run carries on over the end of a row.
                if (left-- <= 0) {
                    current = colours[random() % colours.size()];
                    left = static_cast<int>(random() % 40);
                }
                // The casts keep the low byte, so 0xRRGGBB goes out in PPM's order of red, green,
                // blue.
                palette.push_back(static_cast<char>(current >> 16));
                palette.push_back(static_cast<char>(current >> 8));
                palette.push_back(static_cast<char>(current));
            }
        Write("colour.ppm", colour);
        Write("palette.ppm", palette);
        // The first tool that fails ends the chain. The GIF and the 8-bit files come from the
        // palette picture because they hold at most 256 colours, and it has no more than 200.
        ok_ = Make("cjpeg -quality 80 colour.ppm > colour.jpg") && Make("pnmtopng colour.ppm > colour.png") &&
              Make("ppmtobmp -bpp 24 colour.ppm > colour.bmp") && Make("ppmtopcx -24bit colour.ppm > colour.pcx") &&
              Make("pamtogif palette.ppm > palette.gif") && Make("ppmtobmp -bpp 8 palette.ppm > palette.bmp") &&
              Make("ppmtopcx -8bit palette.ppm > palette.pcx");
    }
    ~Pictures() {
        // With the error code a failed removal does not throw out of the destructor.
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    bool ok() const { return ok_; }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    // Gives an empty vector when the file cannot be opened or is read short.
    std::vector<uint8_t> Read(const std::string& name) const {
        std::vector<uint8_t> bytes;
        if (FILE* f = std::fopen(Path(name).c_str(), "rb")) {
            std::fseek(f, 0, SEEK_END);
            bytes.resize(static_cast<size_t>(std::ftell(f)));
            std::fseek(f, 0, SEEK_SET);
            if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
            std::fclose(f);
        }
        return bytes;
    }

private:
    static std::string Header() { return "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n"; }
    static char Clamp(int v) { return static_cast<char>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
    void Write(const std::string& name, const std::string& bytes) const {
        if (FILE* f = std::fopen(Path(name).c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    // The shell changes to the folder first, so the commands can use bare file names. A failed cd
    // counts as a failure too.
    bool Make(const std::string& command) const {
        return std::system(("cd " + folder_ + " && " + command + " 2>/dev/null").c_str()) == 0;
    }
    std::string folder_;
    bool ok_ = false;
};

// The pictures are made on the first call, by whichever benchmark runs first, and are removed at
// program exit.
Pictures& Shared() {
    static Pictures pictures;
    return pictures;
}

// Zero seconds stands for no result; Report turns it into zero figures.
struct Figures {
    double seconds = 0;
    double bitmapBytes = 0;
    double addedBytes = 0;
};

// ru_maxrss is in kilobytes on Linux. It is a high-water mark that does not fall when memory is
// freed, so earlier, larger work in the same process would hide a decode's own growth.
int64_t PeakBytes() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}

// Our decode of the file: the best of three, and the peak memory one decode adds (in a child).
Figures Decode(const std::vector<uint8_t>& data) {
    Figures best;
    for (int run = 0; run < 3; ++run) {
        // The format is detected before the clock starts, so only the decoding is timed. A failure
        // in any run gives up the whole result.
        const int32_t format = qnimg::DetectImageFormat(data.data(), data.size(), nullptr, 0, 0);
        CDIBitmap b;
        const auto start = std::chrono::steady_clock::now();
        if (qnimg::DecodeImageEx(data.data(), data.size(), format, 0, &b, 1) != 0) return Figures{};
        const double s = benchrun::Seconds(start);
        if (best.seconds == 0 || s < best.seconds) best.seconds = s;
        best.bitmapBytes = static_cast<double>(b.imageSize);
    }
    Figures child;
    int64_t ignored = 0;
    benchrun::RunInChild(
        [&] {
            Figures f;
            malloc_trim(0);  // what earlier runs freed goes back, so that the growth is this run's
            // Taken after the trim and before the decode. The growth therefore holds the bitmap
            // itself as well as the decoder's working memory.
            const int64_t before = benchrun::ResidentBytes();
            CDIBitmap b;
            qnimg::DecodeImageEx(data.data(), data.size(),
                                 qnimg::DetectImageFormat(data.data(), data.size(), nullptr, 0, 0), 0, &b, 1);
            f.addedBytes = static_cast<double>(PeakBytes() - before);
            return f;
        },
        &child, &ignored);
    // Only the memory figure comes from the child; the time and the bitmap size stay those
    // measured above.
    best.addedBytes = child.addedBytes;
    return best;
}

// Times the encoding on a fresh copy per run, made before the clock starts. Quality 80 is the one
// cjpeg is given, so the two must change together.
Figures Encode(const CDIBitmap& source, int32_t format) {
    Figures best;
    for (int run = 0; run < 3; ++run) {
        CDIBitmap b(source);
        MemHandle h = 0;
        const auto start = std::chrono::steady_clock::now();
        if (qnimg::EncodeImage(&b, &h, format, 80) != 0 || !h) return Figures{};
        const double s = benchrun::Seconds(start);
        // The encoder's output belongs to the caller, and is freed after the time is taken.
        FreeHandle(&h);
        if (best.seconds == 0 || s < best.seconds) best.seconds = s;
        best.bitmapBytes = static_cast<double>(source.imageSize);
    }
    Figures child;
    int64_t ignored = 0;
    benchrun::RunInChild(
        [&] {
            Figures f;
            malloc_trim(0);  // what earlier runs freed goes back, so that the growth is this run's
            const int64_t before = benchrun::ResidentBytes();
            CDIBitmap b;
            // A copy here would touch a second bitmap's worth of pages and count them as the
            // encoder's.
            b.TakePixels(const_cast<CDIBitmap&>(source));  // no copy: the child's pixels are the parent's
            // The GIF case encodes an 8-bit image, whose pixel bytes mean nothing without these
            // colours.
            b.paletteCount = source.paletteCount;
            std::memcpy(b.palette, source.palette, sizeof b.palette);
            MemHandle h = 0;
            qnimg::EncodeImage(&b, &h, format, 80);
            f.addedBytes = static_cast<double>(PeakBytes() - before);
            b.pixels = nullptr;
            return f;
        },
        &child, &ignored);
    best.addedBytes = child.addedBytes;
    return best;
}

// Both speeds are over the PPM's pixel bytes, whatever the file format: 0.5 s gives 72 MB/s.
// x_tool is a ratio of times, so below 1 we are faster. For the peak, 48,000,000 bitmap bytes and
// 72,000,000 added give 1.5.
void Report(benchmark::State& state, const Figures& ours, double toolSeconds) {
    const double pixelBytes = double(kWidth) * kHeight * 3;
    state.counters["MB/s"] = ours.seconds > 0 ? pixelBytes / ours.seconds / 1e6 : 0;
    state.counters["tool_MB/s"] = toolSeconds > 0 ? pixelBytes / toolSeconds / 1e6 : 0;
    state.counters["x_tool"] = toolSeconds > 0 ? ours.seconds / toolSeconds : 0;
    state.counters["peak_x_bitmap"] = ours.bitmapBytes > 0 ? ours.addedBytes / ours.bitmapBytes : 0;
}

struct DecodeCase {
    const char* file;
    std::vector<std::string> tool;
};
// The benchmark's argument is an index into this table, so a new row needs a wider DenseRange
// below.
const DecodeCase kDecodes[] = {
    {"colour.jpg", {"djpeg", "-ppm"}}, {"colour.png", {"pngtopam"}},   {"palette.gif", {"giftopnm"}},
    {"colour.bmp", {"bmptopnm"}},      {"palette.bmp", {"bmptopnm"}},  {"colour.pcx", {"pcxtoppm"}},
    {"palette.pcx", {"pcxtoppm"}},
};

void BM_ImageDecode(benchmark::State& state) {
    Pictures& p = Shared();
    const DecodeCase& c = kDecodes[state.range(0)];
    state.SetLabel(c.file);
    if (!p.ok()) {
        state.SkipWithError("the netpbm or libjpeg tools are missing");
        return;
    }
    // Our time starts with the bytes in memory, while the tool is given the path and reads the
    // file itself.
    const std::vector<uint8_t> data = p.Read(c.file);
    Figures ours;
    for (auto _ : state) ours = Decode(data);
    std::vector<std::string> args = c.tool;
    args.push_back(p.Path(c.file));
    Report(state, ours, benchrun::ToolSeconds(args));
}
// One iteration is enough, because Decode takes the best of three by itself.
BENCHMARK(BM_ImageDecode)->DenseRange(0, 6)->Iterations(1)->Unit(benchmark::kMillisecond);

struct EncodeCase {
    const char* source;
    int32_t format;
    std::vector<std::string> tool;
};
const EncodeCase kEncodes[] = {
    {"colour.ppm", qnimg::kFormatJPEG, {"cjpeg", "-quality", "80"}},
    {"colour.ppm", qnimg::kFormatPNG, {"pnmtopng"}},
    {"palette.ppm", qnimg::kFormatGIF, {"pamtogif"}},
};

void BM_ImageEncode(benchmark::State& state) {
    Pictures& p = Shared();
    const EncodeCase& c = kEncodes[state.range(0)];
    state.SetLabel(std::string(c.source) + " to " + qnimg::ImageFormatExtension(c.format));
    if (!p.ok()) {
        state.SkipWithError("the netpbm or libjpeg tools are missing");
        return;
    }
    // The source as the bitmap the writer takes: 32-bit colour, or the 8-bit palette image.
    const std::string decodedFrom = c.format == qnimg::kFormatGIF ? "palette.bmp" : "colour.bmp";
    const std::vector<uint8_t> data = p.Read(decodedFrom);
    CDIBitmap source;
    if (qnimg::DecodeImage(data.data(), data.size(), qnimg::kFormatBMP, &source) != 0) {
        state.SkipWithError("the source picture could not be read");
        return;
    }
    Figures ours;
    for (auto _ : state) ours = Encode(source, c.format);
    // The tool starts from the PPM file, whereas ours starts from a bitmap already decoded.
    std::vector<std::string> args = c.tool;
    args.push_back(p.Path(c.source));
    Report(state, ours, benchrun::ToolSeconds(args));
}
BENCHMARK(BM_ImageEncode)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

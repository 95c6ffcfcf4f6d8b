// Damaged pictures: the fuzzing seeds cut short, with bytes changed and with large sizes written into
// their headers go through detection and every decoder without harm, and give a status (or a
// picture within the caps), never more.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "graphics/image_dispatch.h"
#include "support/test_support.h"

namespace {

using namespace qnimg;

// Loads sample pictures of five kinds, damages copies of them in four ways and passes each copy to
// format detection and to the decoders of formats 1 to 10. Success must come with pixels inside
// the memory cap, and failure with an empty bitmap. The order of the files and the random seed are
// both fixed, so the same corpus gives the same damage on each run.
std::vector<std::vector<uint8_t>> Seeds() {
    std::vector<std::vector<uint8_t>> seeds;
    const std::filesystem::path fuzz = std::filesystem::path(QN_FIXTURES_DIR) / ".." / "fuzz";
    for (const char* corpus : {"corpus-bmp", "corpus-pcx_dcx", "corpus-gif", "corpus-png", "corpus-jpeg"}) {
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(fuzz / corpus)) files.push_back(e.path());
        // The order of a directory listing is unspecified. Without sorting, the random numbers
        // would meet different files on different machines and a failure could not be repeated.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            const std::string bytes = qntest::ReadFileBytes(f.string());
            seeds.emplace_back(bytes.begin(), bytes.end());
        }
    }
    return seeds;
}

TEST(ImageDamage, DamagedSeedsDecodeWithoutHarm) {
    const uint64_t savedCap = CDIBitmap::GetMaxImageBytes();
    // The cap is static and applies to the whole process. 16 MiB makes a huge claimed size fail
    // instead of being allocated, and the old value goes back at the end.
    CDIBitmap::SetMaxImageBytes(16u << 20);
    const auto seeds = Seeds();
    // Guards against a missing or nearly empty corpus, with which the loops would pass without
    // testing much.
    ASSERT_GE(seeds.size(), 20u);
    std::mt19937 random(2026);
    int decoded = 0, refused = 0;
    for (const auto& seed : seeds) {
        for (int round = 0; round < 60; ++round) {
            std::vector<uint8_t> d = seed;
            switch (round % 4) {
            case 0: d.resize(random() % (d.size() + 1)); break;  // cut short
            case 1:
                for (int i = 0; i < 4 && !d.empty(); ++i) d[random() % d.size()] = static_cast<uint8_t>(random());
                break;
            case 2:
                // a large or odd number written over the sizes near the start
                for (int i = 0; i < 2 && d.size() > 30; ++i) {
                    // The offset runs from 2 to 29 and the pair ends at 30 at most, hence the
                    // demand for more than 30 bytes. Read little-endian, the pair is 32767 or
                    // 65535.
                    const size_t at = 2 + random() % 28;
                    d[at] = 0xFF;
                    d[at + 1] = static_cast<uint8_t>(random() % 2 ? 0x7F : 0xFF);
                }
                break;
            default:
                for (int i = 0; i < 16 && !d.empty(); ++i) d[random() % d.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
                break;
            }
            if (d.empty()) continue;
            ImageInfo info;
            DetectImageFormat(d.data(), d.size(), &info, 0, 1);
            // The decoders run whatever detection answered, so GIF data also reaches the JPEG and
            // PNG readers.
            for (int format = 1; format <= 10; ++format) {
                CDIBitmap b;
                const StatusCode st = DecodeImageEx(d.data(), d.size(), format, 1, &b, round & 1);
                if (st == 0) {
                    ++decoded;
                    ASSERT_TRUE(b.HasPixels());
                    ASSERT_LE(static_cast<uint64_t>(b.imageSize), 16u << 20);
                } else {
                    ++refused;
                    // The bitmap is new for each format, so pixels found here could only have been
                    // left by the failed read.
                    ASSERT_FALSE(b.HasPixels());
                }
            }
        }
    }
    EXPECT_GT(decoded, 0);
    EXPECT_GT(refused, 0);
    CDIBitmap::SetMaxImageBytes(savedCap);
}

}  // namespace

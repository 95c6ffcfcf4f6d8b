// The details panel's bytes-read text: written without printf, it is what "%.02f MB of %.02f MB"
// (or KB) writes for every figure, halfway cases and figures too large to scale included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "core/vozeveva_app.h"

namespace {

std::string WithPrintf(int64_t read, int64_t total) {
    const double r = static_cast<double>(read), t = static_cast<double>(total);
    char text[128];
    if (t / 1048576.0 > 1.0) std::snprintf(text, sizeof text, "%.02f MB of %.02f MB", r / 1048576.0, t / 1048576.0);
    else std::snprintf(text, sizeof text, "%.02f KB of %.02f KB", r / 1024.0, t / 1024.0);
    return text;
}

TEST(ByteProgressText, EveryByteCountOfTheFirstMegabytesAsPrintfWritesIt) {
    // Both units: every count up to one MiB read of a total of one MiB (KB), every count up to
    // two MiB read of a larger total (MB).
    for (int64_t total : {int64_t{1048576}, int64_t{77221089}}) {
        for (int64_t read = 0; read <= 2 * total && read <= 2 * 1048576; ++read) {
            const std::string want = WithPrintf(read, total);
            const std::string got = ByteProgressText(read, total);
            if (got != want) {
                ADD_FAILURE() << read << " of " << total << ": " << got << " against " << want;
                return;
            }
        }
    }
}

TEST(ByteProgressText, HalfwayLargeAndOddFigures) {
    // Exactly halfway between two hundredths (printf rounds these), around the unit's edge, large
    // and too large to scale, and a negative count.
    std::vector<int64_t> figures = {0, 1, 1023, 1024, 1025, 1048575, 1048576, 1048577, int64_t{1} << 40,
                                    (int64_t{1} << 53) / 100, (int64_t{1} << 53) / 100 + 1, int64_t{1} << 53,
                                    INT64_MAX / 4, -1};
    int halfway = 0;
    for (int64_t v = 0; v < (int64_t{1} << 22) && halfway < 40; ++v) {
        if ((v * 100) % 1024 == 512 || (v * 100) % 1048576 == 524288) {
            figures.push_back(v);
            ++halfway;
        }
    }
    ASSERT_GT(halfway, 10);
    std::mt19937_64 random(47);
    for (int i = 0; i < 200000; ++i) figures.push_back(static_cast<int64_t>(random() % (int64_t{1} << 44)));
    for (int64_t read : figures) {
        for (int64_t total : {int64_t{1000}, int64_t{5000000}, read}) {
            ASSERT_EQ(ByteProgressText(read, total), WithPrintf(read, total)) << read << " of " << total;
        }
    }
}

}  // namespace

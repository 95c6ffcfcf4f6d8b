// Pictures with clear parts laid on white paper for the printer.
#include "graphics/paper_pixels.h"

#include <gtest/gtest.h>

namespace {

TEST(PaperPixels, OverWhitePaperTable) {
    const struct {
        uint32_t premultiplied, onPaper;
    } cases[] = {
        {0xFF123456u, 0xFF123456u},  // opaque: as it is
        {0x00000000u, 0xFFFFFFFFu},  // clear: the paper
        {0x80400000u, 0xFFBF7F7Fu},  // half clear dark red: lightened by what is clear
        {0x80000080u, 0xFF7F7FFFu},  // half clear blue
        {0x10FF0000u, 0xFFFFEFEFu},  // a channel above its alpha stays within a byte
    };
    for (const auto& c : cases) EXPECT_EQ(OverWhitePaper(c.premultiplied), c.onPaper) << std::hex << c.premultiplied;
}

}  // namespace

// The asset pictures' diagnostics: each asset's 'PICT' picture converts to the PNG asset's pixels,
// the palettes are logged, the converted files and GD's transparent copies are written, and a GD
// image's colour table is printed to the debug output.
#include <gtest/gtest.h>
#include <gd.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_fixture.h"
#include "graphics/image_dispatch.h"
#include "output/html_report.h"
#include "runtime/recent_messages.h"
#include "runtime/resource_hooks.h"
#include "support/test_support.h"

namespace {

// Runs in a folder of its own (the diagnostics log to "log.txt" in the current folder) with the
// report folder inside it.
class AssetPalettes : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
        ASSERT_EQ(chdir(work_.path().c_str()), 0);
        report_ = work_.file("R");
        GetPreferences().SetText(pref::ReportFolder, report_);
        // the report's first step makes its folders
        std::filesystem::create_directories(report_ + "/Images");
    }
    void TearDown() override {
        ASSERT_EQ(chdir(previous_), 0);
        EngineTest::TearDown();
    }
    std::string Log() { return qntest::ReadFileBytes(work_.file("log.txt")); }
    qntest::TempDir work_;
    std::string report_;
    char previous_[4096] = {};
};

// The pixels of PNG bytes as RGB triples; empty when they do not decode.
std::vector<uint32_t> Pixels(const std::string& png, int* width) {
    CDIBitmap b;
    if (qnimg::DecodeImage(png.data(), png.size(), qnimg::kFormatPNG, &b) != 0) return {};
    std::vector<uint32_t> out;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            uint8_t r = 0, g = 0, bl = 0, a = 0;
            if (b.kind == kDIBIndexed) {
                uint8_t i = 0;
                b.GetPixel8(x, y, &i);
                r = b.palette[i].red, g = b.palette[i].green, bl = b.palette[i].blue;
            } else {
                b.GetPixelRGBA(x, y, &r, &g, &bl, &a);
            }
            out.push_back((uint32_t(r) << 16) | (uint32_t(g) << 8) | bl);
        }
    *width = b.width;
    return out;
}

std::string AssetPng(int row) {
    std::vector<uint8_t> bytes;
    HookedResource(MakeFourCC("PNGf"), int16_t(29125 + row), &bytes);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(AssetPalettes, ConvertAssetPicturesWritesEachPictureAsItsAsset) {
    CHtmlReportWriter writer;
    EXPECT_TRUE(writer.ConvertAssetPictures());
    for (int row : {0, 6, 23, 24}) {  // collapse, the 12-pixel icon, the banner, the one pixel
        const std::string name = ReportAssetTable[row].fileName;
        const std::string written = qntest::ReadFileBytes(report_ + "/Images/" + name);
        int w = 0, assetWidth = 0;
        const std::vector<uint32_t> converted = Pixels(written, &w);
        ASSERT_FALSE(converted.empty()) << name;
        EXPECT_EQ(converted, Pixels(AssetPng(row), &assetWidth)) << name << ": the picture shows the asset's colours";
        EXPECT_EQ(w, assetWidth) << name;
        EXPECT_NE(Log().find("Before\tiWhite="), std::string::npos);
        EXPECT_NE(Log().find(",Image=" + name + "\n"), std::string::npos) << name;
    }
    EXPECT_NE(Log().find("After\tiWhite3="), std::string::npos) << "white and black resolve in every picture";
}

TEST_F(AssetPalettes, DumpAssetPalettesLogsAndWritesTheTransparentCopies) {
    // an indexed GIF of the hourly icon in the current folder: its palette is logged first
    CDIBitmap icon;
    ASSERT_EQ(icon.Create(2, 1, kDIBIndexed), 1);
    icon.SetPaletteEntry(0, 255, 255, 255);
    icon.SetPaletteEntry(1, 0, 90, 160);
    icon.SetPixel8(1, 0, 1);
    MemHandle gif = 0;
    ASSERT_EQ(qnimg::EncodeImage(&icon, &gif, qnimg::kFormatGIF, 0), 0);
    {
        HandleLock lock(gif);
        qntest::WriteFileBytes(work_.file("iconhourly.gif"),
                               std::string(lock.as<const char>(), lock.as<const char>() + GetHandleLength(gif)));
    }
    FreeHandle(&gif);

    EXPECT_TRUE(DumpAssetPalettes());
    const std::string log = Log();
    EXPECT_EQ(log.find("Before\tImage=iconhourly.gif\nic=0,irigibit=255|255|255|0\nic=1,irigibit=0|90|160|0\n"), 0u)
        << log.substr(0, 200);
    EXPECT_NE(log.find("Before\tImage=main1.png\n"), std::string::npos);
    for (int row = 0; row < 25; ++row) {
        const std::string name = ReportAssetTable[row].fileName;
        EXPECT_TRUE(qntest::FileExists(report_ + "/Images/" + name)) << name;
        // GD's copy: white (the pictures' background) is transparent
        const std::string copy = qntest::ReadFileBytes(report_ + "/Images/2_" + name);
        ASSERT_FALSE(copy.empty()) << name;
        gdImagePtr image = gdImageCreateFromPngPtr(int(copy.size()), const_cast<char*>(copy.data()));
        ASSERT_NE(image, nullptr) << name;
        const int white = gdImageColorExact(image, 255, 255, 255);
        if (white >= 0) {
            EXPECT_EQ(image->transparent, white) << name;
        }
        gdImageDestroy(image);
    }
}

TEST_F(AssetPalettes, PrintImagePaletteListsEachEntry) {
    SetRecentMessageRecording(true);
    ClearRecentMessages();
    gdImagePtr indexed = gdImageCreate(1, 1);
    gdImageColorAllocate(indexed, 10, 20, 30);
    gdImageColorAllocate(indexed, 40, 50, 60);
    indexed->alpha[1] = 70;
    PrintImagePalette(indexed);
    gdImageDestroy(indexed);
    // a 32-bit PNG reads as a true-colour image
    CDIBitmap rgba;
    rgba.Create(1, 1, kDIBRGBA);
    MemHandle png = 0;
    ASSERT_EQ(qnimg::EncodeImage(&rgba, &png, qnimg::kFormatPNG, 0), 0);
    std::string bytes;
    {
        HandleLock lock(png);
        bytes.assign(lock.as<const char>(), lock.as<const char>() + GetHandleLength(png));
    }
    FreeHandle(&png);
    gdImagePtr truecolour = gdImageCreateFromPngPtr(int(bytes.size()), bytes.data());
    ASSERT_NE(truecolour, nullptr);
    ASSERT_TRUE(truecolour->trueColor);
    PrintImagePalette(truecolour);
    gdImageDestroy(truecolour);
    std::vector<std::string> lines;
    for (uint32_t n = GetFirstKeptLineNumber(); n < GetFirstKeptLineNumber() + GetKeptLineCount(); ++n)
        if (const char* line = GetRecentLine(n)) lines.push_back(line);
    SetRecentMessageRecording(false);
    const std::vector<std::string> expected = {"Index\tRed\tGreen\tBlue Alpha", "0\t10\t20\t30\t0", "1\t40\t50\t60\t70",
                                               "Truecolor image, no palette entries to list."};
    EXPECT_EQ(lines, expected);
}

}  // namespace

// Diagnostics of the report assets' pictures, which nothing in a report calls: each asset's 'PICT'
// picture converted to PNG, its palette logged before and after white is made transparent, and the
// converted files written into the report folder's "Images/" for comparison with the assets.
#include <gd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/image_dispatch.h"
#include "output/gd_library.h"
#include "output/html_report.h"
#include "runtime/debuglog.h"
#include "runtime/memhandle.h"
#include "runtime/resource_hooks.h"

namespace {

// The log of both diagnostics, appended to in the current folder.
constexpr const char* kLogName = "log.txt";
// The largest report picture decoded here (the widest is 800 pixels).
constexpr int kMostAssetSide = 2048;

// The 'PICT' picture of an asset row as PNG bytes (codec 5 to codec 3, quality 100); false when
// the picture is missing or does not convert.
bool AssetAsPng(const ReportAssetRow& row, std::vector<uint8_t>* png) {
    png->clear();
    std::vector<uint8_t> pict;
    if (row.pictureId <= 0 || row.pictureId > 32767 ||
        !HookedResource(MakeFourCC("PICT"), int16_t(row.pictureId), &pict) || pict.empty())
        return false;
    MemHandle source = 0, converted = 0;
    if (HandleFromBytes(pict.data(), &source, uint32_t(pict.size())) != 0) return false;
    const bool ok = qnimg::ConvertImageHandle(source, qnimg::kFormatPICT, &converted, qnimg::kFormatPNG, nullptr,
                                              100) == 0 &&
                    converted != 0;
    FreeHandle(&source);
    if (ok) {
        HandleLock lock(converted);
        if (lock) png->assign(lock.as<const uint8_t>(), lock.as<const uint8_t>() + GetHandleLength(converted));
    }
    if (converted) FreeHandle(&converted);
    return !png->empty();
}

gdImagePtr ImageFromBytes(const std::vector<uint8_t>& bytes) {
    // The report's pictures are at most 800 pixels wide; a header asking for more is refused.
    return DecodeBoundedPng(bytes.data(), bytes.size(), kMostAssetSide, kMostAssetSide);
}

int ColourCount(gdImagePtr image) { return image && !image->trueColor ? image->colorsTotal : 0; }

// One "ic=…,irigibit=r|g|b|a" line per palette entry.
void LogIndexedColours(FILE* log, gdImagePtr image) {
    for (int i = 0; i < ColourCount(image); ++i)
        std::fprintf(log, "ic=%d,irigibit=%d|%d|%d|%d\n", i, image->red[i], image->green[i], image->blue[i],
                     image->alpha[i]);
}

// One "irigibit=r|g|b|transparent" line per palette entry.
void LogTransparentColours(FILE* log, gdImagePtr image) {
    for (int i = 0; i < ColourCount(image); ++i)
        std::fprintf(log, "irigibit=%d|%d|%d|%d\n", image->red[i], image->green[i], image->blue[i], image->transparent);
}

// Makes white the transparent colour when the image has it; true when it did.
bool WhiteTransparent(gdImagePtr image) {
    const int white = gdImageColorExact(image, 255, 255, 255);
    if (white < 0) return false;
    gdImageColorTransparent(image, white);
    return true;
}

bool WriteImageFile(const std::string& name, const void* data, size_t size) {
    std::string error;
    if (WriteReportFile("Images/" + name, data, size, &error)) return true;
    DebugPrint("Asset picture %s not written: %s\n", name.c_str(), error.c_str());
    return false;
}

}  // namespace

void PrintImagePalette(gdImageStruct* image) {
    if (!image) return;
    if (image->trueColor) {
        DebugPrint("Truecolor image, no palette entries to list.\n");
        return;
    }
    DebugPrint("Index\tRed\tGreen\tBlue Alpha\n");
    for (int i = 0; i < image->colorsTotal; ++i)
        DebugPrint("%d\t%d\t%d\t%d\t%d\n", i, image->red[i], image->green[i], image->blue[i], image->alpha[i]);
}

bool DumpAssetPalettes() {
    FILE* log = std::fopen(kLogName, "a");
    if (!log) return true;
    if (FILE* gif = std::fopen("iconhourly.gif", "rb")) {
        gdImagePtr image = gdImageCreateFromGif(gif);
        std::fclose(gif);
        std::fprintf(log, "Before\tImage=iconhourly.gif\n");
        LogIndexedColours(log, image);
        if (image) gdImageDestroy(image);
    }
    std::vector<uint8_t> png;
    for (const ReportAssetRow& row : ReportAssetTable) {
        if (!AssetAsPng(row, &png)) continue;
        gdImagePtr image = ImageFromBytes(png);
        if (!image) continue;
        std::fprintf(log, "Before\tImage=%s\n", row.fileName);
        LogIndexedColours(log, image);
        PrintImagePalette(image);
        if (WhiteTransparent(image)) LogIndexedColours(log, image);
        gdImageDestroy(image);
        if (!WriteImageFile(row.fileName, png.data(), png.size())) continue;
        // the file as written, read back, made transparent again and written by GD
        gdImagePtr again = ImageFromBytes(png);
        if (!again) continue;
        WhiteTransparent(again);
        int size = 0;
        if (void* bytes = gdImagePngPtr(again, &size)) {
            if (size > 0) WriteImageFile(std::string("2_") + row.fileName, bytes, size_t(size));
            gdFree(bytes);
        }
        gdImageDestroy(again);
    }
    std::fclose(log);
    return true;
}

bool CHtmlReportWriter::ConvertAssetPictures() {
    FILE* log = std::fopen(kLogName, "a");
    if (!log) return true;
    std::vector<uint8_t> png;
    for (const ReportAssetRow& row : ReportAssetTable) {
        if (!AssetAsPng(row, &png)) continue;
        gdImagePtr image = ImageFromBytes(png);
        if (!image) continue;
        int white = gdImageColorResolve(image, 255, 255, 255);
        int black = gdImageColorResolve(image, 0, 0, 0);
        std::fprintf(log, "Before\tiWhite=%d,iBlack=%d,iTot=%d,Image=%s\n", white, black, ColourCount(image),
                     row.fileName);
        LogTransparentColours(log, image);
        if (white >= 0 && black >= 0) {
            if (white != 0 && !image->trueColor) {
                // white goes to entry 0: its own entry gets a filler, entry 0 is given up for white
                gdImageColorDeallocate(image, white);
                gdImageColorAllocate(image, 1, 2, 3);
                gdImageColorDeallocate(image, 0);
                gdImageColorAllocate(image, 255, 255, 255);
            }
            gdImageColorTransparent(image, 0);
            white = gdImageColorResolve(image, 255, 255, 255);
            black = gdImageColorResolve(image, 0, 0, 0);
            std::fprintf(log, "After\tiWhite3=%d,iBlack3=%d,iTot=%d,Image=%s\n", white, black, ColourCount(image),
                         row.fileName);
            LogTransparentColours(log, image);
        }
        // the converted bytes, not the altered image
        WriteImageFile(row.fileName, png.data(), png.size());
        gdImageDestroy(image);
    }
    std::fclose(log);
    return true;
}

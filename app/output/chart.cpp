// The chart record's life cycle: defaults and layout, the image, the PNG in memory or in the report's
// "Images" folder, the title, the corner stamp, the series palette and the chart settings.
#include "output/chart.h"
#include "output/chart_files.h"
#include "output/gd_library.h"

#include <gd.h>
#include <gd_errors.h>
#include <gdfontg.h>
#include <gdfontl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/preferences.h"
#include "files/pathutil.h"
#include "runtime/debuglog.h"
#include "runtime/resource_hooks.h"

namespace {

// GD reports through stderr unless told otherwise; a headless run keeps stderr for its own line.
void GdErrorToLog(int priority, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    DebugPrintLocked("GD (%d): %s", priority, text);
}

void RouteGdErrors() {
    static const bool routed = [] {
        gdSetErrorMethod(GdErrorToLog);
        return true;
    }();
    (void)routed;
}

struct PaletteRow {
    uint8_t base[3];
    uint8_t light[3];
};

const PaletteRow kSeriesColours[24] = {
    {{32, 176, 232}, {80, 224, 255}},  {{48, 200, 96}, {96, 248, 144}},   {{192, 0, 0}, {240, 48, 48}},
    {{192, 192, 192}, {240, 240, 240}}, {{224, 232, 32}, {255, 255, 80}}, {{0, 112, 208}, {48, 160, 255}},
    {{240, 80, 168}, {255, 128, 216}}, {{112, 200, 0}, {192, 255, 80}},   {{184, 128, 16}, {255, 208, 96}},
    {{152, 0, 184}, {232, 64, 255}},   {{192, 0, 152}, {240, 48, 200}},   {{255, 133, 0}, {255, 194, 128}},
    {{102, 0, 153}, {213, 128, 255}},  {{204, 0, 153}, {255, 128, 255}},  {{255, 255, 0}, {255, 255, 128}},
    {{255, 102, 0}, {255, 179, 128}},  {{153, 255, 0}, {204, 255, 128}},  {{0, 51, 204}, {128, 159, 255}},
    {{255, 153, 0}, {255, 204, 128}},  {{255, 0, 0}, {255, 128, 128}},    {{0, 204, 0}, {128, 255, 128}},
    {{0, 153, 153}, {128, 255, 255}},  {{255, 73, 0}, {255, 164, 128}},   {{255, 204, 0}, {255, 230, 128}},
};

int DarkComponent(int v, double share) { return static_cast<int>(v - v * share); }

std::string DefaultImagesFolder() {
    std::string folder = GetPreferences().GetText(pref::ReportFolder);
    AppendPathName(&folder, "Images");
    return folder;
}

// Per thread: the report's chart workers draw into its folder while other charts may be drawn elsewhere.
thread_local ChartFolderHook g_folderHook = nullptr;

}  // namespace

int ChartColour(gdImagePtr im, int r, int g, int b) {
    int c = gdImageColorExact(im, r, g, b);
    if (c < 0) c = gdImageColorAllocate(im, r, g, b);
    if (c < 0) c = gdImageColorClosest(im, r, g, b);
    return c;
}

int SettingColour(gdImagePtr im, uint32_t setting) {
    return ChartColour(im, setting >> 24, (setting >> 16) & 0xFF, (setting >> 8) & 0xFF);
}

int LightShade(gdImagePtr im, uint32_t setting) {
    auto up = [](int v) { return v > 191 ? 255 : v + 64; };
    return ChartColour(im, up(setting >> 24), up((setting >> 16) & 0xFF), up((setting >> 8) & 0xFF));
}

int DarkShade(gdImagePtr im, uint32_t setting) {
    return ChartColour(im, DarkComponent(setting >> 24, 0.44), DarkComponent((setting >> 16) & 0xFF, 0.32),
                       DarkComponent((setting >> 8) & 0xFF, 0.33));
}

namespace {
// Per thread: a report's chart worker reads the settings its step saw, kept for its charts.
thread_local const Preferences* tChartSettings = nullptr;
}  // namespace

void SetChartSettings(const Preferences* settings) { tChartSettings = settings; }

int32_t ChartSetting(size_t offset) { return (tChartSettings ? *tChartSettings : GetPreferences()).GetInt(offset); }

int ChartStyle() {
    const int32_t style = ChartSetting(pref::ImChartType);
    return style >= 1 && style <= 3 ? style : 1;
}

void SetChartImagesFolderHook(ChartFolderHook hook) { g_folderHook = hook; }

std::string ChartImagesFolder() { return g_folderHook ? g_folderHook() : DefaultImagesFolder(); }

std::string SafeChartFileName(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == ' ' || c == '.' || c == '-' || c == '_';
        if (!keep) c = '_';
    }
    return out;
}

std::vector<ChartValues>& ChartSeriesList() {
    static std::vector<ChartValues> list;
    return list;
}

CChart::CChart() {
    RouteGdErrors();
    ComputeLayout();
}

// The image goes with the record, so that no return path leaks it.
CChart::~CChart() { FreeImage(); }

void CChart::ComputeLayout() {
    plotWidth = width - leftMargin - 2 * depth;
    plotHeight = height - topMargin - bottomMargin;
    legendHeight = plotHeight;
    legendTop = topMargin - depth;
    legendLeft = width - legendWidth - 2 * depth;
    if (ChartSetting(pref::ImIncData) != 0 && legendFlag) plotWidth -= legendWidth + legendGap + depth;
    plotLeft = leftMargin;
    plotRight = plotLeft + plotWidth;
    plotTop = topMargin;
    plotBottom = topMargin + plotHeight;
    xAxisY1 = xAxisY2 = plotBottom;
    yAxisX1 = yAxisX2 = plotLeft;
    depthY = static_cast<int32_t>(depth * 0.5);
    wallDepthX = depth + 2;
    wallDepthY = depthY + 1;
    switch (yScaleKind) {
    case 0: yDivisions = 10; yMax = 100; break;
    case 1: yDivisions = 10; break;
    case 2: yDivisions = 11; yMax = 110; break;
    default: break;
    }
    switch (xAxisKind) {
    case 0: xDivisions = 24; break;
    case 1: xDivisions = 12; break;
    case 2: xDivisions = 7; break;
    case 3: xDivisions = 60; break;
    case 4: xDivisions = 10; break;
    case 5: xDivisions = 10; yMax = 100; break;
    default: break;
    }
}

bool CChart::CreateImage(int32_t w, int32_t h, bool legend) {
    FreeImage();
    legendFlag = legend;
    // A size GD cannot hold, or one far beyond any chart, is refused before anything is allocated.
    if (w < 1 || h < 1 || w > kMaxChartSide || h > kMaxChartSide) {
        DebugPrint("Chart image of %d x %d refused", w, h);
        return false;
    }
    image_.p = gdImageCreate(w, h);
    if (!image_.p) return false;
    height = h;
    width = w;
    ComputeLayout();
    return width > plotLeft && height > plotTop;
}

bool CChart::FreeImage() {
    if (image_.p) {
        gdImageDestroy(image_.p);
        image_.p = nullptr;
    }
    return true;
}

MemHandle CChart::EncodePng(gdImagePtr im) {
    if (!im) return 0;
    if (pngLater) return AllocHandle(0);
    int size = 0;
    // Charts in memory are shown in windows and handed on, decoded again at once: the fastest
    // compression, as for chart files, costs a third of the default level's time (most of a
    // chart's drawing went into compressing it) for a few more bytes.
    void* bytes = gdImagePngPtrEx(im, &size, 1);
    if (!bytes) return 0;
    pngSize = size;
    MemHandle handle = 0;
    if (HandleFromBytes(bytes, &handle, static_cast<uint32_t>(size)) != 0) handle = 0;
    gdFree(bytes);
    return handle;
}

bool CChart::SavePng(gdImagePtr im, const char* fileName) {
    if (!im) return false;
    bool written = false;
    const std::string name = fileName ? fileName : "";
    // Only a plain name: the file goes into the images folder and nowhere else.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        DebugPrint("Chart file name \"%s\" refused", name.c_str());
    } else if (const ChartCapture* capture = ChartCaptureOf()) {
        std::string bytes = EncodeChartPng(im);
        written = !bytes.empty();
        if (written) (*capture)(name, std::move(bytes));
    } else {
        const std::string folder = ChartImagesFolder();
        struct stat st {};
        if (folder.empty()) {
            DebugPrint("Chart \"%s\" not written: no report folder", name.c_str());
        } else if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            // A linked folder would take the chart to wherever it points.
            DebugPrint("Chart folder %s is a symbolic link: nothing is written through it", folder.c_str());
        } else if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
            DebugPrint("Chart folder %s cannot be made: %s", folder.c_str(), std::strerror(errno));
        } else {
            written = WriteChartFile(folder, name, EncodeChartPng(im));
        }
    }
    gdImageDestroy(im);
    if (im == image_.p) image_.p = nullptr;
    return written;
}

bool CChart::DrawTitle(gdImagePtr im, const char* text) {
    if (!im || !text) return false;
    const int colour = SettingColour(im, ChartSetting(pref::ImTitleColor));
    gdFontPtr font = gdFontGetGiant();
    const int length = static_cast<int>(std::strlen(text));
    const int x = gdImageSX(im) / 2 - (length * font->w) / 2;
    gdImageString(im, font, x, 10, reinterpret_cast<unsigned char*>(const_cast<char*>(text)), colour);
    return true;
}

namespace {

// The largest stamp picture decoded: it is drawn 16 pixels square.
constexpr int kMostStampSide = 64;

// The stamp's picture as decoded from the bytes the resources gave last, white made transparent.
// A report draws some ninety charts with the same stamp; copying from a picture reads it only.
struct StampPicture {
    std::mutex lock;
    std::vector<uint8_t> bytes;
    gdImagePtr picture = nullptr;
};

// Never destroyed: the chart workers copy from it, and a program's statics go in the order they
// were made, whatever still draws.
StampPicture& Stamp() {
    static StampPicture* const stamp = new StampPicture;
    return *stamp;
}

}  // namespace

bool PrepareChartStamp() {
    std::vector<uint8_t> icon;
    const bool found = HookedResource(MakeFourCC("PNGf"), kStampIconId, &icon) && !icon.empty();
    StampPicture& stamp = Stamp();
    std::lock_guard<std::mutex> hold(stamp.lock);
    if (icon != stamp.bytes) {
        if (stamp.picture) gdImageDestroy(stamp.picture);
        stamp.picture = nullptr;
        stamp.bytes = std::move(icon);
        if (!stamp.bytes.empty()) {
            // A larger picture is not the stamp, and the chart library would make it whole
            // (a lang.rez in the settings folder comes first in the resource chain).
            stamp.picture = DecodeBoundedPng(stamp.bytes.data(), stamp.bytes.size(), kMostStampSide, kMostStampSide);
            if (!stamp.picture) DebugPrintLocked("Chart stamp picture (PNGf %d) refused: not a PNG of at most %d pixels a side",
                                                 kStampIconId, kMostStampSide);
        }
        if (stamp.picture) {
            const int white = ChartColour(stamp.picture, 255, 255, 255);
            if (white >= 0) gdImageColorTransparent(stamp.picture, white);
        }
    }
    return found;
}

bool CChart::DrawStamp(gdImagePtr im) {
    if (!im) return false;
    const int grey = ChartColour(im, 203, 201, 201);
    // A chart worker does not ask the resources (they are not shared between threads): it draws
    // the picture its queuing thread prepared.
    if (!OnChartWorker() && !PrepareChartStamp()) return false;
    {
        // Charts are drawn on several threads: the picture is copied while no other replaces it.
        StampPicture& stamp = Stamp();
        std::lock_guard<std::mutex> hold(stamp.lock);
        if (stamp.bytes.empty()) return false;
        if (!stamp.picture) return true;
        gdImageCopy(im, stamp.picture, 2, height - 20, 0, 0, 16, 16);
    }
    static char name[] = "QNZuzIdavuzor";
    gdImageString(im, gdFontGetLarge(), 22, height - 20, reinterpret_cast<unsigned char*>(name), grey);
    return true;
}

bool CChart::DrawPlainStamp(gdImagePtr im) {
    if (!im) return false;
    ChartColour(im, 255, 255, 255);
    const int box = ChartColour(im, 230, 230, 230);
    const int grey = ChartColour(im, 203, 201, 201);
    FillChartRectangle(im, 0, 0, 20, 20, box);
    static char name[] = "QNZuzIdavuzor";
    gdImageString(im, gdFontGetLarge(), 22, height - 20, reinterpret_cast<unsigned char*>(name), grey);
    return true;
}

bool CChart::AllocatePalette(gdImagePtr im) {
    if (!im) return false;
    for (int i = 0; i < 24; ++i) {
        const PaletteRow& row = kSeriesColours[i];
        palette[i] = ChartColour(im, row.base[0], row.base[1], row.base[2]);
        palette[24 + i] = ChartColour(im, row.light[0], row.light[1], row.light[2]);
        palette[48 + i] = ChartColour(im, DarkComponent(row.base[0], 0.44), DarkComponent(row.base[1], 0.32),
                                      DarkComponent(row.base[2], 0.33));
    }
    return true;
}

// Shell lines for the program tests that drive the real program on a virtual X display with
// xdotool, and the reading of the screens they grab with xwd: each shell line waits for a state
// (a window of a title in front, a window gone, a file written, the screen settled after a
// change) by polling it, never for a fixed time, and gives up after a bound with a line that says so.
#pragma once
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qntest {

// `waitscreen`: the program's window covers the screen; `waitfor TITLE` / `waitgone TITLE`: the
// front window's title (the program's X window carries it) is / is no longer TITLE (a pattern
// anchored at both ends); `waitfile PATH`: PATH exists and is not empty. Each polls every 0.1 s
// for at most 120 s (`waitdrawn`, `waitcovered` and `waitlike`, the lines of X11WaitDrawn,
// X11WaitCovered and X11WaitScreenLike, and
// `waitsame X Y1 Y2`, the pixels at two points of a column of one colour, too). `front` prints the front window's title; `waitaway A [B]`: the front
// window's title is neither A nor B (a window came in front of them).
inline std::string X11WaitFunctions() {
    return "front() { xdotool getwindowname \"$(xdotool search --name . 2>/dev/null | head -n 1)\" 2>/dev/null; }\n"
           "waitaway() { for i in $(seq 1200); do t=\"$(front)\"; [ -n \"$t\" ] && [ \"$t\" != \"$1\" ] &&"
           " [ \"$t\" != \"${2:-$1}\" ] && return 0; sleep 0.1; done; echo \"timed out waiting for a window over $1\"; return 1; }\n"
           "waitscreen() { for i in $(seq 1200); do xwininfo -root -tree 2>/dev/null | grep -q '1280x1024+0+0' && return 0;"
           " sleep 0.1; done; echo \"no program window\"; return 1; }\n"
           "waitfor() { for i in $(seq 1200); do xdotool search --name \"^$1\\$\" >/dev/null 2>&1 && return 0;"
           " sleep 0.1; done; echo \"timed out waiting for $1\"; return 1; }\n"
           "waitgone() { for i in $(seq 1200); do xdotool search --name \"^$1\\$\" >/dev/null 2>&1 || return 0;"
           " sleep 0.1; done; echo \"timed out waiting for $1 to go\"; return 1; }\n"
           "waitfile() { for i in $(seq 1200); do [ -s \"$1\" ] && return 0; sleep 0.1; done;"
           " echo \"timed out waiting for $1\"; return 1; }\n"
           "be32() { od -An -tu1 -j \"$2\" -N4 \"$1\" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'; }\n"
           "rowat() { od -An -v -tx1 -j $(($(be32 \"$1\" 0) + $(be32 \"$1\" 76) * 12 + $3 * $(be32 \"$1\" 48) + $2 * 4))"
           " -N $(($4 * 4)) \"$1\" | tr -d ' \\n' | sed 's/\\(......\\)../\\1/g'; }\n"
           // `waitrow OP X Y BGR...`: the row of pixels from X on Y compares by OP (= or !=) with the
           // one given, "bbggrr" a pixel; `waitdrawn` waits for it drawn, `waitcovered` for something
           // drawn over it.
           "waitrow() { f=$(mktemp); for i in $(seq 1200); do xwd -root -silent -out \"$f\" &&"
           " [ \"$(rowat \"$f\" \"$2\" \"$3\" $((${#4} / 6)))\" $1 \"$4\" ] && { rm -f \"$f\"; return 0; }; sleep 0.1; done;"
           " rm -f \"$f\"; return 1; }\n"
           "waitdrawn() { waitrow = \"$@\" || { echo \"the screen never showed at $1 $2 what it shows headless\"; return 1; }; }\n"
           "waitcovered() { waitrow != \"$@\" || { echo \"nothing was drawn over $1 $2\"; return 1; }; }\n"
           // `waitsame X Y1 Y2`: the screen's pixels at (X, Y1) and (X, Y2) are the same colour.
           "waitsame() { f=$(mktemp); for i in $(seq 1200); do xwd -root -silent -out \"$f\" &&"
           " [ \"$(rowat \"$f\" \"$1\" \"$2\" 1)\" = \"$(rowat \"$f\" \"$1\" \"$3\" 1)\" ] && { rm -f \"$f\"; return 0; };"
           " sleep 0.1; done; rm -f \"$f\"; echo \"the pixels at $1 $2 and $1 $3 never became the same\"; return 1; }\n"
           // `waitlike RAW GRAB`: the screen, read into GRAB, holds RAW's pixels (X11WaitScreenLike's).
           "waitlike() { for i in $(seq 1200); do xwd -root -silent -out \"$2\" &&"
           " cmp -s -i \"$(($(be32 \"$2\" 0) + $(be32 \"$2\" 76) * 12)):0\" \"$2\" \"$1\" && return 0; sleep 0.1; done;"
           " echo \"the screen never became what it is headless\"; return 1; }\n"
           // `settled BEFORE NOW`: grabs the screen into NOW until it differs from the grab BEFORE and
           // equals the grab before it (the change is drawn and drawing has stopped).
           "settled() { xwd -root -silent -out \"$2.last\"; for i in $(seq 1200); do xwd -root -silent -out \"$2\";"
           " ! cmp -s \"$2\" \"$1\" && cmp -s \"$2\" \"$2.last\" && return 0; cp \"$2\" \"$2.last\"; sleep 0.1; done;"
           " echo \"the screen did not settle after a change\"; return 1; }\n";
}

// A picture read from a PNG: its pixels as 0xRRGGBB, row by row.
struct ScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

inline bool ReadScreenPicture(const std::string& png, ScreenPicture* out) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        cairo_surface_flush(s);
        out->width = cairo_image_surface_get_width(s);
        out->height = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        out->pixels.resize(static_cast<size_t>(out->width) * static_cast<size_t>(out->height));
        for (int y = 0; y < out->height; ++y)
            for (int x = 0; x < out->width; ++x)
                out->pixels[static_cast<size_t>(y) * static_cast<size_t>(out->width) + static_cast<size_t>(x)] =
                    *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
    }
    cairo_surface_destroy(s);
    return ok;
}

// The top left of the main window's client area on a picture of the program's start: the first
// run of six white pixels (not a frame's one-pixel edge) down the centre column, then across the
// row two below it. False when there is none.
inline bool FindClientArea(const ScreenPicture& p, int* left, int* top) {
    auto whiteRun = [&](int x, int y, int dx, int dy) {
        for (int i = 0; i < 6; ++i)
            if (x + i * dx >= p.width || y + i * dy >= p.height || p.at(x + i * dx, y + i * dy) != 0xFFFFFF)
                return false;
        return true;
    };
    *top = *left = -1;
    for (int y = 0; y < p.height && *top < 0; ++y)
        if (whiteRun(p.width / 2, y, 0, 1)) *top = y;
    for (int x = 0; *top >= 0 && x < p.width && *left < 0; ++x)
        if (whiteRun(x, *top + 2, 1, 0)) *left = x;
    return *top >= 0 && *left >= 0;
}

// The row of nine pixels centred on the point "X Y" of the picture PNG as `waitdrawn` reads the
// screen ("bbggrr" a pixel), and the row's first x; an empty text when the picture cannot be read
// or the row does not lie in it.
inline std::string PictureRowAt(const std::string& png, const std::string& point, int* firstX, int* y) {
    int x = -1;
    *y = -1;
    std::istringstream(point) >> x >> *y;
    *firstX = x - 4;
    ScreenPicture picture;
    std::string hex;
    if (ReadScreenPicture(png, &picture) && x >= 4 && *y >= 0 && x + 4 < picture.width && *y < picture.height) {
        for (int at = x - 4; at <= x + 4; ++at) {
            const uint32_t rgb = picture.at(at, *y);
            char bgr[8];
            std::snprintf(bgr, sizeof bgr, "%02x%02x%02x", rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
            hex += bgr;
        }
    }
    return hex;
}

// Shell lines that wait until the display shows, on the row of nine pixels centred on the point
// "X Y", what the headless picture PNG (qn-script's `grab` of the same state) shows there: the
// window that a click there aims at is drawn, and so made. The program's frame is named, and so
// found by `waitfor`, before its main window is made; a click sent then lands on the bare desktop.
inline std::string X11WaitDrawn(const std::string& png, const std::string& point) {
    int x = 0, y = 0;
    const std::string hex = PictureRowAt(png, point, &x, &y);
    if (hex.empty()) return "echo 'no headless picture " + png + " around " + point + "'; exit 1\n";
    return "waitdrawn " + std::to_string(x) + " " + std::to_string(y) + " " + hex + " || exit 1\n";
}

// Shell lines that wait until the display no longer shows, around the point "X Y", what the
// headless picture PNG of the state before a click shows there: what the click opened (a list) is
// drawn over the point, so that a second click there reaches it.
inline std::string X11WaitCovered(const std::string& png, const std::string& point) {
    int x = 0, y = 0;
    const std::string hex = PictureRowAt(png, point, &x, &y);
    if (hex.empty()) return "echo 'no headless picture " + png + " around " + point + "'; exit 1\n";
    return "waitcovered " + std::to_string(x) + " " + std::to_string(y) + " " + hex + " || exit 1\n";
}

// Shell lines that wait until the whole screen, read back into GRAB with xwd, shows what the
// headless picture PNG shows (the display's 32-bit pixels in its byte order, blue first, the
// unused byte 0xFF); GRAB then holds the last screen read, equal or not, for the test to compare.
inline std::string X11WaitScreenLike(const std::string& png, const std::string& grab) {
    ScreenPicture picture;
    std::string raw;
    if (ReadScreenPicture(png, &picture)) {
        raw.reserve(picture.pixels.size() * 4);
        for (const uint32_t rgb : picture.pixels) {
            raw += static_cast<char>(rgb & 0xFF);
            raw += static_cast<char>((rgb >> 8) & 0xFF);
            raw += static_cast<char>((rgb >> 16) & 0xFF);
            raw += static_cast<char>(0xFF);
        }
    }
    if (raw.empty()) return "echo 'no headless picture " + png + "'\n";
    const std::string rawPath = png + ".raw";
    if (FILE* f = std::fopen(rawPath.c_str(), "wb")) {
        std::fwrite(raw.data(), 1, raw.size(), f);
        std::fclose(f);
    }
    return "waitlike '" + rawPath + "' '" + grab + "'\n";
}

// Shell lines: Process clicked at PROCESS ("X Y"), then View at VIEW until the run is done and
// the Summary Report is in front (View says "Click Process" before; on a busy machine, or under
// the sanitizers, a run takes a while, so View is clicked for up to two minutes).
inline std::string X11ProcessUntilSummary(const std::string& process, const std::string& view) {
    return "xdotool mousemove " + process + " click 1\n"
           "for i in $(seq 600); do xdotool mousemove " + view + " click 1;"
           " xdotool search --name '^Summary Report$' >/dev/null 2>&1 && break; sleep 0.2; done\n";
}

// qn-script's "NAME=at X Y" lines (`where`, `where-row`, `where-dialog`, `where-item`) by NAME;
// a name given again is kept as NAME#2, NAME#3, ...
inline std::map<std::string, std::string> ScriptPoints(const std::string& out) {
    std::map<std::string, std::string> points;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("=at ");
        if (at == std::string::npos) continue;
        std::string name = line.substr(0, at);
        for (int n = 2; points.count(name); ++n) name = line.substr(0, at) + "#" + std::to_string(n);
        points[name] = line.substr(at + 4);
    }
    return points;
}

inline uint32_t Big32(const std::string& b, size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8) | static_cast<uint8_t>(b[at + 3]);
}

// An xwd dump of a 24-bit TrueColor screen as 0xRRGGBB pixels; false when it is not one.
inline bool ReadXwd(const std::string& bytes, int* width, int* height, std::vector<uint32_t>* pixels) {
    if (bytes.size() < 100) return false;
    const uint32_t headerSize = Big32(bytes, 0), format = Big32(bytes, 8), w = Big32(bytes, 16), h = Big32(bytes, 20);
    const uint32_t byteOrder = Big32(bytes, 28), bitsPerPixel = Big32(bytes, 44), perLine = Big32(bytes, 48);
    const uint32_t colours = Big32(bytes, 76);
    if (format != 2 || bitsPerPixel != 32 || w == 0 || h == 0 || w > 8192 || h > 8192) return false;
    const size_t start = static_cast<size_t>(headerSize) + static_cast<size_t>(colours) * 12;
    if (perLine < w * 4 || bytes.size() < start + static_cast<size_t>(perLine) * h) return false;
    pixels->resize(static_cast<size_t>(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const size_t at = start + static_cast<size_t>(y) * perLine + x * 4;
            const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
            const uint32_t v = byteOrder == 0 ? (p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24))
                                              : ((static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
            (*pixels)[static_cast<size_t>(y) * w + x] = v & 0xFFFFFF;
        }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

}  // namespace qntest

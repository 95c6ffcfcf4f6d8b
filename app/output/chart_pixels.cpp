// Chart images handed to picture boxes already decoded.
#include "output/chart_pixels.h"

#include <climits>

#include "fields/blob_field.h"
#include "output/chart.h"
#include "windows/box.h"

bool ChartImagePixels(gdImagePtr im, DecodedImage* out) {
    if (!im || !out || im->trueColor || !im->pixels || im->sx <= 0 || im->sy <= 0) return false;
    // The PNG writer keeps a transparent index or a palette alpha as a transparency chunk, which
    // the decoder turns into premultiplied alpha: such images take the decoder's way.
    if (im->transparent >= 0) return false;
    // A colour not allocated stays 0: no alpha, which every allocated colour has. The rows are
    // mapped without a test per pixel; the alpha bits of every pixel ANDed tell whether one of
    // them was such a colour.
    uint32_t colours[256] = {};
    const int total = im->colorsTotal;
    if (total < 1 || total > 256) return false;
    for (int i = 0; i < total; ++i) {
        if (im->open[i]) continue;
        if (im->alpha[i] != gdAlphaOpaque) return false;
        colours[i] = 0xFF000000u | (static_cast<uint32_t>(im->red[i] & 0xFF) << 16) |
                     (static_cast<uint32_t>(im->green[i] & 0xFF) << 8) | static_cast<uint32_t>(im->blue[i] & 0xFF);
    }
    DecodedImage image;
    image.width = im->sx;
    image.height = im->sy;
    image.pixels.resize(static_cast<size_t>(im->sx) * im->sy);
    uint32_t seen = 0xFF000000u;
    for (int y = 0; y < im->sy; ++y) {
        const unsigned char* row = im->pixels[y];
        uint32_t* dst = &image.pixels[static_cast<size_t>(y) * im->sx];
        for (int x = 0; x < im->sx; ++x) {
            const uint32_t c = colours[row[x]];
            dst[x] = c;
            seen &= c;
        }
        if (seen == 0) return false;
    }
    *out = std::move(image);
    return true;
}

bool PutChartIntoBox(CBox* box, MemHandle png, gdImagePtr im) {
    const uint32_t length = png ? GetHandleLength(png) : 0;
    if (!box || length == 0 || length > static_cast<uint32_t>(INT32_MAX)) return false;
    HandleLock lock(png);
    if (!lock) return false;
    DecodedImage pixels;
    auto* field = dynamic_cast<CBlobField*>(box);
    if (field && ChartImagePixels(im, &pixels))
        return field->SetDecodedPictureData(lock.data(), static_cast<int32_t>(length), kCodecPng, std::move(pixels)) >= 0;
    return box->SetPictureData(lock.data(), static_cast<int32_t>(length)) >= 0;
}

std::shared_ptr<CChart> ChartForBox() {
    auto chart = std::make_shared<CChart>();
    chart->pngLater = true;
    return chart;
}

void MakeChartBytesNow(MemHandle* png, CChart& chart) {
    if (!png || !*png || !chart.pngLater || !chart.image()) return;
    FreeHandle(png);
    chart.pngLater = false;
    *png = chart.EncodePng(chart.image());
}

bool PutChartIntoPictureBox(CBox* box, MemHandle* png, const std::shared_ptr<CChart>& chart) {
    if (!box || !png || !chart) return false;
    gdImagePtr im = chart->image();
    auto* field = dynamic_cast<CBlobField*>(box);
    DecodedImage pixels;
    bool taken = false;
    if (*png && field && im && chart->pngLater && ChartImagePixels(im, &pixels)) {
        // The lambda keeps the chart, and with it the image, until the bytes are made.
        taken = field->SetPictureWithLaterBytes(kCodecPng, std::move(pixels), [chart] {
            chart->pngLater = false;
            return chart->EncodePng(chart->image());
        }) >= 0;
    } else {
        MakeChartBytesNow(png, *chart);
        taken = PutChartIntoBox(box, *png, im);
    }
    // Bytes that are no picture leave the box empty, not holding them.
    if (!taken) box->SetPictureData(nullptr, 0);
    return taken;
}

// A PNG of any size whose pixels are all 0 (1-bit grey), made in memory: a picture bomb of a few
// tens of kilobytes whose header asks a decoder for `width` x `height` pixels.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>

namespace qntest {

inline std::string BlankPng(uint32_t width, uint32_t height) {
    auto be32 = [](std::string* out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    auto chunk = [&be32](std::string* out, const char* type, const std::string& data) {
        be32(out, static_cast<uint32_t>(data.size()));
        const std::string typed = std::string(type, 4) + data;
        out->append(typed);
        be32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
    };
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    be32(&header, width);
    be32(&header, height);
    header += std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit, grey, deflate, no filter, no interlace
    chunk(&png, "IHDR", header);
    // Each row: filter byte 0 and the row's bits, all 0.
    const std::string row(1 + (width + 7) / 8, '\0');
    z_stream z{};
    deflateInit(&z, 9);
    std::string idat;
    char buffer[1 << 16];
    for (uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            idat.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    chunk(&png, "IDAT", idat);
    chunk(&png, "IEND", std::string());
    return png;
}

}  // namespace qntest

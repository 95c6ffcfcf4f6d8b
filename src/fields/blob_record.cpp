// The blob's record format: the 74-byte header ("QNBlob Hdr", big-endian sizes and dates) written
// and read, the name shortened to fit it, and where the picture and the thumbnail lie, with every
// size checked.
#include "fields/blob_field.h"
#include "fields/blob_record.h"

#include <algorithm>
#include <cstring>

#include "runtime/memhandle.h"

using blobrecord::BE16;
using blobrecord::BE32;
using blobrecord::PutBE32;

namespace {

// Turns a header into the fixed 74 bytes that open a blob, and turns a blob back into offsets and
// header fields. Writer and readers share the same byte positions, so a field moved in one must
// move in the others. ReadBlobLayout judges whether the sizes fit the blob, and ReadHeader takes
// fields only after it has accepted them.
const char kBlobMagic[10] = {'Q', 'N', 'B', 'l', 'o', 'b', ' ', 'H', 'd', 'r'};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Header, names and layout

std::vector<uint8_t> EncodeBlobHeader(const BlobHeader& h) {
    std::vector<uint8_t> b(kBlobHeaderSize, 0);
    std::memcpy(b.data(), kBlobMagic, sizeof kBlobMagic);
    b[10] = 0;
    // Bytes 10 and 11 are the big-endian header size that ReadBlobLayout reads back; 74 fits in
    // the low byte.
    b[11] = kBlobHeaderSize;
    PutBE32(&b[16], h.type);
    PutBE32(&b[20], h.creator);
    b[24] = static_cast<uint8_t>(h.flags >> 8);
    b[25] = static_cast<uint8_t>(h.flags);
    const std::string name = ShortenBlobName(h.name);
    // A length byte, then up to 31 bytes ending at 57, just before the data size at 58. Shortening
    // the name first keeps the copy from running into it.
    b[26] = static_cast<uint8_t>(name.size());
    std::memcpy(&b[27], name.data(), name.size());
    PutBE32(&b[58], h.dataSize);
    PutBE32(&b[62], h.thumbnailSize);
    PutBE32(&b[66], h.created);
    PutBE32(&b[70], h.modified);
    return b;
}

std::string ShortenBlobName(const std::string& name) {
    if (name.size() <= static_cast<size_t>(kBlobNameMax)) return name;
    const size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    // An extension of 31 bytes or more would leave no room for the stem, so the name is then cut
    // as if it had none. With ".jpeg", 26 bytes are left for the stem.
    if (extension.size() >= static_cast<size_t>(kBlobNameMax)) extension.clear();
    size_t keep = kBlobNameMax - extension.size();
    // Never half a character: back off over UTF-8 continuation bytes.
    while (keep > 0 && (static_cast<uint8_t>(name[keep]) & 0xC0) == 0x80) --keep;
    return name.substr(0, keep) + extension;
}

BlobLayout ReadBlobLayout(const uint8_t* bytes, uint32_t size) {
    BlobLayout layout;
    if (!bytes || size == 0) return layout;
    // Bytes without the magic are a bare picture: the layout is valid, with offset 0 and the whole
    // size.
    if (size < sizeof kBlobMagic || std::memcmp(bytes, kBlobMagic, sizeof kBlobMagic) != 0) {
        layout.valid = true;
        layout.pictureSize = size;
        return layout;
    }
    layout.hasHeader = true;
    if (size < kBlobHeaderSize) return layout;
    const uint32_t g = BE16(bytes + 10);
    if (g < kBlobHeaderSize || g > size) return layout;
    const uint32_t l = BE32(bytes + 58), t = BE32(bytes + 62);
    layout.valid = true;
    layout.headerSize = g;
    layout.pictureOffset = g;
    // Summed in 64 bits so that huge sizes cannot wrap round and match. A 1274-byte blob with g
    // 74, l 1000 and t 200 puts the thumbnail at 1074. With t 0 the stored picture size is not
    // used.
    if (t > 0 && uint64_t(g) + l + t == size) {
        layout.pictureSize = l;
        layout.thumbnailOffset = g + l;
        layout.thumbnailSize = t;
    } else {
        // Sizes that do not add up: everything after the header is the picture.
        layout.pictureSize = size - g;
    }
    return layout;
}

bool CBlobField::ReadHeader(BlobHeader* out) {
    MakeLaterBytes();
    if (!out || !hData_) return false;
    std::vector<uint8_t> all;
    const uint32_t size = GetHandleLength(hData_);
    if (size < static_cast<uint32_t>(kBlobHeaderSize)) return false;
    {
        HandleLock lock(hData_);
        if (!lock) return false;
        // Copied while the handle is locked, so the parsing below works on bytes of its own.
        all.assign(lock.as<const uint8_t>(), lock.as<const uint8_t>() + size);
    }
    const BlobLayout layout = ReadBlobLayout(all.data(), size);
    if (!layout.valid || !layout.hasHeader) return false;
    auto be32 = [&](size_t at) {
        return static_cast<uint32_t>(all[at]) << 24 | static_cast<uint32_t>(all[at + 1]) << 16 |
               static_cast<uint32_t>(all[at + 2]) << 8 | all[at + 3];
    };
    const size_t nameLength = std::min<size_t>(all[26], kBlobNameMax);
    out->type = be32(16);
    out->creator = be32(20);
    out->name.assign(reinterpret_cast<const char*>(all.data() + 27), nameLength);
    out->dataSize = be32(58);
    out->thumbnailSize = be32(62);
    out->created = be32(66);
    out->modified = be32(70);
    return true;
}

// Helpers of the resource-file tests: expected container bytes spelled out field by field, and
// resource files over disk files in a scratch folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "files/resources/rez_container.h"
#include "files/resources/rez_fmt.h"
#include "files/zwfile.h"
#include "runtime/memhandle.h"
#include "runtime/pstring.h"

namespace reztest {

inline void Put32(std::string* s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s->push_back(static_cast<char>((v >> shift) & 0xFF));
}
inline void Put16(std::string* s, uint16_t v) {
    s->push_back(static_cast<char>(v >> 8));
    s->push_back(static_cast<char>(v & 0xFF));
}

// A container with a 256-byte data offset, the given data area and map entries, laid out as the
// writer must lay it out: header, 240 zero bytes, data, map header, entries, names.
inline std::string Container(const std::string& data, const std::string& entries, const std::string& names,
                             int typesMinusOne) {
    const uint32_t dataOffset = 256;
    const uint32_t mapOffset = dataOffset + static_cast<uint32_t>(data.size());
    const uint32_t mapLength = 30 + static_cast<uint32_t>(entries.size() + names.size());
    std::string header;
    Put32(&header, dataOffset);
    Put32(&header, mapOffset);
    Put32(&header, static_cast<uint32_t>(data.size()));
    Put32(&header, mapLength);
    std::string s = header + std::string(240, '\0') + data + header + std::string(8, '\0');
    Put16(&s, 28);
    Put16(&s, static_cast<uint16_t>(30 + entries.size()));
    Put16(&s, static_cast<uint16_t>(typesMinusOne));
    return s + entries + names;
}

inline MemHandle HandleOf(const std::string& bytes) {
    MemHandle h = 0;
    HandleFromBytes(bytes.data(), &h, static_cast<uint32_t>(bytes.size()));
    return h;
}

inline std::string BytesOf(MemHandle h) {
    HandleLock lock(h);
    if (!lock) return std::string();
    return std::string(lock.as<char>(), GetHandleLength(h));
}

struct PStr {
    explicit PStr(const std::string& s) { StringToPStr(s, buf); }
    operator ConstStringPtr() const { return buf; }
    Str255 buf;
};

inline ZWFile* DiskFileAt(const std::string& path) {
    ZWFile* f = ZWFile::New();
    if (f) f->SetPathC(path.c_str());
    return f;
}

}  // namespace reztest

// The string-list and string operations every resource file inherits.
#include "files/resources/resource_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "files/resources/rez_container.h"

bool FindStringListItem(const uint8_t* data, size_t size, int32_t index, const uint8_t** text, int* length) {
    if (!data || size < 2 || index < 1) return false;
    const int32_t count = RezGet16(data);
    if (index > count) return false;
    size_t pos = 2;
    for (int32_t i = 1; i <= index; ++i) {
        if (pos >= size) return false;  // the list is shorter than its count
        const size_t len = data[pos];
        if (pos + 1 + len > size) return false;
        if (i == index) {
            *text = data + pos + 1;
            *length = static_cast<int>(len);
            return true;
        }
        pos += 1 + len;
    }
    return false;
}

int32_t CountStringListItems(const uint8_t* data, size_t size) {
    if (!data || size < 2) return 0;
    return RezGet16(data);
}

bool CompareTypeCodesNoCase(FourCC a, FourCC b) {
    for (int shift = 0; shift < 32; shift += 8) {
        int x = std::toupper(static_cast<unsigned char>(a >> shift));
        int y = std::toupper(static_cast<unsigned char>(b >> shift));
        if (x != y) return false;
    }
    return true;
}

static uint16_t Resolve(uint16_t cp) { return cp == kCodePageCurrent ? kCodePageUtf8 : cp; }

bool CodePagesDiffer(uint16_t from, uint16_t to) {
    if (from == kCodePageCurrent || to == kCodePageCurrent) return false;
    return Resolve(from) != Resolve(to);
}

bool CResourceFile::GetListString(StringPtr destination, int32_t listId, int32_t index, int32_t max,
                                  uint16_t /*codePage*/) {
    if (!destination) return false;
    destination[0] = 0;
    if (index < 1) return false;
    MemHandle h = GetResource(kTypeStringList, listId);
    if (!h) return false;
    HandleLock lock(h);
    if (!lock) return false;
    const uint8_t* text = nullptr;
    int length = 0;
    if (!FindStringListItem(lock.as<uint8_t>(), GetHandleLength(h), index, &text, &length)) return false;
    // Texts are held in UTF-8 throughout; a container marked with another code page is copied as
    // it is (no converter sits below this layer).
    const int n = std::clamp(std::min(length, max), 0, 255);
    std::memcpy(destination + 1, text, static_cast<size_t>(n));
    destination[0] = static_cast<unsigned char>(n);
    return true;
}

int32_t CResourceFile::CountListStrings(int32_t listId) {
    MemHandle h = GetResource(kTypeStringList, listId);
    if (!h) return 0;
    HandleLock lock(h);
    if (!lock) return 0;
    return CountStringListItems(lock.as<uint8_t>(), GetHandleLength(h));
}

bool CResourceFile::GetString(char* destination, int32_t id, int32_t max, uint16_t /*codePage*/) {
    if (!destination) return false;
    destination[0] = 0;
    MemHandle h = GetResource(kTypeString, id);
    if (!h) return false;
    HandleLock lock(h);
    if (!lock) return false;
    const uint32_t size = GetHandleLength(h);
    // One leading byte is skipped; the text is the rest.
    const int32_t textLength = size > 0 ? static_cast<int32_t>(size - 1) : 0;
    const int32_t n = std::max(0, std::min(textLength, max));
    if (n) std::memcpy(destination, lock.as<uint8_t>() + 1, static_cast<size_t>(n));
    destination[n] = 0;
    return true;
}

// The string-list and string operations every resource file inherits.
#include "files/resources/resource_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "files/resources/rez_container.h"
#include "runtime/encoding/codepage_registry.h"

// The data is a 16-bit count followed by items, each a length byte and its text. Items have no
// offset table, so the walk starts at the first one and steps over each length. With the lengths 3
// and 1, item 2 is found by moving from offset 2 to 6, and its text starts at 7.
bool FindStringListItem(const uint8_t* data, size_t size, int32_t index, const uint8_t** text, int* length) {
    if (!data || size < 2 || index < 1) return false;
    const int32_t count = RezGet16(data);
    if (index > count) return false;
    size_t pos = 2;
    for (int32_t i = 1; i <= index; ++i) {
        if (pos >= size) return false;  // the list is shorter than its count
        const size_t len = data[pos];
        // Skipped items are checked too, since a bad length would misplace every later one. An
        // item ending exactly at the end of the data is accepted.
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

// Returns the stored count without walking the items, so in a damaged list it can exceed what
// FindStringListItem can reach.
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

static uint16_t Resolve(uint16_t cp) { return cp == kCodePageCurrent ? GetCurrentCodePage() : cp; }

// Converts `length` bytes from one code page to another into at most `capacity` bytes; returns the
// converted length.
static uint32_t ConvertText(const uint8_t* text, uint32_t length, uint16_t from, uint16_t to, uint8_t* out,
                            uint32_t capacity) {
    uint16_t source = Resolve(from), target = Resolve(to);
    // Goes in as the room available and comes back as the converted length, which the final min
    // keeps within the capacity.
    uint32_t written = capacity;
    ConvertCodePage(text, length, &source, out, &written, &target, kLineEndNone, 3, 0);
    return std::min(written, capacity);
}

bool CodePagesDiffer(uint16_t from, uint16_t to) {
    // The "current" marker on either side means no conversion, even when the other side names a
    // specific page. A file still at its default code page therefore returns its bytes as stored.
    if (from == kCodePageCurrent || to == kCodePageCurrent) return false;
    return Resolve(from) != Resolve(to);
}

bool CResourceFile::GetListString(StringPtr destination, int32_t listId, int32_t index, int32_t max,
                                  uint16_t codePage) {
    if (!destination) return false;
    // Set before any look-up, so every later failure leaves a valid empty string.
    destination[0] = 0;
    if (index < 1) return false;
    MemHandle h = GetResource(kTypeStringList, listId);
    if (!h) return false;
    // The item's text pointer refers into this block, so the lock must last until the text is
    // copied or converted.
    HandleLock lock(h);
    if (!lock) return false;
    const uint8_t* text = nullptr;
    int length = 0;
    if (!FindStringListItem(lock.as<uint8_t>(), GetHandleLength(h), index, &text, &length)) return false;
    // The length must fit the single leading byte. Clamping comes before the cast to unsigned,
    // where a negative max would become a huge capacity.
    max = std::clamp(max, 0, 255);
    if (CodePagesDiffer(codePage_, codePage)) {
        destination[0] = static_cast<unsigned char>(
            ConvertText(text, static_cast<uint32_t>(length), codePage_, codePage, destination + 1, static_cast<uint32_t>(max)));
        return true;
    }
    const int n = std::min(length, max);
    std::memcpy(destination + 1, text, static_cast<size_t>(n));
    destination[0] = static_cast<unsigned char>(n);
    return true;
}

// A missing list and an empty one both give 0.
int32_t CResourceFile::CountListStrings(int32_t listId) {
    MemHandle h = GetResource(kTypeStringList, listId);
    if (!h) return 0;
    HandleLock lock(h);
    if (!lock) return 0;
    return CountStringListItems(lock.as<uint8_t>(), GetHandleLength(h));
}

bool CResourceFile::GetString(char* destination, int32_t id, int32_t max, uint16_t codePage) {
    if (!destination) return false;
    destination[0] = 0;
    MemHandle h = GetResource(kTypeString, id);
    if (!h) return false;
    HandleLock lock(h);
    if (!lock) return false;
    const uint32_t size = GetHandleLength(h);
    // One leading byte is skipped; the text is the rest.
    const int32_t textLength = size > 0 ? static_cast<int32_t>(size - 1) : 0;
    max = std::max(0, max);
    // An empty text takes the plain path below, which then writes only the terminator.
    if (CodePagesDiffer(codePage_, codePage) && textLength > 0) {
        const uint32_t n = ConvertText(lock.as<uint8_t>() + 1, static_cast<uint32_t>(textLength), codePage_, codePage,
                                       reinterpret_cast<uint8_t*>(destination), static_cast<uint32_t>(max));
        destination[n] = 0;
        return true;
    }
    // For a 6-byte resource and a max of 3, the text length is 5, 3 bytes are copied and the
    // terminator goes to index 3, the last byte of a max + 1 buffer.
    const int32_t n = std::min(textLength, max);
    if (n > 0) std::memcpy(destination, lock.as<uint8_t>() + 1, static_cast<size_t>(n));
    destination[std::max(0, n)] = 0;
    return true;
}

// The ring of recent debug lines: 250 slots of 251 bytes, line n in slot n mod 250.
#include "runtime/recent_messages.h"

#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kSlots = 250;
// Room for 250 characters and the terminating zero byte; StoreLine cuts longer lines to fit.
constexpr size_t kSlotSize = 251;
constexpr size_t kPendingMax = 511;

struct Ring {
    char lines[kSlots][kSlotSize] = {};
};

bool gRecording = false;
std::unique_ptr<Ring> gRing;
// Absolute number of the oldest kept line. It starts at 0 and rises by one for each line pushed
// out, so a line keeps its number for as long as it is kept.
uint32_t gFirstKept = 0;
uint32_t gKept = 0;
uint32_t gOldestSlot = 0;
char gPending[kPendingMax + 1] = {};
size_t gPendingLength = 0;

void StoreLine(const char* text, size_t length) {
    uint32_t slot = (gFirstKept + gKept) % kSlots;
    if (gKept < kSlots) {
        ++gKept;
    } else {
        ++gFirstKept;
        gOldestSlot = (gOldestSlot + 1) % kSlots;
    }
    if (length > kSlotSize - 1) length = kSlotSize - 1;
    memcpy(gRing->lines[slot], text, length);
    gRing->lines[slot][length] = 0;
}

}  // namespace

void RecordRecentMessage(const char* text) {
    if (!gRecording || !text) return;
    if (!gRing) {
        gRing.reset(new (std::nothrow) Ring());
        if (!gRing) return;
    }
    const char* p = text;
    while (*p) {
        const char* lf = strchr(p, '\n');
        size_t pieceLength = lf ? static_cast<size_t>(lf - p) : strlen(p);
        // Once 511 bytes are waiting, room is 0 and the rest of the line is dropped up to its line
        // feed.
        size_t room = kPendingMax - gPendingLength;
        size_t take = pieceLength < room ? pieceLength : room;
        memcpy(gPending + gPendingLength, p, take);
        gPendingLength += take;
        gPending[gPendingLength] = 0;
        if (!lf) break;
        StoreLine(gPending, gPendingLength);
        gPendingLength = 0;
        gPending[0] = 0;
        p = lf + 1;
    }
}

// The pointer leads into the ring itself: its text changes when 250 newer lines have come in, and
// ClearRecentMessages frees it.
const char* GetRecentLine(uint32_t number) {
    if (!gRing || number < gFirstKept || number - gFirstKept >= gKept) return nullptr;
    return gRing->lines[number % kSlots];
}

// The destination must hold size + 1 bytes, since the terminator is not counted in size.
int GetRecentLineText(uint32_t number, char* destination, int size) {
    const char* line = GetRecentLine(number);
    if (!line || !destination || size < 0) return 0;
    size_t n = strnlen(line, static_cast<size_t>(size));
    memcpy(destination, line, n);
    destination[n] = 0;
    return 1;
}

uint32_t GetFirstKeptLineNumber() { return gFirstKept; }
uint32_t GetKeptLineCount() { return gKept; }
void SetRecentMessageRecording(bool on) { gRecording = on; }

void ClearRecentMessages() {
    gRing.reset();
    gFirstKept = gKept = gOldestSlot = 0;
    gPendingLength = 0;
    gPending[0] = 0;
}

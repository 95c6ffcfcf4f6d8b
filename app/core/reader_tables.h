// The tables that the readers of the other log kinds fill: Format 8 sessions and container opens,
// the disk-use list, and the shared line reading and number parsing of those readers.
#pragma once
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/input_file.h"
#include "core/keyed_table.h"
#include "core/user_counts_table.h"
#include "platform/os/file_window.h"

class CTextFile;
class CVozevevaApp;
struct SplitLine;

// One line of the disk-use list.
struct DiskUseRecord {
    int32_t user;       // index in UserIdTable
    int32_t numbers[4];
    char text[8];       // at most 7 characters and a NUL
};
static_assert(sizeof(DiskUseRecord) == 28);

struct ReaderData {
    // (file index, user index) to the user's session times in that file.
    UserCountsTable UserCountsByFile;
    // File index, container kind (0 conference, 1 folder, 2 document), name index: opens.
    std::map<int32_t, std::array<std::map<int32_t, int32_t>, 3>> ContainerOpenCounts;
    // The disk-use list, its records by volume, and the sums of the four numbers.
    std::vector<DiskUseRecord> DiskUseRecords;
    std::map<std::string, std::vector<DiskUseRecord>> DiskUseByVolume;
    DiskUseRecord DiskUseTotals{};
};

// Made on first use; inline, as the Format 8 reader asks for it with every record.
inline ReaderData& Readers() {
    static ReaderData data;
    return data;
}
// Empties the readers' run tables (with the other run tables at a run's start).
void ClearReaderTables();

// Installs the readers of kinds 3 to 8, the country loader and the readers' summary keys into the
// engine's hooks (keeping the hooks others installed).
void InstallReaderHooks();

// --- Helpers shared by the readers
// Splits a line's text (up to its first NUL, at most `length` bytes) into fields exactly as
// SplitFieldsInPlace does over the NUL-terminated text (each delimiter ending a field becomes a NUL).
void SplitRecordFields(char* text, size_t length, char delimiter, SplitLine* out);
// The same, each way it can be done (the readers take the one SplitRecordFields chose): over
// sixteen-byte registers on every processor, and over 32-byte registers with the bit-count
// instruction where SplitterHasWideRegisters says the processor has them (else the portable one).
void SplitRecordFieldsPortable(char* text, size_t length, char delimiter, SplitLine* out);
void SplitRecordFieldsWide(char* text, size_t length, char delimiter, SplitLine* out);
bool SplitterHasWideRegisters();
// The first line of text[0, n): its line end becomes NULs, and the bytes it takes (text and end)
// are returned, exactly as CTextFile::ReadLine takes it. 0 when the line's end, and the byte after
// it that tells a one-byte end from a two-byte one, do not both lie within the first kLineWindow
// bytes: such a line is left to ReadLine (longer lines are rare, and a text without line ends then
// costs no search to its end per line).
constexpr int32_t kLineWindow = 1024;
int32_t TakeLineInPlace(char* text, int32_t n);
// TakeLineInPlace and SplitRecordFields over the line it takes, in one pass over the line's bytes:
// the same bytes taken, NULs written and fields; `out` is left as it was when no line is taken.
// The portable way is the one the others fall back on without wide registers.
// `textLength`, when given, receives the length of the line's text up to its first NUL (as it was
// before the delimiters became NULs).
int32_t TakeAndSplitLine(char* text, int32_t n, char delimiter, SplitLine* out, int32_t* textLength = nullptr);
int32_t TakeAndSplitLinePortable(char* text, int32_t n, char delimiter, SplitLine* out,
                                 int32_t* textLength = nullptr);
// The way TakeAndSplitLine takes lines on this processor, for a reader's loop to call without
// asking again for every line.
using TakeAndSplitFunction = int32_t (*)(char* text, int32_t n, char delimiter, SplitLine* out, int32_t* textLength);
TakeAndSplitFunction ChooseTakeAndSplitLine();
// TakeAndSplitLine over n bytes at `source`, which stay as they are: the line taken is written to
// `text` as it would lie after TakeAndSplitLine had taken it in place there (some bytes past its
// end may be written too; `text` has room for kLineWindow bytes), and its fields are in `text`.
// For reading lines where they lie in a read-only view of a file without copying them out first;
// null on a processor without wide registers (its lines are read into a buffer).
using TakeAndSplitFromFunction = int32_t (*)(const char* source, int32_t n, char* text, char delimiter,
                                             SplitLine* out, int32_t* textLength);
TakeAndSplitFromFunction ChooseTakeAndSplitLineFrom();
// Bytes read at once past the read cache: a few hundred lines, so that the lines left over at the
// end of an idle step (read again by the next step) cost little.
constexpr int32_t kDirectReadBytes = 32768;
// The bytes of a file mapped into a reader's view at once: a mapping costs system calls, so it
// covers many blocks, and its pages are asked for at once, so that a file not yet in memory is
// read from disk in pieces small enough to keep an idle step short.
constexpr int64_t kViewBytes = int64_t{512} << 10;
// Whether the readers take split lines from views at all. Measured as whole runs over 200 MB of
// Format 8 and Format 7 on a virtual machine, reading blocks into the one reused buffer costs a
// quarter less processor time than views: each view's mapping and unmapping is page-table work
// (and a TLB flush) for every 512 KiB, and its lines are copied out again, where a block read once
// is split in place while the processor's cache still holds it.
constexpr bool kReadersViewFiles = false;
// Reads the file's bytes from `offset` on (at most `capacity`, not past `end`) straight into
// `buffer`, past the read cache; 0 when a read limit applies or the read fails, and the caller
// reads line by line. A sequential read gains nothing from the cache, whose blocks go round some
// megabytes of memory: reading into the one buffer that the lines are handled in keeps the bytes
// in the processor's cache, and costs one copy fewer.
int32_t ReadBytesAt(CTextFile& text, int64_t offset, int64_t end, char* buffer, int32_t capacity);
// The descriptor of a file whose split lines can be taken from a view of it (the processor has a
// splitter that copies a line out of one, and no read limit applies), else -1.
// Whether a piece of a line that filled the line buffer (`got` bytes at `offset`) ends at the
// line's end. Its line end's bytes are zeros in the buffer, as a run of NULs in the line is: the
// file's byte tells the two apart.
bool PieceEndsAtLineEnd(CTextFile& text, int64_t offset, int32_t got);
int ViewableDescriptor(CTextFile& text);
// Field `k` (from 0) of a raw line from the first 64 of the n bytes at p (a line not yet split, as
// it lies in the file); empty when it does not end there or n is smaller. For a reader that looks
// the next record's key up ahead of it: a hint, so a line it does not read is simply not helped.
std::string_view FieldAhead(const char* p, int32_t n, char delimiter, int k);
// The block of bytes from `offset` on (at most kDirectReadBytes, not past `end`) that the lines
// are taken from: in `view` (mapped when it does not hold them yet) when `viewable` is the file's
// ViewableDescriptor and the block is not the file's first (whose first line may start with a
// byte-order mark, and is taken in place), *viewed then pointing at them; else read into `buffer`
// as ReadBytesAt reads, *viewed null. Returns the block's bytes.
int32_t TakeBlockAt(CTextFile& text, CFileWindow& view, int viewable, int64_t offset, int64_t end, char* buffer,
                    const char** viewed);
// A decimal number as the C library reads one (blanks, a sign, digits up to the first other
// character); what does not parse is 0, and the value is held within 32 bits.
// Inline: every session record parses one or two, mostly of up to nine plain digits, which can
// neither overflow nor have a sign or blanks: those are read in one loop.
inline int32_t ParseDecimal(std::string_view text) {
    if (const size_t n = text.size(); n > 0 && n <= 9) {
        uint32_t plain = 0;
        size_t k = 0;
        for (; k < n; ++k) {
            const uint32_t digit = static_cast<uint8_t>(text[k]) - uint32_t{'0'};
            if (digit > 9) break;
            plain = plain * 10 + digit;
        }
        if (k == n) return static_cast<int32_t>(plain);
    }
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{INT32_MAX} + 1);
    }
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}
// A table's index of a key that a user's records usually repeat (the address, the unit): the
// user's last key (kept in lastOfUser by user index) is compared first, and only a different one is
// looked up. A user index below 0 always looks up.
// The same for a caller that keeps the user's last key's index itself (-1 none), beside what
// else it keeps by user. Inline: the last key mostly matches, and only a different one is looked up.
[[gnu::always_inline]] inline int KeyOfLast(CKeyedTable& table, int32_t& last, std::string_view key) {
    if (last >= 0 && table.KeyEquals(last, key)) return last;
    last = table.AddKey(key);
    return last;
}
// KeyOfUser for a user without a slot in lastOfUser yet (made here) or below 0.
int KeyOfUserLookUp(CKeyedTable& table, std::vector<int32_t>& lastOfUser, int user, std::string_view key);
inline int KeyOfUser(CKeyedTable& table, std::vector<int32_t>& lastOfUser, int user, std::string_view key) {
    const size_t u = static_cast<size_t>(user);
    if (user < 0 || u >= lastOfUser.size()) return KeyOfUserLookUp(table, lastOfUser, user, key);
    return KeyOfLast(table, lastOfUser[u], key);
}
// a + b held within 32 bits.
inline int32_t SaturatingAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
}
// Copies a text into a fixed field of `size` bytes, cut to size - 1 and NUL-terminated.
void CopyCut(char* target, size_t size, std::string_view text);

// The ends of a reader's call. A call that stops before the end of its file shows the progress
// and leaves the state machine reading: 1. A statistics file's end completes the current
// FileAnalysis (with the file's name and path, so that the report side finds the log file again;
// the main window's percent only when `showPercent`), appends it, closes the file and adds
// the file's hour counts to the run: 2. Another kind's end closes the file: 2. Both count the file
// as done.
int ContinueReading(CVozevevaApp& app);
int FinishStatisticsFile(CVozevevaApp& app, InputFile& file, int fileIndex, bool showPercent);
int FinishInputFile(InputFile& file);

// Whole-line reading for a reader: lines up to 65 535 bytes (a longer one is skipped as one and
// counted as skipped), at most the engine's byte cap per call. The file is opened read-only on
// the first call. Each complete line goes to `handle` (writable, NUL-terminated, without its line
// end; a byte-order mark before the first line removed) with its offset; `handle` returns false to
// end the call early (after the line). Returns true when the file has ended.
// The lines are mostly taken where they lie in a block of the file's bytes read at once; a line
// across the block's end, the file's last line and long lines are read by line, with the same result.
// Split lines are taken from a read-only view of the file where the processor can copy a line out
// as it splits it, so that the bytes are not copied first by the system.
class CReaderLines {
public:
    using Handler = std::function<bool(char* line, size_t length, int64_t offset)>;
    // A handler that may also be given the line's fields, already split at the file's delimiter
    // as SplitRecordFields splits them (the delimiters that end fields are then NULs, and `length`
    // is still the whole text's); null when they were not (the file's first line, a line read by
    // line, an over-long line).
    using FieldsHandler =
        std::function<bool(char* line, size_t length, int64_t offset, const SplitLine* fields)>;
    // Opens the file when it is not open; false when it cannot be opened.
    static bool Open(InputFile& file);
    // A file's first call: reading from its start, the file opened, and the main window's working
    // indicator switched on when `working`; false when the file cannot be opened.
    bool Start(CVozevevaApp& app, InputFile& file, bool working);
    bool Read(CVozevevaApp& app, InputFile& file, int64_t byteBudget, const Handler& handle);
    bool ReadSplit(CVozevevaApp& app, InputFile& file, int64_t byteBudget, const FieldsHandler& handle);
    // ReadSplit with a handler of any type callable as a FieldsHandler, called directly instead of
    // through std::function, so that a reader of many short lines has its handler made inline in
    // the line loop. Its body is in core/reader_lines_loop.h, which the caller includes.
    template <class H>
    bool ReadSplitWith(CVozevevaApp& app, InputFile& file, int64_t byteBudget, const H& handle) {
        return ReadLines<true>(app, file, byteBudget, handle);
    }
    // A file still being written: a last line without its line end is left where it is (not
    // read, not counted) for a later call, as its writer has not finished it.
    void SetFollowing(bool on) { following_ = on; }
    // On, split lines are taken from a view of the file where the processor allows it; off (the
    // default, kReadersViewFiles), blocks are read into the buffer and split there.
    void SetViewing(bool on) { viewing_ = on; }
    void Reset() { skipping_ = false; }
    // Lines taken in the last Read (over-long ones included).
    int LinesTaken() const { return lines_; }

private:
    template <bool kSplit, class H>
    bool ReadLines(CVozevevaApp& app, InputFile& file, int64_t byteBudget, const H& handle);
    std::vector<char> buffer_;
    // The view of the file that split lines are taken from (unmapped at a file's start and end).
    CFileWindow window_;
    bool skipping_ = false;
    bool following_ = false;
    bool viewing_ = kReadersViewFiles;
    int lines_ = 0;
};

// The body of CReaderLines' line loop, for the readers that hand it a handler of their own type
// (CReaderLines::ReadSplitWith): with the handler's type known, its call is made inline in the loop.
#pragma once
#include <cstring>

#include "core/reader_tables.h"
#include "core/vozeveva_app.h"
#include "files/textfile.h"

template <bool kSplit, class H>
bool CReaderLines::ReadLines(CVozevevaApp& app, InputFile& file, int64_t byteBudget, const H& handle) {
    lines_ = 0;
    if (!file.file || !file.file->IsOpen()) return true;
    // Room for the longest line, its NUL, and a block of zeros that the field search may read past a
    // line that starts after a byte-order mark; a block read at once fits in it.
    static_assert(kDirectReadBytes <= kMaxLineBytes + 1);
    const size_t bufferBytes = static_cast<size_t>(kMaxLineBytes) + 1 + 16;
    if (buffer_.size() < bufferBytes) buffer_.resize(bufferBytes);
    char* buffer = buffer_.data();
    const int64_t length = file.file->GetLength();
    int64_t bytes = 0;
    // The splitter for this processor, chosen once rather than asked for with every line.
    static const TakeAndSplitFunction takeAndSplit = ChooseTakeAndSplitLine();
    // Split lines are taken from a view of the file where they can be.
    static const TakeAndSplitFromFunction takeFromView = ChooseTakeAndSplitLineFrom();
    const int viewable = kSplit && viewing_ ? ViewableDescriptor(*file.file) : -1;
    // The view goes with the file: a later file may be opened on the same descriptor.
    auto ended = [&] {
        window_.Unmap();
        return true;
    };
    // Every line's bookkeeping, however it was taken: `got` bytes at `offset` (text and line end),
    // the text's length when known (-1: up to its first NUL), the fields when split. False when the
    // call ends after this line.
    // The handler of the rare lines (over-long ones, lines read by line) is called out of line, so
    // that a handler made inline is made so once, in the loop over a block's lines.
    auto rare = [&](auto... args) __attribute__((noinline)) { return handle(args...); };
    auto take = [&](const auto& call, char* line, int32_t got, int64_t offset, int32_t textLength,
                    const SplitLine* fields) {
        app.AddBytesRead(got);
        bytes += got;
        // A piece that fills the buffer without its line end belongs to an over-long line, whatever
        // its bytes: a run of NULs is no line end.
        const bool complete = got < kMaxLineBytes || offset + got >= length ||
                              (line[got - 1] == '\0' && PieceEndsAtLineEnd(*file.file, offset, got));
        bool goOn = true;
        if (skipping_) {
            if (complete) skipping_ = false;
        } else if (!complete) {
            skipping_ = true;
            ++lines_;
            if constexpr (kSplit) {
                goOn = rare(static_cast<char*>(nullptr), size_t{0}, offset, static_cast<const SplitLine*>(nullptr));
            } else {
                goOn = rare(static_cast<char*>(nullptr), size_t{0}, offset);
            }
        } else {
            char* text = line;
            if (offset == 0) text += GetBomLength(reinterpret_cast<const uint8_t*>(line), static_cast<size_t>(got));
            const size_t n = textLength >= 0 ? static_cast<size_t>(textLength) : std::strlen(text);
            ++lines_;
            if constexpr (kSplit) {
                goOn = call(text, n, offset, fields);
            } else {
                goOn = call(text, n, offset);
            }
        }
        return goOn && bytes < byteBudget;
    };
    for (;;) {
        const int64_t offset = file.file->Sense();
        if (offset < 0 || offset >= length) return ended();
        // The lines that lie whole in the bytes read are taken where they lie (or, from a view, into
        // the buffer's start one by one); what is left (a line across the bytes' end, the file's
        // last line, a long one) is read by line. A line taken here always has its line end and the
        // byte after it, so it is complete, and never the unfinished last line of a file being
        // written.
        const char* viewed;
        const int32_t copied = TakeBlockAt(*file.file, window_, viewable, offset, length, buffer, &viewed);
        int32_t taken = 0;
        bool goOn = true;
        while (goOn) {
            char* line = viewed ? buffer : buffer + taken;
            int32_t got;
            int32_t textLength = -1;
            SplitLine fields;
            // The file's first line may begin with a byte-order mark: its fields are split by the
            // handler, past the mark. A header inside the file may change the delimiter for the
            // lines after it, so it is asked for every line.
            if (viewed) {
                got = takeFromView(viewed + taken, copied - taken, line, file.delimiter(), &fields, &textLength);
            } else if (kSplit && offset + taken != 0) {
                got = takeAndSplit(line, copied - taken, file.delimiter(), &fields, &textLength);
            } else {
                got = TakeLineInPlace(line, copied - taken);
            }
            if (got == 0) break;
            // A handler that looks ahead is shown the block's bytes after this line as they lie in
            // the file (the next lines, not yet split), so that it can ask for the memory the next
            // records will need while it handles this one.
            if constexpr (requires { handle.Ahead(static_cast<const char*>(nullptr), int32_t{0}); }) {
                const int32_t after = taken + got;
                handle.Ahead((viewed ? viewed : buffer) + after, copied - after);
            }
            goOn = take(handle, line, got, offset + taken, textLength, kSplit && offset + taken != 0 ? &fields : nullptr);
            taken += got;
        }
        if (taken > 0) {
            if (file.file->Seek(offset + taken, kSeekFromStart) < 0) return ended();
            if (!goOn) return false;
            continue;
        }
        int32_t got = kMaxLineBytes;
        if (file.file->ReadLine(buffer, &got) != 0 || got <= 0) return ended();
        if (following_ && !skipping_ && got < kMaxLineBytes && offset + got >= length &&
            std::strlen(buffer) == static_cast<size_t>(got)) {
            file.file->Seek(offset, kSeekFromStart);
            return ended();
        }
        if (!take(rare, buffer, got, offset, -1, nullptr)) return false;
    }
}

// The console's ring of cells and what writing, reading and selecting do to it.
#include "diagnostics/console/console_buffer.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes of the UTF-8 character that starts at `text` (1 for a byte that starts none).
size_t CharacterLength(const unsigned char* text, size_t left, char32_t* code) {
    // The high bits of the first byte give the length; a stray continuation byte matches no
    // pattern and leaves n at 0. A length that reaches past `left` is treated the same way, so the
    // loop below never reads beyond the text.
    unsigned char b = text[0];
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || n > left) {
        *code = 0xFFFD;
        return 1;
    }
    // The first byte keeps its payload bits and each further byte adds six: E4 B8 AD starts as 4,
    // becomes 0x138 and ends as 0x4E2D.
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t i = 1; i < n; ++i) {
        // Only the first byte is given up here, so the byte that broke the sequence is looked at
        // again as a possible start.
        if ((text[i] & 0xC0) != 0x80) {
            *code = 0xFFFD;
            return 1;
        }
        c = (c << 6) | (text[i] & 0x3F);
    }
    *code = c;
    return n;
}

// A blank is a real one-byte space, which is what the trimming in LogicalLine and SelectionText
// tests for. CellAt also hands out a reference to it for positions outside the buffer.
const ConsoleCell kBlank{{' ', 0, 0, 0}, 1, kCellSingle};

}  // namespace

// The ranges are inclusive. U+FFFD lies outside them, so a replacement character takes a single
// cell.
bool IsWideCharacter(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x2FFFD) ||
           (c >= 0x30000 && c <= 0x3FFFD);
}

// A refused size leaves the old buffer as it was. Success blanks every cell and resets the cursor
// and view, but not the typed characters, the selection or the copy file.
bool ConsoleBuffer::Allocate(int lines, int lineLength) {
    if (lines <= 0 || lineLength <= 0) return false;
    lines_ = lines;
    lineLength_ = lineLength;
    // Both factors are widened before the multiplication, so the product isn't computed in int.
    cells_.assign(static_cast<size_t>(lines) * static_cast<size_t>(lineLength), kBlank);
    firstLine = lastLine = cursorColumn = cursorLine = origin = horizontal = 0;
    return true;
}

// An open copy file stays open, but CloseCopyFile writes held lines only while there is a buffer,
// so it has to run before this to save them.
void ConsoleBuffer::Free() {
    cells_.clear();
    cells_.shrink_to_fit();
    lines_ = lineLength_ = 0;
}

ConsoleCell& ConsoleBuffer::Cell(int column, int line) {
    int slot = (line + firstLine) % lines_;
    return cells_[static_cast<size_t>(slot) * static_cast<size_t>(lineLength_) + static_cast<size_t>(column)];
}

const ConsoleCell& ConsoleBuffer::CellAt(int column, int line) const {
    if (!HasBuffer() || column < 0 || column >= lineLength_ || line < 0 || line >= lines_) return kBlank;
    int slot = (line + firstLine) % lines_;
    return cells_[static_cast<size_t>(slot) * static_cast<size_t>(lineLength_) + static_cast<size_t>(column)];
}

void ConsoleBuffer::BlankCell(ConsoleCell& cell) { cell = kBlank; }

void ConsoleBuffer::BlankLine(int line) {
    for (int c = 0; c < lineLength_; ++c) BlankCell(Cell(c, line));
}

void ConsoleBuffer::Repaint(int line, int from, int to) {
    if (view_.repaintCells && to > from) view_.repaintCells(line, from, to);
}

int ConsoleBuffer::HorizontalMax() const { return std::max(lineLength_ - visibleColumns, 0); }
int ConsoleBuffer::VerticalMax() const { return std::max(lastLine - visibleRows + 1, 0); }

// Decodes one character at a time and stores it at the cursor. The changed columns of the current
// line gather in dirtyStart and dirtyEnd (exclusive); Newline paints and resets that span, and the
// last line is painted at the end.
void ConsoleBuffer::Write(const char* text, size_t length) {
    if (!HasBuffer() || !text || length == 0) return;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    int dirtyStart = cursorColumn, dirtyEnd = cursorColumn;
    size_t i = 0;
    while (i < length) {
        char32_t code = 0;
        size_t n = CharacterLength(p + i, length - i, &code);
        if (n == 1 && code < 0x80) {
            unsigned char b = p[i];
            if (b == 7) {
                if (view_.beep) view_.beep();
            } else if (b == 8) {
                // At column 0 a backspace does nothing; it never goes back to the line before.
                if (cursorColumn >= 1) {
                    --cursorColumn;
                    // Stepping back over a wide character blanks both of its cells.
                    if (Cell(cursorColumn, cursorLine).kind == kCellWideTrail && cursorColumn >= 1) {
                        BlankCell(Cell(cursorColumn, cursorLine));
                        --cursorColumn;
                    }
                    BlankCell(Cell(cursorColumn, cursorLine));
                    dirtyStart = std::min(dirtyStart, cursorColumn);
                    dirtyEnd = std::max(dirtyEnd, cursorColumn + 1);
                }
            } else if (b == 10) {
                Newline(&dirtyStart, &dirtyEnd);
            } else if (b == 13) {
                // Only the column changes: the old cells stay until they are overwritten, and the
                // dirty span must now reach back to column 0.
                cursorColumn = 0;
                dirtyStart = 0;
            } else {
                ConsoleCell& cell = Cell(cursorColumn, cursorLine);
                cell = kBlank;
                // A tab becomes one blank cell, with no tab stops; other control bytes are stored
                // as they are.
                cell.bytes[0] = b == 9 ? ' ' : static_cast<char>(b);
                ++cursorColumn;
                dirtyEnd = std::max(dirtyEnd, cursorColumn);
                // Wrapping as soon as the last column is filled keeps the cursor on an existing
                // cell for the next character.
                if (cursorColumn >= lineLength_) Newline(&dirtyStart, &dirtyEnd);
            }
            i += n;
            continue;
        }
        const unsigned char* bytes = p + i;
        static const unsigned char kReplacement[] = {0xEF, 0xBF, 0xBD};
        // An invalid byte is stored as the three bytes of U+FFFD. A genuine U+FFFD in the text
        // arrives with n equal to 3 and skips this.
        if (code == 0xFFFD && n == 1) {
            bytes = kReplacement;
            n = 3;
        }
        if (IsWideCharacter(code)) {
            // Wraps early enough that the cursor is still inside the line after both cells: at
            // length 80, column 77 leads to 79, while column 78 goes to the next line first.
            if (cursorColumn + 2 >= lineLength_) Newline(&dirtyStart, &dirtyEnd);
            ConsoleCell& lead = Cell(cursorColumn, cursorLine);
            memcpy(lead.bytes, bytes, n);
            lead.length = static_cast<uint8_t>(n);
            lead.kind = kCellWideLead;
            ConsoleCell& trail = Cell(cursorColumn + 1, cursorLine);
            trail = kBlank;
            // The trail holds no text. Its kind makes the readers skip it and stops the trimming
            // of trailing blanks at the wide character.
            trail.length = 0;
            trail.kind = kCellWideTrail;
            cursorColumn += 2;
            dirtyEnd = std::max(dirtyEnd, cursorColumn);
        } else {
            ConsoleCell& cell = Cell(cursorColumn, cursorLine);
            memcpy(cell.bytes, bytes, n);
            cell.length = static_cast<uint8_t>(n);
            cell.kind = kCellSingle;
            ++cursorColumn;
            dirtyEnd = std::max(dirtyEnd, cursorColumn);
            if (cursorColumn >= lineLength_) Newline(&dirtyStart, &dirtyEnd);
        }
        // For an invalid byte n is the stored length, not the consumed one, so the input moves on
        // by a single byte.
        i += code == 0xFFFD && bytes == kReplacement ? 1 : n;
    }
    Repaint(cursorLine, dirtyStart, dirtyEnd);
    ShowCursor();
}

void ConsoleBuffer::Newline(int* dirtyStart, int* dirtyEnd) {
    // The span belongs to the line being left, so it is painted before cursorLine changes.
    Repaint(cursorLine, *dirtyStart, *dirtyEnd);
    *dirtyStart = *dirtyEnd = 0;
    cursorColumn = 0;
    ++cursorLine;
    lastLine = std::max(lastLine, cursorLine);
    // Decided before the full-ring branch pulls cursorLine back. In that branch origin stays put,
    // because the text itself moves up beneath it.
    bool scrollNeeded = autoScroll && cursorLine - origin >= visibleRows;
    if (cursorLine < lines_) {
        if (scrollNeeded) ++origin;
        if (view_.scrollBarsChanged) view_.scrollBarsChanged();
    } else {
        // The ring is full: the oldest line leaves (into the copy file) and every line moves up.
        cursorLine = lastLine = lines_ - 1;
        WriteLineToCopy(0);
        firstLine = (firstLine + 1) % lines_;
        BlankLine(cursorLine);
    }
    if (scrollNeeded && view_.scrolledOneLine) view_.scrolledOneLine();
}

std::string ConsoleBuffer::LogicalLine(int n) const {
    std::string text;
    if (!HasBuffer() || n < 0 || n >= lines_) return text;
    int used = lineLength_;
    while (used > 0) {
        const ConsoleCell& c = CellAt(used - 1, n);
        if (c.kind == kCellSingle && c.length == 1 && c.bytes[0] == ' ') --used;
        else break;
    }
    for (int col = 0; col < used; ++col) {
        const ConsoleCell& c = CellAt(col, n);
        if (c.kind != kCellWideTrail) text.append(c.bytes, c.length);
    }
    return text;
}

std::string ConsoleBuffer::GetLine(int index) const {
    if (!HasBuffer() || index < 0) return std::string();
    int slot = index % lines_;
    return LogicalLine((slot - firstLine + lines_) % lines_);
}

void ConsoleBuffer::WriteLineToCopy(int line) {
    if (!copyFile_) return;
    std::string text = LogicalLine(line);
    text += "\r\n";
    fwrite(text.data(), 1, text.size(), copyFile_);
    fflush(copyFile_);  // the copy is current whatever happens to the process later
}

bool ConsoleBuffer::OpenCopyFile(const char* path) {
    // Closing first completes an earlier copy with its held lines. A null path therefore just ends
    // copying and gives false.
    CloseCopyFile();
    // Binary mode keeps the CR LF pairs exactly as WriteLineToCopy builds them.
    copyFile_ = path ? fopen(path, "wb") : nullptr;
    return copyFile_ != nullptr;
}

void ConsoleBuffer::CloseCopyFile() {
    if (!copyFile_) return;
    // Newline has already written the lines that left the ring, so adding the held ones completes
    // the file in order.
    for (int n = 0; n <= lastLine && HasBuffer(); ++n) WriteLineToCopy(n);
    fclose(copyFile_);
    copyFile_ = nullptr;
}

void ConsoleBuffer::Clear() {
    if (!HasBuffer()) return;
    std::fill(cells_.begin(), cells_.end(), kBlank);
    lastLine = firstLine = cursorColumn = cursorLine = origin = horizontal = 0;
    if (view_.scrollBarsChanged) view_.scrollBarsChanged();
    Repaint(-1, 0, lineLength_);
}

void ConsoleBuffer::ClearToLineEnd() {
    if (!HasBuffer()) return;
    for (int c = cursorColumn; c < lineLength_; ++c) BlankCell(Cell(c, cursorLine));
    Repaint(cursorLine, cursorColumn, lineLength_);
}

void ConsoleBuffer::ShowCursor() {
    if (!autoScroll) return;
    // With 80 visible columns, horizontal 0 and the cursor at column 95, this gives 16, which puts
    // the cursor in the last visible column. A cursor left of the view becomes its first column.
    int h = std::max(std::min(horizontal, cursorColumn), cursorColumn - visibleColumns + 1);
    int o = std::max(std::min(origin, cursorLine), cursorLine - visibleRows + 1);
    horizontal = std::max(h, 0);
    origin = std::max(o, 0);
}

void ConsoleBuffer::SetCursor(int column, int row) {
    cursorColumn = std::max(std::min(horizontal + column - 1, lineLength_ - 1), 0);
    cursorLine = std::max(std::min(origin + row - 1, lines_ - 1), 0);
}

bool ConsoleBuffer::PushTyped(char c) {
    if (typedCount_ >= kTypeAhead) return false;
    typed_[typedCount_++] = c;
    return true;
}

int ConsoleBuffer::ReadKey(const std::function<bool()>& waitForInput) {
    ShowCursor();
    while (typedCount_ == 0) {
        if (!waitForInput || !waitForInput()) {
            // Only a missing callback ends the wait with -1. Otherwise the loop runs until
            // PushTyped has stored a character, whatever the callback returns.
            if (typedCount_ == 0 && !waitForInput) return -1;
        }
    }
    // Going through unsigned char keeps bytes above 127 from turning negative and looking like the
    // -1 of a failed read.
    int c = static_cast<unsigned char>(typed_[0]);
    memmove(typed_, typed_ + 1, static_cast<size_t>(typedCount_ - 1));
    --typedCount_;
    return c;
}

// Gives the number of bytes stored and adds no terminating zero. Characters beyond `size` are
// neither stored nor echoed, but the loop still waits for the ending key.
int ConsoleBuffer::ReadLine(char* buffer, uint16_t size, const std::function<bool()>& waitForInput) {
    if (!buffer) return 0;
    int stored = 0;
    int last = 0;
    for (;;) {
        int c = ReadKey(waitForInput);
        if (c < 0) break;
        if (c == 8) {
            if (stored > 0) {
                --stored;
                EchoChar(8);
            }
        } else if (c >= 32 && stored < size) {
            buffer[stored++] = static_cast<char>(c);
            EchoChar(static_cast<char>(c));
        }
        if (c == 13 || (c == 26 && ctrlZEnds)) {
            last = c;
            break;
        }
    }
    // The ending is stored only with room to spare: at size 10, seven characters plus CR LF give
    // 9, while eight characters are returned without it. The subtraction is done in int, so sizes
    // below 2 store no ending.
    if (last && stored < size - 2) {
        buffer[stored++] = static_cast<char>(last);
        if (last == 13) {
            buffer[stored++] = 10;
            EchoChar(10);
        }
    }
    ShowCursor();
    return stored;
}

std::string ConsoleBuffer::SelectionText() const {
    std::string out;
    if (SelectionEmpty() || !HasBuffer()) return out;
    int c0 = std::min(anchorColumn, endColumn), c1 = std::max(anchorColumn, endColumn);
    int l0 = std::min(anchorLine, endLine), l1 = std::max(anchorLine, endLine);
    c1 = std::min(c1, lineLength_);
    for (int line = l0; line < l1 && line < lines_; ++line) {
        std::string text;
        size_t kept = 0;
        for (int col = c0; col < c1; ++col) {
            const ConsoleCell& c = CellAt(col, line);
            if (c.kind == kCellWideTrail) continue;
            text.append(c.bytes, c.length);
            // Remembers the length up to the last cell that isn't blank, so that the resize below
            // cuts only trailing blanks.
            if (!(c.kind == kCellSingle && c.length == 1 && c.bytes[0] == ' ')) kept = text.size();
        }
        text.resize(kept);
        out += text;
        out += "\r\n";
    }
    return out;
}

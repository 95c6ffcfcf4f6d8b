// The debug console's text: a ring of fixed-length lines of cells, the output cursor, writing with
// control characters, line wrapping and scrolling, the copy file of lines that leave the ring, the
// type-ahead of typed characters, and the block selection with its copy as text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// One cell holds a whole UTF-8 character; an East Asian wide character takes two cells.
struct ConsoleCell {
    char bytes[4];
    uint8_t length;  // bytes used
    uint8_t kind;    // kCellSingle, kCellWideLead or kCellWideTrail
};
constexpr uint8_t kCellSingle = 0, kCellWideLead = 1, kCellWideTrail = 2;

// What the window does when the text changes (all optional).
struct ConsoleView {
    std::function<void(int line, int fromColumn, int toColumn)> repaintCells;  // logical line
    std::function<void()> scrolledOneLine;   // the view moved up by one line
    std::function<void()> scrollBarsChanged;
    std::function<void()> beep;
};

class ConsoleBuffer {
public:
    static constexpr int kTypeAhead = 64;

    bool Allocate(int lines, int lineLength);
    void Free();
    bool HasBuffer() const { return !cells_.empty(); }
    int Lines() const { return lines_; }
    int LineLength() const { return lineLength_; }
    void SetView(ConsoleView view) { view_ = std::move(view); }

    // Writes UTF-8 text at the cursor (bell, backspace, line feed, carriage return and tab act).
    void Write(const char* text, size_t length);
    void EchoChar(char c) { Write(&c, 1); }
    void Newline(int* dirtyStart, int* dirtyEnd);
    // The line in ring slot (index modulo the lines), trailing blanks removed.
    std::string GetLine(int index) const;
    // Logical line n, trailing blanks removed.
    std::string LogicalLine(int n) const;
    const ConsoleCell& CellAt(int column, int line) const;  // logical line
    void Clear();
    void ClearToLineEnd();
    // Scrolls the view by the least amount that shows the cursor (when auto-scroll is on).
    void ShowCursor();
    void SetCursor(int column, int row);  // 1-based, relative to the view
    int CursorColumn() const { return cursorColumn - horizontal + 1; }
    int CursorRow() const { return cursorLine - origin + 1; }
    int HorizontalMax() const;
    int VerticalMax() const;

    // Copy file: every line that leaves the ring, trailing blanks removed, CR LF after each.
    bool OpenCopyFile(const char* path);
    void CloseCopyFile();  // writes the lines still held, oldest first

    // Type-ahead and reading.
    bool PushTyped(char c);  // false when full (the character is dropped)
    bool HasTyped() const { return typedCount_ > 0; }
    // `waitForInput` runs while nothing is typed; it gives true once input is pending.
    int ReadKey(const std::function<bool()>& waitForInput);
    int ReadLine(char* buffer, uint16_t size, const std::function<bool()>& waitForInput);
    bool ctrlZEnds = false;

    // Block selection (cells, end exclusive).
    bool markMode = false;
    bool mouseMode = false;
    bool dragging = false;
    int anchorColumn = 0, anchorLine = 0, endColumn = 0, endLine = 0;
    bool SelectionEmpty() const { return anchorColumn == endColumn || anchorLine == endLine; }
    // The selected cells of every selected line, trailing blanks removed, CR LF after each line;
    // empty for an empty selection.
    std::string SelectionText() const;

    // State named as the window uses it.
    int firstLine = 0;    // ring slot of logical line 0
    int lastLine = 0;     // highest logical line written
    int cursorColumn = 0;
    int cursorLine = 0;
    int origin = 0;       // first logical line in the view
    int horizontal = 0;   // first column in the view
    int visibleColumns = 1;
    int visibleRows = 1;
    bool autoScroll = true;

private:
    ConsoleCell& Cell(int column, int line);
    void BlankCell(ConsoleCell& cell);
    void BlankLine(int line);
    void WriteLineToCopy(int line);
    void Repaint(int line, int from, int to);

    std::vector<ConsoleCell> cells_;
    int lines_ = 0;
    int lineLength_ = 0;
    FILE* copyFile_ = nullptr;
    char typed_[kTypeAhead] = {};
    int typedCount_ = 0;
    ConsoleView view_;
};

// East Asian wide characters (two cells).
bool IsWideCharacter(char32_t c);

// Marking a block of the console's cells with the keyboard or the mouse, and copying it.
#include <algorithm>

#include "diagnostics/console/console_state.h"
#include "platform/ui/edit.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"

namespace {

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// The scroll rule: the new position for a code, from a position, a page and a maximum.
int Step(int position, int code, int page, int maximum) {
    // The result can lie outside the text, for example -1 after SB_LINEUP at 0; ConsoleMarkKey
    // clamps it.
    switch (code) {
    case SB_LINEUP: return position - 1;
    case SB_LINEDOWN: return position + 1;
    case SB_PAGEUP: return position - page;
    case SB_PAGEDOWN: return position + page;
    case SB_TOP: return 0;
    case SB_BOTTOM: return maximum;
    default: return position;
    }
}

// Scrolls the view so that the end of the selection becomes visible (as its top-left cell).
void ShowSelectionEnd() {
    ConsoleBuffer& t = Console().text;
    // The two axes are judged separately, so an axis on which the end is already visible keeps its
    // scroll position.
    int column = t.horizontal, line = t.origin;
    if (t.endColumn < t.horizontal || t.endColumn >= t.horizontal + t.visibleColumns) column = t.endColumn;
    if (t.endLine < t.origin || t.endLine >= t.origin + t.visibleRows) line = t.endLine;
    ConsoleScrollTo(column, line);
}

}  // namespace

void ConsoleCopySelection() {
    std::string text = Console().text.SelectionText();
    // An empty selection leaves the clipboard as it is.
    if (text.empty()) return;
    qnui::SetClipboardUtf8(text);
}

void ConsoleLeaveMarkMode(bool copy) {
    ConsoleState& c = Console();
    if (copy) ConsoleCopySelection();
    c.text.markMode = false;
    UpdateConsoleMenus();
    RepaintConsoleSelection();
}

// Looks the key up in a table, moves the selection's end by Step and then either drops both
// corners on the new point (no shift) or stretches the block from the anchor (shift).
void ConsoleMarkKey(int vk, bool shift, bool control) {
    ConsoleState& c = Console();
    ConsoleBuffer& t = c.text;
    if (vk == VK_INSERT && control) {
        ConsoleLeaveMarkMode(true);
        return;
    }
    struct Row {
        int key;
        bool column;
        int code;
        int pushColumn, pushLine;
    };
    static const Row kRows[] = {
        {VK_LEFT, true, SB_LINEUP, 0, 1},  {VK_RIGHT, true, SB_LINEDOWN, 1, 1}, {VK_HOME, true, SB_TOP, 0, 1},
        {VK_END, true, SB_BOTTOM, 0, 1},   {VK_UP, false, SB_LINEUP, 1, 0},     {VK_DOWN, false, SB_LINEDOWN, 1, 1},
        {VK_PRIOR, false, SB_PAGEUP, 1, 0}, {VK_NEXT, false, SB_PAGEDOWN, 1, 0},
    };
    const Row* row = nullptr;
    for (const Row& r : kRows)
        if (r.key == vk) row = &r;
    if (!row) return;
    int column = t.endColumn, line = t.endLine;
    // The maximum equals the line length when the view is narrower than the line: 120 columns with
    // 80 visible give 40 + 80. In a wider view it is larger, and the clamp below cuts it back.
    if (row->column) column = Step(t.endColumn, row->code, std::max(t.visibleColumns / 2, 1), t.HorizontalMax() + t.visibleColumns);
    else line = Step(t.endLine, row->code, t.visibleRows, t.VerticalMax() + t.visibleRows);
    if (!shift) {
        // Called while the corners still describe the old block.
        if (!t.SelectionEmpty()) RepaintConsoleSelection();
        t.endColumn = t.anchorColumn = Clamp(column, 0, t.LineLength());
        t.endLine = t.anchorLine = Clamp(line, 0, t.lastLine + 1);
    } else {
        if (t.anchorColumn == t.endColumn && t.anchorLine == t.endLine) {
            column += row->pushColumn;
            line += row->pushLine;
        }
        // The end never rests on the anchor's column or line: that would leave nothing selected.
        if (row->column && column == t.anchorColumn) column += t.endColumn < t.anchorColumn ? 1 : -1;
        else if (!row->column && line == t.anchorLine) line += t.endLine < t.anchorLine ? 1 : -1;
        // The end is exclusive, so it may go one past the last column and the last written line to
        // take them in.
        t.endColumn = Clamp(column, 0, t.LineLength());
        t.endLine = Clamp(line, 0, t.lastLine + 1);
        RepaintConsoleSelection();
    }
    ShowSelectionEnd();
    UpdateConsoleMenus();
}

void ConsoleMarkMouse(UINT message, int x, int y, bool shift) {
    ConsoleState& c = Console();
    ConsoleBuffer& t = c.text;
    // Pixels become cells of the text by adding the view's position: x 50 with cells 8 wide and
    // horizontal 20 is column 26.
    int column = x / c.cellWidth + t.horizontal;
    int line = y / c.lineHeight + t.origin;
    if (message == WM_LBUTTONDOWN) {
        t.mouseMode = true;
        t.dragging = true;
        // Capture keeps mouse messages coming once the pointer leaves the window, which scrolling
        // during a drag depends on.
        SetCapture(c.hwnd);
        // Shift keeps the anchor and moves only the end, extending the existing block.
        if (shift) {
            t.endColumn = Clamp(column, 0, t.LineLength());
            t.endLine = Clamp(line, 0, t.lastLine + 1);
        } else {
            t.anchorColumn = t.endColumn = Clamp(column, 0, t.LineLength());
            t.anchorLine = t.endLine = Clamp(line, 0, t.lastLine);
        }
        RepaintConsoleSelection();
        UpdateConsoleMenus();
        return;
    }
    if (message == WM_LBUTTONUP) {
        // A release without a drag is ignored, so capture is given back only after a press here
        // took it.
        if (!t.dragging) return;
        UpdateConsoleMenus();
        t.dragging = false;
        ReleaseCapture();
        return;
    }
    if (message != WM_MOUSEMOVE || !t.dragging) return;
    // From the anchor onwards the exclusive end must pass the cell under the pointer: with anchor
    // 10, horizontal 0 and cells 8 wide, x 100 gives column 12 and then 13. Before the anchor,
    // that cell is already the block's first.
    if (x >= (t.anchorColumn - t.horizontal) * c.cellWidth) ++column;
    if (y >= (t.anchorLine - t.origin) * c.lineHeight) ++line;
    // The scroll distance uses the unclamped position, as that shows how far the pointer is
    // outside. Up to 5 columns scroll by 1 and more by 8; up to 3 lines scroll by 1 and more by a
    // whole view.
    int scrollColumn = t.horizontal, scrollLine = t.origin;
    if (column < t.horizontal) scrollColumn -= t.horizontal - column > 5 ? 8 : 1;
    else if (column > t.horizontal + t.visibleColumns) scrollColumn += column - t.horizontal - t.visibleColumns > 5 ? 8 : 1;
    if (line < t.origin) scrollLine -= t.origin - line > 3 ? t.visibleRows : 1;
    else if (line > t.origin + t.visibleRows) scrollLine += line - t.origin - t.visibleRows > 3 ? t.visibleRows : 1;
    column = Clamp(column, 0, t.LineLength());
    line = Clamp(line, 0, t.lastLine + 1);
    // Moves within the same cell cause no repaint, though the scroll below still runs, so the view
    // can move on while the end stays at the text's edge.
    if (column != t.endColumn || line != t.endLine) {
        t.endColumn = column;
        t.endLine = line;
        RepaintConsoleSelection();
        UpdateConsoleMenus();
    }
    ConsoleScrollTo(scrollColumn, scrollLine);
}

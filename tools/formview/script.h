// The viewer's input scripts: one action per line, parsed before anything runs.
#pragma once
#include <string>
#include <vector>

struct ScriptPoint {
    int x = 0;
    int y = 0;
    int boxId = -1;  // >= 0: the centre of that box instead of (x, y)
};

struct ScriptLine {
    enum Kind { kClick, kDoubleClick, kRightClick, kMove, kDrag, kKey, kType, kWait, kCommand } kind = kClick;
    ScriptPoint a, b;
    bool shift = false, control = false;
    int vk = 0;
    char32_t ch = 0;
    std::string text;
    long number = 0;
    long value = 0;
};

// False with the failing line's number (from 1) in *badLine.
bool ParseScript(const std::string& text, std::vector<ScriptLine>* lines, int* badLine);

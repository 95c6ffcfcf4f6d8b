// Carrying out a script's input lines on a window, as a user would: points from box ids or from
// the window's client coordinates, clicks, drags, keys, typing, waits on the fake clock, commands.
#pragma once
#include <functional>

#include "platform/win_types.h"
#include "script_lines.h"
#include "windows/command_handler.h"

class CBox;
class CForm;
class CWind;

// The window the lines aim at; it may go away while the script runs.
struct ScriptTarget {
    CWind* window = nullptr;
    HandlerRef ref{};
    CForm* GetForm() const;
    bool Alive() const;
};
ScriptTarget MakeScriptTarget(CWind* window);

// The box a point names: "#ID", the first box of the id; "#ID:N", the box of the id in entry N
// of the first shown repeated list that has one. Null when there is none.
CBox* ScriptBox(CForm* form, const ScriptPoint& p);

// A script point in screen coordinates; false when the box is not in the form or the window is gone.
bool ScriptScreenPoint(const ScriptTarget& target, const ScriptPoint& p, POINT* out);

// Carries out one input line (click, dclick, rclick, move, drag, key, type, wait, command); `settle`
// handles what each step of it caused. False when the line cannot be carried out (its window or
// box is missing) or is not an input line.
bool RunInputLine(const ScriptLine& line, const ScriptTarget& target, const std::function<void()>& settle);

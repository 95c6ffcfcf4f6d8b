// qn-script's drop line: files handed to a window at a point as another program's drag hands them.
#pragma once
#include <functional>

#include "script_player.h"

// Delivers the drag as the display does: enter and over with the offered types only, then (when
// the window accepted) the drop with the file addresses, else a leave. Prints "drop=N", the
// window's answer to the drop (0 when it was not dropped). False when the point is unreachable.
bool DropFilesByScript(const ScriptTarget& target, const ScriptLine& line, const std::function<void()>& settle);

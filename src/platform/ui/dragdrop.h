// Drags from other programs: the display backend (XDND under X11) reports a drag's enter, over,
// leave and drop with the types offered, and on the drop the data of the type it fetched; the
// framework's handler (installed at start-up) answers with a drop result.
#pragma once
#include <string>
#include <vector>

namespace qnui {

struct ExternalDrop {
    std::vector<std::string> types;  // what the source offers
    std::string type;                // on a drop: the type fetched ("" when nothing came)
    std::string bytes;
};

// The types taken from other programs, in order of preference.
const std::vector<std::string>& AcceptedDropTypes();

// message 0 enter, 1 over, 2 leave, 3 drop; x, y on the virtual screen; flags: the allowed
// effects (1 move, 2 copy, 4 link). Answers 0 nothing, 1 copy, 2 move, 3 link, 5 rejected.
using ExternalDragHandler = int (*)(int message, int x, int y, int flags, const ExternalDrop& drop);
void SetExternalDragHandler(ExternalDragHandler handler);
// What the handler answers; 0 without one.
int DeliverExternalDrag(int message, int x, int y, int flags, const ExternalDrop& drop);

}  // namespace qnui

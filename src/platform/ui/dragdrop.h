// Drags from other programs: the display backend (XDND under X11) reports a drag's enter, over,
// leave and drop with the types offered, and on the drop the data of the type it fetched; the
// framework's handler (installed at start-up) answers with a drop result. Drags out to other
// programs: the framework's drag loop asks the backend, step by step, whether the pointer is over
// another program's window, which then takes the drag and the drop.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/clipboard.h"

namespace qnui {

// What a drop does with the data: the answer of the window under the pointer, this program's or
// another's.
enum class DropEffect { NoDrop, Copy, Move, Link };
// The framework's drag messages speak in numbers: answers 1 copy, 2 move, 3 link (anything else
// none), allowed flags 1 move, 2 copy, 4 link. The one translation each way.
DropEffect DropEffectOfAnswer(int answer);
int AnswerOfDropEffect(DropEffect effect);
int DragFlagsAllowing(DropEffect effect);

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

// A whole drop to another program (its asking for the data and its answer) ends after this long;
// each single wait for it, after kClipboardWaitMs.
constexpr int kDragOutTransferMs = 10000;

// One step of a drag out: x, y on the virtual screen (outside it too), `wanted` the effect the
// other program is asked for. Nothing while the pointer is over this program's own window, or
// without a display (headless): the framework's own loop handles that step. Otherwise the answer
// of the window under the pointer (NoDrop: no window taking drops there, or no answer yet). The
// offer's targets are what the other program is told and served.
std::optional<DropEffect> DragOutStep(const std::shared_ptr<ClipboardOffer>& offer, DropEffect wanted, int x, int y);
// The button was released after a step that answered: the drop goes to that window. Its answer,
// bounded by the waits above; the program paints and runs its timers meanwhile.
DropEffect DragOutDrop();
// The drag ended without a drop (or went back over the program): a window that was told of the
// drag hears that it left. Nothing happens when none was.
void DragOutLeave();

}  // namespace qnui

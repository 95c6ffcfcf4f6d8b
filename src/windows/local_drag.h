// The framework's own drag loop among its windows: follows the pointer while the button is held,
// sends the window under it enter, over and leave, shows the answer's cursor and an inverted
// outline of the dragged items, and asks the last target to take the drop; where the pointer leaves
// the program for another program's window, the display hands that program the drag and the drop.
// And the mapping of allowed effects and modifier keys to a drop effect.
#pragma once
#include <memory>

#include "platform/ui/clipboard.h"
#include "platform/ui/dragdrop.h"
#include "windows/drag_item.h"
#include "windows/view.h"

// Drag flags: the allowed answers (1: the target may answer 2 move; 2: it may answer 1 copy; 4: it
// may answer 3 link) and the modifier keys added during the drag.
constexpr int kDragMayMove = 1, kDragMayCopy = 2, kDragMayLink = 4;
constexpr int kDragShift = 0x200, kDragControl = 0x800, kDragAlt = 0x100;

// The drop effect of the allowed effects (kDragMay...) and the modifier keys held (kDragShift,
// kDragControl): a move where allowed, a copy with Control, a link with Shift.
qnui::DropEffect DropEffectFromFlags(int flags);

// The number of drags in progress.
int LocalDragDepth();

// Runs the loop from the pointer's place in `window`; the item is deleted at the end and the
// holder cleared. With a fixed target only that window is asked (nothing leaves the program).
// Gives the last answer (a drop on another program: its answer, 1 copy, 2 move, 3 link).
int TrackLocalDrag(CWin* window, CDragItem** holder, int flags, CWin* fixedTarget);

// What other programs are offered of a dragged item (its data by clipboard target, rendered when
// asked; the offer does not own the item and lives no longer than the drag). Installed by the
// layer that knows the data types' targets; without it nothing leaves the program.
using DragOutOfferMaker = std::shared_ptr<qnui::ClipboardOffer> (*)(CDragItem* item);
void SetDragOutOfferMaker(DragOutOfferMaker maker);

// A point of the window on the screen, and a screen point in the window.
POINT GlobalPointOf(CWin* window, int x, int y);
POINT LocalPointOf(CWin* window, int x, int y);

// Draws the item's outline inverted on the screen, moved by (current - start); drawing it twice
// erases it.
void DrawDragOutline(CDragItem* item, CWin* window, int startX, int startY, int currentX, int currentY);

// The local drag loop and the drop-effect mapping.
#include "windows/local_drag.h"

#include <optional>

#include "graphics/drawing/drawing_context.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/dragdrop.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "runtime/services/settings.h"
#include "windows/window_utils.h"

namespace {

// Runs a drag from button down to release, turning pointer moves into DragMessage calls: 0 enter,
// 1 over, 2 leave, 3 drop. The target's answer sets the cursor and decides whether an outline is
// shown. While the pointer is over another program, the steps go to the display layer instead. The
// outline is drawn by inversion, so each drawing must be matched by a second one at the same
// place. The depth counter covers the whole loop and allows for nested drags.
int gDragDepth = 0;
DragOutOfferMaker gOfferMaker = nullptr;

constexpr int kCursorNoDrop = 138, kCursorMove = 139, kCursorCopy = 140;

}  // namespace

// Move has priority, then copy, then link. Control is tested before Shift, so with all three
// effects allowed and both keys held the result is Copy. With only copy and link allowed, Shift
// gives Link and Control changes nothing.
qnui::DropEffect DropEffectFromFlags(int flags) {
    using qnui::DropEffect;
    const bool move = flags & kDragMayMove, copy = flags & kDragMayCopy, link = flags & kDragMayLink;
    const bool shift = flags & kDragShift, control = flags & kDragControl;
    if (move) {
        if (control && copy) return DropEffect::Copy;
        if (shift && link) return DropEffect::Link;
        return DropEffect::Move;
    }
    if (copy) return shift && link ? DropEffect::Link : DropEffect::Copy;
    return link ? DropEffect::Link : DropEffect::NoDrop;
}

int LocalDragDepth() { return gDragDepth; }

void SetDragOutOfferMaker(DragOutOfferMaker maker) { gOfferMaker = maker; }

// Without a window the point is returned unchanged, as it is in LocalPointOf.
POINT GlobalPointOf(CWin* window, int x, int y) {
    POINT p{x, y};
    if (window) window->LocalToScreen(&p);
    return p;
}

POINT LocalPointOf(CWin* window, int x, int y) {
    POINT p{x, y};
    if (window) window->ScreenToLocal(&p);
    return p;
}

void DrawDragOutline(CDragItem* item, CWin* window, int startX, int startY, int currentX, int currentY) {
    if (!item) return;
    HDC screen = GetDC(nullptr);
    if (!screen) return;
    // The screen is made the current drawing context for the item's drawing; the previous one must
    // be put back before the screen is released.
    HDC previous = SetCurrentDrawingContext(screen);
    SetTextAlign(screen, TA_BASELINE | TA_UPDATECP);
    SetROP2(screen, R2_NOT);
    const POINT origin = GlobalPointOf(window, 0, 0);
    // With the window's origin at (200, 100) and the pointer moved from (250, 150) to (260, 155),
    // the item is drawn at (210, 105).
    item->DrawFeedback(origin.x + currentX - startX, origin.y + currentY - startY);
    SetROP2(screen, R2_COPYPEN);
    SetCurrentDrawingContext(previous);
    ReleaseDC(nullptr, screen);
}

// Takes over the item: it is deleted however the drag ends, so the caller must not keep another
// pointer to it. If the button is released before the pointer moves, no window is asked and the
// result is 0.
int TrackLocalDrag(CWin* window, CDragItem** holder, int flags, CWin* fixedTarget) {
    ++gDragDepth;
    CDragItem* item = holder ? *holder : nullptr;
    POINT local{};
    if (window) window->GetMouseLocal(&local);
    const POINT start = GlobalPointOf(window, local.x, local.y);
    POINT last = start, shownAt = start;
    CWin* target = nullptr;
    int answer = 0;
    bool shown = false;
    // what another program is offered should the drag leave the program (rendered only when asked)
    std::shared_ptr<qnui::ClipboardOffer> offer;
    const bool mayLeave = !fixedTarget && item && gOfferMaker;
    bool outside = false;
    while (StillDown()) {
        const POINT now = GetMousePos();
        // Nothing is sent while the pointer rests, so a modifier key pressed or released takes
        // effect at the next move.
        if (now.x == last.x && now.y == last.y) continue;
        // Starts again from the caller's flags at each step, so that keys released since the last
        // one drop out.
        int stepFlags = flags;
        if (IsKeyDown(VK_SHIFT)) stepFlags |= kDragShift;
        if (IsKeyDown(VK_CONTROL)) stepFlags |= kDragControl;
        if (IsKeyDown(VK_MENU)) stepFlags |= kDragAlt;
        if (mayLeave) {
            // The offer is made once, at the first move, and reused for the rest of the drag.
            if (!offer) offer = gOfferMaker(item);
            // a copy where the drag allows one, else a move
            const auto wanted = (flags & kDragMayCopy) || !(flags & kDragMayMove) ? qnui::DropEffect::Copy
                                                                                   : qnui::DropEffect::Move;
            const std::optional<qnui::DropEffect> external = qnui::DragOutStep(offer, wanted, now.x, now.y);
            outside = external.has_value();
            if (outside) {
                // another program's window has the pointer: ours hears that the drag left
                if (target) {
                    const POINT p = LocalPointOf(target, now.x, now.y);
                    target->DragMessage(2, stepFlags, p.x, p.y, item);
                    target = nullptr;
                }
                if (shown) {
                    // Inverts the outline where it was last drawn, which removes it before the
                    // other program takes over the feedback.
                    DrawDragOutline(item, window, start.x, start.y, shownAt.x, shownAt.y);
                    shown = false;
                }
                answer = qnui::AnswerOfDropEffect(*external);
                SetCursorById(answer == 2 ? kCursorMove : answer == 1 || answer == 3 ? kCursorCopy : kCursorNoDrop);
                last = now;
                continue;
            }
        }
        CWin* under = fixedTarget ? fixedTarget : WindowObjectAtPoint(now);
        if (under && under == target) {
            const POINT p = LocalPointOf(target, now.x, now.y);
            answer = target->DragMessage(1, stepFlags, p.x, p.y, item);
        } else {
            // The old target hears the leave before the new one hears the enter, each with the
            // point in its own coordinates.
            if (target) {
                const POINT p = LocalPointOf(target, now.x, now.y);
                answer = target->DragMessage(2, stepFlags, p.x, p.y, item);
            }
            target = under;
            if (target) {
                const POINT p = LocalPointOf(target, now.x, now.y);
                answer = target->DragMessage(0, stepFlags, p.x, p.y, item);
            }
        }
        if (shown) {
            // The old outline is erased at shownAt, not at the new point; erasing anywhere else
            // would leave both marks on the screen.
            DrawDragOutline(item, window, start.x, start.y, shownAt.x, shownAt.y);
            shown = false;
        }
        // an answer the drag does not allow counts as none
        if (answer == 2 && (flags & kDragMayMove)) {
            SetCursorById(kCursorMove);
        } else if (answer == 1 && (flags & kDragMayCopy)) {
            SetCursorById(kCursorCopy);
        } else {
            // Clearing the answer makes a release here send the target a leave instead of a drop.
            answer = 0;
            SetCursorById(kCursorNoDrop);
        }
        if (answer == 1 || answer == 2) {
            DrawDragOutline(item, window, start.x, start.y, now.x, now.y);
            shown = true;
            shownAt = now;
        }
        last = now;
    }
    int result = 0;
    if (outside) {
        SetCursorById(kCursorWait);
        result = qnui::AnswerOfDropEffect(qnui::DragOutDrop());
    } else if (target && (answer == 1 || answer == 2)) {
        SetCursorById(kCursorWait);
        // The drop goes to the last point handled in the loop, the one the target's answer was
        // given for.
        const POINT p = LocalPointOf(target, last.x, last.y);
        result = target->DragMessage(3, flags, p.x, p.y, item);
    } else if (target) {
        const POINT p = LocalPointOf(target, last.x, last.y);
        // A target that did not accept still hears a leave, so no window is left after an enter
        // without a closing message.
        result = target->DragMessage(2, flags, p.x, p.y, item);
    }
    // a drag that came back over the program lets the other program's offer go
    if (offer && !outside) qnui::DragOutLeave();
    SetCursorById(kCursorArrow);
    // Must come before the delete, because the item itself draws the outline being erased.
    if (shown) DrawDragOutline(item, window, start.x, start.y, shownAt.x, shownAt.y);
    delete item;
    if (holder) *holder = nullptr;
    --gDragDepth;
    return result;
}

// The hook between the display backend's drags from other programs and the framework.
#include "platform/ui/dragdrop.h"

#include "platform/ui/wm_internal.h"

namespace qnui {
namespace {
// Joins the display backend and the framework's drag code in both directions. Drags coming in go
// through DeliverExternalDrag to the one installed handler, and drags going out pass through
// DisplayBackend to the backend. With no handler or no started backend the calls give a neutral
// answer instead of failing.
ExternalDragHandler gHandler = nullptr;

// Null until the window system has started with a backend, so callers test it each time.
Backend* DisplayBackend() {
    State& s = S();
    return s.started && s.backend ? s.backend.get() : nullptr;
}
}  // namespace

const std::vector<std::string>& AcceptedDropTypes() {
    static const std::vector<std::string> types{"text/uri-list", "UTF8_STRING", "text/plain;charset=utf-8",
                                                "text/plain"};
    return types;
}

void SetExternalDragHandler(ExternalDragHandler handler) { gHandler = handler; }

int DeliverExternalDrag(int message, int x, int y, int flags, const ExternalDrop& drop) {
    return gHandler ? gHandler(message, x, y, flags, drop) : 0;
}

// Answers and allowed flags number the effects differently: copy is answer 1 but flag 2, move is
// answer 2 but flag 1. Mixing the two would swap copy and move.
DropEffect DropEffectOfAnswer(int answer) {
    switch (answer) {
    case 1: return DropEffect::Copy;
    case 2: return DropEffect::Move;
    case 3: return DropEffect::Link;
    default: return DropEffect::NoDrop;
    }
}

int AnswerOfDropEffect(DropEffect effect) {
    switch (effect) {
    case DropEffect::Copy: return 1;
    case DropEffect::Move: return 2;
    case DropEffect::Link: return 3;
    case DropEffect::NoDrop: break;
    }
    return 0;
}

int DragFlagsAllowing(DropEffect effect) {
    switch (effect) {
    case DropEffect::Move: return 1;
    case DropEffect::Copy: return 2;
    case DropEffect::Link: return 4;
    case DropEffect::NoDrop: break;
    }
    return 0;
}

std::optional<DropEffect> DragOutStep(const std::shared_ptr<ClipboardOffer>& offer, DropEffect wanted, int x, int y) {
    Backend* b = DisplayBackend();
    if (!b || !offer) return std::nullopt;
    return b->dragOutStep(offer, wanted, x, y);
}

DropEffect DragOutDrop() {
    Backend* b = DisplayBackend();
    return b ? b->dragOutDrop() : DropEffect::NoDrop;
}

void DragOutLeave() {
    if (Backend* b = DisplayBackend()) b->dragOutLeave();
}

}  // namespace qnui

// The hook between the display backend's drags from other programs and the framework.
#include "platform/ui/dragdrop.h"

#include "platform/ui/wm_internal.h"

namespace qnui {
namespace {
ExternalDragHandler gHandler = nullptr;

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

int DragOutStep(const std::shared_ptr<ClipboardOffer>& offer, int allowed, int x, int y) {
    Backend* b = DisplayBackend();
    return b && offer ? b->dragOutStep(offer, allowed, x, y) : -1;
}

int DragOutDrop() {
    Backend* b = DisplayBackend();
    return b ? b->dragOutDrop() : 0;
}

void DragOutLeave() {
    if (Backend* b = DisplayBackend()) b->dragOutLeave();
}

}  // namespace qnui

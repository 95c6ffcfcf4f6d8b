// The hook between the display backend's drags from other programs and the framework.
#include "platform/ui/dragdrop.h"

namespace qnui {
namespace {
ExternalDragHandler gHandler = nullptr;
}

const std::vector<std::string>& AcceptedDropTypes() {
    static const std::vector<std::string> types{"text/uri-list", "UTF8_STRING", "text/plain;charset=utf-8",
                                                "text/plain"};
    return types;
}

void SetExternalDragHandler(ExternalDragHandler handler) { gHandler = handler; }

int DeliverExternalDrag(int message, int x, int y, int flags, const ExternalDrop& drop) {
    return gHandler ? gHandler(message, x, y, flags, drop) : 0;
}

}  // namespace qnui

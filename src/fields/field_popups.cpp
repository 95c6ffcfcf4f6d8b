// The popup menus of the compound fields.
#include "fields/field_popups.h"

#include "platform/ui/menu.h"
#include "windows/menu_popup.h"

namespace {
// Sends each popup request to an installed hook, or to the window system where the shared hook
// record has none.
FieldPopupHooks gHooks;
}

FieldPopupHooks SetFieldPopupHooks(const FieldPopupHooks& hooks) {
    const FieldPopupHooks previous = gHooks;
    gHooks = hooks;
    return previous;
}

int32_t TrackFieldMenu(HMENU menu, int x, int y, HWND owner) {
    if (gHooks.trackMenu) return gHooks.trackMenu(menu, x, y, owner);
    // Without this guard a missing menu or owner would reach TrackPopupMenu, which with
    // TPM_RETURNCMD returns the command picked.
    if (!menu || !owner) return 0;
    return TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, owner, nullptr);
}

int32_t TrackFieldListMenu(int x, int y, int32_t listId) {
    if (gHooks.trackList) return gHooks.trackList(x, y, listId);
    return TrackListPopupMenu(x, y, listId);
}

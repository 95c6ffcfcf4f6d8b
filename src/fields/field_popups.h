// How the compound fields show a popup menu at a screen point and learn the command chosen (0 for
// none): a built menu, or the menu of a string list's menu lines. Tests install their own answers.
#pragma once
#include <cstdint>

#include "platform/ui/messages.h"

struct FieldPopupHooks {
    int32_t (*trackMenu)(HMENU menu, int x, int y, HWND owner) = nullptr;
    int32_t (*trackList)(int x, int y, int32_t listId) = nullptr;
};
// Installs the hooks (a default record returns to the window system's popups); gives the previous.
FieldPopupHooks SetFieldPopupHooks(const FieldPopupHooks& hooks);

int32_t TrackFieldMenu(HMENU menu, int x, int y, HWND owner);
int32_t TrackFieldListMenu(int x, int y, int32_t listId);

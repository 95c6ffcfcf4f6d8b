// qn-script's reach into a window's tabs: where the header of one tab stands, so that a `tab`
// line clicks it as a user does.
#pragma once
#include "platform/win_types.h"

class CFormWind;

// The middle of the header of tab `index` (from 0) of the tab group `groupId` in `window`'s form,
// in the window's client coordinates; false when the window shows no such tab.
bool TabHeaderClientPoint(CFormWind* window, int groupId, int index, POINT* out);

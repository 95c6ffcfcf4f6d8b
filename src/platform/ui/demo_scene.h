// A fixed scene of the window system (a framed window with text, shapes, a scroll bar and an MDI
// child), shown by the platform demo program and compared pixel for pixel by the tests.
#pragma once
#include "platform/win_types.h"

// Builds the scene on the running window system and paints it; gives the frame window.
HWND BuildPlatformDemoScene();

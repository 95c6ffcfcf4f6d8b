// Raising the program's own X window, for a second start that asks for the windows.
#pragma once

// Under X11 the X window that shows the program's screen comes to the front; nothing headless.
void RaiseDisplayWindow();

// qn-script's picture windows: the Image Paste Special dialog shown without its modal loop (so
// that the script can look at it and close it), and a picture viewer over a drawn test picture.
#pragma once
#include <cstdint>

// 40101 shows the paste dialog (PNG chosen); 40102 a viewer of a 160 x 100 picture at zoom 2.0
// with the keys going to its pane. False for other numbers.
bool OpenPictureByScript(int32_t command);

// qn-script's picture viewers and picture cells: a picture's own viewer window, the image viewer
// pane over a picture larger than itself, a picture field on a test form (whose viewer the
// script's double click opens) and a table window of picture cells, each over drawn pictures.
#pragma once
#include <cstdint>

// 40160 a picture's viewer (200 x 120); 40161 the image viewer pane, scroll bars over a
// 480 x 320 picture; 40162 test form 9294 (from the --rez file) with its picture field holding a
// 260 x 180 JPEG and its thumbnail; 40163 a table window whose rows show PNG and JPEG cells (each
// row as high as its picture at the column's width) and a damaged one; 40164 and 40165 the same
// field and table over PNG pictures half clear (their right half at half strength, the ring clear).
// False for other numbers.
bool OpenViewerByScript(int32_t command);

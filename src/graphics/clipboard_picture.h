// Pictures from the clipboard for pasting (without asking for a format), and the picture fields'
// clipboard: copying a field's drawn picture and pasting the clipboard's first picture.
#pragma once
#include <cstdint>

#include "windows/timer_task.h"

// The data type of the first picture on the clipboard, tried in the order 24 'PNGf', 23 'GIFf',
// 10 'BMPf', 7 'PICT', 28 'JPEG'; 0 when none is there.
int32_t FindClipboardPicture();
// A new item holding the clipboard's first picture, or null; *dataType its type. A BMP or PICT
// arrives converted: to JPEG (quality 50) when it has 1000 colours or more, else to PNG (with a
// palette of only the colours used when it has at most 256).
CHandleDataItem* GetClipboardPicture(int32_t* dataType);
// Whether a data type is one a picture paste takes.
bool IsPasteFormat(int32_t dataType);

// Picture fields copy and paste through these (start-up).
void InstallClipboardPictureHooks();

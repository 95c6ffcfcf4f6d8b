// The image layer's services to the drawing layer below it: pictures by id from the image cache,
// colour icons, 'PICT' pictures and the tiled window background picture.
#pragma once
#include <cstdint>

#include "graphics/device_image.h"

// Installs the drawing layer's image hooks and sets the cache limits from the available memory.
void InstallImageLayer();
// The window background picture tiled under forms (owned; null removes it).
void SetBackgroundImage(CDeviceImage* image);
CDeviceImage* GetBackgroundImage();

// The probe's pictures page: a PICT picture, a colour icon in each of its forms, a tiled background
// picture and a PNG blended with its alpha, drawn through the image layer.
#pragma once
#include "platform/gdi/gdi.h"

// Installs the image layer with the page's own pictures as the resources it reads.
void StartPicturesPage();
// Draws the page into the client rectangle of the current drawing context.
void DrawPicturesPage(const RECT& client);

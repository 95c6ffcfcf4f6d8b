// The probe's page: every kind of drawing the drawing layer offers, on the current context.
#pragma once
#include "platform/gdi/gdi.h"

// Draws the page into the client rectangle of the current drawing context.
void DrawProbePage(const RECT& client);

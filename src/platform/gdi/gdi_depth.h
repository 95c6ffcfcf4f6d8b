// The colour depth the screen and memory contexts report. The surface is always true colour; a
// lower depth makes it stand in for a palette display, for the drawing code that chooses palette
// colours on such displays. The palette selected into a context gives the colours of
// DIB_PAL_COLORS rows drawn there (realising still changes nothing).
#pragma once

// GetDeviceCaps(BITSPIXEL) answers the bits, NUMCOLORS 2 to their power up to 8 bits (else -1);
// 32 by default; bits outside 1..32 restore 32.
void GdiSetScreenDepth(int bitsPerPixel);

// The text line height of the window layer's owner-drawn menu items (gLineHeight), measured when
// first asked for once a frame wants it.
#pragma once

// gLineHeight, measured on its first use after NeedLineHeight.
int LineHeight();
// A frame made: the line height is measured when first asked for, not before.
void NeedLineHeight();

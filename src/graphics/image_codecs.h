// The image layer's picture operations for the fields: every format the codecs read (BMP, PCX,
// DCX page 1, GIF, PNG, JPEG, PICT) decoded, and GIF, PNG, BMP, PCX and JPEG written.
#pragma once

// Installs the operations into the fields' hook record (SetImageOps) and the image layer's
// services into the drawing layer (InstallImageLayer).
void InstallImageCodecs();

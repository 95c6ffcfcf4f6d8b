// The image layer's picture operations for the fields: PNG read, scaled and written through
// Cairo. Other formats are not recognised yet and have no encoder (4200).
#pragma once

// Installs the operations into the fields' hook record (SetImageOps).
void InstallImageCodecs();

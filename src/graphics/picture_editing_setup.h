// Start-up of Paste Special, the picture panes and the picture edit pane.
#pragma once

// Installs the picture fields' Paste Special and address paste, the picture edit pane as the
// picture viewer and form editor of picture fields, and the start-up window's picture pane.
void InstallPictureEditing();

// Installs Paste Special, the picture panes and the picture edit pane.
#include "graphics/picture_editing_setup.h"

#include "graphics/image_paste.h"

void InstallPictureEditing() {
    InstallImagePasteHooks();
}

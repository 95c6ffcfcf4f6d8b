// Installs Paste Special, the picture panes and the picture edit pane.
#include "graphics/picture_editing_setup.h"

#include "graphics/image_paste.h"
#include "graphics/picture_edit_pane.h"
#include "graphics/picture_panes.h"

void InstallPictureEditing() {
    InstallImagePasteHooks();
    InstallPictureEditHooks();
    InstallPicturePaneHooks();
}

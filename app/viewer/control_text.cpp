// Box texts by id, for the report and comparison windows.
#include "viewer/control_text.h"

#include <vector>

#include "runtime/resource_hooks.h"
#include "windows/form.h"
#include "windows/form_wind.h"

// Puts text or a picture into a box of a form, reached through the window and the box id, and
// reports failure when a step on the way finds nothing.
int SetControlPString(CFormWind* window, int16_t id, ConstStringPtr text) {
    if (!window || !text) return 0;
    CForm* form = window->GetForm();
    if (!form) return 0;
    CBox* box = form->FindBoxByID(id, 0, true);
    if (!box) return 0;
    return form->SetBoxText(box, text);
}

// The buffer is never null, so an empty string still reaches the box.
int SetControlPString(CFormWind* window, int16_t id, std::string_view text) {
    Str255 buffer{};
    BytesToPStrMax(buffer, text.data(), static_cast<int>(text.size()), 255);
    return SetControlPString(window, id, buffer);
}

// An empty resource counts as missing, so the box keeps its picture.
bool SetFlagPicture(CForm* form, CBox* box, int32_t pictureId) {
    std::vector<uint8_t> flag;
    if (!form || !box || !HookedResource(MakeFourCC("PNGf"), static_cast<int16_t>(pictureId), &flag) || flag.empty())
        return false;
    form->SetBoxPictureData(box, flag.data(), static_cast<int32_t>(flag.size()));
    return true;
}

// qn-script's picture windows: the paste dialog and a picture viewer.
#include "script_pictures.h"

#include <cstdlib>
#include <memory>

#include "graphics/image_paste.h"
#include "graphics/picture_edit_pane.h"
#include "graphics/transfer_data.h"
#include "runtime/pstring.h"
#include "windows/wind.h"

namespace {

// Four coloured quarters and a dark diagonal band, so that a turn and a zoom are easy to see.
std::shared_ptr<const DecodedImage> TestPicture() {
    // Built afresh on every call and returned as pointer to const, so the pane can share the
    // pixels but not change them.
    auto image = std::make_shared<DecodedImage>();
    image->width = 160;
    image->height = 100;
    image->pixels.resize(160 * 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) {
            uint32_t c = x < 80 ? (y < 50 ? 0xFFD03030u : 0xFF3060D0u) : (y < 50 ? 0xFF30A040u : 0xFFE0C020u);
            // The band runs from the top left to the bottom right, because y * 8 / 5 stretches the
            // 100 rows over the 160 columns. Row 50 gives 80, so columns 75 to 85 are dark there.
            if (std::abs(x - y * 8 / 5) < 6) c = 0xFF202020u;
            image->pixels[static_cast<size_t>(y) * 160 + x] = c;
        }
    return image;
}

}  // namespace

bool OpenPictureByScript(int32_t command) {
    if (command == 40101) {
        // Static because the window gets their address and is still up after this function
        // returns. A later 40101 reuses the same object, so the type is set again each time.
        static ImagePasteSettings settings;
        settings.initialType = qnxfer::kTypePNG;
        auto* window = new CImagePasteWindow(&settings);
        // A nonzero result means the dialog did not open, and the window is disposed of here. The
        // answer is still true: it says the number is known, not that a window appeared.
        if (window->OpenDialog() != 0) window->Dispose();
        return true;
    }
    if (command == 40102) {
        auto* wind = new CWind();
        RECT rect{120, 90, 520, 440};
        if (wind->Create(0x400 | 377, &rect, nullptr, 0, 0, nullptr, nullptr) != 0) {
            wind->Dispose();
            return true;
        }
        Str255 title;
        StringToPStr("Picture", title);
        wind->SetTitle(title);
        RECT content{};
        wind->GetLocalClientRect(&content);
        auto* pane = new CPictureEditPane();
        if (pane->CreateIn(wind, content) != 0) {
            // A pane whose creation failed is deleted by hand, before the window it was meant for
            // goes.
            delete pane;
            wind->Dispose();
            return true;
        }
        pane->SetSharedImage(TestPicture());
        pane->SetZoom(2.0f);
        wind->Show();
        pane->Focus();
        return true;
    }
    return false;
}

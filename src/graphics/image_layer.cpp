// The drawing layer's image hooks over the image cache, the colour icons and the PICT renderer.
#include "graphics/image_layer.h"

#include <memory>
#include <vector>

#include "graphics/codecs/mac_icons.h"
#include "graphics/codecs/pict.h"
#include "graphics/color_icons.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/icon_resources.h"
#include "graphics/drawing/theme_state.h"
#include "graphics/image_cache.h"
#include "graphics/window_icons.h"
#include "windows/wind.h"

namespace {

// Owned here. It is null exactly when no background picture is set, and TileBackground then draws
// nothing.
std::unique_ptr<CDeviceImage> gBackground;

// The range check comes before the cast to 16 bits, which would otherwise turn a large id into
// another one. An empty rectangle passes no wanted size to the cache.
bool DrawImage(const RECT& rect, int id, int mode) {
    if (id <= 0 || id > 32767) return false;
    const RECT size{0, 0, rect.right - rect.left, rect.bottom - rect.top};
    CDeviceImage* image = GetImageById(int16_t(id), size.right > 0 && size.bottom > 0 ? &size : nullptr, nullptr);
    if (!image) return false;
    image->Draw(rect, &rect, mode);
    // Pairs with GetImageById, so it has to come after the draw.
    ReleaseCachedImage(&image);
    return true;
}

bool ImageBounds(int id, RECT* out) {
    if (id <= 0 || id > 32767) return false;
    return GetImageNaturalBounds(out, std::string(), int16_t(id)) == 1;
}

bool DrawColorIcon(const RECT& rect, int id, int flags) {
    std::vector<uint8_t> data;
    if (id <= 0 || id > 32767 || !GetColorIconResource(int16_t(id), &data)) return false;
    return DrawColorIconRecord(rect, data.data(), data.size(), GetCurrentDrawingContext(), flags) == 1;
}

// Reads the size from the parsed layout without drawing. `out` may be null when the caller just
// asks whether the icon exists and parses.
bool ColorIconSize(int id, RECT* out) {
    std::vector<uint8_t> data;
    qnimg::ColorIconLayout layout;
    if (id <= 0 || id > 32767 || !GetColorIconResource(int16_t(id), &data) ||
        qnimg::ParseColorIcon(data.data(), data.size(), &layout) != 0)
        return false;
    if (out) *out = RECT{0, 0, layout.width, layout.height};
    return true;
}

bool DrawPicture(const char* name, const RECT& rect, int id, int flags) {
    HDC dc = GetCurrentDrawingContext();
    if (!dc) return false;
    // The setter hands back the source it replaces, so the current one is read by putting in an
    // empty one and restoring it at once.
    ImageResourceSource source = SetImageResourceSource(ImageResourceSource{});
    SetImageResourceSource(source);
    std::vector<uint8_t> data;
    const FourCC pict = MakeFourCC("PICT");
    // The name is tried first; the id serves when there is no name or the name finds nothing.
    const bool found = (name && *name && source.byName && source.byName(pict, name, &data)) ||
                       (id > 0 && id <= 32767 && source.byId && source.byId(pict, int16_t(id), &data));
    if (!found || data.size() < 12) return false;
    size_t base = 0;
    // A picture begins with a 2-byte size and an 8-byte frame, so its version opcode stands at
    // byte 10 as 0x11 or 0x00 0x11. If neither is there, the 512-byte header of a PICT file is
    // skipped, provided at least the 12 bytes checked above remain after it.
    if (data[10] != 0x11 && !(data[10] == 0 && data[11] == 0x11) && data.size() > 524) base = 512;
    RECT clip{};
    if (GetClipBox(dc, &clip) == ERROR) clip = rect;
    // a white background of the picture takes the button face when the caller asks for it
    qnimg::DrawPICT(dc, data.data() + base, data.size() - base, rect, clip, (flags & 0x200) != 0);
    return true;
}

// The tile origin moves by the offsets, so the pattern shifts with them while `rect` limits what
// is painted.
void TileBackground(const RECT& rect, int dx, int dy) {
    if (!gBackground) return;
    RECT origin = gBackground->GetBounds();
    origin.left += dx, origin.right += dx, origin.top += dy, origin.bottom += dy;
    gBackground->DrawTiled(rect, origin);
}

}  // namespace

void InstallImageLayer() {
    ImageLayerHooks hooks;
    hooks.drawImage = &DrawImage;
    hooks.imageBounds = &ImageBounds;
    hooks.drawColorIcon = &DrawColorIcon;
    hooks.colorIconSize = &ColorIconSize;
    hooks.drawPicture = &DrawPicture;
    SetImageLayerHooks(hooks);
    SetWindowIconMaker(&MakeWindowIcon);
    SetImageCacheLimits(-1, -1);
}

// Takes ownership and deletes the previous picture. The hook is removed along with the picture.
void SetBackgroundImage(CDeviceImage* image) {
    gBackground.reset(image);
    SetBackgroundPicture(image ? &TileBackground : nullptr);
}

CDeviceImage* GetBackgroundImage() { return gBackground.get(); }

// Pictures by id for tests that draw icons: the image layer (the image cache behind the drawing
// layer's hooks) over the test's own 'PNGi' pictures, for the life of a scope.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/drawing/icon_resources.h"
#include "graphics/image_cache.h"
#include "graphics/image_layer.h"

namespace qntest {

// The bytes of the test's 'PNGi' picture of the id; false when there is none.
using PngSource = bool (*)(int16_t id, std::vector<uint8_t>* out);

class TestImages {
public:
    explicit TestImages(PngSource source) {
        Source() = source;
        previousHooks_ = GetImageLayerHooks();
        InstallImageLayer();
        FreeImageCache();
        previousSource_ = SetImageResourceSource(ImageResourceSource{&ById, nullptr});
    }
    ~TestImages() {
        FreeImageCache();
        SetImageResourceSource(previousSource_);
        SetImageLayerHooks(previousHooks_);
        Source() = nullptr;
    }
    TestImages(const TestImages&) = delete;
    TestImages& operator=(const TestImages&) = delete;

private:
    static PngSource& Source() {
        static PngSource source = nullptr;
        return source;
    }
    static bool ById(FourCC type, int16_t id, std::vector<uint8_t>* out) {
        return type == MakeFourCC("PNGi") && Source() && Source()(id, out);
    }
    ImageLayerHooks previousHooks_;
    ImageResourceSource previousSource_;
};

}  // namespace qntest

// Test programs of the layers below the image layer draw icons and pictures by id as the program
// does: through the image cache, installed once before their tests run.
#include <gtest/gtest.h>

#include "graphics/image_layer.h"

namespace {

class ImageLayerEnvironment : public ::testing::Environment {
public:
    void SetUp() override { InstallImageLayer(); }
};

[[maybe_unused]] ::testing::Environment* const gImageLayer =
    ::testing::AddGlobalTestEnvironment(new ImageLayerEnvironment);

}  // namespace

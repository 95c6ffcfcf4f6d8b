// The picture field's commands answered through the real dialogs: 160 loads the typed file,
// 6 writes the picture's bytes to the typed name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fields/blob_field.h"
#include "files/zwfile.h"
#include "graphics/image_codecs.h"
#include "platform/ui/file_dialog.h"
#include "support/test_support.h"
#include "windows/windows_setup.h"
#include "windows_fixture.h"

namespace {

std::vector<uint8_t> Png(int width, int height) {
    DecodedImage image;
    image.width = width;
    image.height = height;
    // The cast comes first so that the product is worked out in size_t, not in int.
    image.pixels.assign(static_cast<size_t>(width) * height, 0xFF108040u);
    std::vector<uint8_t> png;
    // EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(EncodeImage(image, kCodecPng, 50, &png), 0);
    return png;
}

class FileDialogCallers : public qnwtest::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        InstallWindowLayerHooks();
        InstallImageCodecs();
        qnui::ClearFileDialogAnswers();
    }
    void TearDown() override {
        // Drops unused answers and empties the global hooks before the base class takes its own
        // setup down.
        qnui::ClearFileDialogAnswers();
        SetImageOps(ImageOps{});
        SetFileDialogHooks(FileDialogHooks{});
        WindowsTest::TearDown();
    }
    qntest::TempDir dir_;
};

TEST_F(FileDialogCallers, PictureFieldLoadsTheTypedFileAndSavesToTheTypedName) {
    const std::vector<uint8_t> png = Png(30, 20);
    qntest::WriteFileBytes(dir_.file("in.png"), std::string(png.begin(), png.end()));
    CBlobField f;
    f.Init(kBoxEditable, 1, RECT{0, 0, 100, 100});
    f.UpdateAbsoluteRects();
    // The answer is queued before the command, since DoCommand does not return until the dialog is
    // over.
    qnui::AnswerNextFileDialog(dir_.file("in.png"));
    EXPECT_EQ(f.DoCommand(kCmdInsertPicture), 1);
    ASSERT_EQ(f.Codec(), kCodecPng);
    EXPECT_EQ(f.Picture().width, 30);
    // a name that does not exist is refused by the open dialog, which then has nobody to answer
    CBlobField other;
    other.Init(kBoxEditable, 2, RECT{0, 0, 100, 100});
    qnui::AnswerNextFileDialog(dir_.file("nothing.png"));
    other.DoCommand(kCmdInsertPicture);
    // The refused name leaves the field without a picture.
    EXPECT_EQ(other.Codec(), kCodecNone);
    qnui::AnswerNextFileDialog(dir_.file("out.png"));
    EXPECT_EQ(f.DoCommand(kCmdSavePicture), 1);
    // The output equals the input byte for byte, so saving writes the loaded bytes and does not
    // encode the picture anew.
    EXPECT_EQ(qntest::ReadFileBytes(dir_.file("out.png")), std::string(png.begin(), png.end()));
    // All three queued answers were used up, the refused one included.
    EXPECT_EQ(qnui::PendingFileDialogAnswers(), 0u);
}

}  // namespace

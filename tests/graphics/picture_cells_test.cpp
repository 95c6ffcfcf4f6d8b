// Table panes' picture cells: image data fitted and centred in its cell, decoded once and kept,
// damaged data drawn as nothing, and variable row heights from the picture's proportions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas.h"
#include "fields/picture_cells.h"
#include "fields/zwt_pane.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/image_codecs.h"
#include "platform/ui/screen.h"
#include "runtime/objects/typed_value.h"
#include "windows/view.h"

namespace {

// Draws a table pane's picture cells on an offscreen canvas and checks where each picture lands,
// how high its row becomes and how often its bytes are decoded. The fixture starts the window
// system, installs the codecs and fills a one-column source; the tests that draw or measure then
// call Make to attach the pane to it. The decode count runs on between tests, so each check
// compares it with a value read beforehand.
std::vector<uint8_t> Encoded(int w, int h, int codec, uint32_t colour) {
    DecodedImage image;
    image.width = w;
    image.height = h;
    image.pixels.assign(size_t(w) * h, 0xFF000000u | colour);
    std::vector<uint8_t> out;
    EXPECT_EQ(EncodeImage(image, codec, 90, &out), 0);
    return out;
}

// One column of cells holding image data as references.
class PictureSource : public CDataSource {
public:
    std::vector<std::vector<uint8_t>> cells;
    int32_t GetRowCount() override { return int32_t(cells.size()); }
    int32_t GetColumnCount() override { return 1; }
    // Hands out a pointer into the row's own vector, so the value is usable only until that cell
    // is replaced. The row is checked before the column, so when both are wrong the answer is -3.
    int32_t GetCell(int32_t row, int32_t column, CTypedValue* value) override {
        if (row < 0 || row >= GetRowCount()) return -3;
        if (column != 0) return -1;
        value->SetReference(cells[size_t(row)].data(), int32_t(cells[size_t(row)].size()));
        return 0;
    }
};

class PictureCells : public ::testing::Test {
protected:
    // The codecs must be installed before the cells are filled, because Encoded goes through
    // EncodeImage. The third cell opens like a PNG but holds no picture.
    void SetUp() override {
        ShutdownWindowSystem();
        InitWindowSystem(800, 600, true);
        StartDrawingWithDefaults();
        InstallImageCodecs();
        source.cells = {Encoded(32, 16, kCodecPng, 0xFF0000), Encoded(20, 40, kCodecJpeg, 0x0000FF),
                        {0x89, 'P', 'N', 'G', 1, 2, 3}};
        const RECT frame{0, 0, 600, 500};
        ASSERT_EQ(parent.Create(&frame, 1, 0, nullptr, nullptr, false), 0);
    }
    void TearDown() override {
        SetImageOps(ImageOps{});
        ShutdownWindowSystem();
    }
    void Make(int32_t attrs) {
        ASSERT_EQ(pane.CreateWithDataSource(RECT{0, 0, 400, 300}, &parent, nullptr, &source, attrs), 0);
        // The column has to exist before GetColumn(0) can be given the picture format.
        pane.SetColumnCount(1);
        pane.SyncWithSource();
        pane.GetColumn(0)->format_ = kColumnPicture;
    }
    PictureSource source;
    CWin parent;
    CZwtPane pane;
};

TEST_F(PictureCells, PicturesAreFittedAndCentredAndDecodedOnce) {
    Make(kTableColumnTitles);
    struct Case {
        int32_t row;
        RECT painted;  // in a 100 x 60 cell
    };
    // The smaller ratio sets the scale: for row 0 that is 100 / 32 = 3.125 against 60 / 16 = 3.75,
    // and the 10 pixels left over in height are split 5 and 5. An inverted rectangle is what
    // Painted answers for an untouched canvas.
    const Case cases[] = {
        {0, RECT{0, 5, 100, 55}},   // 32 x 16 scaled to 100 x 50
        {1, RECT{35, 0, 65, 60}},   // 20 x 40 scaled to 30 x 60
        {2, RECT{100, 60, 0, 0}},   // damaged: nothing
    };
    const int64_t before = PictureCellDecodeCount();
    // Three decodes for three cells means that the damaged one is remembered as well and not tried
    // again.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            imgtest::Canvas canvas(100, 60, 0xFFFFFF, true);
            pane.DrawCell(c.row, 0, RECT{0, 0, 100, 60}, false, c.row, 0, false);
            const RECT p = canvas.Painted(0xFFFFFF);
            EXPECT_NEAR(p.left, c.painted.left, 1) << c.row;
            EXPECT_NEAR(p.top, c.painted.top, 1) << c.row;
            EXPECT_NEAR(p.right, c.painted.right, 1) << c.row;
            EXPECT_NEAR(p.bottom, c.painted.bottom, 1) << c.row;
        }
        // the second repaint decodes nothing
        EXPECT_EQ(PictureCellDecodeCount() - before, 3) << "pass " << pass;
    }
    // new bytes in a cell are decoded again
    source.cells[0] = Encoded(10, 10, kCodecPng, 0x00FF00);
    imgtest::Canvas canvas(100, 60, 0xFFFFFF, true);
    // The 10 x 10 picture fills 60 x 60 from x = 20 to 80, so (50, 30) is its middle.
    pane.DrawCell(0, 0, RECT{0, 0, 100, 60}, false, 0, 0, false);
    EXPECT_EQ(PictureCellDecodeCount() - before, 4);
    EXPECT_EQ(canvas.rgb(50, 30), 0x00FF00u);
}

TEST_F(PictureCells, VariableRowsTakeThePictureHeightScaledToTheWidth) {
    Make(kTableColumnTitles | kTableVariableHeights);
    EXPECT_EQ(pane.MeasureCellHeight(101, 0, 0), 51);   // 16 x 101 / 32 = 50.5, to the nearest pixel
    // 40 x 30 / 20 = 60. The damaged cell below has no proportions to use and falls back to the
    // pane's ordinary row height.
    EXPECT_EQ(pane.MeasureCellHeight(30, 1, 0), 60);
    EXPECT_EQ(pane.MeasureCellHeight(30, 2, 0), pane.xRowHeight_);
}

TEST_F(PictureCells, TheCacheKeepsAtMost256CellsAndEmptiesForANewSource) {
    CPictureCellCache cache;
    const std::vector<uint8_t> png = Encoded(4, 4, kCodecPng, 0x123456);
    const int64_t before = PictureCellDecodeCount();
    // Entries go by cell and not by content: the same bytes in 300 rows cost 300 decodes, and the
    // 44 oldest rows are dropped.
    for (int32_t row = 0; row < 300; ++row) cache.Get(&source, row, 0, png.data(), png.size());
    EXPECT_EQ(cache.Size(), 256u);
    EXPECT_EQ(PictureCellDecodeCount() - before, 300);
    cache.Get(&source, 299, 0, png.data(), png.size());  // kept
    EXPECT_EQ(PictureCellDecodeCount() - before, 300);
    cache.Get(&source, 0, 0, png.data(), png.size());  // pushed out long ago
    EXPECT_EQ(PictureCellDecodeCount() - before, 301);
    PictureSource other;
    EXPECT_FALSE(cache.Get(&other, 1, 0, png.data(), png.size()).empty());
    EXPECT_EQ(cache.Size(), 1u);
}

}  // namespace

// qn-script's picture viewers and picture cells, over pictures drawn here.
#include "script_viewers.h"

#include <memory>
#include <string>
#include <vector>

#include "fields/blob_field.h"
#include "fields/zwt_column.h"
#include "fields/zwt_pane.h"
#include "graphics/image_codecs.h"
#include "graphics/image_viewer.h"
#include "graphics/picture.h"
#include "runtime/objects/typed_value.h"
#include "runtime/pstring.h"
#include "windows/form.h"
#include "windows/form_wind.h"
#include "windows/wind.h"

namespace {

// Bands of colour from left to right, a darker lower half and a ring, so that scaling, cropping
// and scrolling are easy to see.
DecodedImage DrawnPicture(int width, int height) {
    DecodedImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * size_t(height));
    const uint32_t bands[] = {0xD03030u, 0xE0A020u, 0x30A040u, 0x3060D0u, 0x8040B0u};
    // The ring's outer radius is a third of the shorter side: 200 x 120 gives 40.
    const int cx = width / 2, cy = height / 2, r = (width < height ? width : height) / 3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Since x stays below width, the index stays within 0 to 4. At width 200 each band is
            // 40 pixels wide: x = 39 gives 0, x = 40 gives 1 and x = 199 gives 4.
            uint32_t c = bands[size_t(x) * 5 / size_t(width)];
            // The shift halves all three channels at once, 0xD03030 becoming 0x681818. The mask
            // clears each channel's top bit, where the low bit of the channel above it would land.
            if (y >= height / 2) c = (c >> 1) & 0x7F7F7Fu;
            const int dx = x - cx, dy = y - cy, d = dx * dx + dy * dy;
            // Squared distances are compared, so no root is needed. With r = 40 the ring covers
            // distances 36 to 40, that is d from 1296 to 1600.
            if (d <= r * r && d >= (r - 4) * (r - 4)) c = 0xF8F8F8u;
            image.pixels[size_t(y) * size_t(width) + size_t(x)] = 0xFF000000u | c;
        }
    return image;
}

// The drawn picture with its right half at half strength and the ring clear (premultiplied, as
// decoded pictures are): what lies beneath must show through, not black.
DecodedImage TranslucentPicture(int width, int height) {
    DecodedImage image = DrawnPicture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t& p = image.pixels[size_t(y) * size_t(width) + size_t(x)];
            // The ring is found by its exact colour, which no band has, bright or darkened. It is
            // tested before the half, so it is clear on both sides, and a clear premultiplied
            // pixel has zero colour as well as zero alpha.
            if ((p & 0xFFFFFFu) == 0xF8F8F8u) p = 0;
            else if (x >= width / 2)
                p = 0x80000000u | ((((p >> 16) & 0xFF) * 128 / 255) << 16) | ((((p >> 8) & 0xFF) * 128 / 255) << 8) |
                    ((p & 0xFF) * 128 / 255);
        }
    return image;
}

std::vector<uint8_t> Encoded(const DecodedImage& image, int codec) {
    std::vector<uint8_t> out;
    // A failed encoding gives an empty vector, never partial bytes; the viewer and the form test
    // for that.
    if (EncodeImage(image, codec, 90, &out) != 0) out.clear();
    return out;
}

void SetTitle(CWind* wind, const char* title) {
    Str255 text;
    StringToPStr(title, text);
    wind->SetTitle(text);
}

// A framed window made as the viewers make theirs (window resource 101) with a content of
// width x height, titled.
CWind* NewFramedWindow(int width, int height, const char* title) {
    auto* wind = new CWind();
    RECT r{0, 0, width, height};
    // On failure the window is disposed here and the caller gets null. On success it is returned
    // without being shown, so that the caller can fill it first.
    if (wind->CreateFromWindResource(&r, 101, nullptr) != 0) {
        wind->Dispose();
        return nullptr;
    }
    SetTitle(wind, title);
    return wind;
}

void OpenPictureViewer() {
    const std::vector<uint8_t> png = Encoded(DrawnPicture(200, 120), kCodecPng);
    auto* picture = new CPicture();
    // The tests run in order: the viewer is asked for only once the picture has taken its data.
    // Until the pane takes the picture over, every early return has to delete it.
    if (png.empty() || picture->SetDataFromBytes(png.data(), uint32_t(png.size()), 0, "Bands.png") != 0 ||
        picture->ShowViewer() != 0) {
        delete picture;
        return;
    }
    // the viewer's pane keeps the picture from now on and deletes it when the window closes
    auto* pane = dynamic_cast<CPictureViewPane*>(picture->GetViewer()->FirstPane());
    if (!pane) {
        delete picture;  // closes the viewer
        return;
    }
    pane->TakePicture(picture);
}

void OpenImageViewerPane() {
    CWind* wind = NewFramedWindow(320, 220, "Image");
    if (!wind) return;
    RECT content{};
    wind->GetLocalClientRect(&content);
    auto* pane = new CImageViewerPane();
    if (pane->CreateIn(wind, content) != 0) {
        delete pane;
        wind->Dispose();
        return;
    }
    // The picture, 480 x 320, is larger than the 320 x 220 content, so it cannot fit at full size.
    pane->SetImage(ImageFromDecoded(DrawnPicture(480, 320)), true);
    wind->Show();
}

void OpenPictureFieldForm(bool translucent) {
    auto* wind = new CFormWind();
    if (wind->Open(9294) != 0 || !wind->GetForm()) {
        wind->Dispose();
        return;
    }
    auto* field = dynamic_cast<CBlobField*>(wind->GetForm()->FindBox(1001));
    // The translucent picture has to be a PNG, as JPEG carries no alpha. Despite its name, `jpeg`
    // holds whichever encoding was chosen.
    const std::vector<uint8_t> jpeg = translucent ? Encoded(TranslucentPicture(260, 180), kCodecPng)
                                                  : Encoded(DrawnPicture(260, 180), kCodecJpeg);
    if (!field || jpeg.empty()) return;
    // The field gets one block, the encoded header followed directly by the picture's bytes. The
    // type and size in the header must match those bytes, so change them together with the codec
    // above.
    BlobHeader header;
    header.type = translucent ? MakeFourCC('P', 'N', 'G', 'f') : MakeFourCC('J', 'P', 'E', 'G');
    header.name = translucent ? "Bands.png" : "Bands.jpg";
    header.dataSize = uint32_t(jpeg.size());
    std::vector<uint8_t> blob = EncodeBlobHeader(header);
    blob.insert(blob.end(), jpeg.begin(), jpeg.end());
    if (field->SetPictureData(blob.data(), int32_t(blob.size())) > 0) field->MakeThumbnail();
}

// Names in the first column, pictures (as references to their bytes) in the second.
class PictureCellSource : public CDataSource {
public:
    // Both lists are indexed by row, but the row count comes from `names` alone, so `pictures`
    // needs an entry for each name.
    std::vector<std::string> names;
    std::vector<std::vector<uint8_t>> pictures;
    int32_t GetRowCount() override { return int32_t(names.size()); }
    int32_t GetColumnCount() override { return 2; }
    int32_t GetCell(int32_t row, int32_t column, CTypedValue* value) override {
        // The row is checked before either list is indexed. A bad row gives -3, a column other
        // than 0 or 1 gives -1, and a filled cell gives 0.
        if (row < 0 || row >= GetRowCount()) return -3;
        if (column == 0) {
            value->SetTextPointer(names[size_t(row)].data(), int32_t(names[size_t(row)].size()));
            return 0;
        }
        if (column != 1) return -1;
        const std::vector<uint8_t>& bytes = pictures[size_t(row)];
        value->SetReference(bytes.data(), int32_t(bytes.size()));
        return 0;
    }
};

// The table's rows, alive as long as the program (the window may outlive any other owner).
PictureCellSource& CellSource() {
    static PictureCellSource source;
    // The pictures are encoded on the first call only; later calls return the same rows.
    if (source.names.empty()) {
        source.names = {"PNG 32 x 32", "JPEG 120 x 40", "PNG 30 x 60", "damaged"};
        // The last row starts like a PNG but holds no picture, to show what the table does with a
        // cell it cannot decode.
        source.pictures = {Encoded(DrawnPicture(32, 32), kCodecPng), Encoded(DrawnPicture(120, 40), kCodecJpeg),
                           Encoded(DrawnPicture(30, 60), kCodecPng), {0x89, 'P', 'N', 'G', 1, 2, 3, 4}};
    }
    return source;
}

PictureCellSource& TranslucentCellSource() {
    static PictureCellSource source;
    if (source.names.empty()) {
        source.names = {"PNG 60 x 60, half clear", "PNG 30 x 60, half clear"};
        source.pictures = {Encoded(TranslucentPicture(60, 60), kCodecPng),
                           Encoded(TranslucentPicture(30, 60), kCodecPng)};
    }
    return source;
}

void OpenPictureCellTable(PictureCellSource& cells) {
    CWind* wind = NewFramedWindow(300, 260, "Picture cells");
    if (!wind) return;
    RECT content{};
    wind->GetLocalClientRect(&content);
    auto* pane = new CZwtPane();
    // The pane is given the address of `cells`, so a caller must pass a source that outlives the
    // window, as the two static ones do.
    if (pane->CreateWithDataSource(content, wind, nullptr, &cells,
                                   kTableHLines | kTableVLines | kTableColumnTitles | kTableVariableHeights) != 0) {
        delete pane;
        wind->Dispose();
        return;
    }
    pane->SetColumnCount(2);
    const char* titles[] = {"Name", "Picture"};
    // The widths add up to 296 of the 300 pixels asked for. The 120 pixel wide JPEG is twice as
    // wide as its column.
    const int32_t widths[] = {236, 60};
    for (int32_t c = 0; c < 2; ++c) {
        CZwtColumn* column = pane->GetColumn(c);
        if (!column) continue;
        column->dataSourceColumn_ = c;
        column->width_ = widths[c];
        Str255 title;
        StringToPStr(titles[c], title);
        column->SetTitle(title);
    }
    pane->GetColumn(1)->format_ = kColumnPicture;
    pane->SyncWithSource();
    wind->Show();
}

}  // namespace

// True means the command is one of these, even when its window could not be opened, so
// OpenReportByCommand does not pass it on to the report windows.
bool OpenViewerByScript(int32_t command) {
    switch (command) {
        case 40160: OpenPictureViewer(); return true;
        case 40161: OpenImageViewerPane(); return true;
        case 40162: OpenPictureFieldForm(false); return true;
        case 40163: OpenPictureCellTable(CellSource()); return true;
        case 40164: OpenPictureFieldForm(true); return true;
        case 40165: OpenPictureCellTable(TranslucentCellSource()); return true;
        default: return false;
    }
}

// The clipboard object over the in-process clipboard: the type tables, the probe order, text
// code pages, pictures converted between formats, and our own offer read back without addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graphics/image_dispatch.h"
#include "graphics/system_data_objects.h"
#include "graphics/transfer_data.h"
#include "image_test_support.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/screen.h"
#include "windows/application.h"
#include "windows_fixture.h"

namespace {

using namespace qnxfer;

// What another program offers: fixed bytes per target.
class FakeOffer : public qnui::ClipboardOffer {
public:
    explicit FakeOffer(std::vector<std::pair<std::string, std::string>> data) : data_(std::move(data)) {}
    // Targets come out in the order the pairs were given, so a test can offer formats in one order
    // and check that the reported types follow another.
    std::vector<std::string> Targets() override {
        std::vector<std::string> out;
        for (const auto& d : data_) out.push_back(d.first);
        return out;
    }
    // The first pair with this name wins. An unknown target returns false and leaves the caller's
    // bytes untouched.
    bool Render(const std::string& target, std::string* bytes) override {
        for (const auto& d : data_)
            if (d.first == target) {
                *bytes = d.second;
                return true;
            }
        return false;
    }

private:
    std::vector<std::pair<std::string, std::string>> data_;
};

// A 24-bit BMP file of w x h pixels whose colours follow the position.
std::string BmpFile(int w, int h) {
    // BMP rows are padded to a multiple of four bytes: 3 pixels need 9 bytes and take 12, 5 need
    // 15 and take 16, and 4 fill 12 exactly.
    const int row = (w * 3 + 3) & ~3;
    // The 54 bytes are the 14-byte file header and the 40-byte info header. A 3 x 2 picture is 54
    // + 12 * 2 = 78 bytes long.
    const uint32_t size = 54 + static_cast<uint32_t>(row * h);
    std::string b(size, '\0');
    // Writes the low byte first, as BMP requires, whatever the byte order of the machine.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    // Planes and bit depth are 16-bit fields. Setting the low byte is enough because the string
    // starts out all zero.
    b[26] = 1;
    b[28] = 24;
    put32(34, static_cast<uint32_t>(row * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // For x = 2, y = 1 in the 3 x 2 file this is 54 + 12 + 6 = 72. The bytes there are 80,
            // 50 and 180, in the file's order of blue, green, red.
            const size_t at = 54 + static_cast<size_t>(y * row + x * 3);
            b[at] = static_cast<char>(x * 40);
            b[at + 1] = static_cast<char>(y * 50);
            b[at + 2] = static_cast<char>(200 - x * 10);
        }
    return b;
}

// A failed decode gives an empty picture, so two failures would compare equal. A caller comparing
// samples should first check ok() on one side.
imgtest::Pnm Pixels(const std::string& bytes, int32_t format) {
    CDIBitmap bitmap;
    if (qnimg::DecodeImage(bytes.data(), bytes.size(), format, &bitmap) != 0) return {};
    return imgtest::ToRgb(bitmap);
}

// Takes over the item and deletes it. A null item and a failed GetData both give an empty string,
// so a test expecting real bytes fails on either.
std::string DataOf(CHandleDataItem* item, int32_t type) {
    std::string out;
    if (!item) return out;
    MemHandle h = AllocHandle(0);
    if (item->GetData(0, h, type) == 0) {
        auto bytes = imgtest::TakeBytes(h);
        out.assign(bytes.begin(), bytes.end());
    } else {
        // Only the failure path frees the handle here; on success it has been passed to TakeBytes.
        FreeHandle(&h);
    }
    delete item;
    return out;
}

std::vector<int32_t> Types() {
    int32_t types[16] = {};
    // Goes in as the room in the array and comes back as the number of types written.
    int32_t count = 16;
    // No expected list contains -1, so a failed call cannot pass for a valid answer.
    if (GetTransferData()->GetClipboardTypes(&count, types) != 0) return {-1};
    return std::vector<int32_t>(types, types + count);
}

class TransferData : public ::testing::Test {
protected:
    // The offer outlives a single test, so it is cleared on both sides: what an earlier test left
    // must not show up here, nor this test's offer later.
    void SetUp() override {
        ShutdownWindowSystem();
        qnui::SetClipboardOffer(nullptr);
    }
    void TearDown() override { qnui::SetClipboardOffer(nullptr); }
    static void Offer(std::vector<std::pair<std::string, std::string>> data) {
        qnui::SetClipboardOffer(std::make_shared<FakeOffer>(std::move(data)));
    }
};

TEST(ClipboardFormats, PrivateFormatsNameTheirDataType) {
    EXPECT_EQ(RegisterPrivateFormat(17), "Quillane Data Format:17");
    EXPECT_EQ(PrivateFormatDataType(RegisterPrivateFormat(17)), 17);
    EXPECT_EQ(PrivateFormatDataType("UTF8_STRING"), 0);
    EXPECT_EQ(PrivateFormatDataType("Rich Text Format"), 0);
    // The prefix alone, without a colon and number, names no type.
    EXPECT_EQ(PrivateFormatDataType("Quillane Data Format"), 0);
}

TEST(ClipboardFormats, DataTypesAndTargetsBothWays) {
    // The way back is not always the way there: 39, 40 and 41 share UTF8_STRING with 6, and that
    // target reads back as 6. Hence the separate column.
    const struct {
        int32_t type;
        const char* target;
        int32_t back;
    } cases[] = {
        {6, "UTF8_STRING", 6},  {39, "UTF8_STRING", 6}, {40, "UTF8_STRING", 6},   {41, "UTF8_STRING", 6},
        {5, "STRING", 5},       {24, "image/png", 24},  {28, "image/jpeg", 28},   {23, "image/gif", 23},
        {10, "image/bmp", 10},  {27, "text/html", 27},  {15, "text/uri-list", 15},
        {12, "Quillane Data Format:12", 12}, {13, "Quillane Data Format:13", 13}, {33, "Quillane Data Format:33", 33},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DataTypeToClipboardTarget(c.type), c.target) << c.type;
        EXPECT_EQ(ClipboardTargetToDataType(c.target), c.back) << c.target;
    }
    // This spelling is accepted when reading, though none of the types above is written out under
    // it.
    EXPECT_EQ(ClipboardTargetToDataType("text/plain;charset=utf-8"), 6);
    EXPECT_EQ(ClipboardTargetToDataType("application/x-other"), 0);
    EXPECT_EQ(IsEmbeddedMode(), 0);
}

TEST_F(TransferData, TextInBothEncodingsReportsSixThenFive) {
    // STRING is offered first but 5 is reported second, so the order comes from the probe and not
    // from the offer. TIMESTAMP adds no type.
    Offer({{"STRING", "a"}, {"UTF8_STRING", "a"}, {"TIMESTAMP", ""}});
    EXPECT_EQ(Types(), (std::vector<int32_t>{6, 5}));
}

TEST_F(TransferData, Latin1StringReadsAsLongerUtf8) {
    // The byte E9 is an accented e in Latin-1 and becomes the two bytes C3 A9 in UTF-8, so four
    // bytes go in and five come out.
    Offer({{"STRING", "caf\xE9"}});
    EXPECT_EQ(GetTransferData()->HasClipboardData(6, false), 0);
    EXPECT_EQ(GetTransferData()->HasClipboardData(5, false), 1);
    EXPECT_EQ(DataOf(GetTransferData()->GetClipboardData(5), 5), "caf\xC3\xA9");
    // text ends at its first zero byte
    Offer({{"UTF8_STRING", std::string("z\xC3\xB6\0junk", 7)}});
    // The explicit length of 7 keeps the zero byte inside the offered string, followed by "jun".
    // Only the three bytes before the zero may come back.
    EXPECT_EQ(DataOf(GetTransferData()->GetClipboardData(6), 6), "z\xC3\xB6");
}

TEST_F(TransferData, OnePictureReportsTheFivePictureTypesOnce) {
    // The PNG bytes are no real picture, which does not matter here: the test asks for types and
    // never fetches the data.
    Offer({{"image/bmp", BmpFile(3, 2)}, {"image/png", "x"}, {"UTF8_STRING", "t"}});
    EXPECT_EQ(Types(), (std::vector<int32_t>{24, 28, 23, 10, 7, 6}));
    // a short array stops the walk
    int32_t types[3] = {};
    int32_t count = 3;
    ASSERT_EQ(GetTransferData()->GetClipboardTypes(&count, types), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(types[2], 23);
}

TEST_F(TransferData, WantedPictureTypesAreConvertedFromTheFirstOffered) {
    const std::string bmp = BmpFile(5, 4);
    Offer({{"image/bmp", bmp}});
    // With false only a type available as it stands counts; with true one that can be converted
    // from the offer counts as well.
    EXPECT_EQ(GetTransferData()->HasClipboardData(24, false), 0);
    EXPECT_EQ(GetTransferData()->HasClipboardData(24, true), 1);
    const std::string png = DataOf(GetTransferData()->GetClipboardData(24), 24);
    ASSERT_GT(png.size(), 8u);
    // A PNG file starts with an eight-byte signature whose first byte is not a letter, so the name
    // sits at offset 1.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    const imgtest::Pnm want = Pixels(bmp, qnimg::kFormatBMP), got = Pixels(png, qnimg::kFormatPNG);
    ASSERT_TRUE(want.ok());
    // Samples are compared and not file bytes, since the two formats store the same pixels
    // differently.
    EXPECT_EQ(got.samples, want.samples);
    // from PNG too, not only from BMP
    Offer({{"image/png", png}});
    const std::string back = DataOf(GetTransferData()->GetClipboardData(10), 10);
    ASSERT_GT(back.size(), 2u);
    EXPECT_EQ(back.substr(0, 2), "BM");
    EXPECT_EQ(Pixels(back, qnimg::kFormatBMP).samples, want.samples);
    // text is never a picture
    Offer({{"UTF8_STRING", "no"}});
    EXPECT_EQ(GetTransferData()->GetClipboardData(24), nullptr);
    EXPECT_EQ(GetTransferData()->HasClipboardData(24, true), 0);
}

TEST_F(TransferData, OurOwnItemIsReadDirectlyAndOffersNoAddress) {
    CDragItem* item = MakeClipboardTextItem("one\rtwo");
    ASSERT_EQ(GetTransferData()->PutOnClipboard(item), 0);
    // The call takes the pointer by reference and clears it on success, so the caller no longer
    // has an item to delete.
    EXPECT_EQ(item, nullptr);
    auto held = qnui::HeldClipboardOffer();
    ASSERT_NE(held, nullptr);
    for (const std::string& t : held->Targets()) {
        EXPECT_EQ(t.find("Descriptor"), std::string::npos) << t;
        EXPECT_EQ(t.find("Parcel"), std::string::npos) << t;
    }
    // the framework's own text as it was; other programs get LF line breaks
    EXPECT_EQ(DataOf(GetTransferData()->GetClipboardData(6), 6), "one\rtwo");
    std::string outside;
    ASSERT_TRUE(qnui::ReadClipboard("UTF8_STRING", &outside));
    EXPECT_EQ(outside, "one\ntwo");
    EXPECT_EQ(Types(), (std::vector<int32_t>{6, 5}));
    CDragItem* none = nullptr;
    EXPECT_EQ(GetTransferData()->PutOnClipboard(none), -1);
}

TEST_F(TransferData, ABitmapItemIsOfferedAsPngToo) {
    std::string bmp = BmpFile(4, 3);
    // the item holds the bitmap without its file header; other programs get the file form
    CDragItem* item = MakeClipboardDataItem(10, bmp.substr(14));
    ASSERT_EQ(GetTransferData()->PutOnClipboard(item), 0);
    auto targets = qnui::HeldClipboardOffer()->Targets();
    EXPECT_EQ(targets, (std::vector<std::string>{"image/png", "image/bmp"}));
    std::string file, png;
    ASSERT_TRUE(qnui::ReadClipboard("image/bmp", &file));
    // Equality of every byte means the 14-byte header was rebuilt exactly, including the file
    // size, here 54 + 12 * 3 = 90.
    EXPECT_EQ(file, bmp);
    ASSERT_TRUE(qnui::ReadClipboard("image/png", &png));
    EXPECT_EQ(Pixels(png, qnimg::kFormatPNG).samples, Pixels(bmp, qnimg::kFormatBMP).samples);
}

TEST_F(TransferData, AnOfferAboveTheReadCapIsRefused) {
    Offer({{"UTF8_STRING", std::string(qnui::kClipboardReadCap + 1, 'x')}});
    EXPECT_EQ(GetTransferData()->GetClipboardData(6), nullptr);
}

TEST_F(TransferData, HasDataTypeAsksOnlyTheItemWeOfferOfEveryOneOfItsItems) {
    CTransferData* transfer = GetTransferData();
    EXPECT_EQ(transfer->HasDataType(10), 0);  // nothing offered
    CDragItem* item = MakeClipboardDataItem(10, BmpFile(4, 3).substr(14));
    ASSERT_EQ(transfer->PutOnClipboard(item), 0);
    EXPECT_EQ(transfer->HasDataType(10), 1);
    // the clipboard gives PNG converted from the bitmap, the item itself holds none
    EXPECT_EQ(transfer->HasClipboardData(24, false), 1);
    EXPECT_EQ(transfer->HasDataType(24), 0);
    // a later item of several is compared too
    auto* two = new CTextDragItem();
    // Two entries are added so that indexes 0 and 1 exist. Type 23 is set on the second alone, so
    // finding it proves the search goes past the first.
    two->AddItem(RECT{0, 0, 1, 1});
    two->AddItem(RECT{0, 0, 1, 1});
    two->SetText(0, 6, "text");
    two->SetText(1, 23, "GIF89a");
    // PutOnClipboard changes the pointer it is given, so it needs a variable of the base type; the
    // derived pointer could not bind to it.
    CDragItem* held = two;
    ASSERT_EQ(transfer->PutOnClipboard(held), 0);
    EXPECT_EQ(transfer->HasDataType(23), 1);
    EXPECT_EQ(transfer->HasDataType(6), 1);
    EXPECT_EQ(transfer->HasDataType(10), 0);
    // another program's offer is not ours
    Offer({{"image/gif", "GIF89a"}});
    EXPECT_EQ(transfer->HasDataType(23), 0);
    EXPECT_EQ(transfer->HasClipboardData(23, false), 1);
}

class DataObjectStandIns : public qnwtest::WindowsTest {};

TEST_F(DataObjectStandIns, LoadNothingAndLogNothing) {
    // Taken before the first call, so that lines already in the log do not count.
    const size_t before = LogLines().size();
    EXPECT_EQ(LoadOle(), 0);
    EXPECT_EQ(LoadOle(), 0);
    UnloadOle();
    EXPECT_EQ(LogLines().size(), before);
    EXPECT_EQ(CFormatEnum().Next(), 0);
    char buffer[4];
    EXPECT_EQ(CFileStream().Read(buffer, 4), 0);
    EXPECT_TRUE(CDropSource().QueryContinueDrag());
}

}  // namespace

TEST(ClipboardFormats, LineBreaksLeaveAsOtherProgramsBreakLines) {
    // A CR with a following LF counts as one break and a lone CR as one too. So "\r\r\n\r" is read
    // as CR, CR LF, CR and gives three LFs, not four.
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},           {"plain", "plain"},     {"a\r\nb", "a\nb"},     {"a\rb", "a\nb"},
        {"a\r", "a\n"},     {"\r\r\n\r", "\n\n\n"}, {"a\nb\r\n", "a\nb\n"}, {"x\r\n\r\ny", "x\n\ny"},
    };
    for (const auto& c : cases) EXPECT_EQ(TextForOtherPrograms(c.in), c.out) << c.in;
}

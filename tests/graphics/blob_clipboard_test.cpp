// Picture fields and the clipboard: Paste enabled only while a picture is offered, a pasted PNG
// stored unchanged under "Image.bmp", bitmaps pasted as PNG or JPEG by their colours, and the
// drawn picture copied (and cut) as PNG with every pixel kept; a window's drawing copied as a
// bitmap that other programs also take as PNG, every pixel kept.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fields/blob_field.h"
#include "graphics/clipboard_picture.h"
#include "graphics/image_codecs.h"
#include "graphics/image_dispatch.h"
#include "graphics/transfer_data.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/menu.h"
#include "platform/ui/screen.h"
#include "image_test_support.h"
#include "support/xclip_support.h"
#include "platform/ui/testhooks.h"
#include "windows/local_drag.h"
#include "windows/menu_state.h"
#include "windows/view.h"

namespace {

// Plays another program's clipboard in memory: one target name and fixed bytes. Each test can thus
// put exactly one format on offer.
class FakeOffer : public qnui::ClipboardOffer {
public:
    FakeOffer(std::string target, std::string bytes) : target_(std::move(target)), bytes_(std::move(bytes)) {}
    std::vector<std::string> Targets() override { return {target_}; }
    bool Render(const std::string& target, std::string* bytes) override {
        // A refused target leaves the caller's string untouched, so a caller must look at the
        // return value.
        if (target != target_) return false;
        *bytes = bytes_;
        return true;
    }

private:
    std::string target_, bytes_;
};

// A w x h picture with `colours` distinct colours (as many as the pixels allow).
DecodedImage Picture(int w, int h, int colours) {
    DecodedImage image;
    image.width = w;
    image.height = h;
    for (int i = 0; i < w * h; ++i) {
        // Colour numbers repeat along the pixels, so with 12 colours pixel 12 has the colour of
        // pixel 0 again.
        const uint32_t c = static_cast<uint32_t>(i % colours);
        // Red and green repeat after 256 colour numbers, because only their low byte is kept. The
        // c / 7 term in blue keeps those apart: c = 0 gives blue 0, c = 256 gives 1280 + 36, which
        // is 36 in the low byte. That is how 1500 really distinct colours are possible. Alpha is
        // fully opaque.
        image.pixels.push_back(0xFF000000u | ((c * 37) & 0xFF) << 16 | ((c * 11) & 0xFF) << 8 | ((c * 5 + c / 7) & 0xFF));
    }
    return image;
}

// A 24-bit BMP file of the picture (the codec's own writer keeps at most 256 colours).
std::string Bmp24(const DecodedImage& image) {
    // BMP rows are padded to a multiple of four bytes: a width of 30 needs 90 bytes and takes 92,
    // a width of 60 needs 180 and takes just that.
    const int w = image.width, h = image.height, row = (w * 3 + 3) & ~3;
    // The file header has 14 bytes and the info header 40, so the pixels begin at 54. A 60 x 40
    // picture gives 54 + 180 * 40 = 7254 bytes.
    const uint32_t size = 54 + static_cast<uint32_t>(row * h);
    // The zero fill also sets what is not written below: the compression field, where 0 means
    // uncompressed, and the row padding.
    std::string b(size, '\0');
    // BMP numbers are stored low byte first, whatever the byte order of the machine.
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
    // The planes and bits-per-pixel fields are two bytes wide. Their high bytes are zero already,
    // so writing the low byte is enough.
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A positive height means the rows are stored bottom up, so file row 0 takes picture
            // row h - 1.
            const uint32_t p = image.pixels[static_cast<size_t>((h - 1 - y) * w + x)];
            const size_t at = 54 + static_cast<size_t>(y * row + x * 3);
            // Each pixel goes out as blue, green, red, and the alpha byte is dropped.
            b[at] = static_cast<char>(p & 0xFF);
            b[at + 1] = static_cast<char>((p >> 8) & 0xFF);
            b[at + 2] = static_cast<char>((p >> 16) & 0xFF);
        }
    return b;
}

// Uses EXPECT because the ASSERT macros return without a value and do not compile here. After a
// failed encoding the test goes on with the bytes it has.
std::string Encoded(const DecodedImage& image, int codec) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(EncodeImage(image, codec, 90, &bytes), 0);
    return std::string(bytes.begin(), bytes.end());
}

// Gives each test an empty editable field and a clipboard without an offer. The hooks, the image
// operations and the menu bar are shared by the whole process, so TearDown resets them for the
// next test.
class BlobClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        ShutdownWindowSystem();
        InstallImageCodecs();
        InstallClipboardPictureHooks();
        qnui::SetClipboardOffer(nullptr);
        // At 120 x 90 the field is larger than the pictures pasted in these tests. A picture that
        // fits needs no separate display image, which the copy test relies on.
        field_.Init(kBoxEditable, 1, RECT{0, 0, 120, 90});
        field_.UpdateAbsoluteRects();
    }
    void TearDown() override {
        qnui::SetClipboardOffer(nullptr);
        SetBlobClipboardHooks(BlobClipboardHooks{});
        SetImageOps(ImageOps{});
        gMenuBar = nullptr;
    }
    static void Offer(const std::string& target, const std::string& bytes) {
        qnui::SetClipboardOffer(std::make_shared<FakeOffer>(target, bytes));
    }
    // Asks for the length first, then trims the buffer to the count really copied. An empty field
    // gives an empty vector without asking for data.
    std::vector<uint8_t> Blob() {
        std::vector<uint8_t> b(static_cast<size_t>(field_.GetPictureDataLength()));
        if (!b.empty()) b.resize(static_cast<size_t>(field_.GetPictureData(b.data(), static_cast<int32_t>(b.size()))));
        return b;
    }
    // The four type characters stand at bytes 16 to 19 of the blob header. The iterators are not
    // checked, so callers first assert that the blob is longer than the header.
    std::string TypeOf(const std::vector<uint8_t>& blob) { return std::string(blob.begin() + 16, blob.begin() + 20); }
    // The header takes 74 bytes, and what follows is the stored picture file.
    std::string DataOf(const std::vector<uint8_t>& blob) { return std::string(blob.begin() + 74, blob.end()); }
    // Which of the clipboard commands UpdateMenus enables.
    std::vector<int> Enabled() {
        // A real menu is built so that UpdateMenus can work through gMenuBar as it does in the
        // program, and the item states are then read back.
        HMENU bar = CreateMenu();
        HMENU popup = CreatePopupMenu();
        for (int id : {18, 19, 20, 21}) AppendMenuUtf8(popup, MF_STRING | MF_GRAYED, static_cast<uintptr_t>(id), "x");
        AppendMenuUtf8(bar, MF_POPUP, reinterpret_cast<uintptr_t>(popup), "Edit");
        CMenuBar menu(bar);
        // All four items start disabled, so an item found enabled afterwards was turned on by
        // UpdateMenus.
        for (int id : {18, 19, 20, 21}) menu.DisableItem(id);
        gMenuBar = &menu;
        field_.UpdateMenus();
        std::vector<int> on;
        for (int id : {18, 19, 20, 21})
            if (menu.IsItemEnabled(id)) on.push_back(id);
        // The global points at a local object, so it must be cleared before this function returns.
        gMenuBar = nullptr;
        // Destroying the bar also destroys the popup attached to it.
        DestroyMenu(bar);
        return on;
    }
    CBlobField field_;
};

TEST_F(BlobClipboard, PasteIsOfferedOnlyWhileAPictureIsOnTheClipboard) {
    EXPECT_EQ(Enabled(), std::vector<int>{});
    Offer("UTF8_STRING", "text");
    // Text on the clipboard is an offer too, but not one of a picture.
    EXPECT_EQ(Enabled(), std::vector<int>{});
    Offer("image/png", Encoded(Picture(8, 8, 4), kCodecPng));
    // The field is still empty, so Paste (20) is enabled alone.
    EXPECT_EQ(Enabled(), std::vector<int>{20});
    field_.DoCommand(kCmdPastePicture);
    // Now the field holds a picture and the clipboard still offers one, so all four commands
    // apply.
    EXPECT_EQ(Enabled(), (std::vector<int>{18, 19, 20, 21}));
}

TEST_F(BlobClipboard, APastedPngIsStoredUnchangedAsImageBmp) {
    const std::string png = Encoded(Picture(30, 20, 6), kCodecPng);
    Offer("image/png", png);
    // 24 is the type that a later test fetches from the clipboard and decodes as PNG.
    EXPECT_EQ(FindClipboardPicture(), 24);
    field_.DoCommand(kCmdPastePicture);
    const std::vector<uint8_t> blob = Blob();
    ASSERT_GT(blob.size(), 74u);
    EXPECT_EQ(TypeOf(blob), "PNGf");
    // The name is stored as a length byte at 26 followed by its characters: "Image.bmp" has 9, so
    // it ends before byte 36.
    EXPECT_EQ(blob[26], 9);
    EXPECT_EQ(std::string(blob.begin() + 27, blob.begin() + 36), "Image.bmp");
    // Comparing inside EXPECT_TRUE keeps a failure from printing the whole binary file.
    EXPECT_TRUE(DataOf(blob) == png);
    EXPECT_EQ(field_.Codec(), kCodecPng);
    EXPECT_EQ(field_.Picture().width, 30);
    // a field that cannot be edited takes nothing
    CBlobField locked;
    locked.Init(0, 2, RECT{0, 0, 50, 50});
    locked.DoCommand(kCmdPastePicture);
    // The PNG is still on offer at this point, so the missing edit attribute is what stops the
    // paste.
    EXPECT_EQ(locked.Data(), 0u);
}

TEST_F(BlobClipboard, BitmapsPasteAsJpegOrPngByTheirColours) {
    const struct {
        int colours;
        // The picture has 60 * 40 = 2400 pixels, room for 1500 distinct colours, which is more
        // than a 256-entry palette can hold. Twelve fit easily.
        const char* type;
    } cases[] = {{1500, "JPEG"}, {12, "PNGf"}};
    for (const auto& c : cases) {
        Offer("image/bmp", Bmp24(Picture(60, 40, c.colours)));
        // The second round pastes over the picture of the first, so replacing a picture is covered
        // as well.
        field_.DoCommand(kCmdPastePicture);
        const std::vector<uint8_t> blob = Blob();
        ASSERT_GT(blob.size(), 100u) << c.colours;
        EXPECT_EQ(TypeOf(blob), c.type) << c.colours;
        const std::string data = DataOf(blob);
        if (std::string(c.type) == "PNGf") {
            ASSERT_EQ(data.substr(1, 3), "PNG");
            // The signature (8), chunk length (4), chunk name (4), width (4), height (4) and bit
            // depth (1) come first, which puts the colour type at byte 25. The value 3 means
            // indexed colour.
            EXPECT_EQ(data[25], 3) << "a palette image";  // IHDR colour type
        } else {
            // JPEG data begins with FF D8. Without the cast a signed char would compare as -1 and
            // not as 255.
            EXPECT_EQ(static_cast<uint8_t>(data[0]), 0xFF);
            EXPECT_EQ(static_cast<uint8_t>(data[1]), 0xD8);
        }
        EXPECT_EQ(field_.Picture().width, 60);
    }
}

TEST_F(BlobClipboard, CopyPutsTheDrawnPictureOnTheClipboardAndCutClearsTheField) {
    EXPECT_EQ(field_.CopyToClipboard(), 6001);  // nothing to copy
    Offer("image/png", Encoded(Picture(40, 30, 5), kCodecPng));
    field_.DoCommand(kCmdPastePicture);
    ASSERT_NE(field_.Data(), 0u);
    field_.DoCommand(kCmdCopyPicture);
    // Copying replaces the test's own offer with one made by the field.
    auto held = qnui::HeldClipboardOffer();
    ASSERT_NE(held, nullptr);
    // the same offer as a window's drawing: a bitmap, and PNG converted from it
    EXPECT_EQ(held->Targets(), (std::vector<std::string>{"image/png", "image/bmp"}));
    std::string png;
    ASSERT_TRUE(qnui::ReadClipboard("image/png", &png));
    DecodedImage copied;
    ASSERT_EQ(DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size(), kCodecPng, &copied), 0);
    // the field draws the picture itself here (it fits)
    ASSERT_TRUE(field_.DisplayImage().empty());
    EXPECT_EQ(copied.width, field_.Picture().width);
    EXPECT_EQ(copied.height, field_.Picture().height);
    EXPECT_EQ(copied.pixels, field_.Picture().pixels);
    // Emptied again so that the offer found at the end can only come from Cut.
    qnui::SetClipboardOffer(nullptr);
    field_.DoCommand(kCmdCutPicture);
    EXPECT_EQ(field_.Data(), 0u);
    EXPECT_NE(qnui::HeldClipboardOffer(), nullptr);
}

TEST_F(BlobClipboard, ADragOfThePictureOverNoTargetAnswersNothing) {
    EXPECT_EQ(field_.DragPicture(), 0);  // no picture: no drag
    Offer("image/png", Encoded(Picture(20, 20, 3), kCodecPng));
    field_.DoCommand(kCmdPastePicture);
    ASSERT_EQ(field_.Codec(), kCodecPng);
    // The script has to be set before DragPicture, which runs the whole drag before it returns.
    // The pointer ends at (900, 700), far outside the 120 x 90 field.
    qnui::ScriptPointer({{5, 5, true, false, 2}, {40, 60, true, false, 2}, {900, 700, true, false, 2},
                         {900, 700, false, false, 1}});
    EXPECT_EQ(field_.DragPicture(), 0);
    // The nesting depth is back at zero and no script is left running, so the drag has ended
    // completely.
    EXPECT_EQ(LocalDragDepth(), 0);
    EXPECT_FALSE(qnui::PointerScriptActive());
}

// A window that draws a different colour at each content point (more than 256 of them).
COLORREF ColourAt(int x, int y) { return RGB((x * 7) & 0xFF, (y * 13) & 0xFF, (x * y + 3) & 0xFF); }
// Turns a COLORREF, which has red in its low byte, into the 0xAARRGGBB form of decoded pixels.
// Point (3, 4) has red 21, green 52 and blue 15, which gives 0xFF15340F.
uint32_t PixelAt(int x, int y) {
    const COLORREF c = ColourAt(x, y);
    return 0xFF000000u | uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

// The colour depends on the content point, so a copy that is shifted, cropped wrongly or upside
// down shows up as different pixels.
class DrawnWin : public CWin {
public:
    void Draw(const RECT& r) override {
        HDC dc = GetDrawingContext();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) SetPixel(dc, x, y, ColourAt(x, y));
    }
    // The view comes from a public member, so a test can change or empty it.
    void GetViewRect(RECT* rect) override { *rect = view; }
    void Select(const RECT& r) { selection_ = r; }
    RECT view{0, 0, 24, 16};
};

// The pixels the window draws over a content rectangle, as a decoder gives them.
std::vector<uint32_t> DrawnPixels(const RECT& r) {
    std::vector<uint32_t> out;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) out.push_back(PixelAt(x, y));
    return out;
}

// Returns whatever was decoded even after a failure, so the caller's size and pixel checks then
// fail as well.
DecodedImage ReadPicture(const std::string& target, int codec) {
    std::string bytes;
    DecodedImage image;
    EXPECT_TRUE(qnui::ReadClipboard(target, &bytes)) << target;
    EXPECT_EQ(DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), codec, &image), 0) << target;
    return image;
}

TEST_F(BlobClipboard, AWindowCopiesItsDrawingAsBitmapAndPngWithEveryPixel) {
    const RECT none{0, 0, 0, 0}, selection{20, 10, 100, 80}, given{10, 5, 50, 35};
    const struct {
        // A null pointer means that no rectangle is given, and the selection or the view decides
        // what is copied.
        const RECT* rect;
        RECT selection;
        // The limits cut the selection: it starts at (20, 10) and is 80 x 70, so 30 and 25 end it
        // at (50, 35). The given rectangle is 40 x 30 and stays whole under the same limits.
        int maxWidth, maxHeight;
        RECT source;
    } cases[] = {
        {&given, selection, 30, 25, given},                     // the given rectangle
        {nullptr, selection, 30, 25, RECT{20, 10, 50, 35}},     // the selection, limited
        {nullptr, selection, 0, 0, RECT{0, 0, 24, 16}},         // no limits: the view
        {nullptr, none, 30, 25, RECT{0, 0, 24, 16}},            // no selection: the view
    };
    for (const auto& c : cases) {
        // Names the failing case by its source corner: (20, 10) shows as 20010.
        SCOPED_TRACE(c.source.left * 1000 + c.source.top);
        // Without this, an offer left by the round before could pass for a new one.
        qnui::SetClipboardOffer(nullptr);
        DrawnWin win;
        win.Select(c.selection);
        ASSERT_EQ(win.CopyImageToClipboard(c.rect, c.maxWidth, c.maxHeight), 0);
        auto held = qnui::HeldClipboardOffer();
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->Targets(), (std::vector<std::string>{"image/png", "image/bmp"}));
        const int w = c.source.right - c.source.left, h = c.source.bottom - c.source.top;
        // the held item is the bitmap without its file header (data type 10)
        CHandleDataItem* item = GetTransferData()->GetClipboardData(qnxfer::kTypeBMP);
        ASSERT_NE(item, nullptr);
        MemHandle bytes = AllocHandle(0);
        ASSERT_EQ(item->GetData(0, bytes, qnxfer::kTypeBMP), 0);
        // The item belongs to the caller. Its bytes are already in the handle, so it can go before
        // they are read.
        delete item;
        const std::vector<uint8_t> dib = imgtest::TakeBytes(bytes);
        ASSERT_GE(dib.size(), 40u);
        // The data starts with the info header, whose first field is its own size of 40, and not
        // with the letters BM.
        EXPECT_EQ(dib[0], 40);
        for (const auto& [target, codec] : {std::pair<const char*, int>{"image/png", kCodecPng}, {"image/bmp", kCodecBmp}}) {
            const DecodedImage got = ReadPicture(target, codec);
            EXPECT_EQ(got.width, w) << target;
            EXPECT_EQ(got.height, h) << target;
            EXPECT_EQ(got.pixels, DrawnPixels(c.source)) << target;
        }
    }
}

TEST_F(BlobClipboard, AWindowCopyFailsWith6001) {
    DrawnWin win;
    // With no rectangle and no selection the view is used, and here it is empty.
    win.view = RECT{0, 0, 0, 0};
    EXPECT_EQ(win.CopyImageToClipboard(nullptr, 0, 0), 6001);  // nothing to draw
    const RECT huge{0, 0, 20000, 10};
    EXPECT_EQ(win.CopyImageToClipboard(&huge, 0, 0), 6001);
    // The hook is removed last, so the two failures above cannot come from its absence.
    SetWindowImageCopyHook(nullptr);
    const RECT some{0, 0, 8, 8};
    EXPECT_EQ(win.CopyImageToClipboard(&some, 0, 0), 6001);  // no way to the clipboard
    EXPECT_EQ(qnui::HeldClipboardOffer(), nullptr);
}

// The same with xclip as the other program on the X display.
class X11ClipboardPictures : public BlobClipboard {
protected:
    // A skip here ends SetUp early, but TearDown still runs, so it has to cope with a fixture that
    // was only partly set up.
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
        if (std::system("command -v xclip >/dev/null 2>&1") != 0) GTEST_SKIP() << "xclip is not installed";
        // The base SetUp shuts the window system down, so the display can be opened only after it.
        BlobClipboard::SetUp();
        if (!InitWindowSystemX11(320, 240)) GTEST_SKIP() << "the display cannot be opened";
    }
    void TearDown() override {
        // The base cleanup comes first, so the offer is cleared before the window system goes.
        BlobClipboard::TearDown();
        ShutdownWindowSystem();
        for (const std::string& p : files_) unlink(p.c_str());
    }
    // Remembers the path so that TearDown deletes the file. Empty bytes give a file that a shell
    // command can fill later.
    std::string File(const std::string& name, const std::string& bytes) {
        files_.push_back(xcliptest::TempFile(name, bytes));
        return files_.back();
    }
    std::vector<std::string> files_;
};

TEST_F(X11ClipboardPictures, APngSetWithXclipPastesUnchanged) {
    const std::string png = Encoded(Picture(30, 20, 9), kCodecPng);
    // The owner object stays in scope until the paste is done, so the selection can still be
    // served.
    xcliptest::XclipOwner owner(File("pic.png", png), "image/png");
    ASSERT_TRUE(owner.ready());
    EXPECT_EQ(Enabled(), std::vector<int>{20});
    field_.DoCommand(kCmdPastePicture);
    const std::vector<uint8_t> blob = Blob();
    ASSERT_GT(blob.size(), 74u);
    EXPECT_EQ(TypeOf(blob), "PNGf");
    EXPECT_EQ(std::string(blob.begin() + 27, blob.begin() + 36), "Image.bmp");
    EXPECT_TRUE(DataOf(blob) == png);
    EXPECT_EQ(field_.Picture().width, 30);
}

TEST_F(X11ClipboardPictures, ABmpFromPpmtobmpReportsThePictureTypesOnceAndArrivesAsPng) {
    if (!imgtest::Have("ppmtobmp")) GTEST_SKIP() << "netpbm is not installed";
    const imgtest::Pnm ppm = imgtest::RandomPpm(24, 16, 7, 6);
    const std::string ppmPath = File("in.ppm", imgtest::PpmBytes(ppm));
    const std::string bmpPath = File("in.bmp", "");
    ASSERT_TRUE(imgtest::Run("ppmtobmp " + ppmPath + " > " + bmpPath + " 2>/dev/null"));
    xcliptest::XclipOwner owner(bmpPath, "image/bmp");
    ASSERT_TRUE(owner.ready());
    int32_t types[16] = {};
    // On entry the count is the room in the array, on return the number of types written.
    int32_t count = 16;
    ASSERT_EQ(GetTransferData()->GetClipboardTypes(&count, types), 0);
    EXPECT_EQ(std::vector<int32_t>(types, types + count), (std::vector<int32_t>{24, 28, 23, 10, 7}));
    // Only a BMP is on offer, so asking for type 24 makes the clipboard code convert it to PNG.
    CHandleDataItem* item = GetTransferData()->GetClipboardData(24);
    ASSERT_NE(item, nullptr);
    MemHandle h = AllocHandle(0);
    ASSERT_EQ(item->GetData(0, h, 24), 0);
    delete item;
    const std::vector<uint8_t> png = imgtest::TakeBytes(h);
    CDIBitmap decoded;
    ASSERT_EQ(qnimg::DecodeImage(png.data(), png.size(), qnimg::kFormatPNG, &decoded), 0);
    // The samples match the original PPM exactly, so neither conversion lost anything.
    EXPECT_EQ(imgtest::AsRgb(imgtest::ToRgb(decoded)).samples, ppm.samples);
}

TEST_F(X11ClipboardPictures, TheCopiedPictureIsWhatPngtopamReadsFromXclip) {
    if (!imgtest::Have("pngtopam")) GTEST_SKIP() << "netpbm is not installed";
    // 300 colours do not fit a 256-entry palette, so a PNG that keeps them all cannot be a palette
    // image.
    const DecodedImage picture = Picture(40, 30, 300);
    Offer("image/png", Encoded(picture, kCodecPng));
    field_.DoCommand(kCmdPastePicture);
    ASSERT_NE(field_.Data(), 0u);
    field_.DoCommand(kCmdCopyPicture);
    // xclip can get the picture only from the selection's owner, so this must hold before it is
    // started.
    ASSERT_TRUE(qnui::ClipboardOwnedHere());
    const std::string png = xcliptest::RunXclip({"-o", "-selection", "clipboard", "-t", "image/png"});
    ASSERT_FALSE(png.empty());
    const std::string pngPath = File("out.png", png), pamPath = File("out.pam", "");
    ASSERT_TRUE(imgtest::Run("pngtopam " + pngPath + " > " + pamPath + " 2>/dev/null"));
    std::ifstream in(pamPath, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration.
    const std::string pam((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // AsRgb brings the result to three samples per pixel, the form in which the expected bytes are
    // built below.
    const imgtest::Pnm got = imgtest::AsRgb(imgtest::ParsePnm(pam));
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.width, field_.Picture().width);
    std::vector<uint8_t> want;
    for (uint32_t p : field_.Picture().pixels) {
        want.push_back(static_cast<uint8_t>(p >> 16));
        want.push_back(static_cast<uint8_t>(p >> 8));
        want.push_back(static_cast<uint8_t>(p));
    }
    EXPECT_EQ(got.samples, want);
}

TEST_F(X11ClipboardPictures, AWindowCopyIsWhatPngtopamReadsFromXclip) {
    if (!imgtest::Have("pngtopam")) GTEST_SKIP() << "netpbm is not installed";
    DrawnWin win;
    // The rectangle is 40 x 30 and starts away from the origin, so a copy that ignored its corner
    // would give other colours.
    const RECT source{3, 4, 43, 34};
    ASSERT_EQ(win.CopyImageToClipboard(&source, 0, 0), 0);
    ASSERT_TRUE(qnui::ClipboardOwnedHere());
    // TARGETS is the standard X request for the list of formats an owner can deliver.
    const std::string targets = xcliptest::RunXclip({"-o", "-selection", "clipboard", "-t", "TARGETS"});
    EXPECT_NE(targets.find("image/bmp"), std::string::npos);
    const std::string png = xcliptest::RunXclip({"-o", "-selection", "clipboard", "-t", "image/png"});
    ASSERT_FALSE(png.empty());
    const std::string pngPath = File("win.png", png), pamPath = File("win.pam", "");
    ASSERT_TRUE(imgtest::Run("pngtopam " + pngPath + " > " + pamPath + " 2>/dev/null"));
    std::ifstream in(pamPath, std::ios::binary);
    const std::string pam((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const imgtest::Pnm got = imgtest::AsRgb(imgtest::ParsePnm(pam));
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.width, 40);
    std::vector<uint8_t> want;
    // The expected samples come from the drawing formula and not from another copy, so both sides
    // cannot share the same error.
    for (uint32_t p : DrawnPixels(source)) {
        want.push_back(static_cast<uint8_t>(p >> 16));
        want.push_back(static_cast<uint8_t>(p >> 8));
        want.push_back(static_cast<uint8_t>(p));
    }
    EXPECT_EQ(got.samples, want);
}

}  // namespace

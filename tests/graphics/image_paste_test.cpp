// Paste Special: the dialog's five formats and JPEG boxes, conversion at the chosen quality (the
// tables cjpeg writes), a type the clipboard holds given back unchanged, Cancel and leaving the
// dialog; picture fields' command 506. Image addresses: the address test, nothing fetched before
// the user agrees, the downloaded PNG pasted, a missing picture pasting nothing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/automation_support.h"
#include "fields/blob_field.h"
#include "fields/fixed_list.h"
#include "form_window_fixture.h"
#include "graphics/clipboard_picture.h"
#include "graphics/image_codecs.h"
#include "graphics/image_paste.h"
#include "graphics/transfer_data.h"
#include "graphics/url_download.h"
#include "image_test_support.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/window.h"
#include "support/test_support.h"
#include "windows/box.h"

namespace {

// Several targets at once.
class Offer : public qnui::ClipboardOffer {
public:
    // The order of the items is kept and is the order Targets reports, so a test decides which
    // type the clipboard lists first.
    explicit Offer(std::vector<std::pair<std::string, std::string>> items) : items_(std::move(items)) {}
    std::vector<std::string> Targets() override {
        std::vector<std::string> t;
        for (const auto& i : items_) t.push_back(i.first);
        return t;
    }
    // The first item with the target's name wins. An unknown target returns false and leaves
    // *bytes as it was.
    bool Render(const std::string& target, std::string* bytes) override {
        for (const auto& i : items_)
            if (i.first == target) {
                *bytes = i.second;
                return true;
            }
        return false;
    }

private:
    std::vector<std::pair<std::string, std::string>> items_;
};

// Pixel i gets colour number i % colours. Number 1 is 0xFF250B05, from the factors 37, 11 and 5.
// Each channel wraps at 256, so the colours repeat after 256 numbers and a larger count adds no
// new ones.
DecodedImage Picture(int w, int h, int colours) {
    DecodedImage image;
    image.width = w;
    image.height = h;
    for (int i = 0; i < w * h; ++i) {
        const uint32_t c = static_cast<uint32_t>(i % colours);
        image.pixels.push_back(0xFF000000u | ((c * 37) & 0xFF) << 16 | ((c * 11) & 0xFF) << 8 | ((c * 5) & 0xFF));
    }
    return image;
}

std::string Encoded(const DecodedImage& image, int codec) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(EncodeImage(image, codec, 90, &bytes), 0);
    return std::string(bytes.begin(), bytes.end());
}

// A 24-bit BMP file of the picture.
std::string Bmp24(const DecodedImage& image) {
    // Rows are padded to a multiple of 4 bytes: 30 pixels take 90 bytes and are stored in 92,
    // while 48 pixels take 144 and need no padding.
    const int w = image.width, h = image.height, row = (w * 3 + 3) & ~3;
    // The 54 bytes are the 14-byte file header and the 40-byte info header. A 30 x 20 picture
    // gives 54 + 92 * 20 = 1894 bytes.
    const uint32_t size = 54 + static_cast<uint32_t>(row * h);
    std::string b(size, '\0');
    // Writes the lowest byte first whatever the byte order of the machine, as the BMP format
    // requires.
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
    // Planes and bits per pixel are 16-bit fields whose high bytes are already zero, like the
    // other header fields not written here, such as the compression.
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The height is positive, so the file's first row is the picture's last: y = 0 reads
            // row h - 1. Each pixel is stored as blue, green, red.
            const uint32_t p = image.pixels[static_cast<size_t>((h - 1 - y) * w + x)];
            const size_t at = 54 + static_cast<size_t>(y * row + x * 3);
            b[at] = static_cast<char>(p & 0xFF);
            b[at + 1] = static_cast<char>((p >> 8) & 0xFF);
            b[at + 2] = static_cast<char>((p >> 16) & 0xFF);
        }
    return b;
}

// The bytes of every DQT segment of a JPEG, in order.
std::string QuantTables(const std::string& jpeg) {
    std::string tables;
    // Skips the two-byte start marker, which has no length field.
    size_t at = 2;
    while (at + 4 <= jpeg.size() && static_cast<uint8_t>(jpeg[at]) == 0xFF) {
        const uint8_t marker = static_cast<uint8_t>(jpeg[at + 1]);
        // The length is big-endian and counts its own two bytes but not the marker. A table
        // segment of length 67 therefore holds 65 bytes from at + 4, and the next marker is 69
        // bytes on.
        const size_t length = (static_cast<uint8_t>(jpeg[at + 2]) << 8) | static_cast<uint8_t>(jpeg[at + 3]);
        // After the start of scan comes compressed data that cannot be walked by lengths, so the
        // search ends here.
        if (marker == 0xDA) break;
        if (marker == 0xDB) tables += jpeg.substr(at + 4, length - 2);
        at += 2 + length;
    }
    return tables;
}

// The dialog runs to its end inside the call under test, so a test cannot act on it afterwards.
// What the user would do is put into the opened hook beforehand, and the hook usually posts the
// closing command itself: 100 to accept, 101 to cancel.
class PasteDialog : public FormWindowTest {
protected:
    void SetUp() override {
        FormWindowTest::SetUp();
        InstallImageCodecs();
        InstallClipboardPictureHooks();
        InstallImagePasteHooks();
        qnui::SetClipboardOffer(nullptr);
    }
    void TearDown() override {
        // The hooks and box answers may hold references to a test's locals, so they are removed
        // before the base class takes the windows down.
        SetImagePasteOpenedHook(nullptr);
        qntest::AnswerBoxes(nullptr);
        qnui::SetClipboardOffer(nullptr);
        SetBlobClipboardHooks(BlobClipboardHooks{});
        FormWindowTest::TearDown();
    }
    static void Put(std::vector<std::pair<int32_t, std::string>> items) {
        std::vector<std::pair<std::string, std::string>> targets;
        // Turns the numeric data types into clipboard target names, in the same order. Calling
        // this again replaces the earlier offer.
        for (auto& i : items) targets.emplace_back(DataTypeToClipboardTarget(i.first), i.second);
        qnui::SetClipboardOffer(std::make_shared<Offer>(targets));
    }
    static CImagePasteForm* FormOf(CImagePasteWindow* w) { return dynamic_cast<CImagePasteForm*>(w->GetForm()); }
    static CFixedList* ListOf(CImagePasteWindow* w) {
        return dynamic_cast<CFixedList*>(w->GetForm()->FindGroupByID(kPasteFormatList));
    }
    // A click on row n of the format list, as the user gives it.
    void ClickRow(CImagePasteWindow* w, int n) {
        CFixedList* list = ListOf(w);
        ASSERT_NE(list, nullptr);
        const RECT r = list->GetChild(n)->AbsoluteRect();
        // The middle of the row is worked out in the form's coordinates and then converted,
        // because the injected mouse events take screen coordinates.
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        w->GetForm()->LocalToScreen(&p);
        qnui::InjectMouseMove(p.x, p.y);
        qnui::ScriptPointer({qnui::PointerStep{p.x, p.y, false, false, 1}});
        qnui::InjectMouseButton(0, true, p.x, p.y);
        // Press and release are each pumped through, so the row has been chosen by the time this
        // returns and the caller can read the settings at once.
        qnui::PumpMessages();
        qnui::InjectMouseButton(0, false, p.x, p.y);
        qnui::PumpMessages();
    }
    // A box that is not in the form counts as not enabled.
    static bool Enabled(CImagePasteWindow* w, int16_t id) {
        CBox* box = w->GetForm()->FindBox(id);
        return box && !(box->Attrs() & kBoxDisabled);
    }
    // Chooses row n and the quality, then presses the button.
    void ChooseOnOpen(int row, int32_t quality, int32_t command) {
        // The values are captured by copy because the hook runs later, when this function has
        // already returned.
        SetImagePasteOpenedHook([this, row, quality, command](CImagePasteWindow* w) {
            ClickRow(w, row);
            // The row is clicked first, since the quality pop-up is enabled only for JPEG. A
            // quality of 0 leaves the pop-up as the dialog set it.
            if (quality) w->GetForm()->SetValueByID(kPasteQualityPopup, quality);
            PostEvent(w, command, 0);
        });
    }
};

TEST_F(PasteDialog, ListsTheFiveFormatsAndOnlyJpegEnablesTheQuality) {
    std::vector<std::string> names;
    std::vector<std::pair<bool, bool>> jpegBoxes;
    std::vector<int32_t> chosen;
    std::string title, shownName;
    SetImagePasteOpenedHook([&](CImagePasteWindow* w) {
        CFixedList* list = ListOf(w);
        ASSERT_NE(list, nullptr);
        // A Str255 holds its length in the first byte, so the text starts at t + 1.
        Str255 t;
        w->GetTitle(t);
        title.assign(reinterpret_cast<const char*>(t + 1), t[0]);
        for (int i = 0; i < list->CountChildren(); ++i) {
            char text[64] = {};
            const int32_t n = list->GetChild(i)->GetData(text, sizeof text - 1);
            // A negative result from GetData would become a huge size, so it is raised to 0 and
            // gives an empty name.
            names.emplace_back(text, static_cast<size_t>(std::max(0, n)));
        }
        for (int i = 0; i < kPasteFormatCount; ++i) {
            ClickRow(w, i);
            chosen.push_back(w->Settings()->chosenType);
            jpegBoxes.emplace_back(Enabled(w, kPasteQualityLabel), Enabled(w, kPasteQualityPopup));
        }
        char text[64] = {};
        // Read after the loop, so the name shown belongs to the last row clicked, the Windows
        // bitmap.
        const int32_t n = w->GetForm()->GetBoxData(kPasteFormatName, text, sizeof text - 1);
        shownName.assign(text, static_cast<size_t>(std::max(0, n)));
        // The dialog ends as cancelled, which is why ChooseImageFormat is expected to return 0
        // although rows were chosen.
        PostEvent(w, 101, 0);
    });
    int32_t quality = 0, type = 0;
    EXPECT_EQ(ChooseImageFormat(&quality, &type, qnxfer::kTypePNG), 0);
    EXPECT_EQ(title, "Image Paste Special");
    EXPECT_EQ(names, (std::vector<std::string>{"Compressed PNG Image", "Compressed GIF  Image", "JPEG Image",
                                               "Macintosh PICT Image", "Windows Bitmap Image"}));
    const std::vector<std::pair<bool, bool>> expected{{false, false}, {false, false}, {true, true}, {false, false},
                                                      {false, false}};
    EXPECT_EQ(jpegBoxes, expected);
    EXPECT_EQ(shownName, "Windows Bitmap Image");
    // The type codes follow the order of the rows. 28 belongs to row 2, the one that enables the
    // quality boxes.
    EXPECT_EQ(chosen, (std::vector<int32_t>{24, 23, 28, 7, 10}));
}

TEST_F(PasteDialog, JpegHighConvertsAtQualityEightyAsCjpegWrites) {
    if (!imgtest::Have("cjpeg")) GTEST_SKIP() << "cjpeg is not installed";
    const DecodedImage picture = Picture(48, 32, 1500);
    Put({{qnxfer::kTypeBMP, Bmp24(picture)}});
    // Rows count from 0, so 2 is JPEG.
    ChooseOnOpen(2, 80, 100);
    int32_t result = 0, source = 0;
    // The true lets the dialog ask for a format, which fires the hook above. The caller owns the
    // returned item, hence the unique_ptr.
    std::unique_ptr<CHandleDataItem> item(GetClipboardPicture(&result, &source, true));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(result, qnxfer::kTypeJPEG);
    EXPECT_EQ(source, qnxfer::kTypeBMP);
    const std::vector<uint8_t> bytes = imgtest::TakeBytes([&] {
        MemHandle h = AllocHandle(0);
        item->GetData(0, h, qnxfer::kTypeJPEG);
        return h;
    }());
    const std::string jpeg(bytes.begin(), bytes.end());
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("a.bmp"), Bmp24(picture));
    ASSERT_TRUE(imgtest::Run("cjpeg -quality 80 -baseline " + dir.file("a.bmp") + " > " + dir.file("q80.jpg")));
    const std::string reference = qntest::ReadFileBytes(dir.file("q80.jpg"));
    // QuantTables returns an empty string when it finds none, and two empty strings would pass the
    // comparison below.
    ASSERT_FALSE(QuantTables(reference).empty());
    // Only the tables are compared. They follow from the quality setting, while the rest of the
    // file may differ between encoders at equal quality.
    EXPECT_EQ(QuantTables(jpeg), QuantTables(reference));
}

TEST_F(PasteDialog, ATypeTheClipboardHoldsComesBackByteForByte) {
    const std::string png = Encoded(Picture(20, 10, 6), kCodecPng);
    const std::string gif = Encoded(Picture(20, 10, 6), kCodecGif);
    Put({{qnxfer::kTypePNG, png}, {qnxfer::kTypeGIF, gif}});
    ChooseOnOpen(1, 0, 100);
    int32_t result = 0, source = 0;
    std::unique_ptr<CHandleDataItem> item(GetClipboardPicture(&result, &source, true));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(result, qnxfer::kTypeGIF);
    // source names the first type offered, PNG, even though the user picked GIF and gets the
    // clipboard's own GIF bytes.
    EXPECT_EQ(source, qnxfer::kTypePNG);
    MemHandle h = AllocHandle(0);
    ASSERT_EQ(item->GetData(0, h, qnxfer::kTypeGIF), 0);
    const std::vector<uint8_t> bytes = imgtest::TakeBytes(h);
    // A plain comparison inside EXPECT_TRUE keeps the binary bytes out of a failure message.
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == gif);
}

TEST_F(PasteDialog, CancelAndLeavingTheDialogGiveNothing) {
    Put({{qnxfer::kTypePNG, Encoded(Picture(8, 8, 3), kCodecPng)}});
    ChooseOnOpen(2, 0, 101);
    int32_t result = 0, source = 0;
    EXPECT_EQ(GetClipboardPicture(&result, &source, true), nullptr);
    // JPEG was clicked before the cancel, yet result still names the clipboard's PNG: a cancelled
    // choice does not reach the caller.
    EXPECT_EQ(result, qnxfer::kTypePNG);
    EXPECT_EQ(source, qnxfer::kTypePNG);
    // another window activated while the dialog runs ends it as Cancel
    auto* other = new CFormWind();
    ASSERT_EQ(other->Open(401), 0);
    // The reference tells at the end whether the window still exists, so it is disposed of only if
    // nothing has closed it already.
    HandlerRef otherRef = MakeHandlerRef(other);
    // No command is posted here. The change of active window alone has to end the dialog, or the
    // call below would not return.
    SetImagePasteOpenedHook([&](CImagePasteWindow*) {
        SetActiveWindow(other->GetHWND());
        qnui::PumpMessages();
    });
    int32_t quality = 0, type = 0;
    EXPECT_EQ(ChooseImageFormat(&quality, &type, qnxfer::kTypePNG), 0);
    if (ResolveHandlerRef(otherRef)) other->Dispose();
}

TEST_F(PasteDialog, TabKeepsTheFocusOnTheFormatList) {
    std::vector<bool> onList;
    SetImagePasteOpenedHook([&](CImagePasteWindow* w) {
        CFixedList* list = ListOf(w);
        ASSERT_NE(list, nullptr);
        // Climbs from the focused box through its parents, so focus on a row inside the list
        // counts as focus on the list. No focus at all gives false.
        auto inList = [&]() {
            for (CBox* b = w->GetForm()->FocusBox(); b; b = b->GetParent())
                if (b == list) return true;
            return false;
        };
        ClickRow(w, 2);  // JPEG: the quality pop-up could take the focus
        for (bool backwards : {false, true, false}) {
            gShiftDown = backwards;
            // 9 is the Tab character. The loop goes forwards, backwards and forwards again,
            // reading the focus after each key.
            w->GetForm()->DoKey(0, 9);
            onList.push_back(inList());
        }
        // The shift state is global, so leaving it set would affect later key handling.
        gShiftDown = false;
        PostEvent(w, 101, 0);
    });
    int32_t quality = 0, type = 0;
    EXPECT_EQ(ChooseImageFormat(&quality, &type, qnxfer::kTypePNG), 0);
    EXPECT_EQ(onList, (std::vector<bool>{true, true, true}));
}

TEST_F(PasteDialog, PasteSpecialOnAPictureFieldStoresTheChosenFormat) {
    window_ = new CFormWind();
    ASSERT_EQ(window_->Open(152), 0);
    auto* field = new CBlobField();
    field->Init(kBoxEditable, 900, RECT{4, 4, 100, 80});
    window_->GetForm()->AddBox(0, -1, field);
    Settle();
    Put({{qnxfer::kTypeBMP, Bmp24(Picture(30, 20, 12))}});
    // the list's clicks are the first test's; here the row is chosen through the form
    SetImagePasteOpenedHook([](CImagePasteWindow* w) {
        FormOf(w)->ChoosePosition(0);
        PostEvent(w, 100, 0);
    });
    // The dialog opens and closes inside this call, so the field already holds the converted
    // picture on the next line.
    field->DoCommand(kCmdPasteSpecial);
    std::vector<uint8_t> blob(static_cast<size_t>(field->GetPictureDataLength()));
    // The buffer takes the announced length first and is then cut to what was really copied.
    blob.resize(static_cast<size_t>(field->GetPictureData(blob.data(), static_cast<int32_t>(blob.size()))));
    // Guards the fixed offsets read below, the furthest of which ends at 78.
    ASSERT_GT(blob.size(), 82u);
    EXPECT_EQ(std::string(blob.begin(), blob.begin() + 10), "QNBlob Hdr");
    // The header carries the chosen type, PNGf, while the name still ends in .bmp after the format
    // on the clipboard.
    EXPECT_EQ(std::string(blob.begin() + 16, blob.begin() + 20), "PNGf");
    EXPECT_EQ(std::string(blob.begin() + 27, blob.begin() + 36), "Image.bmp");
    // The image data starts at 74. A PNG file opens with one non-text byte and then the letters
    // PNG, so they are found at 75.
    EXPECT_EQ(std::string(blob.begin() + 75, blob.begin() + 78), "PNG");
    EXPECT_EQ(field->Picture().width, 30);
    // a field that cannot be edited does not ask
    bool asked = false;
    // Besides noting that it ran, the hook cancels, so a dialog opened by mistake fails the test
    // instead of waiting for a user.
    SetImagePasteOpenedHook([&](CImagePasteWindow* w) {
        asked = true;
        PostEvent(w, 101, 0);
    });
    field->SetAttrs(field->Attrs() & ~kBoxEditable);
    field->DoCommand(kCmdPasteSpecial);
    EXPECT_FALSE(asked);
}

// ---------------------------------------------------------------------------------------------
// Image addresses

// Answers /pic.png with a PNG, /slow.png with its first bytes and then nothing, and anything else
// with 404; counts the connections.
class PictureServer {
public:
    explicit PictureServer(std::string png) : png_(std::move(png)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed port makes the system choose a free one, which getsockname then reports for
        // Url. Tests running side by side therefore do not collide.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 8) != 0) return;
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~PictureServer() {
        // The order matters: the flag stops both loops, the join waits for the thread, and only
        // then is the listening socket it polls closed. If bind or listen failed there is no
        // thread to join.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        close(fd_);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int connections() const { return connections_; }

private:
    // Handles one connection at a time. The 20 ms poll keeps the loop from blocking in accept, so
    // it notices stop_ soon.
    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            // Counted on accept, before any request is read, so even a client that connects and
            // sends nothing shows up in connections().
            ++connections_;
            std::string request;
            char buf[4096];
            // Reads up to the blank line that ends the request headers, which may arrive in
            // several pieces. A client that closes early leaves a partial request.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            // rfind with position 0 can match only at the start, so this is a prefix test. The
            // trailing space keeps longer paths from matching.
            if (request.rfind("GET /slow.png ", 0) == 0) {
                HoldSlowly(c);
                continue;
            }
            const bool found = request.rfind("GET /pic.png ", 0) == 0;
            const std::string body = found ? png_ : std::string("missing");
            const std::string answer = std::string(found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                                       "\r\nContent-Length: " + std::to_string(body.size()) +
                                       "\r\nConnection: close\r\n\r\n" + body;
            (void)send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(c);
        }
    }
    // The start of the picture, then nothing until the client goes or the server ends.
    void HoldSlowly(int c) {
        // Content-Length promises the whole picture but only 8 bytes follow, so the client has to
        // go on waiting for the rest.
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(png_.size()) +
                                 "\r\nConnection: close\r\n\r\n" + png_.substr(0, 8);
        (void)send(c, head.data(), head.size(), MSG_NOSIGNAL);
        holding_ = true;
        char buf[256];
        while (!stop_) {
            pollfd p{c, POLLIN, 0};
            // Anything the client sends is read and dropped; a result of 0 or less means it has
            // gone. No other connection is accepted meanwhile, because this runs on the server's
            // only thread.
            if (poll(&p, 1, 20) > 0 && recv(c, buf, sizeof buf, 0) <= 0) break;
        }
        holding_ = false;
        close(c);
    }

public:
    // Whether a client is being kept waiting for the slow picture.
    bool holding() const { return holding_; }

private:
    // The flags and the counter are atomic because the server thread writes them while the test
    // reads them, or for stop_ the other way round.
    std::atomic<bool> holding_{false};
    std::string png_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

TEST(ImageAddress, TheAddressTest) {
    const struct {
        const char* text;
        bool address;
    } cases[] = {{"HTTP://X.TEST/A.GIF", true},   {"http://x.test/a.gif.txt", false}, {"https://x.test/a.png", true},
                 {"ftp://x.test/b.jpeg", true},   {"gopher://x.test/c.pcx", true},   {"file:///tmp/a.png", false},
                 {"http:.png", true},             {".png", false},                   {"http://x.test/a", false},
                 {"mailto:a@x.test.png", false}};
    for (const auto& c : cases) EXPECT_EQ(IsImageAddressText(c.text), c.address) << c.text;
    EXPECT_TRUE(IsTextDataType(qnxfer::kTypeText2));
    EXPECT_TRUE(IsTextDataType(26));
    EXPECT_FALSE(IsTextDataType(qnxfer::kTypePNG));
    MemHandle h = 0;
    // The line end after the address, common in copied text, must not stop it from being
    // recognised.
    const std::string text = "https://x.test/a.png\r\n";
    ASSERT_EQ(HandleFromBytes(text.data(), &h, static_cast<uint32_t>(text.size())), 0);
    EXPECT_TRUE(IsImageAddressHandle(h));
    FreeHandle(&h);
}

class ImageAddressPaste : public PasteDialog {};

TEST_F(ImageAddressPaste, NothingIsFetchedBeforeYesAndAMissingPicturePastesNothing) {
    const std::string png = Encoded(Picture(16, 12, 5), kCodecPng);
    PictureServer server(png);
    window_ = new CFormWind();
    ASSERT_EQ(window_->Open(401), 0);
    auto* field = new CBlobField();
    field->Init(kBoxEditable, 900, RECT{4, 4, 100, 80});
    window_->GetForm()->AddBox(0, -1, field);
    // The box callback captures this by reference, so assigning IDYES further down changes the
    // next answer without installing a new callback.
    int answer = IDNO;
    std::vector<std::string> asked;
    qntest::AnswerBoxes([&](const qnui::BoxRequest& r, unsigned* after) {
        asked.push_back(r.text);
        *after = 0;
        return answer;
    });
    qnui::SetClipboardOffer(qnui::MakeTextClipboardOffer(server.Url("/pic.png")));
    int32_t found = 0;
    // Finding the address does not fetch it: the type reported is text, and the connection count
    // is still 0 after the refused paste below.
    EXPECT_EQ(FindClipboardPictureOrAddress(&found), 1);
    EXPECT_TRUE(IsTextDataType(found));
    field->DoCommand(kCmdPastePicture);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("127.0.0.1"), std::string::npos) << asked[0];
    EXPECT_EQ(server.connections(), 0);
    EXPECT_EQ(field->GetPictureDataLength(), 0);
    answer = IDYES;
    field->DoCommand(kCmdPastePicture);
    EXPECT_EQ(server.connections(), 1);
    std::vector<uint8_t> blob(static_cast<size_t>(field->GetPictureDataLength()));
    blob.resize(static_cast<size_t>(field->GetPictureData(blob.data(), static_cast<int32_t>(blob.size()))));
    ASSERT_GT(blob.size(), 74u);
    EXPECT_EQ(std::string(blob.begin() + 16, blob.begin() + 20), "PNGf");
    // The stored picture starts at 74. Only the first png.size() bytes are compared, so anything
    // the field keeps after them is ignored.
    EXPECT_TRUE(std::string(blob.begin() + 74, blob.end()).substr(0, png.size()) == png);
    // a 404 pastes nothing: the field keeps its picture
    qnui::SetClipboardOffer(qnui::MakeTextClipboardOffer(server.Url("/gone.png")));
    const int32_t before = field->GetPictureDataLength();
    int32_t result = 0, source = 0;
    // With false no format dialog opens, but the address is still fetched and gets the 404.
    EXPECT_EQ(GetClipboardPicture(&result, &source, false), nullptr);
    EXPECT_EQ(result, 0);
    field->DoCommand(kCmdPastePicture);
    // One connection for the picture, one for the direct call and one for the command make 3, so a
    // failed download is not tried again.
    EXPECT_EQ(server.connections(), 3);
    EXPECT_EQ(field->GetPictureDataLength(), before);
}

// A window of the test that notes, when a message posted to it arrives, whether the cursor was the
// wait cursor and whether the slow download was still going on.
struct Probe {
    // The members are static because a window procedure is a plain function with no object to
    // reach. The test points server at its local server and clears it again before that goes.
    static inline std::atomic<bool> seen{false}, waitCursor{false}, whileHeld{false};
    static inline const PictureServer* server = nullptr;
    static constexpr UINT kNote = WM_APP + 7;
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != kNote) return DefWindowProcW(hwnd, message, wParam, lParam);
        seen = true;
        // Loading a system cursor gives the same shared handle each time, so comparing handles is
        // enough.
        waitCursor = GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
        whileHeld = server && server->holding();
        return 0;
    }
};

TEST_F(ImageAddressPaste, TheDownloadRunsOnAWorkerWhileTheLoopGoesOnAndEscapeCancelsIt) {
    const std::string png = Encoded(Picture(16, 12, 5), kCodecPng);
    PictureServer server(png);
    // the stalled answer would otherwise hold the paste this long
    SetDownloadTimeLimits(0, 8000);
    window_ = new CFormWind();
    ASSERT_EQ(window_->Open(401), 0);
    auto* field = new CBlobField();
    field->Init(kBoxEditable, 900, RECT{4, 4, 100, 80});
    window_->GetForm()->AddBox(0, -1, field);
    qntest::AnswerBoxes([&](const qnui::BoxRequest&, unsigned* after) {
        *after = 0;
        return IDYES;
    });
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Probe::Proc;
    wc.lpszClassName = u"DownloadProbe";
    RegisterClassW(&wc);
    HWND probe = CreateWindowExW(0, u"DownloadProbe", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // This check comes before the thread starts; an ASSERT that returned with the thread unjoined
    // would end the whole program.
    ASSERT_NE(probe, nullptr);
    Probe::server = &server;
    qnui::SetClipboardOffer(qnui::MakeTextClipboardOffer(server.Url("/slow.png")));
    // The user, meanwhile: once the picture has started to come, a message for the window and then
    // Escape, both through the window system's queue.
    std::chrono::steady_clock::time_point keyAt{};
    std::thread user([&] {
        // Waits for the slow answer to begin, for at most 500 * 10 ms = 5 s, so a download that
        // never starts cannot hang the test here.
        for (int i = 0; i < 500 && !server.holding(); ++i) usleep(10000);
        PostMessageW(probe, Probe::kNote, 0, 0);
        // The 300 ms give the loop time to handle the note before Escape arrives, so the probe
        // sees the paste still in progress.
        usleep(300000);
        // Taken just before the key is posted, so the time measured includes its delivery.
        keyAt = std::chrono::steady_clock::now();
        PostMessageW(probe, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    // Returns only when the paste is over, but messages are handled in the meantime, which is how
    // the probe and the key get through.
    field->DoCommand(kCmdPastePicture);
    const auto end = std::chrono::steady_clock::now();
    // The join must come before keyAt is read, since the other thread writes it without a lock.
    user.join();
    const double spent = std::chrono::duration<double>(end - keyAt).count();
    RecordProperty("seconds_after_the_key", std::to_string(spent));
    SetDownloadTimeLimits(0, 0);
    Probe::server = nullptr;
    EXPECT_EQ(server.connections(), 1);
    EXPECT_TRUE(Probe::seen.load());
    EXPECT_TRUE(Probe::waitCursor.load());
    EXPECT_TRUE(Probe::whileHeld.load());
    // cancelled within about a second of the key (twice that as slack on a loaded machine; a paste
    // the key does not cancel runs on to the 8 s limit), and nothing pasted
    EXPECT_LT(spent, 2.0);
    EXPECT_EQ(field->GetPictureDataLength(), 0);
    // The wait cursor must be gone after a cancelled download as well.
    EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    DestroyWindow(probe);
}

}  // namespace

// The image cache: sharing entries by fit, names ignoring case, counted entries (transient, purge),
// limits from the available memory, the "Images" folder's names, MakeDeviceImage and PICT data.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "graphics/image_cache.h"
#include "graphics/image_dispatch.h"
#include "image_test_support.h"
#include "support/test_support.h"

namespace {

// Runs the image cache against resources held in two maps instead of real files. A test stores PNG
// bytes under a type and an id or name, asks the cache for the image, then checks the pointer it
// got and the number of entries. The source functions look the bytes up and count their calls in
// gReads. Cache, source and folder are shared by the whole process, so the fixture empties or
// resets them around each test.
std::map<int, std::vector<uint8_t>>& ById() {
    static std::map<int, std::vector<uint8_t>> m;
    return m;
}
std::map<std::string, std::vector<uint8_t>>& ByName() {
    static std::map<std::string, std::vector<uint8_t>> m;
    return m;
}
int gReads = 0;

// The key is the type XORed with the id, and tests must store their data under the same
// expression. The call is counted before the lookup, so a miss raises gReads too.
bool SourceById(FourCC type, int16_t id, std::vector<uint8_t>* out) {
    ++gReads;
    auto it = ById().find(int(type) ^ id);
    if (it == ById().end()) return false;
    *out = it->second;
    return true;
}
// The map compares names byte for byte, so ignoring case has to come from the cache and not from
// this source.
bool SourceByName(FourCC type, const std::string& name, std::vector<uint8_t>* out) {
    ++gReads;
    auto it = ByName().find(std::to_string(type) + name);
    if (it == ByName().end()) return false;
    *out = it->second;
    return true;
}

// PNG data of a w x h picture, half of it transparent.
std::vector<uint8_t> Png(int w, int h) {
    CDIBitmap b;
    b.Create(w, h, kDIBRGBA);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixelRGBA(x, y, uint8_t(x * 255 / w), 80, 200, x < w / 2 ? 255 : 0);
    b.alphaBits = 8;
    MemHandle h0 = 0;
    qnimg::EncodeImage(&b, &h0, qnimg::kFormatPNG, 0);
    return imgtest::TakeBytes(h0);
}

constexpr FourCC kPNGi = MakeFourCC("PNGi");

class ImageCache : public ::testing::Test {
protected:
    void SetUp() override {
        // Entries left by earlier tests could answer a request without reaching the source, so the
        // cache is emptied before the new source goes in.
        FreeImageCache();
        previous_ = SetImageResourceSource(ImageResourceSource{&SourceById, &SourceByName});
        ById().clear();
        ByName().clear();
        gReads = 0;
    }
    void TearDown() override {
        // Emptied before the old source returns, so that no picture made from the maps can be
        // found by a later test.
        FreeImageCache();
        SetImageResourceSource(previous_);
        SetImagesFolder("");
    }
    static int Count() {
        int32_t n = 0;
        GetImageCacheTotals(nullptr, &n);
        return n;
    }
    ImageResourceSource previous_;
};

TEST_F(ImageCache, NearSizesShareOneEntry) {
    ById()[int(kPNGi) ^ 7] = Png(200, 200);
    struct Req {
        int w, h, entries;
    };
    // The source is 200 x 200, so fitting it into 100 x 160 scales by the smaller ratio, 0.5, and
    // gives 100 x 100 again: the first entry serves. 102 x 101 is close enough to share it, while
    // 60 x 60 needs a second one. The last number is the expected total after the request.
    const Req requests[] = {{100, 100, 1}, {102, 101, 1}, {100, 160, 1}, {60, 60, 2}};
    std::vector<CDeviceImage*> held;
    for (const Req& r : requests) {
        const RECT target{0, 0, r.w, r.h};
        RECT natural{};
        CDeviceImage* image = GetImageById(7, &target, &natural);
        ASSERT_NE(image, nullptr) << r.w << "x" << r.h;
        // The natural size stays that of the stored picture, whatever size was asked for.
        EXPECT_EQ(natural.right, 200);
        EXPECT_EQ(Count(), r.entries) << r.w << "x" << r.h;
        held.push_back(image);
    }
    EXPECT_EQ(held[0], held[2]);
    EXPECT_NE(held[0], held[3]);
    EXPECT_EQ(held[3]->Width(), 60);
    // One release for each get, even where several returned the same image: the first three
    // requests share an entry, which is therefore released three times.
    for (CDeviceImage* image : held) ReleaseCachedImage(&image);
    EXPECT_EQ(Count(), 2);  // the cache keeps its own references
    PurgeImageCache();
    EXPECT_EQ(Count(), 0);
}

TEST_F(ImageCache, NamesIgnoreCaseAndAnEmptyNameFindsNothing) {
    ByName()[std::to_string(kPNGi) + "LOGO"] = Png(10, 10);
    CDeviceImage* image = GetImageByName("LOGO", nullptr, 0, nullptr, false);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(FindCachedImageByName(nullptr, "Logo"), nullptr);
    EXPECT_EQ(FindCachedImageByName(nullptr, ""), nullptr);
    EXPECT_EQ(GetImageByName("", nullptr, 0, nullptr, true), nullptr);
    // The source knows the name only as "LOGO"; getting the same pointer for "logo" shows that the
    // entry already in the cache was used.
    CDeviceImage* again = GetImageByName("logo", nullptr, 0, nullptr, false);
    EXPECT_EQ(again, image);
    ReleaseCachedImage(&image);
    ReleaseCachedImage(&again);
    EXPECT_EQ(image, nullptr);
}

// Id 0 is turned away before the source is asked. An unknown id costs exactly one read, so trying
// a second resource type for it would break the last check.
TEST_F(ImageCache, IdZeroReadsNothing) {
    EXPECT_EQ(GetImageById(0, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetResourceImage(0, kPNGi, false), nullptr);
    EXPECT_EQ(gReads, 0);
    EXPECT_EQ(GetImageById(99, nullptr, nullptr), nullptr);
    EXPECT_EQ(gReads, 1);
}

// The count starts at 2, yet one Release removes the entry. An ordinary entry stays in the cache
// after its callers have let go, until a purge or trim. The pointer must not be used after the
// Release.
TEST_F(ImageCache, ATransientEntryGoesAtItsFirstRelease) {
    const std::vector<uint8_t> png = Png(8, 8);
    CImageCacheEntry* e = AddTransientImage(nullptr, png.data(), png.size());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetCount(), 2);
    EXPECT_EQ(Count(), 1);
    e->Release();
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(GetImageCacheHead(), nullptr);
}

TEST_F(ImageCache, PurgeKeepsHeldEntriesAndTrimStopsAtThem) {
    ById()[int(kPNGi) ^ 1] = Png(20, 20);
    ById()[int(kPNGi) ^ 2] = Png(30, 30);
    CDeviceImage* held = GetImageById(1, nullptr, nullptr);
    CDeviceImage* dropped = GetImageById(2, nullptr, nullptr);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(dropped, nullptr);
    // Entry 2 is now held by the cache alone, so the purge may drop it; entry 1 still has a caller
    // and has to survive.
    ReleaseCachedImage(&dropped);
    PurgeImageCache();
    EXPECT_EQ(Count(), 1);
    EXPECT_NE(FindCachedImageById(nullptr, 0, 1), nullptr);
    // a byte limit of nothing: the trim stops at the entry still held
    SetImageCacheLimitsWith(0, -1, 1e9);
    TrimImageCache();
    EXPECT_EQ(Count(), 1);
    // With the last outside reference gone, the same zero limit that spared the entry before now
    // removes it.
    ReleaseCachedImage(&held);
    TrimImageCache();
    EXPECT_EQ(Count(), 0);
    // The limits outlast the test and the fixture does not set them, so a zero limit left here
    // would affect the tests that follow.
    SetImageCacheLimitsWith(-1, -1, 1e12);
}

TEST_F(ImageCache, LimitsTakeHalfTheAvailableMemory) {
    // A byte limit of -1 asks for half the memory passed in: 1000000000 gives 500000000. An item
    // limit of -1 is kept as it is, and the explicit 1000 and 5 further down come back unchanged.
    SetImageCacheLimitsWith(-1, -1, 1000000000.0);
    uint64_t bytes = 0;
    int32_t items = 0;
    GetImageCacheLimits(&bytes, &items);
    EXPECT_EQ(bytes, 500000000u);
    EXPECT_EQ(items, -1);
    SetImageCacheLimitsWith(1000, 5, 1000000000.0);
    GetImageCacheLimits(&bytes, &items);
    EXPECT_EQ(bytes, 1000u);
    EXPECT_EQ(items, 5);
    SetImageCacheLimitsWith(-1, -1, 1e12);
}

TEST_F(ImageCache, TheImagesFolderServesPlainPngNamesOnly) {
    qntest::TempDir dir;
    const std::vector<uint8_t> png = Png(6, 4);
    qntest::WriteFileBytes(dir.file("x.png"), std::string(png.begin(), png.end()));
    SetImagesFolder(dir.file("sub"));
    // Real pictures are put at "../x.png" and "a/b.png", so the nulls for those two names come
    // from refusing the name, not from a missing file.
    ASSERT_TRUE(imgtest::Run("mkdir -p " + dir.file("sub/a") + " && cp " + dir.file("x.png") + " " + dir.file("sub/a/b.png") +
                             " && cp " + dir.file("x.png") + " " + dir.file("sub/ok.png")));
    for (const char* bad : {"../x.png", "a/b.png", ".", "..", "ok.gif", ".png"})
        EXPECT_EQ(GetImageByName(bad, nullptr, 0, nullptr, true), nullptr) << bad;
    // The same name succeeds on the next line once files are allowed, so this refusal must not be
    // remembered.
    EXPECT_EQ(GetImageByName("ok.png", nullptr, 0, nullptr, false), nullptr);  // files not allowed
    CDeviceImage* ok = GetImageByName("ok.png", nullptr, 0, nullptr, true);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->Width(), 6);
    ReleaseCachedImage(&ok);
    // a file over the limit is not read
    ASSERT_TRUE(imgtest::Run("truncate -s 16000001 " + dir.file("sub/big.png")));
    EXPECT_EQ(GetImageByName("big.png", nullptr, 0, nullptr, true), nullptr);
}

TEST_F(ImageCache, NaturalBoundsAndReleasingAnImageNoEntryHolds) {
    ById()[int(kPNGi) ^ 3] = Png(40, 30);
    RECT r{};
    EXPECT_EQ(GetImageNaturalBounds(&r, "", 3), 1);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 30);
    EXPECT_EQ(GetImageNaturalBounds(&r, "", 4), 0);
    auto* own = new CDeviceImage();
    CDeviceImage* p = own;
    // An image that belongs to no entry is handed back and stays the caller's to delete. The call
    // also clears the pointer it was given, which is why a second one, own, is kept.
    EXPECT_EQ(ReleaseCachedImage(&p), own);
    EXPECT_EQ(p, nullptr);
    delete own;
}

TEST_F(ImageCache, PictDataIsRecognisedOnlyWhole) {
    // version 1: size, frame (0, 0, 2, 2), version, end
    std::vector<uint8_t> pict = {0, 14, 0, 0, 0, 0, 0, 2, 0, 2, 0x11, 0x01, 0x00, 0xFF};
    // The 14 bytes are 2 of size, 8 of frame, 2 of version, a no-op and the end code 0xFF. Each
    // variant below breaks one part: the end code, the size (15 against 14 bytes), or the length,
    // where 9 bytes cannot hold size and frame.
    EXPECT_TRUE(IsPICTData(pict.data(), pict.size()));
    RECT frame{};
    EXPECT_TRUE(GetPICTFrame(pict.data(), pict.size(), &frame));
    EXPECT_EQ(frame.right, 2);
    std::vector<uint8_t> noEnd = pict;
    noEnd.back() = 0x00;
    EXPECT_FALSE(IsPICTData(noEnd.data(), noEnd.size()));
    std::vector<uint8_t> badSize = pict;
    badSize[1] = 15;
    EXPECT_FALSE(IsPICTData(badSize.data(), badSize.size()));
    EXPECT_FALSE(IsPICTData(pict.data(), 9));
    int32_t dataType = 0;
    CDeviceImage* image = MakeDeviceImage(pict.data(), pict.size(), 0, nullptr, &dataType, nullptr, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(dataType, 7);
    EXPECT_EQ(image->Width(), 2);
    // MakeDeviceImage gives the image to its caller without a cache entry, so it is deleted
    // directly.
    delete image;
}

TEST_F(ImageCache, MakeDeviceImageOfUnknownDataIsNull) {
    // 0x42 is 'B', so the data starts with "BB", one byte away from the "BM" of a bitmap file.
    const std::vector<uint8_t> junk(64, 0x42);
    EXPECT_EQ(MakeDeviceImage(junk.data(), junk.size(), 0, nullptr, nullptr, nullptr, 0), nullptr);
    const std::vector<uint8_t> png = Png(5, 5);
    RECT info{};
    CDeviceImage* image = MakeDeviceImage(png.data(), png.size(), 0, nullptr, nullptr, &info, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(info.right, 5);
    EXPECT_TRUE(image->HasAlpha());
    delete image;
}

}  // namespace

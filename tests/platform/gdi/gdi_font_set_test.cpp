// The pinned font set: the kept patterns are what scanning the files gives now (QN_UPDATE_GOLDENS=1
// rewrites their table), a set made from them equals the set made by scanning every file, and a
// file whose stamp no longer matches its kept pattern is scanned.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/gdi_font_set.h"

using namespace qn::gdi;

namespace {

const std::string kTablePath = std::string(QN_FIXTURES_DIR) + "/../../src/platform/gdi/gdi_font_patterns.inc";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

FcFontSet* AppSet(FcConfig* config) { return config ? FcConfigGetFonts(config, FcSetApplication) : nullptr; }

// The sets of two configurations hold equal patterns in the same order.
void ExpectSameSets(FcConfig* made, FcConfig* scanned) {
    FcFontSet* a = AppSet(made);
    FcFontSet* b = AppSet(scanned);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(a->nfont, b->nfont);
    for (int i = 0; i < a->nfont; ++i) {
        FcChar8* file = nullptr;
        FcPatternGetString(b->fonts[i], FC_FILE, 0, &file);
        EXPECT_TRUE(SamePattern(a->fonts[i], b->fonts[i])) << (file ? reinterpret_cast<const char*>(file) : "?");
    }
    FcFontSet* systemA = FcConfigGetFonts(made, FcSetSystem);
    FcFontSet* systemB = FcConfigGetFonts(scanned, FcSetSystem);
    EXPECT_EQ(systemA ? systemA->nfont : 0, systemB ? systemB->nfont : 0);
}

TEST(GdiFontSet, KeptTableIsWhatScanningGivesNow) {
    const std::string now = KeptFontPatternsSource();
    if (const char* update = std::getenv("QN_UPDATE_GOLDENS"); update && *update == '1') {
        std::ofstream(kTablePath, std::ios::binary) << now;
    }
    EXPECT_EQ(ReadFile(kTablePath), now) << "the font packages changed: regenerate with QN_UPDATE_GOLDENS=1";
    // Every pinned file of this machine has its pattern kept.
    EXPECT_EQ(KeptFontPatterns().size(), PinnedFontFiles().size());
}

TEST(GdiFontSet, SetFromKeptPatternsEqualsScannedSet) {
    int scannedKept = -1, scannedAll = -1;
    FcConfig* kept = MakePinnedFontConfig(&KeptFontPatterns(), &scannedKept);
    FcConfig* scanned = MakePinnedFontConfig(nullptr, &scannedAll);
    EXPECT_EQ(scannedKept, 0);
    EXPECT_EQ(scannedAll, static_cast<int>(PinnedFontFiles().size()));
    ExpectSameSets(kept, scanned);
    // The comparison tells patterns apart: two files' patterns, and a pattern that lost a value.
    FcFontSet* set = AppSet(kept);
    ASSERT_NE(set, nullptr);
    ASSERT_GE(set->nfont, 2);
    EXPECT_FALSE(SamePattern(set->fonts[0], set->fonts[1]));
    FcPattern* less = FcPatternDuplicate(set->fonts[0]);
    FcPatternDel(less, FC_FULLNAME);
    EXPECT_FALSE(SamePattern(set->fonts[0], less));
    EXPECT_FALSE(SamePattern(less, set->fonts[0]));
    EXPECT_TRUE(SamePattern(set->fonts[0], set->fonts[0]));
    FcPatternDestroy(less);
    FcConfigDestroy(kept);
    FcConfigDestroy(scanned);
}

TEST(GdiFontSet, FileNoLongerMatchingItsPatternIsScanned) {
    std::vector<KeptFontPattern> stale = KeptFontPatterns();
    ASSERT_GE(stale.size(), 3u);
    // A changed file (another checksum, another size) and a wrong pattern for it: both are scanned,
    // so the wrong pattern never reaches the set.
    stale[0].checksum ^= 1;
    stale[0].pattern = "Wrong Family:style=Regular";
    stale[2].size += 1;
    stale[2].pattern = "Wrong Family:style=Bold";
    int scans = 0;
    FcConfig* made = MakePinnedFontConfig(&stale, &scans);
    FcConfig* scanned = MakePinnedFontConfig(nullptr);
    EXPECT_EQ(scans, 2);
    ExpectSameSets(made, scanned);
    FcConfigDestroy(made);
    FcConfigDestroy(scanned);
}

TEST(GdiFontSet, StampsOfFilesAndOfWhatIsNoFont) {
    int64_t size = 0;
    uint32_t checksum = 0;
    ASSERT_TRUE(ReadFontFileStamp(PinnedFontFiles()[0], &size, &checksum));
    EXPECT_GT(size, 1000);
    int64_t again = 0;
    uint32_t checksumAgain = 0;
    ASSERT_TRUE(ReadFontFileStamp(PinnedFontFiles()[1], &again, &checksumAgain));
    EXPECT_NE(checksum, checksumAgain);
    EXPECT_FALSE(ReadFontFileStamp("/dev/null", &size, &checksum));
    EXPECT_FALSE(ReadFontFileStamp(kTablePath.c_str(), &size, &checksum));
    EXPECT_FALSE(ReadFontFileStamp("/no/such/file.ttf", &size, &checksum));
}

}  // namespace

// The preferences record: its stored layout, defaults, the settings key table, and saving and
// loading in a resource file.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "core/preferences.h"
#include "core/table_lookups.h"
#include "files/resources/resource_chain.h"
#include "files/resources/rez_fmt.h"
#include "files/zwfile.h"
#include "runtime/memhandle.h"
#include "support/test_support.h"

namespace {

// The record is zeroed first because InitPreferences leaves fields that have no default as they
// are; without the memset those fields would hold whatever was in memory, and the comparisons
// below would vary from run to run.
Preferences Defaults() {
    Preferences p;
    std::memset(p.bytes, 0, sizeof p.bytes);
    InitPreferences(p, 0);
    return p;
}

// A resource file in a scratch folder, created empty.
struct ScratchStore {
    qntest::PrivateHome home;  // keeps the search for files away from the user's own folders
    qntest::TempDir dir;
    CRezFmt* rez = nullptr;
    explicit ScratchStore(bool create = true) {
        if (create) Open(true);
    }
    // Works on the same path each time, so a later call with create false finds what an earlier
    // one saved. Each call makes a new CRezFmt and overwrites rez, so the previous one must be
    // disposed first, as Reopen does.
    void Open(bool create) {
        ZWFile* file = ZWFile::New();
        EXPECT_EQ(file->SetPathC(dir.file("prefs.rez").c_str()), kNoErr);
        rez = new CRezFmt;
        StatusCode s = create ? rez->Create(&file, MakeFourCC("rsrc"), MakeFourCC("QNLV")) : rez->Open(&file, false);
        EXPECT_EQ(s, kNoErr);
    }
    // Swaps the resource file object for a new one on the same path, so that a load afterwards
    // depends on what reached the file and not on what the first object still held in memory. A
    // copy of rez taken earlier is stale after this call.
    void Reopen() {
        rez->Dispose();
        Open(false);
    }
    // The destructor body runs before the members are destroyed, so rez is disposed while its
    // scratch folder still exists.
    ~ScratchStore() {
        if (rez) rez->Dispose();
    }
};

}  // namespace

TEST(Preferences, DefaultsAtTheirOffsets) {
    const Preferences p = Defaults();
    // The record is saved whole, as the save test's resource size of 14044 shows, so a change of
    // size here also changes the stored form.
    EXPECT_EQ(sizeof(Preferences), 14044u);
    // The offsets are written as plain numbers and not taken from the pref constants, so a field
    // that moves together with its constant still fails here.
    struct Case { const char* key; size_t offset; int32_t value; } cases[] = {
        {"Top10List", 120, 10}, {"FrequentUsers", 84, 10}, {"Loadiptocountry", 12040, 1},
        {"Quillane", 4, 1}, {"ImDataColor", 11948, static_cast<int32_t>(0x095BA6FF)},
        // The readers count these protocols whatever their switches say: the switches start on.
        {"Smtp", 24, 1}, {"Gateway Activity", 60, 1}, {"Nntp", 64, 1}, {"Ldap", 108, 1}, {"Finger", 112, 1},
        {"NetworkConnections", 13404, 15}, {"SessionLicences", 13408, 2}, {"WebNumDataShow", 13488, 10},
    };
    for (const Case& c : cases) {
        // Each default is read twice, by offset and by key, so a key table row that points to the
        // wrong field shows up even when the default itself is right.
        EXPECT_EQ(p.GetInt(c.offset), c.value) << c.key;
        EXPECT_EQ(GetSettingByName(c.key, SettingsKeyTable, p), c.value) << c.key;
    }
    EXPECT_EQ(p.GetInt(136), 3);  // date format
    EXPECT_EQ(p.GetInt(140), 6);
    EXPECT_EQ(p.GetInt(148), 3);
    EXPECT_EQ(p.GetInt(12000), 4);
    // Each separator is one character and its NUL, two bytes in all, which is why the three texts
    // start at 152, 154 and 156.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.bytes + 152)), "\t");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.bytes + 154)), "/");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.bytes + 156)), ":");
    EXPECT_EQ(GetPreferences().GetInt(pref::Top10List), 10);  // the global has them before the program runs
}

TEST(Preferences, KeyTableHas97KeysAndFolderNeedsItsTab) {
    int rows = 0;
    std::set<std::string> keys;
    // A row with a null key ends the table. The set drops repeated keys, so 97 rows with fewer
    // than 97 keys would mean a duplicate.
    for (const SettingsKeyRow* r = SettingsKeyTable; r->key; ++r, ++rows) keys.insert(r->key);
    EXPECT_EQ(rows, 97);
    EXPECT_EQ(keys.size(), 97u);
    Preferences p = Defaults();
    // The tab is part of this key. The setter returns the value it stored, or kNotFound when no
    // row has the key, so the name without its tab changes nothing.
    EXPECT_EQ(SetSettingByName("Folder\t", 1, SettingsKeyTable, p), 1);
    EXPECT_EQ(p.GetInt(48), 1);
    EXPECT_EQ(SetSettingByName("Folder", 1, SettingsKeyTable, p), kNotFound);
    // Each row's key reaches that row's own field, so a store that walks the rows may write
    // each row's field directly.
    for (const SettingsKeyRow* r = SettingsKeyTable; r->key; ++r) {
        // A new record for each row keeps a value written through an earlier row from hiding a
        // wrong offset. The test value has four different bytes, so a write that is too short or
        // misplaced cannot read back the same.
        Preferences q = Defaults();
        ASSERT_EQ(SetSettingByName(r->key, 0x12345678, SettingsKeyTable, q), 0x12345678) << r->key;
        EXPECT_EQ(q.GetInt(r->offset), 0x12345678) << r->key;
    }
}

TEST(Preferences, ResetKeepsFieldsWithoutADefault) {
    Preferences p = Defaults();
    p.SetInt(pref::Cifs, 1);
    p.SetInt(pref::EnableFiltering, 1);
    p.SetInt(pref::OuActivity, 1);
    p.SetText(pref::LogFolder, "/logs");
    p.SetShort(pref::FilterCount, 2);
    p.SetInt(pref::Top10List, 25);
    // Only fields with a default go back: Top10List returns from 25 to 10 and ResourceId takes the
    // 7 passed in, while the five others set above keep their values.
    InitPreferences(p, 7);
    EXPECT_EQ(p.GetInt(pref::ResourceId), 7);
    EXPECT_EQ(p.GetInt(pref::Cifs), 1);
    EXPECT_EQ(p.GetInt(pref::EnableFiltering), 1);
    EXPECT_EQ(p.GetInt(pref::OuActivity), 1);
    EXPECT_EQ(p.GetText(pref::LogFolder), "/logs");
    EXPECT_EQ(p.GetShort(pref::FilterCount), 2);
    EXPECT_EQ(p.GetInt(pref::Top10List), 10);
}

TEST(Preferences, SwitchIsOnOnlyAtExactlyOne) {
    Preferences p = Defaults();
    // A test for any nonzero value would accept 2, -1 and 256, and a test of the lowest bit would
    // accept -1; the switch has to compare the whole number with 1.
    for (int32_t v : {0, 2, -1, 256}) {
        p.SetInt(pref::EnableFiltering, v);
        EXPECT_FALSE(p.IsOn(pref::EnableFiltering)) << v;
    }
    p.SetInt(pref::EnableFiltering, 1);
    EXPECT_TRUE(p.IsOn(pref::EnableFiltering));
}

TEST(Preferences, SavedAndLoadedAgainByteForByte) {
    ScratchStore store;
    Preferences p = Defaults();
    p.SetText(pref::ReportFolder, "/reports");
    p.SetInt(pref::DOWReport, 1);
    // Changes bytes all through the record: i runs from 0 to 13968, and of the 145 bytes visited
    // only the first stays the same, since its mask is 0.
    for (size_t i = 0; i < kPreferencesSize; i += 97) p.bytes[i] ^= static_cast<uint8_t>(i);
    // These three fields are set after the loop because it may have changed them. Id 0 is where
    // the size check below looks, the filter switch stays off so that no list is involved, and a
    // report kind outside 1 to 3 would come back as 1 and break the byte comparison.
    p.SetInt(pref::ResourceId, 0);
    p.SetInt(pref::WebFilter, 0);
    p.SetInt(pref::Report, 2);  // a kind of report there is
    WebFilterMap filters;
    ASSERT_TRUE(SavePreferences(p, store.rez, filters));
    store.Reopen();
    Preferences back = Defaults();
    WebFilterMap loaded;
    ASSERT_TRUE(LoadPreferences(back, store.rez, loaded));
    EXPECT_EQ(0, std::memcmp(back.bytes, p.bytes, kPreferencesSize));
    EXPECT_EQ(store.rez->GetResourceSize(kPreferencesType, 0), 14044);
}

// A stored report kind that no report has (an older settings file's) is read as the default, HTML.
TEST(Preferences, AStoredReportKindOutsideTheKindsIsTheDefault) {
    for (int32_t stored : {0, 1, 2, 3, 4, -1, 255}) {
        SCOPED_TRACE(stored);
        ScratchStore store;
        Preferences p = Defaults();
        p.SetInt(pref::ResourceId, 0);
        p.SetInt(pref::WebFilter, 0);
        p.SetInt(pref::Report, stored);
        // ReportKindOf corrects the kind as it is read, leaving the field alone: 4 gives 1, while
        // 3 stays 3.
        EXPECT_EQ(ReportKindOf(p), stored >= 1 && stored <= 3 ? stored : 1);
        ASSERT_TRUE(SavePreferences(p, store.rez, WebFilterMap{}));
        store.Reopen();
        Preferences back = Defaults();
        WebFilterMap loaded;
        ASSERT_TRUE(LoadPreferences(back, store.rez, loaded));
        // Reads the raw field, so the correction must be in the record itself once it is loaded,
        // not only in what ReportKindOf answers.
        EXPECT_EQ(back.GetInt(pref::Report), stored >= 1 && stored <= 3 ? stored : 1);
    }
}

TEST(Preferences, WebFilterListIsStoredBesideTheRecord) {
    ScratchStore store;
    Preferences p = Defaults();
    p.SetInt(pref::WebFilter, 1);
    WebFilterMap filters;
    // The 60 characters come back as 50 below: a longer filter is cut when it is stored and
    // loaded, without the save failing.
    filters[2].insert(std::string(60, 'x'));
    filters[0].insert("robots");
    ASSERT_TRUE(SavePreferences(p, store.rez, filters));
    EXPECT_EQ(store.rez->GetResourceSize(kWebFilterType, 0), 112);
    store.Reopen();
    WebFilterMap loaded;
    Preferences back = Defaults();
    ASSERT_TRUE(LoadPreferences(back, store.rez, loaded));
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(*loaded[2].begin(), std::string(50, 'x'));
    EXPECT_EQ(*loaded[0].begin(), "robots");

    // With the web filter switch off, a stored list is left as it was.
    p.SetInt(pref::WebFilter, 0);
    ASSERT_TRUE(SavePreferences(p, store.rez, WebFilterMap{}));
    EXPECT_EQ(store.rez->GetResourceSize(kWebFilterType, 0), 112);
}

TEST(Preferences, NoStoreMeansDefaultsStay) {
    Preferences p = Defaults();
    WebFilterMap filters;
    // With a null store both calls return false, and the failed load must leave the record as it
    // was.
    EXPECT_FALSE(LoadPreferences(p, nullptr, filters));
    EXPECT_FALSE(SavePreferences(p, nullptr, filters));
    EXPECT_EQ(p.GetInt(pref::Top10List), 10);
}

TEST(Preferences, StoreIsTheFirstFileOfTheResourceChain) {
    // The private home has to exist before StartResources, which makes lang.rez in the settings
    // folder.
    qntest::PrivateHome home;
    ASSERT_EQ(StartResources(), kNoErr);
    CResourceFile* store = GetPreferencesStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store, GetResourceLink(kLinkLocalisation));  // lang.rez, made in the settings folder
    Preferences p = Defaults();
    p.SetInt(pref::Top10List, 33);
    WebFilterMap filters;
    EXPECT_TRUE(SavePreferences(p, store, filters));
    // Stopping and starting again makes the load read from the file. The store is asked for anew
    // afterwards, since the earlier pointer belongs to the chain that was stopped.
    StopResources();
    ASSERT_EQ(StartResources(), kNoErr);
    Preferences back = Defaults();
    ASSERT_TRUE(LoadPreferences(back, GetPreferencesStore(), filters));
    EXPECT_EQ(back.GetInt(pref::Top10List), 33);
    StopResources();
}

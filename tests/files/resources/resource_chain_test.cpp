// The resource chain over a test module and a localisation file: search order, catalogue
// messages, variants, the module's string table, accelerators, format checks and hooks.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/filetypes.h"
#include "files/resources/module_res_file.h"
#include "files/resources/resource_chain.h"
#include "runtime/encoding/codepage_converters.h"
#include "rez_test_util.h"
#include "runtime/encoding/codepage_registry.h"
#include "runtime/resource_hooks.h"
#include "runtime/startup.h"
#include "support/test_support.h"

using namespace reztest;

namespace {

constexpr FourCC kPict = MakeFourCC('P', 'I', 'C', 'T');

// Reads exactly four characters, so shorter codes have to be padded with spaces, as in "web ".
FourCC Code(const char* s) { return MakeFourCC(s[0], s[1], s[2], s[3]); }

// A module image with the given string-table entries (in this order) and 'PICT' resources.
std::unique_ptr<ModuleImage> BuildModule(const std::vector<std::pair<uint32_t, std::string>>& strings,
                                         const std::map<int16_t, std::string>& pictures) {
    // Each reference keeps in its cache field the index of its bytes in data; the callback given
    // to BuildRezImage turns that index back into bytes.
    RezMap map;
    std::vector<std::string> data;
    auto add = [&](FourCC type, int16_t id, const std::string& bytes) {
        RezRef ref;
        ref.id = id;
        ref.changed = true;
        ref.cache = static_cast<uint32_t>(data.size());
        data.push_back(bytes);
        RezTypeEntry* t = map.FindType(type);
        if (!t) {
            map.types.push_back(RezTypeEntry{type, {}});
            // The pointer is taken after the push_back, because adding an entry may move the
            // others.
            t = &map.types.back();
        }
        t->refs.push_back(ref);
    };
    // The entries keep the caller's order, even when ids fall or repeat; the string-table test
    // depends on this. Ids are stored in 16 bits.
    for (const auto& [entry, text] : strings) add(kModuleStringTableType, static_cast<int16_t>(entry), text);
    for (const auto& [id, bytes] : pictures) add(kPict, id, bytes);
    std::vector<uint8_t> image;
    std::vector<uint32_t> offsets;
    EXPECT_EQ(BuildRezImage(
                  map, nullptr,
                  [&](const RezRef& r, std::vector<uint8_t>* out) {
                      out->assign(data[r.cache].begin(), data[r.cache].end());
                      return true;
                  },
                  &image, &offsets),
              kNoErr);
    return MakeModuleImage(image.data(), image.size());
}

// The layout is a 16-bit count and then, for each item, a length byte and its text, so an item can
// have at most 255 characters. The list {"x"} takes four bytes.
std::string StringList(const std::vector<std::string>& items) {
    std::string s;
    Put16(&s, static_cast<uint16_t>(items.size()));
    for (const auto& item : items) {
        s.push_back(static_cast<char>(item.size()));
        s += item;
    }
    return s;
}

// The container takes the file over through &file, so only rez is disposed. Item 1 of list 801 is
// catalogue message 17 and item 2 is message 18, as each list holds 16 messages from list 800 on.
void WriteLangFile(const std::string& path, const std::vector<std::string>& list801, const std::string& pict5) {
    ZWFile* file = DiskFileAt(path);
    CRezFmt* rez = new CRezFmt();
    ASSERT_EQ(rez->Create(&file, 0, 0), kNoErr);
    ASSERT_EQ(rez->AddResource(HandleOf(StringList(list801)), kTypeStringList, 801, nullptr), kNoErr);
    ASSERT_EQ(rez->AddResource(HandleOf(pict5), kPict, 5, nullptr), kNoErr);
    ASSERT_EQ(rez->UpdateFile(), kNoErr);
    rez->Dispose();
}

// Puts a small module in place of the program's own and gives each test an empty settings folder.
// The chain is not started here, so that a test can first write the lang.rez it wants found.
class ResourceChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Item i of list n is string-table entry n * 16 + i - 1; item 7 of list 161 is 2576 + 6 =
        // 2582.
        module_ = BuildModule(
            {
                {2582, "lang.rez"},             // list 161, item 7
                {2583, "-"},                    // items 8 and 9: no extra files
                {2584, "-"},
                {800 * 16, "$wE&xit$mQuit"},    // message 1
                {801 * 16, "module message 17"},
                {20768, "entry 20768"},
                {43 * 16, "%d files in %s"},    // a format of list 43
                {43 * 16 + 1, "%d lines"},
                // The file-type list: extension, '=', type, creator, five characters ending in
                // the icon number; the fourth entry is one character short and is skipped.
                {10 * 16, "txt=TEXTttxt 0001"},
                {10 * 16 + 1, "htm=HTMLweb  0002"},
                {10 * 16 + 2, "HTML=HTMLweb  0130"},
                {10 * 16 + 3, "log=TEXTqnlg0007"},
                {10 * 16 + 4, "log=TEXTqnlg   42"},
            },
            {{5, "module picture"}, {6, "only in module"}});
        ASSERT_NE(module_, nullptr);
        previousModule_ = SetProgramModuleForTesting(module_.get());
        // Empty hooks make sure that an answer through them comes from what the test itself has
        // started or installed.
        previousHooks_ = SetResourceHooks(ResourceHooks{});
        ASSERT_TRUE(MakeFolderPathForTest(home_.configDir()));
    }
    void TearDown() override {
        // The chain is stopped while module_ still exists, since it reads its resources from
        // there; the members are destroyed only after TearDown.
        StopResources();
        SetProgramModuleForTesting(nullptr);
        SetResourceHooks(previousHooks_);
        (void)previousModule_;
    }
    static bool MakeFolderPathForTest(const std::string& path) {
        // With -p an existing folder is also a success, so the call can be repeated.
        return std::system(("mkdir -p '" + path + "'").c_str()) == 0;
    }

    qntest::PrivateHome home_;
    std::unique_ptr<ModuleImage> module_;
    ModuleHandle previousModule_ = nullptr;
    ResourceHooks previousHooks_;
};

TEST_F(ResourceChainTest, LocalisationFileComesBeforeTheModule) {
    WriteLangFile(home_.configDir() + "/lang.rez", {"lang message 17", "lang message 18"}, "lang picture");
    ASSERT_EQ(StartResources(), kNoErr);
    ASSERT_NE(GetResourceLink(kLinkLocalisation), nullptr);

    Str255 s;
    // The module has a text for message 17 too, in entry 801 * 16, so this shows which of the two
    // answers first.
    ASSERT_TRUE(GetCatalogString(s, 255, 17));
    EXPECT_EQ(PStrToString(s), "lang message 17");
    ASSERT_TRUE(GetCatalogString(s, 255, 18));
    EXPECT_EQ(PStrToString(s), "lang message 18");

    EXPECT_EQ(BytesOf(GetResource(kPict, 5)), "lang picture");
    // Resource 6 is missing from the localisation file, so the search goes on to the module; 7 is
    // in neither and gives 0.
    EXPECT_EQ(BytesOf(GetResource(kPict, 6)), "only in module");
    EXPECT_EQ(GetResourceSize(kPict, 6), 14);
    EXPECT_EQ(GetResource(kPict, 7), 0u);

    // Message 1 comes from the module, with this platform's part selected.
    ASSERT_TRUE(GetCatalogString(s, 255, 1));
    EXPECT_EQ(PStrToString(s), "E&xit");
    // The last argument drops the & that marks the shortcut letter in a menu text.
    ASSERT_TRUE(GetCatalogString(s, 255, 1, 0, true));
    EXPECT_EQ(PStrToString(s), "Exit");

    // The runtime reads through the chain once it has started.
    std::string text;
    EXPECT_TRUE(HookedListString(801, 2, &text));
    EXPECT_EQ(text, "lang message 18");
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(HookedResource(kPict, 5, &bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "lang picture");
}

TEST_F(ResourceChainTest, EncodingTablesAreListedAlongTheChain) {
    WriteLangFile(home_.configDir() + "/lang.rez", {"x"}, "lang picture");
    ASSERT_EQ(StartResources(), kNoErr);
    // The code-page layer finds its table resources by listing their ids along the chain.
    const ResourceIdLister lister = SetEncodingResourceLister(nullptr);
    SetEncodingResourceLister(lister);
    ASSERT_NE(lister, nullptr);
    std::vector<int16_t> ids;
    EXPECT_TRUE(lister(kPict, &ids));
    EXPECT_EQ(ids, (std::vector<int16_t>{5, 6}));  // 5 is in both files and listed once
    EXPECT_FALSE(lister(MakeFourCC("CHST"), &ids));
    StopResources();
    // Stopping the chain must withdraw the lister as well, or the code-page layer would go on
    // calling into a stopped chain.
    EXPECT_EQ(SetEncodingResourceLister(nullptr), nullptr);
}

TEST_F(ResourceChainTest, MissingLocalisationFileIsCreatedInTheSettingsFolder) {
    // A file planted in Documents is never looked at.
    ASSERT_TRUE(MakeFolderPathForTest(home_.documentsDir()));
    WriteLangFile(home_.documentsDir() + "/lang.rez", {"planted"}, "planted");
    ASSERT_EQ(StartResources(), kNoErr);
    EXPECT_TRUE(qntest::FileExists(home_.configDir() + "/lang.rez"));
    // A container without resources is 286 bytes: 256 before the data, no data and a map of 30.
    // Being empty, it lets the module answer for message 17 and picture 5.
    EXPECT_EQ(qntest::ReadFileBytes(home_.configDir() + "/lang.rez").size(), 286u);
    Str255 s;
    ASSERT_TRUE(GetCatalogString(s, 255, 17));
    EXPECT_EQ(PStrToString(s), "module message 17");
    EXPECT_EQ(BytesOf(GetResource(kPict, 5)), "module picture");
}

TEST_F(ResourceChainTest, DamagedLocalisationFileIsKeptAside) {
    // These 15 bytes are fewer than the 16 of a container header. The file is kept under a new
    // name and an empty one takes its place, so the start still succeeds.
    qntest::WriteFileBytes(home_.configDir() + "/lang.rez", "not a container");
    ASSERT_EQ(StartResources(), kNoErr);
    EXPECT_EQ(qntest::ReadFileBytes(home_.configDir() + "/lang.rez.damaged"), "not a container");
    EXPECT_EQ(qntest::ReadFileBytes(home_.configDir() + "/lang.rez").size(), 286u);
    EXPECT_NE(GetResourceLink(kLinkLocalisation), nullptr);
}

TEST_F(ResourceChainTest, ModuleAnswersBeforeTheChainStarts) {
    // StartResources is not called in this test, and SetUp has emptied the hooks, so only the
    // module's own hooks can answer. Item 10 of list 161 would be entry 2585, which the module
    // lacks.
    InstallModuleResourceHooks();
    std::string text;
    EXPECT_TRUE(HookedListString(161, 7, &text));
    EXPECT_EQ(text, "lang.rez");
    EXPECT_FALSE(HookedListString(161, 10, &text));
}

TEST_F(ResourceChainTest, ModuleListStringsAreStringTableEntries) {
    CModuleResFile module;
    module.Attach(module_.get());
    Str255 s;
    // The entry number wraps at 16 bits: 29970 * 16 = 479520, and less 7 * 65536 that is 20768.
    // Item 2 would be entry 20769, which does not exist.
    ASSERT_TRUE(module.GetListString(s, 29970, 1, 255, kCodePageUtf8));
    EXPECT_EQ(PStrToString(s), "entry 20768");
    EXPECT_FALSE(module.GetListString(s, 29970, 2, 255, kCodePageUtf8));
    char c[64];
    ASSERT_TRUE(module.GetString(c, 2582, sizeof c, kCodePageUtf8));
    EXPECT_EQ(std::string(c), "lang.rez");
    ASSERT_TRUE(module.GetString(c, 2582, 5, kCodePageUtf8));
    EXPECT_EQ(std::string(c), "lan");  // at most size - 2 characters
    // Types match without regard to case; the module cannot be changed.
    EXPECT_EQ(BytesOf(module.GetResource(MakeFourCC('p', 'i', 'c', 't'), 5)), "module picture");
    // Asking twice must give the same handle, which shows that the module file keeps what it has
    // loaded.
    EXPECT_EQ(module.GetResource(kPict, 5), module.GetResource(kPict, 5));
    EXPECT_EQ(module.RemoveResource(kPict, 5), 4110);
    EXPECT_EQ(module.UpdateFile(), 4110);
}

TEST_F(ResourceChainTest, ModuleCacheGrowsBy32) {
    std::map<int16_t, std::string> pictures;
    for (int16_t id = 1; id <= 40; ++id) pictures[id] = "p" + std::to_string(id);
    // The image is declared before the module file that reads it, so it is destroyed after it.
    auto image = BuildModule({}, pictures);
    CModuleResFile module;
    module.Attach(image.get());
    for (int16_t id = 1; id <= 32; ++id) ASSERT_NE(module.GetResource(kPict, id), 0u);
    EXPECT_EQ(module.CacheCount(), 32u);
    // Room for the next 32 is already there once the first 32 slots are full.
    EXPECT_GE(module.CacheCapacity(), 64u);
}

TEST(ModuleStringTable, EntriesAreFoundInAnyOrderAndTheFirstOfAnIdAnswers) {
    const std::vector<std::vector<std::pair<uint32_t, std::string>>> orders = {
        {{3, "three"}, {7, "seven"}, {7, "second seven"}, {40, "forty"}},   // rising, a repeated id
        {{40, "forty"}, {7, "seven"}, {3, "three"}, {7, "second seven"}},   // not rising
    };
    for (const auto& strings : orders) {
        auto module = BuildModule(strings, {});
        ASSERT_NE(module, nullptr);
        // Both ways of finding are taken: by halving the rising table, by walking the other.
        ASSERT_EQ(module->idsRising.size(), 1u);
        // The loop variable is a reference, so comparing addresses tells which table is in use.
        // The first one counts as rising although 7 occurs twice.
        EXPECT_EQ(module->idsRising[0], &strings == &orders[0]);
        const ModuleHandle previous = SetProgramModuleForTesting(module.get());
        std::string text;
        // For 7 the first of the two entries must win either way, so a search by halving that
        // lands on "second seven" has to step back.
        for (const auto& [entry, want] : std::vector<std::pair<uint32_t, std::string>>{
                 {3, "three"}, {7, "seven"}, {40, "forty"}}) {
            EXPECT_TRUE(GetModuleTableString(entry, &text)) << entry;
            EXPECT_EQ(text, want);
        }
        // These ids lie below the first entry, in a gap, just above the last and at the 16-bit
        // maximum, which is -1 when read as signed.
        for (uint32_t absent : {0u, 4u, 41u, 0xFFFFu}) EXPECT_FALSE(GetModuleTableString(absent, &text)) << absent;
        // The module is freed at the end of each round, so it must not stay installed.
        SetProgramModuleForTesting(previous);
    }
}

TEST(SelectStringVariant, Cases) {
    struct Case {
        const char* text;
        int variant;
        bool drop;
        bool result;
        const char* expected;
    };
    // Semicolons separate numbered variants, counted from 0, and the platform's part is picked
    // within the chosen one. Here $w is taken wherever it stands; text before the first $ wins
    // over the parts after it, and with neither the result is false and the text empty.
    const Case cases[] = {
        {"$wE&xit$mQuit", 0, false, true, "E&xit"},
        {"$wE&xit$mQuit", 0, true, true, "Exit"},
        {"$mQuit", 0, false, false, ""},
        {"$wE&xit$mQuit$uQuit$iLogout", 0, false, true, "E&xit"},
        {"$mQuit$wE&xit", 0, false, true, "E&xit"},
        {"Open;Close", 1, false, true, "Close"},
        {"Open;Close", 0, false, true, "Open"},
        {"Open;$mShut$wClose", 1, false, true, "Close"},
        {"Plain$wTail", 0, false, true, "Plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Str255 s;
        StringToPStr(c.text, s);
        EXPECT_EQ(SelectStringVariant(s, 255, c.variant, c.drop, 0), c.result);
        EXPECT_EQ(PStrToString(s), c.expected);
    }
    // Too few variants: false, text unchanged.
    Str255 s;
    StringToPStr("Open;Close", s);
    EXPECT_FALSE(SelectStringVariant(s, 255, 2, false, 0));
    EXPECT_EQ(PStrToString(s), "Open;Close");
    EXPECT_FALSE(SelectStringVariant(nullptr, 255, 0, false, 0));
    EXPECT_FALSE(SelectStringVariant(s, 0, 0, false, 0));
}

TEST_F(ResourceChainTest, ListStringEdges) {
    ASSERT_EQ(StartResources(), kNoErr);
    Str255 s;
    // Items count from 1. Item 0 would work out as entry 161 * 16 - 1 = 2575, which belongs to the
    // list before.
    EXPECT_FALSE(GetListStringMax(s, 161, 0, 255));
    EXPECT_TRUE(GetListStringMax(s, 161, 7, 255));
    EXPECT_EQ(PStrToString(s), "lang.rez");
    char c[256];
    EXPECT_FALSE(GetListCStringMax(c, 161, 11, 255));
    // On failure the buffer becomes an empty string, so a caller that ignores the result does not
    // show old contents.
    EXPECT_EQ(c[0], 0);
}

TEST_F(ResourceChainTest, AcceleratorSuffix) {
    ASSERT_EQ(StartResources(), kNoErr);
    AcceleratorEntry entry;
    entry.flags = kAccelControl;
    entry.key = 's';
    entry.commandId = 12;
    ASSERT_TRUE(AddAcceleratorEntry(entry));
    Str255 s;
    // The suffix is written into s and its length returned: a space, two brackets and the key in
    // upper case make 4. A command without an accelerator gives 0.
    EXPECT_EQ(GetAcceleratorSuffix(s, 12, 255), 4);
    EXPECT_EQ(PStrToString(s), " (S)");
    EXPECT_EQ(GetAcceleratorSuffix(s, 13, 255), 0);
    // 0x1000C cut to 16 bits is 0x000C, which is 12. That this entry exists was shown by the
    // suffix above.
    EXPECT_EQ(FindAcceleratorEntry(0x1000C), FindAcceleratorEntry(12));  // low 16 bits
    // TearDown does not clear the accelerators, so the test removes its own entry.
    FreeAcceleratorList();
    EXPECT_EQ(CountAcceleratorEntries(), 0);
}

TEST(FormatConversions, LocalisedFormatsMustMatchTheBuiltInOnes) {
    struct Case {
        const char* candidate;
        const char* builtIn;
        bool match;
    };
    // The conversions must agree in type, size and order, because the caller's arguments are laid
    // out for the built-in text. A width may change and %% takes no argument. %n is refused even
    // when both have it, since it writes to memory, and * because it takes an argument more.
    const Case cases[] = {
        {"%d Dateien in %s", "%d files in %s", true},
        {"%5d Zeilen, 100%%", "%d lines", true},
        {"%s files in %d", "%d files in %s", false},
        {"%d files", "%d files in %s", false},
        {"%d files %n", "%d files %n", false},
        {"%*d lines", "%d lines", false},
        {"%ld lines", "%d lines", false},
        {"no conversions", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.candidate);
        EXPECT_EQ(FormatConversionsMatch(c.candidate, c.builtIn), c.match);
    }
}

TEST_F(ResourceChainTest, FormatsFromTheLocalisationFileAreChecked) {
    ZWFile* file = DiskFileAt(home_.configDir() + "/lang.rez");
    CRezFmt* rez = new CRezFmt();
    ASSERT_EQ(rez->Create(&file, 0, 0), kNoErr);
    // Item 2 has %s where the module's entry 43 * 16 + 1 has %d; used with the program's integer
    // argument it would be read as a pointer.
    ASSERT_EQ(rez->AddResource(HandleOf(StringList({"%d Dateien in %s", "%s Zeilen"})), kTypeStringList, 43, nullptr),
              kNoErr);
    ASSERT_EQ(rez->UpdateFile(), kNoErr);
    rez->Dispose();
    ASSERT_EQ(StartResources(), kNoErr);
    std::string format;
    ASSERT_TRUE(GetListFormat(43, 1, &format));
    EXPECT_EQ(format, "%d Dateien in %s");
    ASSERT_TRUE(GetListFormat(43, 2, &format));
    EXPECT_EQ(format, "%d lines");  // the localised text has the wrong conversion
}

TEST_F(ResourceChainTest, CatalogueFormatsAreChecked) {
    WriteLangFile(home_.configDir() + "/lang.rez", {"%s and %s", "plain"}, "x");
    ASSERT_EQ(StartResources(), kNoErr);
    std::string format;
    ASSERT_TRUE(GetCatalogFormat(17, &format));
    EXPECT_EQ(format, "module message 17");  // two conversions where the program's text has none
    // The localisation file has no list 800, so message 1 is the module's own text, with the
    // platform's part already selected.
    ASSERT_TRUE(GetCatalogFormat(1, &format));
    EXPECT_EQ(format, "E&xit");
}

TEST_F(ResourceChainTest, TextsInAnotherCodePageAreConverted) {
    ZWFile* file = DiskFileAt(home_.configDir() + "/lang.rez");
    CRezFmt* rez = new CRezFmt();
    ASSERT_EQ(rez->Create(&file, 0, 0), kNoErr);
    // The byte E9 is é in code page 1252. UTF-8 needs C3 A9 for it, so the text read back below
    // must be one byte longer.
    ASSERT_EQ(rez->AddResource(HandleOf(StringList({"caf\xE9"})), kTypeStringList, 801, nullptr), kNoErr);
    rez->SetCodePage(1252);  // stores 'ZWcs' 0 and saves
    // SetCodePage has already saved the file, which is why no UpdateFile follows.
    EXPECT_FALSE(rez->IsChanged());
    rez->Dispose();
    ASSERT_EQ(StartResources(), kNoErr);
    EXPECT_EQ(GetResourceLink(kLinkLocalisation)->GetCodePage(), 1252);
    std::string text;
    ASSERT_TRUE(GetListText(801, 1, &text));
    EXPECT_EQ(text, "caf\xC3\xA9");
}

TEST_F(ResourceChainTest, FormLinkAnswersFirstAndIsRestored) {
    ASSERT_EQ(StartResources(), kNoErr);
    const std::string path = home_.root().file("form.rez");
    ZWFile* file = DiskFileAt(path);
    CRezFmt* form = new CRezFmt();
    ASSERT_EQ(form->Create(&file, 0, 0), kNoErr);
    ASSERT_EQ(form->AddResource(HandleOf("form picture"), kPict, 5, nullptr), kNoErr);
    // The literal is split because the a of the text is also a hex digit and would be taken into
    // the \x01 escape.
    ASSERT_EQ(form->AddResource(HandleOf("\x01" "a string"), kTypeString, 300, nullptr), kNoErr);
    CResourceFile* previous = SetFormLink(form);
    EXPECT_EQ(BytesOf(GetResource(kPict, 5)), "form picture");
    MemHandle h = GetStringResourceHandle(300, GetCurrentCodePage());
    ASSERT_NE(h, 0u);
    EXPECT_EQ(BytesOf(h), std::string("a string\0", 9));  // the text and its terminator
    // Each call that finds a string gives the caller a handle to free; a missing id gives 0.
    FreeHandle(&h);
    EXPECT_EQ(GetStringResourceHandle(301, GetCurrentCodePage()), 0u);
    // Unlike the lister for encoding tables, this count takes id 5 once for each file that has it.
    EXPECT_EQ(EnumResources(kPict, nullptr, nullptr), 3);  // form 5, module 5 and 6
    // The form link is put back before the form is disposed, so the chain never holds a container
    // that is gone.
    EXPECT_EQ(SetFormLink(previous), form);
    EXPECT_EQ(BytesOf(GetResource(kPict, 5)), "module picture");
    form->Dispose();  // the chain never disposes what the windows layer lent it
}

TEST_F(ResourceChainTest, FileTypeListGivesExtensions) {
    ASSERT_EQ(StartResources(), kNoErr);
    Str255 name;
    StringToPStr("report", name);
    // Two entries have type HTML; the first in the list gives the extension, so it is "htm" and
    // not the upper-case one.
    EXPECT_TRUE(AppendExtensionForType(name, 255, MakeFourCC("HTML")));
    EXPECT_EQ(PStrToString(name), "report.htm");
    EXPECT_FALSE(AppendExtensionForType(name, 255, MakeFourCC("JPEG")));
    EXPECT_EQ(PStrToString(name), "report.htm");
}

TEST_F(ResourceChainTest, FileTypeListOnCStrings) {
    ASSERT_EQ(StartResources(), kNoErr);
    char name[16] = "report";
    // The limit counts characters without the terminating zero, so it is one less than the size of
    // the array.
    EXPECT_TRUE(AppendExtensionForTypeC(name, 15, MakeFourCC("HTML")));
    EXPECT_STREQ(name, "report.htm");
    EXPECT_FALSE(AppendExtensionForTypeC(name, 15, MakeFourCC("JPEG")));
    EXPECT_STREQ(name, "report.htm");
    // The extension is cut to the room; a name already at its limit stays as it is.
    char shortName[8] = "summary";
    // The result tells that the type was found, not that anything was appended: the seven letters
    // already fill the limit.
    EXPECT_TRUE(AppendExtensionForTypeC(shortName, 7, MakeFourCC("TEXT")));
    EXPECT_STREQ(shortName, "summary");
    char cut[12] = "summary";
    EXPECT_TRUE(AppendExtensionForTypeC(cut, 9, MakeFourCC("TEXT")));
    EXPECT_STREQ(cut, "summary.t");

    FourCC type = 0, creator = 0;
    EXPECT_EQ(GetFileTypeForCName("notes.txt", &type, &creator), 1);
    EXPECT_EQ(type, MakeFourCC("TEXT"));
    EXPECT_EQ(creator, MakeFourCC("ttxt"));
    // The upper-case extension of an entry does not match a lower-case name here.
    EXPECT_EQ(GetFileTypeForCName("index.html", &type, &creator), 0);
    EXPECT_EQ(type, kDefaultFileType);
    EXPECT_EQ(creator, 0u);
    EXPECT_EQ(GetFileTypeForCName(nullptr, &type, &creator), 0);
}

TEST_F(ResourceChainTest, FileTypeListGivesIcons) {
    ASSERT_EQ(StartResources(), kNoErr);
    struct Case {
        const char* type;
        const char* creator;
        bool found;
        int32_t icon;
    };
    // Type and creator must match in the same entry: TEXT and "web " both occur in the list, but
    // never together, so the default icon is given.
    const Case cases[] = {
        {"TEXT", "ttxt", true, 1},
        {"HTML", "web ", true, 2},    // the first of two entries
        {"TEXT", "qnlg", true, 42},   // past the malformed entry; leading spaces allowed
        {"TEXT", "web ", false, kDefaultFileIcon},
        {"JPEG", "ttxt", false, kDefaultFileIcon},
    };
    for (const Case& c : cases) {
        // The -1 shows whether the icon is really written when nothing matches.
        int32_t icon = -1;
        EXPECT_EQ(GetIconForFileType(Code(c.type), Code(c.creator), &icon), c.found) << c.type;
        EXPECT_EQ(icon, c.icon) << c.type << c.creator;
    }
}

TEST_F(ResourceChainTest, FileTypeListGivesTypeAndIconForNames) {
    ASSERT_EQ(StartResources(), kNoErr);
    struct Case {
        const char* name;
        bool found;
        const char* type;
        const char* creator;
        int32_t icon;
    };
    // The extension begins at a dot and is compared without regard to case, so index.html finds
    // the entry written HTML, which GetFileTypeForCName does not.
    const Case cases[] = {
        {"notes.TXT", true, "TEXT", "ttxt", 1},      // case does not matter
        {"page.htm", true, "HTML", "web ", 2},
        {"index.html", true, "HTML", "web ", 130},   // against the upper-case entry
        {"server.Log", true, "TEXT", "qnlg", 42},
        {"txt", false, nullptr, nullptr, 0},          // no dot before the extension
        {"notes_txt", false, nullptr, nullptr, 0},
        {"picture.jpg", false, nullptr, nullptr, 0},
        {"", false, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        Str255 name;
        StringToPStr(c.name, name);
        // The outputs start with values that are not expected results, so a failed search must be
        // seen to reset them. The icon then becomes 0, not the default icon of GetIconForFileType.
        FourCC type = 1, creator = 1;
        int32_t icon = -1;
        EXPECT_EQ(GetFileTypeAndIconForName(name, &type, &creator, &icon), c.found) << c.name;
        EXPECT_EQ(type, c.found ? Code(c.type) : kDefaultFileType) << c.name;
        EXPECT_EQ(creator, c.found ? Code(c.creator) : 0u) << c.name;
        EXPECT_EQ(icon, c.icon) << c.name;
    }
    FourCC type = 1;
    // The creator and icon pointers may be null when the caller does not need them.
    EXPECT_FALSE(GetFileTypeAndIconForName(nullptr, &type, nullptr, nullptr));
    EXPECT_EQ(type, kDefaultFileType);
}

TEST(EmbeddedResources, ProgramTextsAnswerBeforeTheChainStarts) {
    // Without the fixture there is no test module here; the texts come from the module built into
    // the test program. Item 3 of list 161 is entry 2578.
    ASSERT_NE(GetProgramModule(), nullptr);
    std::string text;
    ASSERT_TRUE(HookedListString(161, 3, &text));
    EXPECT_EQ(text, "QN LOG VOZEVEVA.INI");
    ASSERT_TRUE(GetModuleTableString(2576, &text));
    EXPECT_EQ(text, "Quillane Log Vazozaza");
    ASSERT_TRUE(GetModuleTableString(2579, &text));
    EXPECT_EQ(text, "QN LOG VOZEVEVA.LOG");
    ASSERT_TRUE(GetModuleTableString(2582, &text));
    EXPECT_EQ(text, "lang.rez");
    // The framework's start-up starts the chain and its shutdown stops it.
    StartupHooks hooks = SetStartupHooks(StartupHooks{});
    SetStartupHooks(hooks);
    EXPECT_NE(hooks.startResources, nullptr);
    EXPECT_NE(hooks.freeCodePageList, nullptr);
}

TEST(ForkImage, OffsetsAreChecked) {
    // One 'TEST' 128 resource of ten bytes.
    std::string data;
    Put32(&data, 10);
    data += "0123456789";
    std::string entries = "TEST";
    Put16(&entries, 0);
    // The reference list starts 10 bytes into the type list, after its two-byte count and one
    // eight-byte type entry.
    Put16(&entries, 10);
    Put16(&entries, 128);
    Put16(&entries, 0xFFFF);
    Put32(&entries, 0);
    Put32(&entries, 0);
    std::string image = Container(data, entries, "", 0);
    const auto* p = reinterpret_cast<const uint8_t*>(image.data());
    int32_t length = -1;
    const uint8_t* found = FindForkImageResource(p, int32_t(image.size()), MakeFourCC("TEST"), 128, &length);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(found), 10), "0123456789");
    EXPECT_EQ(FindForkImageResource(p, int32_t(image.size()), MakeFourCC("TEST"), 129, &length), nullptr);

    std::string farMap = image;
    // Bytes 4 to 7 of the header hold the offset of the map, so 0x10 in the highest one moves it
    // more than 256 million bytes out. The failed search also sets the length to 0.
    farMap[4] = 0x10;
    EXPECT_EQ(FindForkImageResource(reinterpret_cast<const uint8_t*>(farMap.data()), int32_t(farMap.size()),
                                    MakeFourCC("TEST"), 128, &length),
              nullptr);
    EXPECT_EQ(length, 0);
    std::string longData = image;
    // Byte 259 is the lowest of the four length bytes at 256, so the length grows from 10 to 127
    // and the data would end at 256 + 4 + 127 = 387.
    longData[259] = 0x7F;  // the length reaches past the image
    EXPECT_EQ(FindForkImageResource(reinterpret_cast<const uint8_t*>(longData.data()), int32_t(longData.size()),
                                    MakeFourCC("TEST"), 128, &length),
              nullptr);
}

}  // namespace

// Property-editing forms (bit fields through UserLong, whole properties, texts, the template's
// values again) and the global preferences (settings, listeners, the settings document, start-up).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "files/resources/rez_fmt.h"
#include "fields/text_fields.h"
#include "files/zwfile.h"
#include "form_fixture.h"
#include "runtime/objects/prop_list_stream.h"
#include "support/test_support.h"
#include "windows/application.h"
#include "windows/global_prefs.h"
#include "windows/prop_edit_form.h"

using namespace qnwtest;

namespace {

// Reads a property as a 32-bit number. n passes in the room available, and a missing property
// fails the test under its key.
int32_t Long(CPropertyRoot* object, int32_t key) {
    int32_t v = 0, n = 4;
    EXPECT_EQ(object->GetProperty(key, &v, &n, propLong), 0) << key;
    return v;
}

// Names the base class's SetProperty outright, so an override in a derived class is not run and
// the value is stored directly.
void SetLongProperty(CPropertyRoot* object, int32_t key, int32_t value) {
    ASSERT_EQ(object->CPropertyRoot::SetProperty(key, &value, 4, propLong), 0);
}

// The test templates use the text fields' classes.
class FieldFormTest : public FormTest {
protected:
    // The factories must be in place before a test opens a form, as the boxes are created through
    // them.
    void SetUp() override {
        FormTest::SetUp();
        InstallTextFieldFactories();
    }
};

class PropEditForm : public FieldFormTest {
protected:
    void TearDown() override {
        // A test may have closed the editor already, so it is disposed of only if its reference
        // still resolves. This comes before the base class takes down the rest.
        if (editor_ && ResolveHandlerRef(MakeHandlerRef(editor_))) editor_->Dispose();
        editor_ = nullptr;
        FormTest::TearDown();
    }
    // Opens the editor from template 9297 on the object, starting the application if the test has
    // not. Messages are pumped before returning so that the boxes are read after the window has
    // settled.
    CPropEditForm* OpenOn(CPropertyRoot* object) {
        if (!app) StartApp();
        editor_ = OpenPropEditForm(object, 9297, nullptr);
        EXPECT_NE(editor_, nullptr);
        EXPECT_EQ(gPrefsEditForm, editor_);
        qnui::PumpMessages();
        return editor_;
    }
    int32_t BoxValue(int16_t id) { return editor_->GetForm()->GetValueByID(id); }
    CPropEditForm* editor_ = nullptr;
};

TEST_F(PropEditForm, ABitFieldBoxShowsAndStoresOnlyItsBits) {
    CPropertyRoot object;
    SetLongProperty(&object, 40, 0x1234);
    OpenOn(&object);
    // 0x1234 shifted right by 4 and cut to 8 bits is 0x23; the top four bits are 0x1.
    EXPECT_EQ(BoxValue(1001), 0x23);  // bits 4-11
    EXPECT_EQ(BoxValue(1002), 0x1);   // bits 12-15
    editor_->GetForm()->SetValueByID(1001, 0xAB);
    // Command 99 stores the boxes and leaves the editor open, while 100 stores and closes.
    editor_->DoCommand(99);
    // The bits outside the field come from the old value: 0x1234 without bits 4-11 is 0x1004, and
    // 0xAB shifted into place adds 0x0AB0.
    EXPECT_EQ(Long(&object, 40), 0x1AB4);
}

TEST_F(PropEditForm, TwoBitFieldsOfOnePropertyKeepEachOthersBits) {
    CPropertyRoot object;
    SetLongProperty(&object, 40, 0x1234);
    OpenOn(&object);
    editor_->GetForm()->SetValueByID(1001, 0xAB);
    editor_->GetForm()->SetValueByID(1002, 0x9);
    editor_->DoCommand(99);
    // Each box has to merge into what the one before it stored. Merging into the value from
    // opening time would lose a change: the second box alone would give 0x9234.
    EXPECT_EQ(Long(&object, 40), 0x9AB4);
}

TEST_F(PropEditForm, AZeroWidthBitFieldShowsZeroAndStoresNothing) {
    CPropertyRoot object;
    SetLongProperty(&object, 41, 0x7777);
    OpenOn(&object);
    EXPECT_EQ(BoxValue(1003), 0);
    // A field of no bits has an empty mask, so whatever is typed must leave the property as it is.
    editor_->GetForm()->SetValueByID(1003, 0x55);
    editor_->DoCommand(99);
    EXPECT_EQ(Long(&object, 41), 0x7777);
}

TEST_F(PropEditForm, WholePropertiesAndTextsGoBothWaysUnboundBoxesAreLeftAlone) {
    CPropertyRoot object;
    SetLongProperty(&object, 42, 31);
    SetLongProperty(&object, 44, 77);
    ASSERT_EQ(object.CPropertyRoot::SetProperty(43, "hello", 5, propTextHandle), 0);
    OpenOn(&object);
    EXPECT_EQ(BoxValue(42), 31);
    // The box shows the template's own 9 instead of the property's 77, and storing must not write
    // that 9 back.
    EXPECT_EQ(BoxValue(44), 9);  // not editable: not bound
    char text[16] = {};
    EXPECT_EQ(editor_->GetForm()->GetBoxData(43, text, sizeof text), 5);
    EXPECT_EQ(std::string(text, 5), "hello");
    editor_->GetForm()->SetValueByID(42, 32);
    editor_->GetForm()->SetBoxData(43, "bye", 3);
    editor_->DoCommand(99);
    EXPECT_EQ(Long(&object, 42), 32);
    EXPECT_EQ(Long(&object, 44), 77);
    char back[16] = {};
    // Goes in as the room in the buffer and comes back as the length of the text.
    int32_t n = sizeof back;
    ASSERT_EQ(object.GetProperty(43, back, &n, propTextHandle), 0);
    EXPECT_EQ(std::string(back, static_cast<size_t>(n)), "bye");
}

TEST_F(PropEditForm, ReloadThenOkStoresTheTemplatesValues) {
    CPropertyRoot object;
    SetLongProperty(&object, 42, 31);
    ASSERT_EQ(object.CPropertyRoot::SetProperty(43, "hello", 5, propTextHandle), 0);
    OpenOn(&object);
    // Command 105 puts the template's values back into the boxes; the object keeps 31 and "hello"
    // until command 100 stores them.
    editor_->DoCommand(105);
    EXPECT_EQ(BoxValue(42), 7);
    editor_->DoCommand(100);
    EXPECT_EQ(Long(&object, 42), 7);
    char back[16] = {};
    int32_t n = sizeof back;
    ASSERT_EQ(object.GetProperty(43, back, &n, propTextHandle), 0);
    EXPECT_EQ(std::string(back, static_cast<size_t>(n)), "abc");
    // Lets the closing finish, after which the global pointer to the editor must be cleared.
    Settle();
    editor_ = nullptr;  // closed by 100
    EXPECT_EQ(gPrefsEditForm, nullptr);
}

TEST_F(PropEditForm, AMissingTemplateOpensNothing) {
    StartApp();
    CPropertyRoot object;
    EXPECT_EQ(OpenPropEditForm(&object, 9999, nullptr), nullptr);
    EXPECT_EQ(gPrefsEditForm, nullptr);
}

// ---------------------------------------------------------------------------------------------

class RecordingListener : public CPrefsListener {
public:
    // The range of ids is handed to the base class, which registers the listener with the
    // preferences. The first id belongs to the range: a listener from 700 hears about 700.
    RecordingListener(int32_t first, int32_t last, CGlobalPrefs* prefs) : CPrefsListener(first, last, prefs) {}
    // Keeps what identifies a change and leaves the value itself aside, so a test can compare the
    // whole sequence of calls.
    void PrefChanged(int32_t id, int32_t, int32_t type, const void*, int32_t length) override {
        ids.push_back(id);
        types.push_back(type);
        lengths.push_back(length);
    }
    // Called once for a whole form that was stored, apart from the calls for single settings.
    void PrefsEdited(CPropertyRoot* edited) override { editedCalls.push_back(edited); }
    std::vector<int32_t> ids, types, lengths;
    std::vector<CPropertyRoot*> editedCalls;
};

using GlobalPrefs = FieldFormTest;

// Setting a value that is already held still returns 1 but neither marks the preferences as
// modified nor calls a listener. The modified mark is cleared in between so that this can be seen.
TEST_F(GlobalPrefs, AHeldValueNotifiesNobodyANewOneOnlyTheListenersInRange) {
    CGlobalPrefs prefs;
    RecordingListener low(600, 700, &prefs), high(700, 800, &prefs), all(0, 0x7FFF, &prefs), none(0, 0, &prefs);
    EXPECT_EQ(prefs.SetLong(655, 0, 1), 1);
    EXPECT_TRUE(prefs.IsModified());
    EXPECT_EQ(low.ids, std::vector<int32_t>{655});
    EXPECT_TRUE(high.ids.empty());
    EXPECT_EQ(all.ids, std::vector<int32_t>{655});
    EXPECT_TRUE(none.ids.empty());
    ASSERT_EQ(prefs.SaveToDocument(nullptr), 0);
    prefs.ReadFromStream(nullptr);
    CPropListStream empty;
    empty.Reset();
    prefs.ReadFromStream(&empty);  // clears modified
    EXPECT_FALSE(prefs.IsModified());
    // The stream just read had no records, and the setting kept its value of 1, so this call
    // changes nothing.
    EXPECT_EQ(prefs.SetLong(655, 0, 1), 1);
    EXPECT_FALSE(prefs.IsModified());
    EXPECT_EQ(low.ids.size(), 1u);
    prefs.SetLong(758, 0, 0);
    EXPECT_EQ(high.ids, std::vector<int32_t>{758});
    EXPECT_EQ(low.ids.size(), 1u);
    // a listener that goes away is no longer told
    {
        // Leaving the block destroys this listener, which takes it off the list; the next change
        // must reach only those that remain.
        RecordingListener brief(0, 1000, &prefs);
        prefs.SetLong(700, 0, 3);
        EXPECT_EQ(brief.ids, std::vector<int32_t>{700});
    }
    prefs.SetLong(701, 0, 3);
    EXPECT_EQ(high.ids, (std::vector<int32_t>{758, 700, 701}));
}

TEST_F(GlobalPrefs, LongsTextsAndTheirLengths) {
    CGlobalPrefs prefs;
    int32_t v = -5;
    // 0 means there is no such setting, and the output is left untouched, so callers can put their
    // default in it first.
    EXPECT_EQ(prefs.GetLong(10, 0, &v), 0);
    EXPECT_EQ(v, -5);  // the caller's default stays
    EXPECT_EQ(prefs.GetPrefTextLength(11, 0), 0);
    // The second number is an index: the same id with another index is a different setting.
    prefs.SetLong(10, 2, 123456);
    EXPECT_EQ(prefs.GetLong(10, 2, &v), 1);
    EXPECT_EQ(v, 123456);
    EXPECT_EQ(prefs.GetLong(10, 0, &v), 0);  // another index
    // -1 tells a setting that is no text from a missing one, which gives 0. The length in bytes
    // answers -1 for a text in the same way.
    EXPECT_EQ(prefs.GetPrefTextLength(10, 2), -1);
    RecordingListener l(0, 100, &prefs);
    EXPECT_EQ(prefs.SetBytes(13, 11, 0, "name", 4), 1);
    EXPECT_EQ(prefs.SetBytes(13, 11, 0, "name", 4), 1);  // the same bytes: nobody is told
    // One more byte makes it a new value even though the first four are the same, so the listener
    // is called again.
    EXPECT_EQ(prefs.SetBytes(13, 11, 0, "names", 5), 1);
    EXPECT_EQ(l.ids, (std::vector<int32_t>{11, 11}));
    EXPECT_EQ(l.lengths, (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(prefs.GetPrefTextLength(11, 0), 5);
    EXPECT_EQ(prefs.GetPrefBytesLength(11, 0), -1);
    char text[8] = {};
    int32_t n = sizeof text;
    ASSERT_TRUE(prefs.GetPrefText(11, 0, text, &n));
    EXPECT_EQ(std::string(text, static_cast<size_t>(n)), "names");
    EXPECT_EQ(prefs.SetBytes(3, 12, 0, "x", 1), 0);  // only bytes and texts
}

TEST_F(GlobalPrefs, ALargeValueOverASixteenBitSettingIsStored) {
    CGlobalPrefs prefs;
    const int16_t small = 12;
    // Stored through the base class to get a 16-bit setting, which SetLong would not make.
    ASSERT_EQ(prefs.CPropertyRoot::SetProperty(20, &small, 2, propShort), 0);
    int32_t v = 0;
    ASSERT_EQ(prefs.GetLong(20, 0, &v), 1);
    EXPECT_EQ(v, 12);
    // 40000 is above 32767, so the setting must change to a 32-bit type; kept at 16 bits it would
    // come back as a negative number.
    EXPECT_EQ(prefs.SetLong(20, 0, 40000), 1);
    ASSERT_EQ(prefs.GetLong(20, 0, &v), 1);
    EXPECT_EQ(v, 40000);
}

TEST_F(GlobalPrefs, ADamagedRecordKeepsTheSettingsBeforeItAndLogsALine) {
    // The records as the settings document holds them: the class, two numbers, a text last.
    CPropListStream stream;
    stream.Reset();
    const int16_t classId = 80;
    const int32_t hidden = 0, shown = 1;
    // Id and index are packed into the one number that the stream stores as the key.
    const int32_t textKey = CGlobalPrefs::Key(900, 1);
    ASSERT_EQ(stream.WriteProperty(250, &classId, 2, propShort), 0);
    ASSERT_EQ(stream.WriteProperty(655, &hidden, 4, propLong), 0);
    ASSERT_EQ(stream.WriteProperty(758, &shown, 4, propLong), 0);
    ASSERT_EQ(stream.WriteProperty(textKey, "folder", 6, propTextHandle), 0);
    std::vector<uint8_t> bytes(stream.Used());
    {
        // The bytes are copied out under the lock, as the block may only be read while it is held.
        HandleLock lock(stream.Handle());
        ASSERT_TRUE(lock);
        std::memcpy(bytes.data(), lock.data(), bytes.size());
    }
    CPropListStream whole;
    ASSERT_EQ(whole.LoadFromBytes(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    CGlobalPrefs back;
    back.ReadFromStream(&whole);
    int32_t v = -1;
    ASSERT_EQ(back.GetLong(655, 0, &v), 1);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(back.GetLong(250, 0, &v), 0);  // the class record is no setting
    EXPECT_EQ(back.GetPrefTextLength(900, 1), 6);
    // cut inside the last record
    CPropListStream cut;
    // Taking three bytes off the end damages only the text, which was written last; the records
    // before it are still complete.
    ASSERT_EQ(cut.LoadFromBytes(bytes.data(), static_cast<uint32_t>(bytes.size() - 3)), 0);
    CGlobalPrefs partial;
    const size_t before = LogLines().size();
    partial.ReadFromStream(&cut);
    ASSERT_EQ(partial.GetLong(655, 0, &v), 1);
    EXPECT_EQ(v, 0);
    ASSERT_EQ(partial.GetLong(758, 0, &v), 1);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(partial.GetPrefTextLength(900, 1), 0);
    // Reading settings in, even partly, is not a change that would have to be saved.
    EXPECT_FALSE(partial.IsModified());
    // The damage is reported once, not for each byte or record.
    EXPECT_EQ(LogLines().size(), before + 1);
}

TEST_F(GlobalPrefs, DefaultsComeFromTheEditableFieldsOfTheForm) {
    MemHandle form = GetResource(kFormTemplateType, 9298);
    ASSERT_NE(form, 0u);
    CGlobalPrefs prefs;
    EXPECT_EQ(prefs.LoadDefaultsFromForm(form), 0);
    // The form can be released straight away because the defaults have been taken into the
    // preferences.
    ReleaseChainResource(&form);
    int32_t v = 0;
    ASSERT_EQ(prefs.GetLong(655, 0, &v), 1);
    EXPECT_EQ(v, 1);
    ASSERT_EQ(prefs.GetLong(758, 0, &v), 1);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(prefs.GetLong(760, 0, &v), 0);  // not editable
    EXPECT_FALSE(prefs.IsModified());
}

TEST_F(GlobalPrefs, WithoutTemplate127NoPreferencesAreKept) {
    const size_t before = LogLines().size();
    // A missing form is no error for the caller: the result is 0, a line is logged and the global
    // pointer stays null. Code that uses the preferences must therefore expect null, as the two
    // calls below do.
    EXPECT_EQ(CreateGlobalPrefs(), 0);
    EXPECT_EQ(GetGlobalPrefs(), nullptr);
    const std::vector<std::string> lines = LogLines();
    ASSERT_GT(lines.size(), before);
    EXPECT_NE(lines.back().find("IGlobalPrefs: Could not find Prefs Form"), std::string::npos);
    EXPECT_EQ(OpenGlobalPrefsForm(127, nullptr), nullptr);
    RecordBarCommand(655);  // nothing to record into
}

// Start-up, a bar command, shutdown and the next start, with template 127 taken from the test
// template 9298 in a resource file of its own.
TEST_F(GlobalPrefs, BarSettingsSurviveTheNextStart) {
    // Gives the test a home directory of its own. It lasts through both starts, so the second
    // reads what the first saved.
    qntest::PrivateHome home;
    MemHandle form = GetResource(kFormTemplateType, 9298);
    ASSERT_NE(form, 0u);
    MemHandle copy = 0;
    {
        HandleLock lock(form);
        ASSERT_TRUE(lock);
        // The template goes into another file, so its bytes are copied while it is locked and the
        // original is released afterwards.
        ASSERT_EQ(HandleFromBytes(lock.data(), &copy, GetHandleLength(form)), 0);
    }
    ReleaseChainResource(&form);
    ZWFile* file = ZWFile::New();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->SetPathC(home.root().file("prefs-form.rez").c_str()), 0);
    auto* rez = new CRezFmt();
    ASSERT_EQ(rez->Create(&file, MakeFourCC('Q', 'N', 'd', 'f'), MakeFourCC('Q', 'N', 'd', 'e')), 0);
    // Create sets the pointer to null when it takes the file over; only a file it left behind is
    // disposed of here.
    if (file) file->Dispose();
    ASSERT_EQ(rez->AddResource(copy, kFormTemplateType, kGlobalPrefsFormId, nullptr), 0);
    // Must be linked before Start, which looks for the preferences form among the resources.
    SetResourceLink(kLinkSecondApp, rez);

    app = NewApp();
    ASSERT_EQ(app->Start(true), 0);
    ASSERT_NE(GetGlobalPrefs(), nullptr);
    int32_t v = -1;
    ASSERT_EQ(GetGlobalPrefs()->GetLong(kPrefToolBarShown, 0, &v), 1);
    EXPECT_EQ(v, 1);
    ASSERT_EQ(GetGlobalPrefs()->GetLong(kPrefStatusBarShown, 0, &v), 1);
    EXPECT_EQ(v, 1);
    // Hiding the tool bar from the frame's menu is what the next start remembers.
    ASSERT_NE(app->GetFrameWindow(), nullptr);
    app->GetFrameWindow()->DoCommand(655);
    // Deleting the application saves the settings and removes the global preferences, so the next
    // start has to read them from the document.
    delete app;
    app = nullptr;
    EXPECT_EQ(GetGlobalPrefs(), nullptr);

    app = NewApp();
    ASSERT_EQ(app->Start(true), 0);
    ASSERT_NE(GetGlobalPrefs(), nullptr);
    ASSERT_EQ(GetGlobalPrefs()->GetLong(kPrefToolBarShown, 0, &v), 1);
    // The form's default is 1, so a 0 here can only come from the saved setting. The status bar
    // was not touched and still shows 1.
    EXPECT_EQ(v, 0);
    ASSERT_EQ(GetGlobalPrefs()->GetLong(kPrefStatusBarShown, 0, &v), 1);
    EXPECT_EQ(v, 1);
    ASSERT_NE(gSettingsDocument, nullptr);
    EXPECT_GT(gSettingsDocument->GetResourceSize(kGlobalPrefsType, 0), 0);
    delete app;
    app = nullptr;
    // The link is taken away before the resource file is disposed of, so the chain never points at
    // a file that is gone.
    SetResourceLink(kLinkSecondApp, nullptr);
    rez->Dispose();
}

TEST_F(GlobalPrefs, StoringFromTheFormSavesAndTellsTheListeners) {
    CGlobalPrefs prefs;
    prefs.SetLong(42, 0, 1);
    // Made after the first SetLong, so it hears only about changes that come from the form.
    RecordingListener l(0, 100, &prefs);
    StartApp();
    CPropEditForm* editor = OpenPropEditForm(&prefs, 9297, nullptr);
    ASSERT_NE(editor, nullptr);
    editor->GetForm()->SetValueByID(42, 5);
    editor->DoCommand(99);
    int32_t v = 0;
    ASSERT_EQ(prefs.GetLong(42, 0, &v), 1);
    EXPECT_EQ(v, 5);
    ASSERT_EQ(l.editedCalls.size(), 1u);
    EXPECT_EQ(l.editedCalls[0], &prefs);
    // Other boxes of the form may report changes too, so the id is searched for and the list is
    // not compared as a whole.
    EXPECT_NE(std::find(l.ids.begin(), l.ids.end(), 42), l.ids.end());
    // The editor works on the local preferences and has to go before they do at the end of the
    // test.
    editor->Dispose();
    EXPECT_EQ(gPrefsEditForm, nullptr);
}

}  // namespace
